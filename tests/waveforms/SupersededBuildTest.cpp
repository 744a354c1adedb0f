// A build that was superseded or cancelled hands nothing over, however its
// end meets the next step: its work may have returned and its end be
// waiting in the window thread's queue already, or it may finish its work
// after the step (a part that does not look at its cancel in time). Either
// way only the newest build is shown and sent.

#include "ComplexSetups.h"
#include "SampledRunRig.h"

#include "device/Protocol.h"
#include "waveforms/BackgroundBuild.h"
#include "waveforms/TFormComtrade.h"

#include "support/HangGuard.h"
#include "support/WidgetApp.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QTableWidget>
#include <QTemporaryDir>

#include <atomic>
#include <cstdlib>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include <dirent.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

// The thread that ran the first build has ended: whatever it posted is in
// this thread's queue, which runs no events meanwhile.
bool threadEnded(pid_t tid)
{
    return access(("/proc/self/task/" + std::to_string(tid)).c_str(), F_OK) != 0;
}

std::set<pid_t> threadIds()
{
    std::set<pid_t> ids;
    if (DIR* tasks = opendir("/proc/self/task")) {
        while (const dirent* entry = readdir(tasks))
            if (const pid_t tid = pid_t(std::atoi(entry->d_name)); tid > 0)
                ids.insert(tid);
        closedir(tasks);
    }
    return ids;
}

struct SupersededCase {
    const char* name;
    bool endQueuedFirst; // the first build's end is queued before the step
    bool cancelled;      // the step is a cancel, not another start
};

void PrintTo(const SupersededCase& c, std::ostream* os)
{
    *os << c.name;
}

class SupersededBuild : public ::testing::TestWithParam<SupersededCase> {
protected:
    SupersededBuild() { widgetApplication(); }
};

TEST_P(SupersededBuild, HandsOverNothingOfTheOlderBuild)
{
    const SupersededCase& c = GetParam();
    std::vector<int> handedOver;
    const auto record = [&](int& made) { handedOver.push_back(made); };
    BackgroundBuild build;
    std::atomic<bool> finish{false};
    std::atomic<pid_t> tid{0};
    // Ignores its cancel: it returns what it made whenever it is let finish.
    build.start<int>(BackgroundBuild::Where::OffThread,
                     [&](BuildProgress&) {
                         tid = gettid();
                         waitUntil([&] { return finish.load(); });
                         return 1;
                     },
                     record);
    ASSERT_TRUE(waitUntil([&] { return tid.load() != 0; }));
    const auto letFirstEnd = [&] {
        finish = true;
        ASSERT_TRUE(waitUntil([&] { return threadEnded(tid); }));
    };
    if (c.endQueuedFirst)
        letFirstEnd();
    if (c.cancelled)
        build.cancel();
    else
        build.start<int>(BackgroundBuild::Where::OffThread, [](BuildProgress&) { return 2; }, record);
    if (!c.endQueuedFirst)
        letFirstEnd();
    build.waitForIdle();
    // The first build's thread has ended, so anything it posted is queued.
    QCoreApplication::processEvents();
    EXPECT_EQ(handedOver, c.cancelled ? std::vector<int>{} : std::vector<int>{2});
    EXPECT_FALSE(build.busy());
}

INSTANTIATE_TEST_SUITE_P(Steps, SupersededBuild,
                         ::testing::Values(SupersededCase{"EndQueuedThenRestarted", true, false},
                                           SupersededCase{"RestartedThenEnded", false, false},
                                           SupersededCase{"EndQueuedThenCancelled", true, true},
                                           SupersededCase{"CancelledThenEnded", false, true}),
                         [](const ::testing::TestParamInfo<SupersededCase>& info) { return info.param.name; });

// The same through the digigrams window: a channel's resampling has ended
// and its end waits in the queue when the user picks another channel and
// presses Load. Only the newest channel is shown, and the one upload sends
// its samples.
class SupersededResampling : public SampledRunRig<TFormComtrade> {
protected:
    void chooseOnU(int row)
    {
        window->StringGridChannelsA->setCurrentCell(row, 0);
        window->ButtonUClick(0);
    }
    QTemporaryDir dir;
};

TEST_F(SupersededResampling, OnlyTheNewestChannelIsShownAndSent)
{
    boot();
    window->ReadComtradeFile(writeLongRecording(QDir(dir.path())));
    window->waitForBuilds();
    ASSERT_EQ(window->dataSeriesCount(), 2);
    // What the second channel sends on its own (its resampling also starts
    // every thread the resampling keeps).
    chooseOnU(1);
    window->waitForBuilds();
    window->BitBtnLoadClick();
    ASSERT_TRUE(runUntil([&] { return loaded(); }, 30000));
    const std::vector<uint8_t> secondChannel = uploadedArray(device->trace(), sentCount);
    ASSERT_FALSE(secondChannel.empty());
    window->BitBtnLoadClick();
    ASSERT_TRUE(runUntil([&] { return idle(); }, 2000));
    device->clearTrace();
    sentCount = 0;

    const std::set<pid_t> before = threadIds();
    chooseOnU(0);
    ASSERT_TRUE(window->buildsBusy());
    std::set<pid_t> started;
    for (pid_t tid : threadIds())
        if (!before.count(tid))
            started.insert(tid);
    // The first channel's build has ended: its end is queued, not handled.
    ASSERT_TRUE(waitUntil([&] {
        for (pid_t tid : started)
            if (!threadEnded(tid))
                return false;
        return true;
    }));
    chooseOnU(1);
    window->BitBtnLoadClick();
    EXPECT_EQ(sentCount, 0u);
    window->waitForBuilds();
    ASSERT_TRUE(runUntil([&] { return loaded(); }, 30000));
    EXPECT_EQ(window->ChNumber[0], 1);
    EXPECT_EQ(device->trace().commandsWithCode(cmdLoadSamples).size(), 1u);
    EXPECT_EQ(uploadedArray(device->trace(), sentCount), secondChannel);
}

} // namespace
