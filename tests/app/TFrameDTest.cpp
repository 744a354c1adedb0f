#include "app/TFrameD.h"

#include "app/InputEvents.h"
#include "app/ModuleRegistry.h"
#include "app/SharedTexts.h"
#include "app/TXQ2FormMain.h"
#include "common/IniFile.h"
#include "device/DeviceState.h"
#include "device/DiscreteCommands.h"
#include "device/LinkSender.h"
#include "device/LinkStateUpdates.h"
#include "device/MessageParser.h"
#include "device/Protocol.h"
#include "platform/VirtualClock.h"
#include "simulator/VirtualTestSet.h"
#include "support/WidgetApp.h"

#include <gtest/gtest.h>

#include <QGroupBox>
#include <QLineEdit>
#include <QLocale>
#include <QTest>

#include <memory>
#include <vector>

// The indicator frame against the virtual test set: clicks go out through
// the link's send path, the test set's reports come back through the parser
// and the input events to every registered frame, as in the program.
namespace {

using Bytes = std::vector<uint8_t>;

int shownIcon(const QWidget* image) { return image->property(TFrameD::IconProperty).toInt(); }

// The host side of the link: what the frame asks of its window, and the
// reader's hand-over straight into the input events.
struct Host : FrameDHost, ParserSink {
    Host(VirtualClock& clock, VirtualTestSet& device, DeviceState& state, DiscreteRunState& run,
         DiscreteConfig& discrete, std::vector<DiscreteFrame*>& frames)
        : clock_(clock)
        , device_(device)
        , state_(state)
        , linkSender(device)
        , parser(state)
        , inputs(state, run, discrete, registry, frames, programFrames)
        , frames_(frames)
    {
    }

    // --- FrameDHost
    CommandSender* sender() override { return &linkSender; }
    void refreshAllDOutIcons() override
    {
        ++refreshAllCalls;
        for (DiscreteFrame* frame : frames_)
            frame->RefreshDOutIcons();
    }
    void showErrorBox(const QString& text) override { boxes.push_back(text); }

    // --- ParserSink
    void handOver(HandlerId id) override
    {
        applyLinkStateUpdate(id, parser, state_);
        inputs.onMessage(id, parser);
    }
    FtStatus write(const uint8_t* data, size_t size) override { return linkSender.send(data, size); }
    void showBox(const QString&, uint32_t) override {}
    void wakeWriter() override {}
    void stopGenerationTimer() override {}
    void clearUpdateInFlight() override {}
    void sleep(uint32_t ms) override { clock_.sleep(ms); }
    void echoStep(uint8_t) override {}

    // The reader: everything the test set sends within ms, parsed and handed over.
    void readFor(uint64_t ms)
    {
        const uint64_t until = clock_.nowUs() + ms * 1000;
        while (clock_.nowUs() < until) {
            if (!device_.waitReceive(10))
                continue;
            size_t count = 0;
            device_.queueStatus(&count);
            Bytes buffer(count);
            size_t got = 0;
            device_.read(buffer.data(), buffer.size(), &got);
            parser.feed(buffer.data(), got, clock_.tickCount(), *this);
        }
    }
    void send(const Bytes& command) { ASSERT_EQ(linkSender.send(command), FT_OK); }

    VirtualClock& clock_;
    VirtualTestSet& device_;
    DeviceState& state_;
    LinkSender linkSender;
    MessageParser parser;
    ModuleRegistry registry;
    std::vector<DiscreteFrame*> programFrames;
    InputEvents inputs;
    std::vector<DiscreteFrame*>& frames_;
    std::vector<QString> boxes;
    int refreshAllCalls = 0;
};

struct TFrameDTest : ::testing::Test {
    VirtualClock clock;
    VirtualTestSet device{clock};
    DeviceState state;
    DiscreteRunState run;
    DiscreteConfig discrete;
    std::vector<DiscreteFrame*> frames;
    Host host{clock, device, state, run, discrete, frames};

    void SetUp() override
    {
        widgetApplication();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        ASSERT_EQ(device.open(), FT_OK);
    }
    void TearDown() override { QLocale::setDefault(QLocale::system()); }

    std::unique_ptr<TFrameD> makeFrame()
    {
        return std::make_unique<TFrameD>(frames, host, state, run);
    }

