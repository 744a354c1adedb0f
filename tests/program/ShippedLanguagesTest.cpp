#include "ProgramRig.h"
#include "app/LanguageFiles.h"
#include "app/MainWindowTexts.h"
#include "app/SharedTexts.h"
#include "app/TAboutBox.h"
#include "common/FileReasonTexts.h"
#include "common/FileRead.h"
#include "common/FileSave.h"
#include "common/IniFile.h"
#include "curpro/TFormCurPro.h"
#include "device/ProtocolTexts.h"
#include "device/UploadBytes.h"
#include "app/TDFrameProgram.h"
#include "waveforms/ComtradeTexts.h"
#include "waveforms/TFormComplexMode.h"
#include "waveforms/TFormComtrade.h"
#include "waveforms/TFormHarmonic.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QStatusBar>
#include <QTabWidget>

namespace {

QString shipped(const char* name)
{
    return QStringLiteral(KELVARY_LANGUAGES "/") + QString::fromLatin1(name);
}

// Every text the user sees on the program's windows, named by control.
QStringList visibleTexts()
{
    QStringList out;
    for (ModuleWindow* window : moduleRegistry().all()) {
        QWidget* root = window->widget();
        if (!root)
            continue;
        out << window->className() + QStringLiteral(" caption ") + root->windowTitle();
        for (QObject* o : root->findChildren<QObject*>()) {
            const QString name = window->className() + u'.' + o->objectName() + u' ';
            if (auto* b = qobject_cast<QAbstractButton*>(o))
                out << name + b->text();
            else if (auto* l = qobject_cast<QLabel*>(o))
                out << name + l->text();
            else if (auto* g = qobject_cast<QGroupBox*>(o))
                out << name + g->title();
            else if (auto* a = qobject_cast<QAction*>(o))
                out << name + a->text() + u'|' + a->toolTip() + u'|' + a->statusTip();
            else if (auto* m = qobject_cast<QMenu*>(o))
                out << name + m->title();
            else if (auto* t = qobject_cast<QTabWidget*>(o)) {
                for (int i = 0; i < t->count(); ++i)
                    out << name + t->tabText(i);
            } else if (auto* c = qobject_cast<QComboBox*>(o)) {
                for (int i = 0; i < c->count(); ++i)
                    out << name + c->itemText(i);
            } else if (auto* list = qobject_cast<QListWidget*>(o)) {
                for (int i = 0; i < list->count(); ++i)
                    out << name + list->item(i)->text();
            }
        }
    }
    return out;
}

// Every shared text, the reader's included.
QStringList sharedTextValues()
{
    const SharedTexts& s = sharedTexts();
    const ProtocolTexts& p = *protocolTexts();
    return {s.LinkON, s.LinkOff, s.SynchOn, s.SynchOff, s.TimeForBar, s.Ask_SaveProtocol, s.NotProtocol,
            s.FileError, s.CantClose, s.PointsLoading, s.RelayDontWork, s.Reminder, s.Reminder_AUXDC,
            s.CalibrationLoadingSuccess, s.Start, s.Stop, s.UpLoad, s.Cancel, s.DefName, s.ProtocolTitle,
            s.TestTime, s.V, s.A, s.Hz, s.sec, s.U, s.I, s.f, s.T, s.U_V, s.I_A, s.f_Hz, s.Faz_gradus, s.ini,
            s.fin, s.nom, s.sr, s.vz, s.Nominal, s.Initial, s.Final, s.Diapason, s.AverageValue, s.Sets,
            s.Pause, s.Sharp, s.SaveError, s.DiskFull, s.NotRtf, s.Ask_RecoverProtocols, p.Standby, p.GenerACU, p.GenerDCU, p.GenerACDC, p.DigigramMode, p.HarmonMode,
            p.GenerCalibr, p.CompoundMode, p.RZAON, p.GenerStarted, p.DOROff, p.OldDevice, p.StopByTime,
            p.ImpulseNoise, p.CommandFailed, p.VoltageAmplifierFailure, p.OverheatingOfChannel,
            p.TriggeringOfProtection, p.VoltageShorting, p.CurrentGap, p.NotGrounded, p.WritingError,
            p.WrongPassword, p.FileLoadingSuccess, p.FileTranserError, p.FileCreatingError,
            p.FileWrittingError, p.FileClosingError};
}

// Every reason the file routines give, their own and the system errors'.
QStringList fileReasonValues()
{
    const std::shared_ptr<const FileReasonTexts> reasons = fileReasonTexts();
    QStringList out;
    for (const FileReasonTexts::Key& key : FileReasonTexts::keys())
        out << QString::fromLatin1(key.name) + u' ' + (*reasons).*key.text;
    return out;
}

// One key gives the power-direction window a built-in text of its own and
// the other relay windows theirs; the shipped files carry the others'
// ("Уставки реле", "Umax, В:"), so under them the power window shows those.
// So with the current-protection window's angle label (the shared "ф, °")
// and its ratio group (manual control's "Коэф. трансформации"), which the
// harmonics window shares.
bool oneKeyTwoTexts(const QString& line)
{
    static const QStringList power{"PageControlMain Уставки",        "PageControlMain Уставки реле",
                                   "LabeledEditUmaxACLabel Umax:",   "LabeledEditUmaxACLabel Umax, В:",
                                   "LabeledEditImaxACLabel Imax.:", "LabeledEditImaxACLabel Imax, А:"};
    static const QStringList curPro{"LabeledEditPhiLabel фU, °", "LabeledEditPhiLabel ф, °",
                                    "GroupBoxKoeffTrans Коэф. транс.", "GroupBoxKoeffTrans Коэф. трансформации"};
    static const QStringList harmonics{"GroupBoxKoeffTrans Коэф. транс.", "GroupBoxKoeffTrans Коэф. трансформации"};
    // The digigrams and complex-mode windows share the ratio group too.
    static const QStringList digigrams{"GroupBoxKoeffTrans Коэф. транс.", "GroupBoxKoeffTrans Коэф. трансформации"};
    // The sub-mode dialog's Cancel button reads "Cancel" at design and takes
    // [CurPro] Cancel, which the shipped files give the current-protection
    // dialogs' "Отмена".
    static const QStringList subMode{"CancelBtn Cancel", "CancelBtn Отмена"};
    // Module windows are the main window's children, so their controls are seen under it too.
    const bool main = line.startsWith(QLatin1String("TXQ2FormMain."));
    const QString control = line.section(u'.', 1);
    return ((main || line.startsWith(QLatin1String("TFormPowerRelay."))) && power.contains(control))
        || ((main || line.startsWith(QLatin1String("TFormCurPro."))) && curPro.contains(control))
        || ((main || line.startsWith(QLatin1String("TFormHarmonic."))) && harmonics.contains(control))
        || ((main || line.startsWith(QLatin1String("TFormComtrade.")) || line.startsWith(QLatin1String("TFormComplexMode.")))
            && digigrams.contains(control))
        || ((main || line.startsWith(QLatin1String("TSubModeDlg."))) && subMode.contains(control));
}

bool cyrillic(const QString& text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.script() == QChar::Script_Cyrillic; });
}

