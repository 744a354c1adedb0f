#include "platform/Sound.h"

#include "support/ThreadTimes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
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

TEST(Sound, ReplacedSinkIsReturnedAndAnEmptySinkRestoresTheDefault)
{
    std::vector<BeepRecord> heard;
    const BeepSink before = setBeepSink([&](int f, int d) { heard.push_back({f, d}); });
    EXPECT_FALSE(before); // no sink was installed: the default
    Beep(100, 100);
    const BeepSink mine = setBeepSink({});
    ASSERT_TRUE(mine);
    Beep(200, 200); // the default: not recorded, and no crash without audio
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

TEST(Sound, DefaultSinkReturnsAtOnceEvenForALongBeep)
{
    SKIP_WITHOUT_THREAD_TIMES();
    // This machine has no audio device; with one the tone would play on the
    // worker thread meanwhile. Either way the caller must not wait for it:
    // it is held (not running, not waiting for a core) far less than a tone.
    // Half a tone leaves room for a lock the worker holds while it waits
    // for a core on a busy machine.
    const ThreadTimes times;
    Beep(1000, 1000);
    Beep(440, 1000);
    EXPECT_LT(times.blockedMs(), std::chrono::milliseconds(500));
}

TEST(Sound, DefaultSinkDropsAFloodOfBeepsWithoutWaiting)
{
    SKIP_WITHOUT_THREAD_TIMES();
    const ThreadTimes times;
    for (int i = 0; i < 1000; ++i)
        Beep(800, 500);
    // Less than one tone: not one of them was waited for.
    EXPECT_LT(times.blockedMs(), std::chrono::milliseconds(400));
}

int signChanges(const std::vector<int16_t>& samples)
{
    int changes = 0;
    int previous = 0;
    for (int16_t s : samples) {
        const int sign = (s > 0) - (s < 0);
        if (sign != 0) {
            if (previous != 0 && sign != previous)
                ++changes;
            previous = sign;
        }
    }
    return changes;
}

TEST(Sound, ToneHasTheLengthOfTheBeepAtTheSampleRate)
{
    EXPECT_EQ(toneSamples(1000, 1000, 44100).size(), 44100u);
    EXPECT_EQ(toneSamples(440, 250, 44100).size(), 11025u);
    EXPECT_EQ(toneSamples(440, 100, 8000).size(), 800u);
}

TEST(Sound, ToneFadesInAndOutSoItStartsAndEndsSilent)
{
    const std::vector<int16_t> tone = toneSamples(1000, 200, 44100);
    ASSERT_EQ(tone.size(), 8820u);
    EXPECT_EQ(tone.front(), 0);
    EXPECT_EQ(tone.back(), 0);
    // The first and last millisecond stay well below the body's amplitude.
    int edgePeak = 0;
    for (std::size_t i = 0; i < 44; ++i)
        edgePeak = std::max({edgePeak, std::abs(int(tone[i])), std::abs(int(tone[tone.size() - 1 - i]))});
    int bodyPeak = 0;
    for (std::size_t i = 4410 - 100; i < 4410 + 100; ++i)
        bodyPeak = std::max(bodyPeak, std::abs(int(tone[i])));
    EXPECT_GT(bodyPeak, 5000);
    EXPECT_LT(edgePeak, bodyPeak / 4);
}

TEST(Sound, ToneCrossesZeroTwiceAPeriod)
{
    // A sine of f Hz for d s changes sign 2*f*d times, less one or two at
    // the ends where it starts and stops at zero.
    for (const int hz : {100, 440, 1000, 3000}) {
        const int changes = signChanges(toneSamples(hz, 500, 44100));
        EXPECT_GE(changes, hz - 2) << hz;
        EXPECT_LE(changes, hz + 1) << hz;
    }
}

TEST(Sound, ToneIsLongAtMostTheCap)
{
    EXPECT_EQ(toneSamples(440, 60'000, 44100).size(), std::size_t(kMaxBeepMs) * 44100 / 1000);
}

TEST(Sound, OutOfRangeBeepsProduceNoSamples)
{
    EXPECT_TRUE(toneSamples(36, 100, 44100).empty());
    EXPECT_TRUE(toneSamples(32768, 100, 44100).empty());
    EXPECT_TRUE(toneSamples(-440, 100, 44100).empty());
    EXPECT_TRUE(toneSamples(440, 0, 44100).empty());
    EXPECT_TRUE(toneSamples(440, -5, 44100).empty());
    EXPECT_TRUE(toneSamples(440, 100, 0).empty());
    // Beyond half the sample rate the tone cannot be represented.
    EXPECT_TRUE(toneSamples(30000, 100, 44100).empty());
    EXPECT_FALSE(toneSamples(37, 100, 44100).empty());
}

} // namespace