    // The connect sequence's part that makes the test set ready.
    void connect()
    {
        state.LinkOpen = true;
        host.send({cmdPoll});
        host.readFor(100);
        state.IdentificationPending = true;
        host.send({cmdIdentify});
        host.send({cmdQueryConfiguration});
        host.send({cmdCalibration, calibRead});
        host.readFor(100);
        ASSERT_TRUE(state.DeviceReady);
    }

    void click(TFrameD& frame, int output) { QTest::mouseClick(frame.ImageDOut[output], Qt::LeftButton); }
};

TEST_F(TFrameDTest, OnlineClickSendsTheWholeMaskAndWaitsForTheTestSetsReport)
{
    connect();
    auto first = makeFrame();
    auto second = makeFrame();
    host.send({cmdSetDOut, 0x0C}); // outputs 3 and 4 on
    host.readFor(50);
    ASSERT_EQ(shownIcon(second->ImageDOut[2]), 1);
    device.clearTrace();

    click(*first, 0);

    const std::vector<HostCommand> received = device.commandsReceived();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].bytes, (Bytes{0x03, 0x0D}));
    // Nothing is taken for done before the test set says so.
    EXPECT_FALSE(first->ImageDOut[0]->isEnabled());
    EXPECT_FALSE(state.DOutState[0]);
    EXPECT_EQ(shownIcon(first->ImageDOut[0]), 0);
    click(*first, 0); // a disabled icon takes no second click
    EXPECT_EQ(device.commandsReceived().size(), 1u);

    host.readFor(50);

    EXPECT_TRUE(state.DOutState[0]);
    for (TFrameD* frame : {first.get(), second.get()}) {
        EXPECT_TRUE(frame->ImageDOut[0]->isEnabled());
        EXPECT_EQ(shownIcon(frame->ImageDOut[0]), 1);
        EXPECT_EQ(shownIcon(frame->ImageDOut[2]), 1);
        EXPECT_EQ(shownIcon(frame->ImageDOut[1]), 0);
    }
    EXPECT_TRUE(host.boxes.empty());
    EXPECT_EQ(device.outputs(), 0x0D);
}

TEST_F(TFrameDTest, FailedWriteEnablesTheIconAgainAndReportsTheFailure)
{
    connect();
    auto frame = makeFrame();
    device.failNextWrite();

    click(*frame, 1);

    EXPECT_TRUE(frame->ImageDOut[1]->isEnabled());
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0], QStringLiteral("Writing (0x03) - failed!"));
    EXPECT_FALSE(state.DOutState[1]);
    EXPECT_EQ(device.outputs(), 0);

    // The next click goes through as usual.
    click(*frame, 1);
    host.readFor(50);
    EXPECT_EQ(device.outputs(), 0x02);
    EXPECT_EQ(shownIcon(frame->ImageDOut[1]), 1);
    EXPECT_EQ(host.boxes.size(), 1u);
}

// A report that leaves the clicked output as it was (the test set did not
// take the command) gives the icon back all the same, in every frame; so
// does the redraw when the link closes before any report came.
TEST_F(TFrameDTest, IconsComeBackWithAnUnchangedReportOrWhenTheLinkCloses)
{
    connect();
    auto first = makeFrame();
    auto second = makeFrame();

    device.setSilent(true); // the command arrives, no report comes
    click(*first, 0);
    host.readFor(50);
    ASSERT_FALSE(first->ImageDOut[0]->isEnabled());
    device.setSilent(false);
    device.injectMessage({msgDOutState, 0x00});
    host.readFor(50);
    for (TFrameD* frame : {first.get(), second.get()})
        for (int i = 0; i < 4; ++i) {
            EXPECT_TRUE(frame->ImageDOut[i]->isEnabled()) << i;
            EXPECT_EQ(shownIcon(frame->ImageDOut[i]), 0) << i;
        }
    EXPECT_FALSE(state.DOutState[0]);

    device.setSilent(true);
    click(*second, 3);
    ASSERT_FALSE(second->ImageDOut[3]->isEnabled());
    // The link closes; the main window redraws every frame while it is closed.
    state.LinkOpen = false;
    state.DeviceReady = false;
    host.refreshAllDOutIcons();
    for (TFrameD* frame : {first.get(), second.get()}) {
        EXPECT_TRUE(frame->ImageDOut[3]->isEnabled());
        EXPECT_EQ(shownIcon(frame->ImageDOut[3]), 0);
    }
    // Offline the click is the state again.
    click(*second, 3);
    EXPECT_TRUE(state.DOutState[3]);
    EXPECT_EQ(shownIcon(first->ImageDOut[3]), 1);
}