// The lines of one list that the other lacks, each marked by its side. A
// text's trailing blank is not seen (a language file cannot keep one).
std::string changes(QStringList before, QStringList after)
{
    for (QStringList* lines : {&before, &after}) {
        lines->removeIf(oneKeyTwoTexts);
        for (QString& line : *lines)
            while (line.endsWith(u' '))
                line.chop(1);
    }
    QStringList out;
    for (const QString& line : before)
        if (!after.contains(line))
            out << QStringLiteral("- ") + line;
    for (const QString& line : after)
        if (!before.contains(line))
            out << QStringLiteral("+ ") + line;
    return out.join(u'\n').toStdString();
}

QAction* languageItem(TXQ2FormMain& window, const QString& caption)
{
    for (QAction* item : window.LangMenu()->actions())
        if (item->text() == caption)
            return item;
    return nullptr;
}

struct ShippedLanguagesTest : ::testing::Test {
    ~ShippedLanguagesTest() override
    {
        sharedTexts().resetToBuiltIn();
        setComtradeTexts(ComtradeTexts());
        uploadFileTexts() = UploadFileTexts();
    }
    ProgramRig program;
};

} // namespace

// The shipped Russian file holds the program's own texts: applied to the
// whole program it shows what a file without a single text shows (lists
// that a switch rebuilds, such as the relay windows' inputs, are rebuilt
// either way), and changes no shared text.
TEST_F(ShippedLanguagesTest, RussianIsTheBuiltInTexts)
{
    program.start();
    IniFile options;
    ASSERT_TRUE(applyLanguageFile(program.dir.filePath(QStringLiteral("none.ini")), options).isEmpty());
    const QStringList windows = visibleTexts();
    const QStringList shared = sharedTextValues();
    const QStringList reasons = fileReasonValues();
    ASSERT_TRUE(applyLanguageFile(shipped("Russian.ini"), options).isEmpty());
    EXPECT_EQ(changes(windows, visibleTexts()), "");
    EXPECT_EQ(changes(shared, sharedTextValues()), "");
    EXPECT_EQ(changes(reasons, fileReasonValues()), "");
    EXPECT_EQ(program.mainWindow().helpPath(), LanguageFiles::builtInHelpPath());
}

