#include "platform/Sound.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

TEST(Sound, RecorderKeepsEveryBeepInOrderWithItsFrequencyAndLength)
{
    SoundRecorder recorder;
    Beep(100, 100);
    Beep(2000, 15);
    EXPECT_EQ(recorder.beeps(), (std::vector<BeepRecord>{{100, 100}, {2000, 15}}));
    recorder.clear();
    Beep(440, 250);
    EXPECT_EQ(recorder.beeps(), (std::vector<BeepRecord>{{440, 250}}));
}

TEST(Sound, InnerRecorderHearsOnlyItsOwnBeepsAndHandsBackTheOuterOne)
{
    SoundRecorder outer;
    Beep(1, 1);
    {
        SoundRecorder inner;
        Beep(2, 2);
        EXPECT_EQ(inner.beeps(), (std::vector<BeepRecord>{{2, 2}}));
    }
    Beep(3, 3);
    EXPECT_EQ(outer.beeps(), (std::vector<BeepRecord>{{1, 1}, {3, 3}}));
}

TEST(Sound, ReplacedSinkIsReturnedAndAnEmptySinkRestoresTheSilentDefault)
{
    std::vector<BeepRecord> heard;
    const BeepSink before = setBeepSink([&](int f, int d) { heard.push_back({f, d}); });
    EXPECT_FALSE(before); // no sink was installed: the default
    Beep(100, 100);
    const BeepSink mine = setBeepSink({});
    ASSERT_TRUE(mine);
    Beep(200, 200); // the default: silent, and no crash without audio
    EXPECT_EQ(heard, (std::vector<BeepRecord>{{100, 100}}));
}

TEST(Sound, BeepsFromSeveralThreadsAreAllRecorded)
{
    SoundRecorder recorder;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 500; ++i)
                Beep(100 + t, i);
        });
    for (std::thread& thread : threads)
        thread.join();
    const std::vector<BeepRecord> beeps = recorder.beeps();
    ASSERT_EQ(beeps.size(), 2000u);
    // Each thread's beeps stay in its own order.
    for (int t = 0; t < 4; ++t) {
        int next = 0;
        for (const BeepRecord& b : beeps) {
            if (b.frequencyHz == 100 + t) {
                EXPECT_EQ(b.durationMs, next++);
            }
        }
        EXPECT_EQ(next, 500);
    }
}

} // namespace