TEST_F(TFrameDTest, OfflineClicksToggleTheStateAndRedrawEveryFrame)
{
    auto first = makeFrame();
    auto second = makeFrame();
    for (int clickNo = 1; clickNo <= 2; ++clickNo) {
        click(*first, 1);
        const bool on = clickNo == 1;
        EXPECT_EQ(state.DOutState[1].load(), on);
        for (TFrameD* frame : {first.get(), second.get()}) {
            EXPECT_EQ(shownIcon(frame->ImageDOut[1]), on ? 1 : 0);
            EXPECT_TRUE(frame->ImageDOut[1]->isEnabled());
        }
    }
    EXPECT_EQ(host.refreshAllCalls, 2);
    EXPECT_TRUE(device.commandsReceived().empty());
}

TEST_F(TFrameDTest, ADestroyedFrameLeavesTheRegistry)
{
    auto kept = makeFrame();
    auto gone = makeFrame();
    ASSERT_EQ(frames.size(), 2u);
    gone.reset();
    ASSERT_EQ(frames, (std::vector<DiscreteFrame*>{kept.get()}));

    // A report after that reaches the frame that is left and nothing freed.
    connect();
    host.send({cmdSetDOut, 0x01});
    host.readFor(50);
    EXPECT_EQ(shownIcon(kept->ImageDOut[0]), 1);
    kept.reset();
    EXPECT_TRUE(frames.empty());
}

TEST_F(TFrameDTest, InputIconsFollowTheTestSetsInputs)
{
    connect();
    auto frame = makeFrame();

    device.setDiscreteInput(2, true);
    host.readFor(50);
    EXPECT_EQ(shownIcon(frame->ImageDIn[1]), 1);
    EXPECT_EQ(shownIcon(frame->ImageDIn[0]), 0);
    // The first change is timed and shown with it.
    EXPECT_GT(run.Timing.DInTime[1], 0.0);
    EXPECT_EQ(frame->LabeledEditDIn[1]->text(), FrameDRules::dInTimeText(run.Timing.DInTime[1]));

    // Input 6 is not on the frame: nothing of it shows.
    device.setDiscreteInput(6, true);
    host.readFor(50);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(shownIcon(frame->ImageDIn[i]), i == 1 ? 1 : 0) << i;

    // The state report (the answer to the query at connect) sets all four.
    device.setDiscreteInput(2, false);
    device.setDiscreteInput(4, true);
    host.readFor(50);
    host.send({cmdQueryDIn});
    host.readFor(50);
    EXPECT_EQ(shownIcon(frame->ImageDIn[1]), 0);
    EXPECT_EQ(shownIcon(frame->ImageDIn[3]), 1);
}

struct TimeCase {
    QLocale locale;
    double seconds;
    const char* shown;
};

TEST_F(TFrameDTest, InputTimesShowFourDecimalsInTheUsersLocale)
{
    const QLocale point(QLocale::English, QLocale::UnitedStates);
    const QLocale comma(QLocale::German, QLocale::Germany);
    const TimeCase cases[] = {
        {point, 0.5, "0.5000"},   {point, -0.5, "-0.5000"}, {point, 0.0, "0.0000"},
        {point, 0.1234, "0.1234"}, {point, 2.8, "2.8000"},  {point, 1.00004999, "1.0000"},
        {comma, 0.5, "0,5000"},   {comma, -0.5, "-0,5000"},
    };
    auto frame = makeFrame();
    for (const TimeCase& c : cases) {
        QLocale::setDefault(c.locale);
        run.Timing.DInTime[2] = c.seconds;
        frame->ShowDInTime(2);
        EXPECT_EQ(frame->LabeledEditDIn[2]->text(), QString::fromUtf8(c.shown)) << c.seconds;
    }
}

struct ReferenceCase {
    int firstInput;
    uint32_t firstTick;
    int secondInput;
    uint32_t secondTick;
    const char* shown;
};