// Both files are in the language menu under their own names; English
// switches the main window, its status bar and the shared texts, and
// Russian brings every one of them back.
TEST_F(ShippedLanguagesTest, TheShippedFilesSwitchTheMainWindow)
{
    program.start();
    TXQ2FormMain& window = program.mainWindow();
    window.BuildLanguageMenu(QStringLiteral(KELVARY_LANGUAGES));
    QAction* english = languageItem(window, QStringLiteral("English"));
    QAction* russian = languageItem(window, QStringLiteral("Русский"));
    ASSERT_NE(english, nullptr);
    ASSERT_NE(russian, nullptr);
    IniFile options;
    ASSERT_TRUE(applyLanguageFile(program.dir.filePath(QStringLiteral("none.ini")), options).isEmpty());
    const QStringList builtIn = visibleTexts();
    const QStringList shared = sharedTextValues();

    english->trigger();
    EXPECT_TRUE(english->isChecked());
    EXPECT_EQ(window.File->title(), "&File");
    EXPECT_EQ(window.Mods->title(), "Modules");
    EXPECT_EQ(window.ActionExit->text(), "Exit");
    EXPECT_EQ(window.ActionExit->statusTip(), "Quit the program.");
    EXPECT_EQ(window.EditCopy->toolTip(), "Copy");
    EXPECT_EQ(window.EditCopy->statusTip(), "Copy the selection to the clipboard.");
    EXPECT_EQ(window.LangMenu()->title(), "Language");
    EXPECT_EQ(sharedTexts().Start, "Start");
    EXPECT_EQ(sharedTexts().Sharp, "#");
    EXPECT_EQ(sharedTexts().DiskFull, "The disk is full.");
    EXPECT_EQ(fileReasonTexts()->NotRegularFile, "Not a regular file (a folder, a pipe or a device).");
    EXPECT_EQ(fileReasonTexts()->FileTooLarge, "The file is larger than the program can read.");
    EXPECT_EQ(protocolTexts()->Standby, "Standby.");
    EXPECT_EQ(window.StatusBarMain->findChild<QLabel*>(QStringLiteral("StatusPanel0"))->toolTip(), "Not connected.");
    EXPECT_EQ(OptionsIni().language(QString()), english->property("hint").toString());

    russian->trigger();
    EXPECT_TRUE(russian->isChecked());
    EXPECT_FALSE(english->isChecked());
    EXPECT_EQ(changes(builtIn, visibleTexts()), "");
    EXPECT_EQ(changes(shared, sharedTextValues()), "");
    // The open dialogs' titles, which no window shows until asked.
    const QString openTitle = QStringLiteral("Открыть файл конфигурации");
    EXPECT_EQ(FormHarmonic->OpenIniDialogTitle, openTitle);
    EXPECT_EQ(FormComtrade->OpenIniDialogTitle, openTitle);
    EXPECT_EQ(FormComplexMode->OpenIniDialogTitle, openTitle);
    EXPECT_EQ(FormCurPro->OpenIniDialogTitle, openTitle);
}

// A translation covers every text of the Russian file that is not empty.
TEST(ShippedLanguageFilesTest, EnglishHasEveryTextOfTheRussianFile)
{
    const IniFile russian(shipped("Russian.ini"));
    const IniFile english(shipped("English.ini"));
    ASSERT_FALSE(russian.ReadSections().isEmpty());
    for (const QString& section : russian.ReadSections()) {
        for (const QString& key : russian.ReadSection(section)) {
            if (!russian.ReadString(section, key, QString()).isEmpty()) {
                EXPECT_TRUE(english.ValueExists(section, key)) << section.toStdString() << " " << key.toStdString();
            }
        }
    }
}

