#include "relays/RelayModuleTemplate.h"

// What joins the window to its setup files beyond SetupModuleWindow's
// frame: the texts of the relay windows' load and save dialogs, the header with the
// relay's description, and the selections a loaded file makes.

#include "common/IniFile.h"
#include "widgets/SetupFileBox.h"
#include "relays/SimpleRelaySetupFile.h"

#include <QLineEdit>
#include <QListWidget>
#include <QSignalBlocker>

SetupDialogTexts RelayModuleTemplate::dialogTexts() const
{
    // The relay windows share the dialogs' texts, whose save title names the
    // simple relays; a module named in its own save title has the texts of
    // every such window (SetupModuleWindow::nameSetupDialogs).
    return dialogTitleSection.isEmpty() ? simpleRelayDialogTexts() : SetupModuleWindow::dialogTexts();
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

namespace {

// The header fields in the order of SetupHeader: every module window's five
// (SetupModuleWindow::HeaderFields), then the relay's description.
const char* const RelayDescriptionFields[4] = {"LabeledEditRelayType", "LabeledEdit_On_Scheme", "LabeledEdit_Place",
                                               "LabeledEditNominal"};

QString headerField(int i)
{
    return QString::fromLatin1(i < 5 ? SetupModuleWindow::HeaderFields[i] : RelayDescriptionFields[i - 5]);
}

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
        if (QLineEdit* edit = field(headerField(i)))
            header.*HeaderMembers[i] = edit->text();
    return header;
}

void RelayModuleTemplate::showSetupHeader(const SetupHeader& header)
{
    for (int i = 0; i < 9; ++i)
        if (QLineEdit* edit = field(headerField(i)))
            edit->setText(header.*HeaderMembers[i]);
}
