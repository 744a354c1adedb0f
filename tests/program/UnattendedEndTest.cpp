// The end of the program with nobody to answer (SIGTERM, SIGHUP, SIGINT): the
// window's own close without its questions, the unsaved protocols kept and
// offered at the next start; and the reports of a settings file that cannot
// be written.

#include "app/AppPaths.h"
#include "app/ModuleRegistry.h"
#include "app/OptionsIni.h"
#include "app/ProtocolRecovery.h"
#include "app/ProtocolTabs.h"
#include "app/SharedTexts.h"
#include "app/TXQ2FormMain.h"
#include "app/UnsavedProtocolSnapshot.h"
#include "common/IniFile.h"
#include "device/DeviceState.h"
#include "platform/TerminationSignals.h"
#include "program/ProgramStartUp.h"
#include "support/FullDisk.h"
#include "support/HangGuard.h"
#include "support/RecordingDialogs.h"
#include "support/SignalAction.h"
#include "support/TestPorts.h"
#include "support/ThreadTimes.h"
#include "support/WidgetApp.h"
#include "waveforms/TFormHarmonic.h"

#include "ProgramRig.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>

namespace {

const QString Fixtures = QStringLiteral(KELVARY_TEST_DATA "/app/protocols");

// Answers the questions as the test says and records them; a question may
// also run something while it is "open".
class AnsweringDialogs : public RecordingDialogs {
public:
    std::function<void()> whileAsking;

    Answer askYesNoCancel(QWidget* parent, const QString& caption, const QString& text) override
    {
        const Answer answer = RecordingDialogs::askYesNoCancel(parent, caption, text);
        if (whileAsking)
            whileAsking();
        return answer;
    }
    QStringList questionTexts() const
    {
        QStringList texts;
        for (const Question& q : questions)
            texts << q.text;
        return texts;
    }
};

// A module window with a ticked default mark, so the close has a default
// setup entry to store.
class MarkedModule : public QWidget, public ModuleWindow {
public:
    MarkedModule()
    {
        auto* box = new QCheckBox(this);
        box->setObjectName(QStringLiteral("CheckBoxDef"));
        box->setChecked(true);
    }
    QString className() const override { return QStringLiteral("TByHandsMod"); }
    int moduleNumber() const override { return 1; }
    QWidget* widget() override { return this; }
};

QByteArray rtfText(const char* text)
{
    return QByteArray("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Tahoma;}}\\pard\\f0\\fs20 ") + text + "\\par}";
}

QString captionsOf(const std::vector<KeptProtocol>& protocols)
{
    QStringList captions;
    for (const KeptProtocol& p : protocols)
        captions << p.caption;
    return captions.join(u'|');
}

struct UnattendedEndTest : ::testing::Test {
    void SetUp() override
    {
        sharedTexts().resetToBuiltIn();
        moduleRegistry().clear();
        deviceState().GenerationState = genIdle;
        setOptionsIniPath(dir.filePath(QStringLiteral("options.ini")));
        window = std::make_unique<TXQ2FormMain>(port);
        moduleRegistry().add(window.get());
        moduleRegistry().add(&module);
    }
    void TearDown() override
    {
        moduleRegistry().clear();
        window.reset();
        setOptionsIniPath(AppPaths::optionsIniPath());
    }

    // Two created protocols around an opened one: the created are unsaved.
    void openThree()
    {
        ProtocolTabs& tabs = window->protocols();
        tabs.RichEditReport->writeProtocol(rtfText("first"));
        tabs.AddCreatedProtocol();
        ASSERT_TRUE(tabs.OpenProtocolFile(Fixtures + "/relay-k1.rtf"));
        tabs.RichEditReport->writeProtocol(rtfText("third"));
        tabs.AddCreatedProtocol();
        tabs.settle();
    }
    std::vector<KeptProtocol> kept() const { return ProtocolRecovery(window->recoveryFolder()).kept(); }
    IniFile options() const { return IniFile(dir.filePath(QStringLiteral("options.ini"))); }

    // Widgets below need the application first.
    QApplication& app = widgetApplication();
    QTemporaryDir dir;
    AbsentPort port;
    AnsweringDialogs dialogs;
    MarkedModule module;
    std::unique_ptr<TXQ2FormMain> window;
};

} // namespace