TEST_F(TFrameDTest, ReferenceTimesAndClearedTimesReachTheFields)
{
    // Input 2 is timed against input 1; when input 2 changes first it is
    // timed again, negative, once input 1 changes.
    auto frame = makeFrame();
    DInTimingConfig config;
    config.DInReference[1] = 0;
    discrete.setDInTimingConfig(config);
    const ReferenceCase cases[] = {{0, 10000, 1, 15000, "0.5000"}, {1, 15000, 0, 20000, "-0.5000"}};
    for (const ReferenceCase& c : cases) {
        host.inputs.clear();
        state.DInState[c.firstInput] = true;
        host.inputs.OnDInEvent(0x00, c.firstTick, {});
        state.DInState[c.secondInput] = true;
        host.inputs.OnDInEvent(uint8_t(1u << c.firstInput), c.secondTick, {});
        EXPECT_EQ(frame->LabeledEditDIn[1]->text(), QString::fromLatin1(c.shown));
        state.DInState[0] = state.DInState[1] = false;
    }

    // A start clears the times and shows them again; indexes off the frame do nothing.
    host.inputs.clear();
    for (int i = 0; i < 8; ++i)
        frame->ShowDInTime(i);
    frame->ShowDInTime(-1);
    for (QLineEdit* field : frame->LabeledEditDIn)
        EXPECT_EQ(field->text(), QStringLiteral("0.0000"));
}

TEST_F(TFrameDTest, LanguageFileTextsAndTheSharpSign)
{
    auto frame = makeFrame();
    IniFile language;
    language.loadFromText(QStringLiteral("[ByHandsMode]\nDIn=Inputs\nDOut=Outputs\nDOut_Hint=Click\n"
                                         "[Protocol]\nSharp=1\n"));
    sharedTexts().loadLanguage(language);
    frame->LoadLanguage(language);
    sharedTexts().resetToBuiltIn();

    EXPECT_EQ(frame->GroupBoxDIn->title(), QStringLiteral("Inputs"));
    EXPECT_EQ(frame->GroupBoxDOut->title(), QStringLiteral("Outputs"));
    EXPECT_EQ(frame->ImageDOut[3]->toolTip(), QStringLiteral("Click"));
    EXPECT_EQ(frame->ImageDIn[3]->toolTip(), QStringLiteral("Состояние")); // missing key keeps the text
    EXPECT_EQ(frame->LabelDIn[2]->text(), QStringLiteral("#3"));
    EXPECT_EQ(frame->LabelDOut[0]->text(), QStringLiteral("#1"));

    // Without the setting the sign is the number sign again.
    frame->LoadLanguage(IniFile());
    EXPECT_EQ(frame->LabelDOut[3]->text(), QStringLiteral("№4"));
    EXPECT_EQ(frame->GroupBoxDIn->title(), QStringLiteral("Inputs"));
}

// The program's frames: registered in the main window's list for as long
// as they live, so the main window's redraw never reaches a freed frame.
TEST(TFrameDMainWindowTest, FramesRegisterWithTheMainWindowAndLeaveItWhenDestroyed)
{
    widgetApplication();
    VirtualClock clock;
    VirtualTestSet port(clock);
    DeviceState& state = deviceState();
    ASSERT_FALSE(state.LinkOpen);
    auto window = std::make_unique<TXQ2FormMain>(port);
    {
        auto kept = std::make_unique<TFrameD>();
        auto gone = std::make_unique<TFrameD>();
        EXPECT_EQ(window->FrameDList.size(), 2u);
        gone.reset();
        ASSERT_EQ(window->FrameDList, (std::vector<DiscreteFrame*>{kept.get()}));

        // Offline click: through the main window's redraw of every frame.
        QTest::mouseClick(kept->ImageDOut[3], Qt::LeftButton);
        EXPECT_TRUE(state.DOutState[3]);
        EXPECT_EQ(shownIcon(kept->ImageDOut[3]), 1);
        QTest::mouseClick(kept->ImageDOut[3], Qt::LeftButton);
        EXPECT_FALSE(state.DOutState[3]);
        EXPECT_EQ(shownIcon(kept->ImageDOut[3]), 0);
    }
    EXPECT_TRUE(window->FrameDList.empty());
    window->RefreshAllDOutIcons();

    // A frame that outlives the main window leaves no freed list behind.
    auto late = std::make_unique<TFrameD>();
    window.reset();
    late.reset();
    discreteRunState().DOutShownState = {};
}

} // namespace