// English leaves no Russian word on the relay windows but the station
// label, whose key manual control reads with another built-in text (so the
// shipped files leave it out), and
// the hold and power-direction relays' live-current labels, whose
// [Protocol] I_A the shipped files leave out for the configuration pages'
// sake.
TEST_F(ShippedLanguagesTest, EnglishSwitchesTheRelayWindowsWhole)
{
    program.start();
    IniFile options;
    ASSERT_TRUE(applyLanguageFile(shipped("English.ini"), options).isEmpty());
    QStringList russian;
    int relayTexts = 0;
    for (const QString& line : visibleTexts()) {
        if (!line.startsWith(QLatin1String("TFormSlowRelays")) && !line.startsWith(QLatin1String("TFormSimpleRelays"))
            && !line.startsWith(QLatin1String("TFormTimeRelay")) && !line.startsWith(QLatin1String("TFormHoldRelay"))
            && !line.startsWith(QLatin1String("TFormPowerRelay")) && !line.startsWith(QLatin1String("TFormBiRelay")))
            continue;
        ++relayTexts;
        if (cyrillic(line) && !line.contains(QLatin1String(".LabeledEditStanciaLabel "))
            && !line.startsWith(QLatin1String("TFormHoldRelay.LabeledEditIrealLabel "))
            && !line.startsWith(QLatin1String("TFormPowerRelay.LabeledEditIrealLabel ")))
            russian << line;
    }
    EXPECT_GT(relayTexts, 100);
    EXPECT_EQ(russian.join(u'\n').toStdString(), "");
}

// English leaves no Russian word on the service windows but the service
// functions window's command group, which keeps its texts in every language
// (no language file has keys for it).
TEST_F(ShippedLanguagesTest, EnglishSwitchesTheServiceWindows)
{
    program.start();
    IniFile options;
    ASSERT_TRUE(applyLanguageFile(shipped("English.ini"), options).isEmpty());
    QStringList russian;
    int serviceTexts = 0;
    for (const QString& line : visibleTexts()) {
        if (!line.startsWith(QLatin1String("TBlockZashitForm")) && !line.startsWith(QLatin1String("TFormAUX"))
            && !line.startsWith(QLatin1String("TFormPass")))
            continue;
        ++serviceTexts;
        if (cyrillic(line) && !line.startsWith(QLatin1String("TFormPass.GroupBoxCom "))
            && !line.startsWith(QLatin1String("TFormPass.ListBoxCom "))
            && !line.startsWith(QLatin1String("TFormPass.ButtonCom ")))
            russian << line;
    }
    EXPECT_GT(serviceTexts, 20);
    EXPECT_EQ(russian.join(u'\n').toStdString(), "");
}

// Each waveform window shows its own view items in both languages: the
// harmonics menu its harmonic and check result, the digigrams and
// complex-mode windows their set and result curves.
TEST_F(ShippedLanguagesTest, EachWaveformWindowHasItsOwnViewItems)
{
    program.start();
    struct Case {
        const char* file;
        QString harmonicSet, harmonicResult, set, result;
    };
    const Case cases[] = {
        {"English.ini", "Set harmonics", "Test result", "Set", "Result"},
        {"Russian.ini", QStringLiteral("Заданная гармоника"), QStringLiteral("Результат проверки"),
         QStringLiteral("Заданное"), QStringLiteral("Результат")},
    };
    IniFile options;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_TRUE(applyLanguageFile(shipped(c.file), options).isEmpty());
        EXPECT_EQ(FormHarmonic->N1->text(), c.harmonicSet);
        EXPECT_EQ(FormHarmonic->N2->text(), c.harmonicResult);
        for (QWidget* window : {static_cast<QWidget*>(FormComtrade), static_cast<QWidget*>(FormComplexMode)}) {
            SCOPED_TRACE(window->objectName().toStdString());
            EXPECT_EQ(window->findChild<QAbstractButton*>(QStringLiteral("RadioShowSet"))->text(), c.set);
            EXPECT_EQ(window->findChild<QAbstractButton*>(QStringLiteral("RadioShowResult"))->text(), c.result);
        }
    }
}

// English leaves no Russian word on the waveform windows, the discrete
// frames inside them included, but the station label and the harmonics
// window's current label, the shared "I, А" (see above).
TEST_F(ShippedLanguagesTest, EnglishSwitchesTheWaveformWindowsWhole)
{
    program.start();
    IniFile options;
    ASSERT_TRUE(applyLanguageFile(shipped("English.ini"), options).isEmpty());
    QStringList russian;
    int waveformTexts = 0;
    for (const QString& line : visibleTexts()) {
        if (!line.startsWith(QLatin1String("TFormHarmonic")) && !line.startsWith(QLatin1String("TFormComtrade"))
            && !line.startsWith(QLatin1String("TFormComplexMode")))
            continue;
        ++waveformTexts;
        if (cyrillic(line) && !line.contains(QLatin1String(".LabeledEditStanciaLabel "))
            && !line.startsWith(QLatin1String("TFormHarmonic.LabeledEditILabel ")))
            russian << line;
    }
    EXPECT_GT(waveformTexts, 100);
    EXPECT_EQ(russian.join(u'\n').toStdString(), "");
    // The frames' protocol words too.
    EXPECT_EQ(dFrameProgramTexts().DInNames, "Input name");
    EXPECT_EQ(dFrameProgramTexts().DOutNames, "Output name");
    dFrameProgramTexts() = DFrameProgramTexts();
}