TEST_F(UnattendedEndTest, KeepsTheUnsavedProtocolsAsksNothingAndStoresTheDefaults)
{
    openThree();
    const QByteArray third = window->protocols().stream(2).bytes();
    QSignalSpy closed(window.get(), &TXQ2FormMain::mainWindowClosed);

    window->endUnattended();

    EXPECT_EQ(closed.count(), 1);
    EXPECT_TRUE(dialogs.questions.empty());
    EXPECT_TRUE(dialogs.errorTexts().isEmpty());
    const std::vector<KeptProtocol> protocols = kept();
    EXPECT_EQ(captionsOf(protocols), QStringLiteral("Протокол №1|Протокол №3"));
    ASSERT_EQ(protocols.size(), 2u);
    EXPECT_EQ(protocols[1].rtf, third);
    EXPECT_TRUE(protocols[0].file.startsWith(dir.filePath(QStringLiteral("Recovered/"))));
    EXPECT_TRUE(options().ReadBool(OptionsKeys::Checkmarks, QStringLiteral("ManualControl"), false));

    // A second signal while ending changes nothing.
    window->endUnattended();
    EXPECT_EQ(closed.count(), 1);
    EXPECT_EQ(kept().size(), 2u);
}

// The user had begun to close and a question is open when the signal comes
// (it is delivered inside the question's loop): the end goes on unattended,
// and the question, ended as a cancel, changes nothing after it.
TEST_F(UnattendedEndTest, ASignalDuringTheClosingQuestionsStillEndsTheProgram)
{
    openThree();
    dialogs.whileAsking = [this] { window->endUnattended(); };
    QSignalSpy closed(window.get(), &TXQ2FormMain::mainWindowClosed);

    EXPECT_TRUE(window->close());

    EXPECT_EQ(dialogs.questions.size(), 1u);
    EXPECT_EQ(closed.count(), 1);
    EXPECT_EQ(captionsOf(kept()), QStringLiteral("Протокол №1|Протокол №3"));
    EXPECT_TRUE(options().ReadBool(OptionsKeys::Checkmarks, QStringLiteral("ManualControl"), false));
}

// Every change of the protocols (made, opened, moved, saved, closed)
// reaches what an end that finds the window's thread held keeps.
TEST_F(UnattendedEndTest, TheSnapshotFollowsEveryChangeOfTheProtocols)
{
    const std::shared_ptr<UnsavedProtocolSnapshot> snapshot = UnsavedProtocolSnapshot::ofMainWindow();
    ASSERT_NE(snapshot, nullptr);
    const auto captions = [&snapshot] { return captionsOf(snapshot->protocols()); };
    ProtocolTabs& tabs = window->protocols();

    openThree();
    EXPECT_EQ(captions(), QStringLiteral("Протокол №1|Протокол №3"));
    ASSERT_EQ(snapshot->protocols().size(), 2u);
    EXPECT_EQ(snapshot->protocols()[1].rtf, tabs.stream(2).bytes());
    tabs.TabSetReport->moveTab(2, 0);
    EXPECT_EQ(captions(), QStringLiteral("Протокол №3|Протокол №1"));
    tabs.select(1);
    dialogs.files = {dir.filePath(QStringLiteral("saved.rtf"))};
    ASSERT_TRUE(tabs.ActionSaveProtocol());
    EXPECT_EQ(captions(), QStringLiteral("Протокол №3"));
    tabs.select(0);
    dialogs.answers = {Dialogs::Answer::No};
    tabs.ActionCloseProtocolExecute();
    EXPECT_EQ(tabs.count(), 2);
    EXPECT_EQ(captions(), QString());
}

// A close whose questions the user answered has settled what happens to
// each protocol: a signal during the rest of the end keeps none of them.
TEST_F(UnattendedEndTest, AClosedWindowLeavesNothingForASignalToKeep)
{
    openThree();
    dialogs.answers = {Dialogs::Answer::No, Dialogs::Answer::No};
    EXPECT_TRUE(window->close());
    EXPECT_EQ(dialogs.questions.size(), 2u);
    EXPECT_FALSE(UnsavedProtocolSnapshot::ofMainWindow()->keep());
    EXPECT_FALSE(QFileInfo::exists(window->recoveryFolder()));
}

TEST_F(UnattendedEndTest, NothingUnsavedKeepsNothing)
{
    ASSERT_TRUE(window->protocols().OpenProtocolFile(Fixtures + "/relay-k1.rtf"));
    window->endUnattended();
    EXPECT_TRUE(kept().empty());
    EXPECT_FALSE(QFileInfo::exists(window->recoveryFolder()));
}

