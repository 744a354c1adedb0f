// The main window's setup-file actions over the harmonics
// window in every state of its output: loaded into the test set, playing,
// a build under way with Load waiting for it, a setup read under way. An
// action the tool bar shows enabled does what it says (once a setup read
// under way has ended) or a box says why it does not; one that can do
// nothing is shown disabled.

#include "HarmonicRunRig.h"
#include "MainWindowRig.h"

#include "support/ParamNames.h"

#include <QAction>

#include <string>

namespace {

enum class State { Loaded, Playing, BuildUnderWay, SetupReadUnderWay };
enum class Act { SaveIni, OpenIni };

struct StateCase {
    const char* name;
    State state;
    Act act;
};

class HarmonicActions : public HarmonicRunRig, public ::testing::WithParamInterface<StateCase> {
protected:
    void SetUp() override
    {
        boot();
        ASSERT_FALSE(HasFatalFailure());
        setOptionsIniPath(dir.filePath(QStringLiteral("options.ini")));
        moduleRegistry().clear();
        main = std::make_unique<TXQ2FormMain>(port);
        moduleRegistry().add(main.get());
        moduleRegistry().add(window.get());
        main->show();
        main->findChild<QAction*>(QStringLiteral("HarmonicMod"))->trigger();
        ASSERT_TRUE(window->isVisible());
        sineOnU(100);
        window->TestTime = 1.0;
        window->BuildChannelSeries(0);
        window->waitForBuilds();
    }
    void TearDown() override
    {
        window->waitForBuilds();
        moduleRegistry().clear();
        main.reset();
        setOptionsIniPath(AppPaths::optionsIniPath());
    }

    void enter(State s)
    {
        switch (s) {
        case State::Loaded:
            upload();
            break;
        case State::Playing:
            upload();
            ASSERT_FALSE(HasFatalFailure());
            play();
            break;
        case State::BuildUnderWay:
            // Enough components that the synthesis leaves the window's
            // thread; Load then waits for it.
            window->TestTime = 2.0;
            window->Amplitudes[0] = 200.0;
            for (int h = 0; h < 150; ++h)
                window->Harmonics[0].push_back(THarmonic{false, 0.2, double(2 + h % 20), double(h), 0.0});
            window->BuildChannelSeries(0);
            ASSERT_TRUE(window->buildsBusy());
            window->BitBtnLoadClick();
            break;
        case State::SetupReadUnderWay:
            window->LoadSetupFileFrom(writeSetup(QDir(dir.path()), QStringLiteral("large.ini"), harmonicSetupOf(1000)));
            ASSERT_TRUE(window->setupLoadBusy());
            break;
        }
    }
    QAction* action() const
    {
        return main->findChild<QAction*>(
            QString::fromLatin1(GetParam().act == Act::SaveIni ? "ActionSaveIni" : "ActionOpenIni"));
    }

    QTemporaryDir dir;
    AbsentPort port;
    std::unique_ptr<TXQ2FormMain> main;
};

} // namespace

TEST_P(HarmonicActions, AnActionShownEnabledActsOrSaysWhy)
{
    enter(GetParam().state);
    ASSERT_FALSE(HasFatalFailure());
    QAction* act = action();
    // What the tool bar shows at this moment, without the idle refresh.
    const bool shownEnabled = act->isEnabled();
    const size_t boxesBefore = dialogs.boxes.size();
    const size_t fileDialogsBefore = dialogs.fileDialogs.size();

    act->trigger();

    bool dialogOpened = dialogs.fileDialogs.size() > fileDialogsBefore;
    const bool boxShown = dialogs.boxes.size() > boxesBefore;
    if (!shownEnabled) {
        EXPECT_FALSE(dialogOpened || boxShown);
        return;
    }
    if (GetParam().state == State::SetupReadUnderWay) {
        // The open's dialog comes at once, the save's once the read has
        // ended (it saves what the read shows); neither is refused.
        EXPECT_FALSE(boxShown);
        EXPECT_EQ(dialogOpened, GetParam().act == Act::OpenIni);
        for (int round = 0; round < 4; ++round) {
            window->waitForBuilds();
            QCoreApplication::processEvents();
        }
        dialogOpened = dialogs.fileDialogs.size() > fileDialogsBefore;
        EXPECT_TRUE(dialogOpened);
        EXPECT_EQ(dialogs.boxes.size(), boxesBefore);
        return;
    }
    ASSERT_TRUE(dialogOpened || boxShown) << "the action did nothing and said nothing";
    const bool outputBusy = state.GenerationState != genIdle;
    if (GetParam().act == Act::OpenIni && outputBusy) {
        // Nothing is opened over the output loaded: the box says why.
        EXPECT_FALSE(dialogOpened);
        ASSERT_EQ(dialogs.boxes.size(), boxesBefore + 1);
        EXPECT_EQ(dialogs.boxes.back().objectName, QStringLiteral("SetupNotOpenedBox"));
        EXPECT_TRUE(dialogs.boxes.back().text.contains(QStringLiteral("Файл конфигурации не открыт.")));
        EXPECT_TRUE(
            dialogs.boxes.back().text.contains(QStringLiteral("В прибор загружен сигнал, или идёт генерация.")));
    } else {
        EXPECT_TRUE(dialogOpened);
    }
}

INSTANTIATE_TEST_SUITE_P(
    States, HarmonicActions,
    ::testing::Values(StateCase{"loaded, save", State::Loaded, Act::SaveIni},
                      StateCase{"playing, save", State::Playing, Act::SaveIni},
                      StateCase{"build, save", State::BuildUnderWay, Act::SaveIni},
                      StateCase{"setup read, save", State::SetupReadUnderWay, Act::SaveIni},
                      StateCase{"loaded, open", State::Loaded, Act::OpenIni},
                      StateCase{"playing, open", State::Playing, Act::OpenIni},
                      StateCase{"build, open", State::BuildUnderWay, Act::OpenIni},
                      StateCase{"setup read, open", State::SetupReadUnderWay, Act::OpenIni}),
    [](const auto& info) { return paramName(info.param.name); });
