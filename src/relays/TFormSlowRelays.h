#pragma once

#include "relays/RelayModuleTemplate.h"

#include <memory>

class ModuleTimer;

// The delayed-relay window, module number 6: the relay-module template with
// a stepped ramp (step ∆, dwells ∆Tср and ∆Tвз), the surge/dip pulse Tв/п,
// the drop-back time Tсбр and the pause rule; its fields let every control
// character through. Created once at start-up and reached through FormSlowRelays.
class TFormSlowRelays : public RelayModuleTemplate {
    Q_OBJECT
public:
    explicit TFormSlowRelays(QWidget* parent = nullptr);
    explicit TFormSlowRelays(Clock& clock, QWidget* parent = nullptr);
    ~TFormSlowRelays() override;

    // ---- protocol and window texts.
    // The protocol of the grid as it stands into the report editor.
    void CreateProtocol() override;
    // The shared relay-window texts, then the module's own: caption, the
    // surge/dip stage, Tв/п and Tсбр ([SlowRelays]), the pause ([PowerRelay]).
    void LoadLanguage(const IniFile& language) override;

    // The pause raised to the dwell of each ticked ramp stage that is longer.
    void CheckListBoxEtapClick() override;
    // The file named last (ButtonLoad, the default setups): for now the
    // frame every module's file shares, the header and relay description
    // and the maxima and ratios; the module's own sections are not read yet,
    // so its settings stay as they are.
    void LoadSetupFile() override;

protected:
    QStringList gridHeader(const QString& letter, const QString& unit) const override;
    QString ufCaption(bool frequencyRelay) const override;
};
extern TFormSlowRelays* FormSlowRelays;
