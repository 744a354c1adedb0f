#pragma once

#include "relays/RelayModuleTemplate.h"

#include <memory>

class ModuleTimer;
struct SaveFailure;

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

    // ---- setup file.
    // The file named last (ButtonLoad, the default setups): every setting,
    // held to its field's limits, then the pause rule of the loaded kinds,
    // the test set's limits and the loaded kinds shown as if chosen.
    void LoadSetupFile() override;
    // SaveIniDialog, then the whole setup into the chosen file; a failed
    // save opens the save-failure box.
    void ButtonSaveClick() override;
    // Writes the whole setup to path (keeping other sections); false when
    // an existing file could not be read or the file not written (failure
    // says why).
    bool SaveSetupFileTo(const QString& path, SaveFailure* failure = nullptr);

protected:
    QStringList gridHeader(const QString& letter, const QString& unit) const override;
    QString ufCaption(bool frequencyRelay) const override;
};
extern TFormSlowRelays* FormSlowRelays;
