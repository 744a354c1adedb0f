#pragma once

#include "app/RelayModuleTemplate.h"

// The simple-relay window, module number 3: the relay-module template with
// the simple relay's fields (return ratio, time-stage multipliers, ramp
// duration) and its four stages. Created once at start-up and reached
// through FormSimpleRelays.
class TFormSimpleRelays : public RelayModuleTemplate {
    Q_OBJECT
public:
    explicit TFormSimpleRelays(QWidget* parent = nullptr);
    ~TFormSimpleRelays() override;

    // Pre-level captions follow CheckBoxNom (the stored multipliers stay).
    void CheckBoxNomClick();

protected:
    QStringList gridHeader(const QString& letter, const QString& unit) const override;
    QString ufCaption(bool frequencyRelay) const override;
};
extern TFormSimpleRelays* FormSimpleRelays;
