/*
 * Tests the main window's decisions as plain functions, without creating a window. State that the
 * program would read from its windows, the device or the disk is passed in as numbers, sets and
 * small lambdas, and tables list each input with the expected result. They cover opening a
 * document, enabling actions, the auxiliary voltage byte and the choice of help file.
 */
#include "app/MainWindowRules.h"
#include "app/ModuleRegistry.h"
#include "device/DeviceState.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using namespace MainWindowRules;
using Kind = DocumentDecision::Kind;

struct DocumentCase {
    const char* path;
    bool exists;
    // 0 stands for no output running; other values mean that the device is generating.
    uint8_t generationState;
    int currentModule;
    Kind kind;
    // The module window to close before the document opens, or 0 for none.
    int closeModule;
};

TEST(MainWindowRulesTest, OpenDocumentDecisionByExtensionStateAndModule)
{
    // The extension is judged first, in any letter case, and just COMTRADE files are refused while
    // an output runs. A missing report gives Nothing, whereas a missing .cfg still gives
    // OpenComtrade. Modules -1 and 12 leave no window to close.
    const DocumentCase cases[] = {
        {"/tmp/a/report.xq1", true, 0, -1, Kind::OpenProtocol, 0},
        {"/tmp/a/report.XQ1", true, 1, 3, Kind::OpenProtocol, 0}, // a running output does not stop a report
        {"/tmp/a/report.Rtf", true, 0, 1, Kind::OpenProtocol, 0},
        {"/tmp/a/missing.rtf", false, 0, 1, Kind::Nothing, 0},
        {"/tmp/a/rec.cfg", true, 0, 3, Kind::OpenComtrade, 3},
        {"/tmp/a/rec.CFG", false, 0, 1, Kind::OpenComtrade, 1},
        {"/tmp/a/rec.Cfg", true, 0, 2, Kind::OpenComtrade, 2},
        {"/tmp/a/rec.cfg", true, 0, 10, Kind::OpenComtrade, 10},
        {"/tmp/a/rec.cfg", true, 0, 12, Kind::OpenComtrade, 0},
        {"/tmp/a/rec.cfg", true, 0, 14, Kind::OpenComtrade, 14},
        {"/tmp/a/rec.cfg", true, 0, -1, Kind::OpenComtrade, 0},
        {"/tmp/a/rec.cff", true, 0, 3, Kind::OpenComtrade, 3},
        {"/tmp/a/rec.CFF", true, 0, 12, Kind::OpenComtrade, 0},
        {"/tmp/a/rec.cff", true, genAc, 3, Kind::RefuseComtrade, 0},
        {"/tmp/a/rec.cfg", true, genAc, 3, Kind::RefuseComtrade, 0},
        {"/tmp/a/rec.cfg", true, genWaveformDigigram, 12, Kind::RefuseComtrade, 0},
        {"/tmp/a/notes.txt", true, 0, 1, Kind::RejectExtension, 0},
        {"/tmp/a.d/noext", true, 0, 1, Kind::RejectExtension, 0},
        {"/tmp/a/report.xq1.bak", true, 0, 1, Kind::RejectExtension, 0},
    };
    for (const DocumentCase& c : cases) {
        SCOPED_TRACE(c.path);
        const DocumentDecision d = openDocumentDecision(QString::fromUtf8(c.path), c.exists, c.generationState,
                                                        c.currentModule);
        EXPECT_EQ(d.kind, c.kind);
        EXPECT_EQ(d.closeModule, c.closeModule);
    }
}

TEST(MainWindowRulesTest, ExtensionIsTakenFromTheFileNameOnly)
{
    // The extension keeps its dot and letter case and starts at the last dot of the file name. A
    // dot in a folder name does not count, and "report." gives a lone dot.
    EXPECT_EQ(fileExtension("/home/u/x.d/file"), QString());
    EXPECT_EQ(fileExtension("/home/u/archive.tar.GZ"), ".GZ");
    EXPECT_EQ(fileExtension("report."), ".");
    EXPECT_EQ(notProtocolText(".doc", "Нестандартное расширение протокола!"),
              QStringLiteral(".doc — Нестандартное расширение протокола!"));
    EXPECT_EQ(notProtocolText(QString(), "X"), QStringLiteral(" — X"));
}