// At the next start: yes opens them as new unsaved tabs named by their
// captions (no file of the user's is theirs), no deletes them, cancel asks
// again the next time.
TEST_F(UnattendedEndTest, KeptProtocolsAreOfferedAtTheNextStart)
{
    const ProtocolRecovery recovery(window->recoveryFolder());
    const std::vector<KeptProtocol> earlier{{"Протокол №2", rtfText("second"), {}}, {"Протокол №5", rtfText("fifth"), {}}};
    using Answer = Dialogs::Answer;
    ProtocolTabs& tabs = window->protocols();

    dialogs.answers = {Answer::Cancel};
    ASSERT_TRUE(recovery.keep(earlier));
    window->offerRecoveredProtocols();
    EXPECT_EQ(dialogs.questionTexts(), QStringList{sharedTexts().Ask_RecoverProtocols});
    EXPECT_EQ(tabs.count(), 0);
    EXPECT_EQ(kept().size(), 2u);

    dialogs.answers = {Answer::Yes};
    window->offerRecoveredProtocols();
    // Read off the window's thread; until then they stand for themselves
    // should the program end again.
    EXPECT_EQ(captionsOf(tabs.unsavedProtocols()), QStringLiteral("Протокол №2|Протокол №5"));
    tabs.settle();
    ASSERT_EQ(tabs.count(), 2);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(tabs.caption(i), earlier[size_t(i)].caption);
        EXPECT_EQ(tabs.stream(i).FileName, earlier[size_t(i)].caption);
        EXPECT_TRUE(tabs.stream(i).Modified);
        EXPECT_EQ(tabs.stream(i).bytes(), earlier[size_t(i)].rtf);
    }
    EXPECT_EQ(tabs.RichEditReport->toPlainText().trimmed(), QStringLiteral("fifth"));
    EXPECT_FALSE(QFileInfo::exists(window->recoveryFolder()));

    dialogs.answers = {Answer::No};
    ASSERT_TRUE(recovery.keep(earlier));
    window->offerRecoveredProtocols();
    EXPECT_EQ(tabs.count(), 2);
    EXPECT_FALSE(QFileInfo::exists(window->recoveryFolder()));

    // Nothing kept: no question.
    dialogs.questions.clear();
    window->offerRecoveredProtocols();
    EXPECT_TRUE(dialogs.questions.empty());
}

// Ended while the start-up question is open: whatever the question then
// gives back counts as cancelled, so the kept protocols stay for the next
// start instead of being deleted by a "no" nobody chose.
TEST_F(UnattendedEndTest, AnEndDuringTheRecoveryQuestionKeepsTheProtocols)
{
    const ProtocolRecovery recovery(window->recoveryFolder());
    ASSERT_TRUE(recovery.keep({{"Протокол №2", rtfText("second"), {}}}));
    dialogs.answers = {Dialogs::Answer::No};
    dialogs.whileAsking = [this] { window->endUnattended(); };
    window->offerRecoveredProtocols();
    EXPECT_EQ(dialogs.questions.size(), 1u);
    EXPECT_EQ(captionsOf(kept()), QStringLiteral("Протокол №2"));
}