// The about box's version line is in the language in force.
TEST_F(ShippedLanguagesTest, TheAboutBoxsVersionFollowsTheLanguage)
{
    program.start();
    ASSERT_NE(AboutBox, nullptr);
    IniFile options;
    ASSERT_TRUE(applyLanguageFile(shipped("English.ini"), options).isEmpty());
    EXPECT_EQ(AboutBox->Version->text(), "Version: " KELVARY_VERSION);
    ASSERT_TRUE(applyLanguageFile(shipped("Russian.ini"), options).isEmpty());
    EXPECT_EQ(AboutBox->Version->text(), QStringLiteral("Версия: " KELVARY_VERSION));
}

// The COMTRADE reader's and the file upload's messages are in the language
// in force, and the shipped Russian file brings the program's own back.
TEST_F(ShippedLanguagesTest, TheReadersAndTheUploadsMessagesFollowTheLanguage)
{
    program.start();
    IniFile options;
    ASSERT_TRUE(applyLanguageFile(shipped("English.ini"), options).isEmpty());
    EXPECT_EQ(comtradeTexts()->FormatNotSupported, "The data format %1 is not supported.");
    EXPECT_EQ(uploadFileTexts().UploadNameTooLong, "The file name \"%1\" is longer than %2 characters.");
    ASSERT_TRUE(applyLanguageFile(shipped("Russian.ini"), options).isEmpty());
    EXPECT_EQ(comtradeTexts()->FormatNotSupported, ComtradeTexts().FormatNotSupported);
    EXPECT_EQ(comtradeTexts()->SignalTooLong, ComtradeTexts().SignalTooLong);
    EXPECT_EQ(uploadFileTexts().UploadNameTooLong, UploadFileTexts().UploadNameTooLong);
}

// Every reason a read or a save gives the user is in the language in force:
// the system errors the file routines meet have texts of their own, and only
// an error without one keeps the system's words.
TEST_F(ShippedLanguagesTest, TheFileRoutinesReasonsFollowTheLanguage)
{
    program.start();
    IniFile options;
    ASSERT_TRUE(applyLanguageFile(shipped("English.ini"), options).isEmpty());
    const struct {
        int error;
        const char* english;
    } cases[] = {
        {ENOENT, "The file or folder does not exist."},
        {EACCES, "Access denied."},
        {EPERM, "Access denied."},
        {EISDIR, "It is a folder."},
        {ENOTDIR, "A part of the path is not a folder."},
        {ENOSPC, "The disk is full."},
        {EDQUOT, "The disk is full."},
        {EROFS, "The file system is read-only."},
        {EIO, "Input/output error."},
        {EMFILE, "Too many files are open."},
        {ENFILE, "Too many files are open."},
        {ENAMETOOLONG, "The file name is too long."},
        {ELOOP, "Too many symbolic links in the path."},
        {EBUSY, "The file is busy."},
        {ETXTBSY, "The file is busy."},
        {ENOMEM, "Not enough memory."},
        {EFBIG, "The file is too large for the file system."},
        {ESTALE, "The file on the network drive is no longer available."},
        {EXDEV, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        EXPECT_EQ(fileErrorText(c.error), c.english ? QString::fromUtf8(c.english) : qt_error_string(c.error));
    }

    // As the routines give them.
    const QString file = program.dir.filePath(QStringLiteral("file"));
    ASSERT_TRUE(writeFileBytes(file, "bytes"));
    ReadFailure readFailure;
    EXPECT_FALSE(readWholeFile(program.dir.filePath(QStringLiteral("gone.ini")), 1024, &readFailure));
    EXPECT_EQ(readFailure.text, QStringLiteral("The file or folder does not exist."));
    EXPECT_FALSE(readWholeFile(file + QStringLiteral("/below.ini"), 1024, &readFailure));
    EXPECT_EQ(readFailure.text, QStringLiteral("A part of the path is not a folder."));
    SaveFailure saveFailure;
    EXPECT_FALSE(saveWholeFile(program.dir.filePath(QStringLiteral("gone/setup.ini")), "x", &saveFailure));
    EXPECT_EQ(saveFailure.text, QStringLiteral("The file or folder does not exist."));

    ASSERT_TRUE(applyLanguageFile(shipped("Russian.ini"), options).isEmpty());
    EXPECT_EQ(fileErrorText(ENOENT), FileReasonTexts().NoSuchFile);
}