struct ActionCase {
    int currentModule;
    // Numbers of the module windows that are on screen, which need not include the current module.
    std::set<int> visible;
    uint8_t generationState;
    ActionStates expected;
};

TEST(MainWindowRulesTest, ActionEnablingFollowsTheLookedAtWindowAndTheRun)
{
    // The third flag belongs to the protocol action, the first two to the setup actions. A running
    // output turns off just the first, as {1, {1}, genAc} shows.
    const ActionCase cases[] = {
        // Before any choice the actions follow manual control.
        {-1, {}, 0, {false, false, false}},
        {-1, {1}, 0, {true, true, true}},
        {1, {1}, genAc, {false, true, true}},
        // Calibration: no setup file, so the setup actions look at manual
        // control; the protocol action at calibration itself.
        {2, {2}, 0, {false, false, true}},
        {2, {1, 2}, 0, {true, true, true}},
        // A module closed after use: everything stays off.
        {3, {}, 0, {false, false, false}},
        {3, {1}, 0, {false, false, false}},
        {3, {3}, 0, {true, true, true}},
        {10, {10}, genDc, {false, true, true}},
        {12, {12}, 0, {true, true, true}},
        {14, {14}, genWaveformCompound, {false, true, true}},
        // Numbers without a window of their own fall back to manual control.
        {11, {10}, 0, {false, false, false}},
        {13, {1}, 0, {true, true, true}},
    };
    for (const ActionCase& c : cases) {
        SCOPED_TRACE(c.currentModule);
        const auto visible = [&c](int n) { return c.visible.count(n) > 0; };
        EXPECT_EQ(actionStates(c.currentModule, visible, c.generationState), c.expected);
    }
}

TEST(MainWindowRulesTest, SetupFileAndProtocolTargets)
{
    // The range runs past both ends of the module numbers, so -1, 0, 15 and 16 have to give false
    // as well. Calibration, number 2, is the one module with a protocol but no setup file.
    for (int m = -1; m <= 16; ++m) {
        SCOPED_TRACE(m);
        const bool setup = m == 1 || (m >= 3 && m <= 10) || m == 12 || m == 14;
        EXPECT_EQ(hasSetupFile(m), setup);
        EXPECT_EQ(hasProtocolWriter(m), setup || m == 2);
    }
}

TEST(MainWindowRulesTest, AuxVoltageByteSaturates)
{
    // The value is cut to 16 signed bits and then limited to 0..255. So 260 gives 255 and -10
    // gives 0, but 65556 is 65536 + 20 and gives 20.
    const std::pair<int, int> cases[] = {{0, 0}, {120, 120}, {255, 255}, {256, 255}, {260, 255},
                                         {-1, 0}, {-10, 0}, {32767, 255}, {65536 + 20, 20}};
    for (const auto& [value, byte] : cases) {
        SCOPED_TRACE(value);
        EXPECT_EQ(auxVoltageByte(value), byte);
    }
    EXPECT_EQ(auxVoltagePanelText(120), QStringLiteral("AUX DC: 120 В"));
}

TEST(MainWindowRulesTest, HelpFileFallsBackToTheDefaultThenToNothing)
{
    std::set<QString> files;
    // Holds the set by reference, so each new assignment to files changes which paths exist for
    // the next call.
    const auto exists = [&files](const QString& p) { return files.count(p) > 0; };
    files = {"/opt/help/manual.html", "RE1_Daduro.duv"};
    EXPECT_EQ(helpFile("/opt/help/manual.html", exists), "/opt/help/manual.html");
    files = {"RE1_Daduro.duv"};
    EXPECT_EQ(helpFile("/opt/help/manual.html", exists), "RE1_Daduro.duv");
    files = {};
    EXPECT_EQ(helpFile("/opt/help/manual.html", exists), QString());
    EXPECT_EQ(helpFile(QString(), exists), QString());
}

} // namespace