// A settings file that cannot be written is reported once: the writes that
// fail after it stay quiet until one succeeds again.
TEST_F(UnattendedEndTest, SettingsThatCannotBeWrittenAreReportedOnce)
{
    {
        QFile blocker(dir.filePath(QStringLiteral("blocker")));
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    const QString unwritable = dir.filePath(QStringLiteral("blocker/options.ini"));
    setOptionsIniPath(unwritable);
    EXPECT_FALSE(OptionsIni().setLanguage(QStringLiteral("English.ini")));
    EXPECT_FALSE(OptionsIni().setColorIndex(OptionsKeys::ColorBoxU, 3));
    ASSERT_EQ(dialogs.errorTexts().size(), 1);
    EXPECT_TRUE(dialogs.errorTexts()[0].startsWith(QStringLiteral("Ошибка при сохранении файла!\n") + unwritable + u'\n'))
        << dialogs.errorTexts()[0].toStdString();

    // Written again, then failing again: told again.
    setOptionsIniPath(dir.filePath(QStringLiteral("options.ini")));
    EXPECT_TRUE(OptionsIni().setColorIndex(OptionsKeys::ColorBoxU, 3));
    setOptionsIniPath(unwritable);
    EXPECT_TRUE(dialogs.errorTexts().size() == 1);
    // The close stores the default setups: one box for all its writes.
    EXPECT_TRUE(window->close());
    EXPECT_EQ(dialogs.errorTexts().size(), 2);
}

TEST_F(UnattendedEndTest, SettingsOnAFullDiskNameTheFullDisk)
{
    FullDisk disk;
    if (!disk.isMounted())
        GTEST_SKIP() << disk.skipReason().toStdString();
    ASSERT_TRUE(disk.writeFile(QStringLiteral("options.ini"), "[Options]\r\nLanguage=Russian.ini\r\n"));
    ASSERT_TRUE(disk.fill());
    setOptionsIniPath(disk.path(QStringLiteral("options.ini")));
    EXPECT_FALSE(OptionsIni().setColorIndex(OptionsKeys::ColorBoxU, 3));
    EXPECT_EQ(dialogs.errorTexts(), QStringList{QStringLiteral("Ошибка при сохранении файла!\n") + disk.path("options.ini")
                                          + QStringLiteral("\nНедостаточно места на диске.")});
    EXPECT_EQ(disk.readFile(QStringLiteral("options.ini")), QByteArray("[Options]\r\nLanguage=Russian.ini\r\n"));
}

// Ending unattended, nobody sees a box: a settings failure goes to the log.
TEST_F(UnattendedEndTest, NoBoxWhileEndingUnattended)
{
    {
        QFile blocker(dir.filePath(QStringLiteral("blocker")));
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    setOptionsIniPath(dir.filePath(QStringLiteral("blocker/options.ini")));
    window->endUnattended();
    EXPECT_TRUE(dialogs.errorTexts().isEmpty());
}

// The whole way: SIGTERM to the running program ends its event loop through
// the unattended close, and the next start offers what it kept.
TEST(TerminationSignalTest, SigtermEndsTheProgramAndTheNextStartOffersItsProtocols)
{
    ProgramRig rig;
    rig.start();
    auto dialogs = std::make_unique<AnsweringDialogs>();
    rig.mainWindow().RichEditReport->writeProtocol(rtfText("unsaved"));
    rig.mainWindow().protocols().AddCreatedProtocol();
    rig.mainWindow().protocols().settle();

    {
        TerminationSignals termination;
        ASSERT_TRUE(termination.isInstalled());
        endOnTerminationSignals(termination);
        QTimer::singleShot(0, [] { ::raise(SIGTERM); });
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
        guard.start(HangGuardMs);
        EXPECT_EQ(QApplication::exec(), 0);
    }
    EXPECT_TRUE(dialogs->questions.empty());
    dialogs.reset(); // the next start asks Qt's own box
    const QString folder = AppPaths::recoveryDir(rig.optionsPath());
    EXPECT_EQ(captionsOf(ProtocolRecovery(folder).kept()), QStringLiteral("Протокол №1"));
    EXPECT_TRUE(IniFile(rig.optionsPath()).SectionExists(OptionsKeys::Checkmarks));

    // The next start asks in a real box over the shown window; yes.
    rig.windows.reset();
    QString asked;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&asked] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            asked = box->text();
            box->button(QMessageBox::Yes)->click();
        }
    });
    answer.start(20);
    rig.start();
    answer.stop();
    EXPECT_EQ(asked, sharedTexts().Ask_RecoverProtocols);
    ProtocolTabs& tabs = rig.mainWindow().protocols();
    tabs.settle();
    ASSERT_EQ(tabs.count(), 1);
    EXPECT_EQ(tabs.caption(0), QStringLiteral("Протокол №1"));
    EXPECT_TRUE(tabs.stream(0).Modified);
    EXPECT_FALSE(QFileInfo::exists(folder));
}

