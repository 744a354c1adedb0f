#include "relays/RelayModuleTemplate.h"

// What joins the window to its setup files: the load and save dialogs, the
// header fields, and the selections a loaded file makes.

#include "app/SaveFailureBox.h"
#include "common/IniFile.h"
#include "widgets/SetupFileBox.h"
#include "platform/Dialogs.h"
#include "relays/SimpleRelaySetupFile.h"

#include <QLineEdit>
#include <QListWidget>
#include <QSignalBlocker>

void RelayModuleTemplate::ButtonLoadClick()
{
    // The relay windows share the dialog's texts.
    const QString path = dialogs().openFileName(this, dialogTexts().openDialog(setupPath_));
    if (!path.isEmpty())
        LoadSetupFileFrom(path);
}

const SetupDialogTexts& RelayModuleTemplate::dialogTexts() const
{
    return ownDialogTexts_ ? *ownDialogTexts_ : simpleRelayDialogTexts();
}

void RelayModuleTemplate::takeLoadedSelections(std::span<const bool> stages, int repetitions, int input, int c,
                                               int r)
{
    setKinds(c, r);
    {
        // The stage list's pause rule, run at each mark changed here, would
        // also count a stage the file leaves unticked.
        const QSignalBlocker blocker(CheckListBoxEtap);
        for (size_t stage = 0; stage < stages.size(); ++stage)
            setStageTicked(int(stage), stages[stage]);
    }
    setRepetitions(repetitions);
    setWatchedInput(input);
    ApplyDeviceLimits();
    ComboBoxACDCSelect();
    ComboBoxRelayTypeSelect();
}

void RelayModuleTemplate::ButtonSaveClick()
{
    const QString path = dialogs().saveFileName(this, dialogTexts().saveDialog(setupPath_));
    SaveFailure failure;
    if (path.isEmpty() || SaveSetupFileTo(path, &failure))
        return;
    openSaveFailureBox(this, path, failure, QStringLiteral("SaveSetupErrorBox"));
}

namespace {

// The header fields in the order of SetupHeader.
const char* const SetupHeaderFields[9] = {"LabeledEditOrganizacia", "LabeledEditStancia",
                                          "LabeledEditPrisojedinenie", "LabeledEditUstrojstvo",
                                          "LabeledEditProveriajushij", "LabeledEditRelayType",
                                          "LabeledEdit_On_Scheme", "LabeledEdit_Place", "LabeledEditNominal"};

QString SetupHeader::*const HeaderMembers[9] = {&SetupHeader::Organization, &SetupHeader::Station,
                                                &SetupHeader::Connection,   &SetupHeader::Device,
                                                &SetupHeader::Tester,       &SetupHeader::RelayType,
                                                &SetupHeader::OnScheme,     &SetupHeader::Place,
                                                &SetupHeader::Nominal};

} // namespace

SetupHeader RelayModuleTemplate::setupHeader() const
{
    SetupHeader header;
    for (int i = 0; i < 9; ++i)
        if (QLineEdit* edit = field(QString::fromLatin1(SetupHeaderFields[i])))
            header.*HeaderMembers[i] = edit->text();
    return header;
}

void RelayModuleTemplate::showSetupHeader(const SetupHeader& header)
{
    for (int i = 0; i < 9; ++i)
        if (QLineEdit* edit = field(QString::fromLatin1(SetupHeaderFields[i])))
            edit->setText(header.*HeaderMembers[i]);
}

bool RelayModuleTemplate::SaveSetupFileTo(const QString& path, SaveFailure* failure)
{
    IniFile ini;
    if (!SetupFileFrame::openForSave(ini, path, failure))
        return false;
    writeSetup(ini);
    if (!SetupFileFrame::save(ini, path, failure))
        return false;
    setSetupPath(path);
    return true;
}

void RelayModuleTemplate::LoadSetupFile()
{
    IniFile ini;
    if (SetupFileFrame::openForRead(ini, lastSetupPath()))
        readSetup(ini);
}

void RelayModuleTemplate::LoadSetupFileFrom(const QString& path)
{
    // The grid keeps the results of the last run with what they were
    // measured under, so a setup loaded before the protocol is written
    // loses nothing of the test.
    setupPath_ = path;
    LoadSetupFile();
}
