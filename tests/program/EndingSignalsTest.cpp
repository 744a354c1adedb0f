// Every signal that ends the program from outside (kill, a closed terminal
// or a log-off, Ctrl+C in the terminal that started it) ends it through its
// own close: nothing asked, the unsaved protocols kept for the next start.

#include "ProgramRig.h"

#include "app/ProtocolRecovery.h"
#include "app/ProtocolTabs.h"
#include "common/IniFile.h"
#include "platform/TerminationSignals.h"
#include "support/RecordingDialogs.h"
#include "support/SignalAction.h"

#include <gtest/gtest.h>

#include <csignal>

TEST(EndingSignalsTest, EachEndsTheProgramKeepingItsUnsavedProtocols)
{
    for (const int signalNumber : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(signalNumber);
        const ScopedSignalAction notIgnored(signalNumber);
        ProgramRig rig;
        rig.start();
        RecordingDialogs dialogs;
        ProtocolTabs& tabs = rig.mainWindow().protocols();
        ASSERT_TRUE(tabs.RichEditReport->setReportRtf(
            QByteArray("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Tahoma;}}\\pard\\f0\\fs20 unsaved\\par}")));
        tabs.AddCreatedProtocol();
        {
            TerminationSignals termination;
            ASSERT_TRUE(termination.isInstalled());
            endOnTerminationSignals(termination);
            QTimer::singleShot(0, [signalNumber] { ::raise(signalNumber); });
            QTimer guard;
            guard.setSingleShot(true);
            QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
            guard.start(30000);
            EXPECT_EQ(QApplication::exec(), 0);
        }
        EXPECT_TRUE(dialogs.questions.empty());
        const std::vector<KeptProtocol> kept = ProtocolRecovery(AppPaths::recoveryDir(rig.optionsPath())).kept();
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(kept[0].caption, QStringLiteral("Протокол №1"));
        EXPECT_TRUE(IniFile(rig.optionsPath()).SectionExists(OptionsKeys::Checkmarks));
    }
}