// A termination signal while the start-up question about kept protocols is
// open ends the program there, SIGTERM, SIGHUP and SIGINT alike: the question ends
// as a cancel (the protocols stay for the next start), the window closes
// unattended, and no event loop runs on after the question with the window
// gone and the link open.
TEST(TerminationSignalTest, ASignalDuringTheStartUpQuestionEndsTheProgram)
{
    for (const int signalNumber : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(signalNumber);
        const ScopedSignalAction notIgnored(signalNumber);
        ProgramRig rig;
        const ProtocolRecovery recovery(AppPaths::recoveryDir(rig.optionsPath()));
        ASSERT_TRUE(recovery.keep({{"Протокол №4", rtfText("fourth"), {}}}));

        TerminationSignals termination;
        ASSERT_TRUE(termination.isInstalled());
        endOnTerminationSignals(termination);
        // The signal comes while Qt's own question is open.
        QString asked;
        QTimer signaller;
        QObject::connect(&signaller, &QTimer::timeout, [&asked, signalNumber] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !asked.isEmpty())
                return;
            asked = box->text();
            ::raise(signalNumber);
        });
        signaller.start(20);

        EXPECT_EQ(rig.run(), 0);

        EXPECT_EQ(asked, sharedTexts().Ask_RecoverProtocols);
        EXPECT_TRUE(rig.windows->programEnded());
        EXPECT_FALSE(rig.mainWindow().isVisible());
        EXPECT_EQ(rig.mainWindow().protocols().count(), 0);
        EXPECT_EQ(captionsOf(recovery.kept()), QStringLiteral("Протокол №4"));
        // The unattended close ran: the default setups are stored.
        EXPECT_TRUE(IniFile(rig.optionsPath()).SectionExists(OptionsKeys::Checkmarks));
    }
}

// A settings file that cannot be written at exit is told in Qt's box, and
// the close waits for it: the program ends once the box is answered. A
// termination signal while it is open ends the program all the same.
TEST(TerminationSignalTest, ASettingsFailureAtExitIsShownAndWaitedFor)
{
    for (const bool signalled : {false, true}) {
        SCOPED_TRACE(signalled);
        ProgramRig rig;
        rig.start();
        {
            QFile blocker(rig.dir.filePath(QStringLiteral("blocker")));
            ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        }
        const QString unwritable = rig.dir.filePath(QStringLiteral("blocker/options.ini"));
        setOptionsIniPath(unwritable);
        TerminationSignals termination;
        ASSERT_TRUE(termination.isInstalled());
        endOnTerminationSignals(termination);

        QString seen;
        bool endedWhileOpen = true;
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !seen.isEmpty())
                return;
            seen = box->text();
            endedWhileOpen = rig.windows->programEnded();
            if (signalled)
                ::raise(SIGTERM);
            else
                box->button(QMessageBox::Ok)->click();
        });
        answer.start(20);

        EXPECT_EQ(rig.closeMainWindow(), 0);

        EXPECT_TRUE(seen.startsWith(QStringLiteral("Ошибка при сохранении файла!\n") + unwritable + u'\n'))
            << seen.toStdString();
        EXPECT_FALSE(endedWhileOpen);
        EXPECT_TRUE(rig.windows->programEnded());
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
}

// A termination signal while a waveform of the largest size a setup allows
// is being built ends the program within a second: the build runs off the
// window's thread, so the signal is taken at once, and the end cancels it.
// The second is counted in the program's own work (CPU time of all its
// threads, from the signal to the end), which a busy machine hardly
// stretches; the builds alone would take minutes of it. The wall clock
// only guards against an end that never comes.
TEST(TerminationSignalTest, SigtermDuringAWaveformBuildEndsTheProgramWithinASecond)
{
    ProgramRig rig;
    rig.start();
    ASSERT_NE(FormHarmonic, nullptr);
    for (int c = 0; c < 2; ++c) {
        FormHarmonic->Harmonics[c].clear();
        for (int h = 0; h < 1000; ++h)
            FormHarmonic->Harmonics[c].push_back(THarmonic{false, 0.1, 1.0 + h % 40, double(h % 360), 0.0});
        FormHarmonic->Amplitudes[c] = 10.0;
    }
    FormHarmonic->TestTime = 1000.0;
    FormHarmonic->BuildChannelSeries(0);
    FormHarmonic->BuildChannelSeries(1);
    ASSERT_TRUE(FormHarmonic->buildsBusy());

    std::chrono::nanoseconds cpuAtSignal{0};
    {
        TerminationSignals termination;
        ASSERT_TRUE(termination.isInstalled());
        endOnTerminationSignals(termination);
        QTimer::singleShot(0, [&cpuAtSignal] {
            cpuAtSignal = processCpuTime();
            ::raise(SIGTERM);
        });
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
        guard.start(HangGuardMs);
        EXPECT_EQ(QApplication::exec(), 0);
    }
    rig.windows.reset();
    const auto work = std::chrono::duration_cast<std::chrono::milliseconds>(processCpuTime() - cpuAtSignal);
    std::printf("CPU time from the signal to the end: %lld ms\n", static_cast<long long>(work.count()));
    EXPECT_LT(work, std::chrono::seconds(1));
}
