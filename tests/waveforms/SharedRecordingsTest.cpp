// One read of a recording serves every window and regime that uses it at
// once, and goes when the last of them does; a file changed since is read
// again. What the regimes of one build tell is told once.

#include "waveforms/SharedRecordings.h"
#include "waveforms/RegimeBuilds.h"

#include "support/TestFiles.h"
#include "RegimeHostFake.h"

#include <QByteArray>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

namespace {

using Outcome = ComtradeRecording::Outcome;

// Writes a tiny COMTRADE pair to a temporary folder and checks by pointer identity whether two
// reads yield the same series. The recordings that callers hold keep a read alive, so the scopes
// and locals of each test decide what is shared. The last test uses no files: it checks that the
// regimes of one build pass a repeated message to the window once.
QByteArray configuration()
{
    // The analog channel has factor 0.5 and offset 1, so a raw 4 in the data file reads as 0.5 * 4
    // + 1 = 3.
    const QStringList lines{"Station,Device,1999", "2,1A,1D", "1,U,A,,kV,0.5,1,0,-32767,32767,1,1,P", "1,Trip,0",
                            "50", "1", "1000,3", "01/01/2020,00:00:00.000000", "01/01/2020,00:00:00.000000",
                            "ASCII", "1"};
    return lines.join("\r\n").toUtf8() + "\r\n";
}

class SharedRecordings : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(writeFileBytes(cfg(), configuration()));
        ASSERT_TRUE(writeFileBytes(dir_.filePath("rec.dat"), "1,0,4,1\n2,1000,6,0\n3,2000,8,0\n"));
    }
    QString cfg() const { return dir_.filePath("rec.cfg"); }
    QTemporaryDir dir_;
};

TEST_F(SharedRecordings, OneReadServesEveryUserUntilTheLastGoes)
{
    // Watches the series without holding it, so it can show that the series is freed with its last
    // user.
    std::weak_ptr<const RecordedSeries> first;
    {
        const ComtradeRecording a = readSharedComtrade(cfg());
        ASSERT_EQ(a.outcome, Outcome::Read);
        // Another spelling of the same path must find the read that a still holds.
        const ComtradeRecording b = readSharedComtrade(dir_.path() + "/./rec.cfg");
        ASSERT_EQ(b.series.size(), 2u);
        EXPECT_EQ(a.series[0], b.series[0]);
        EXPECT_EQ(b.series[0]->values(), (std::vector<double>{3, 4, 5}));
        first = a.series[0];
        EXPECT_EQ(sharedComtradeCount(), 1u);
    }
    // Nobody holds it: it is gone, and the next read is a read of its own.
    EXPECT_TRUE(first.expired());
    EXPECT_EQ(sharedComtradeCount(), 0u);
}

TEST_F(SharedRecordings, AChangedFileIsReadAgain)
{
    const ComtradeRecording before = readSharedComtrade(cfg());
    // Only the data file changes, so the configuration file alone can't reveal it. The
    // configuration still says 3 samples, yet all four rows are read, the last as 0.5 * 20 + 1 =
    // 11.
    ASSERT_TRUE(writeFileBytes(dir_.filePath("rec.dat"), "1,0,14,1\n2,1000,16,0\n3,2000,18,0\n4,3000,20,0\n"));
    const ComtradeRecording after = readSharedComtrade(cfg());
    ASSERT_EQ(after.series.size(), 2u);
    EXPECT_EQ(after.series[0]->values(), (std::vector<double>{8, 9, 10, 11}));
    // The earlier holder keeps its old values; the new read doesn't alter them.
    EXPECT_EQ(before.series[0]->values(), (std::vector<double>{3, 4, 5}));
}

TEST_F(SharedRecordings, ReadsAtOnceShareOneRead)
{
    constexpr int Users = 8;
    // Sized beforehand, so each thread writes its own element and needs no lock.
    std::vector<ComtradeRecording> read(Users);
    std::vector<std::thread> threads;
    for (int k = 0; k < Users; ++k)
        threads.emplace_back([&read, k, this] { read[size_t(k)] = readSharedComtrade(cfg()); });
    for (std::thread& t : threads)
        t.join();
    for (const ComtradeRecording& r : read) {
        ASSERT_EQ(r.series.size(), 2u);
        EXPECT_EQ(r.series[0], read[0].series[0]);
    }
}

TEST_F(SharedRecordings, AWaitCancelledStopsAndTheReadStaysForOthers)
{
    // Cancelled before the call, so the result doesn't hang on timing.
    BuildProgress cancelled;
    cancelled.cancel();
    EXPECT_THROW(readSharedComtrade(cfg(), &cancelled), BuildCancelled);
    EXPECT_EQ(sharedComtradeCount(), 0u);
    const ComtradeRecording r = readSharedComtrade(cfg());
    EXPECT_EQ(r.outcome, Outcome::Read);
}

TEST(RegimesOfOneBuild, TellTheSameBoxOnce)
{
    RegimeHostFake window;
    RegimesAside aside{RegimeHostCopy(window)};
    for (int k = 0; k < 6; ++k)
        aside.nextHost().showMessage(QStringLiteral("Сигнал длиннее 1000 с"));
    aside.nextHost().showMessage(QStringLiteral("other"));
    for (const auto& host : aside.hosts)
        host->tellTo(window);
    EXPECT_EQ(window.messages, (QStringList{"Сигнал длиннее 1000 с", "other"}));
    // Another build tells its own.
    RegimesAside next{RegimeHostCopy(window)};
    // The same text reaches the window again, as repeats are dropped only within one RegimesAside:
    // 2 + 1 = 3 messages.
    next.nextHost().showMessage(QStringLiteral("other"));
    next.hosts[0]->tellTo(window);
    EXPECT_EQ(window.messages.size(), 3);
}

} // namespace
