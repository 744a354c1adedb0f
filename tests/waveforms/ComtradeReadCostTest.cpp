// Where the digigrams window reads a recording: on its own thread only what
// costs a moment, judged from the files' sizes and the shape the
// configuration gives, whatever the files are named; and a read off the
// thread shows how far it has come.

#include "ComtradeWindowRig.h"

#include "common/BuildProgress.h"
#include "waveforms/BackgroundBuild.h"
#include "waveforms/ComtradeReadCost.h"

#include "support/TestFiles.h"

#include <QFile>
#include <QProgressBar>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A configuration of `analog` analog and `status` status channels, counted
// `records` at 1 kHz, of the file type given.
QByteArray configuration(int analog, int status, int records, const char* type)
{
    QByteArray text = QStringLiteral("Station,Recorder,1999\r\n%1,%2A,%3D\r\n")
                          .arg(analog + status)
                          .arg(analog)
                          .arg(status)
                          .toUtf8();
    for (int c = 1; c <= analog; ++c)
        text += QStringLiteral("%1,U%1,A,,V,0.1,0,0,-32767,32767,1,1,P\r\n").arg(c).toUtf8();
    for (int c = 1; c <= status; ++c)
        text += QByteArray::number(c) + ",D,0\r\n";
    text += "50\r\n1\r\n1000," + QByteArray::number(records) + "\r\n01/01/2024,00:00:00.000000\r\n"
            + "01/01/2024,00:00:00.000000\r\n" + type + "\r\n1\r\n";
    return text;
}

// The bytes of a BINARY record of the channels above.
qint64 recordBytes(int analog, int status)
{
    return 8 + 2 * analog + 2 * ((status + 15) / 16);
}

struct Shape {
    const char* name;
    int analog, status, records;
    const char* type;
    bool inMoments;
};

// A recorder's recording is read at once; many channels however few their
// records, and many values however small the files, are not.
const Shape Shapes[] = {
    {"a recorder's second of 24 channels", 8, 16, 1000, "BINARY", true},
    {"two channels of 80,000 records", 2, 0, 80'000, "BINARY", true},
    {"a thousand channels of three records", 1000, 0, 3, "BINARY", false},
    {"a hundred thousand status channels of ten records", 0, 100'000, 10, "BINARY", false},
    {"eight ASCII channels of 100,000 records", 8, 0, 100'000, "ASCII", false},
    {"two channels of 2,000,000 records", 2, 0, 2'000'000, "BINARY", false},
};

class ComtradeReadCostOfShape : public ::testing::TestWithParam<Shape> {};

TEST_P(ComtradeReadCostOfShape, SaysWhetherTheReadTakesAMoment)
{
    const Shape& s = GetParam();
    const QByteArray cfg = configuration(s.analog, s.status, s.records, s.type);
    const qint64 data = std::string(s.type) == "ASCII" ? qint64(s.records) * (12 + 7 * s.analog)
                                                       : qint64(s.records) * recordBytes(s.analog, s.status);
    EXPECT_EQ(comtradeReadWork(cfg, data) <= BackgroundBuild::HereWork, s.inMoments) << s.name;
}

INSTANTIATE_TEST_SUITE_P(Shapes, ComtradeReadCostOfShape, ::testing::ValuesIn(Shapes));

class ComtradeReadPlace : public ComtradeWindow {
protected:
    // A BINARY recording of `analog` channels and `records` records of
    // zeros, named name.cfg and name.dat.
    QString write(const QString& name, int analog, int status, int records)
    {
        const QString cfg = dir.filePath(name + QStringLiteral(".cfg"));
        EXPECT_TRUE(writeFileBytes(cfg, configuration(analog, status, records, "BINARY")));
        QFile data(dir.filePath(name + QStringLiteral(".dat")));
        EXPECT_TRUE(data.open(QIODevice::WriteOnly));
        EXPECT_TRUE(data.resize(qint64(records) * recordBytes(analog, status)));
        return cfg;
    }

    QTemporaryDir dir;
};

// The file's name is taken as it is written: brackets, stars and question
// marks find no other file and hide none.
TEST_F(ComtradeReadPlace, NamesAreTakenLiterally)
{
    for (const QString& name : {QStringLiteral("g[1]"), QStringLiteral("g*"), QStringLiteral("g?")}) {
        // A file the name would match as a pattern, and the recording's own.
        write(QStringLiteral("g1"), 2, 0, 10);
        const QString cfg = write(name, 2, 0, 1'000'000);
        EXPECT_GT(comtradeReadWork(cfg), BackgroundBuild::HereWork) << name.toStdString();
    }
}

// A recording that costs more than a moment is read off the window's
// thread, whatever its name or the size of its files; the window takes it
// over once it is read.
TEST_F(ComtradeReadPlace, ADearRecordingIsReadOffTheWindowsThread)
{
    struct Case {
        QString name;
        int analog, status, records;
    };
    // Eight megabytes named with brackets (a pattern once, which matched no
    // data file: read at once), and 20,000 status channels in 250 kB.
    for (const Case& c : {Case{QStringLiteral("fault[1]"), 2, 0, 700'000}, Case{QStringLiteral("compact"), 0, 20'000, 10}}) {
        window = std::make_unique<TFormComtrade>();
        window->ReadComtradeFile(write(c.name, c.analog, c.status, c.records));
        EXPECT_TRUE(window->AllChannels.empty()) << c.name.toStdString();
        window->waitForBuilds();
        EXPECT_EQ(window->AllChannels.size(), size_t(c.analog + c.status)) << c.name.toStdString();
        EXPECT_EQ(window->dataSeriesCount(), c.analog + c.status);
    }
}

TEST_F(ComtradeReadPlace, ARecordersRecordingIsReadAtOnce)
{
    window->ReadComtradeFile(write(QStringLiteral("recorder"), 8, 16, 1000));
    EXPECT_EQ(window->AllChannels.size(), 24u);
    EXPECT_TRUE(window->ProgressBarRead->isHidden());
}

// While a recording is read off the thread, a bar under the open button and
// one over the data chart show how far it has come; both go once it is
// taken over.
TEST_F(ComtradeReadPlace, ALongReadShowsItsProgress)
{
    window->show();
    window->ReadComtradeFile(write(QStringLiteral("long"), 2, 0, 700'000));
    for (QProgressBar* bar : {window->ProgressBarRead, window->ProgressBarDataRead}) {
        EXPECT_FALSE(bar->isHidden()) << bar->objectName().toStdString();
        EXPECT_EQ(bar->value(), 0);
    }
    window->waitForBuilds();
    for (QProgressBar* bar : {window->ProgressBarRead, window->ProgressBarDataRead})
        EXPECT_TRUE(bar->isHidden()) << bar->objectName().toStdString();
}

// The read counts the bytes of the data it takes in, of the data file's
// size: at its end, the whole.
TEST_F(ComtradeReadPlace, TheReadCountsTheDataTakenIn)
{
    const QString cfg = write(QStringLiteral("counted"), 2, 0, 100'000);
    BuildProgress progress;
    const ComtradeRecording r = readComtrade(cfg, &progress);
    ASSERT_EQ(r.outcome, ComtradeRecording::Outcome::Read);
    EXPECT_DOUBLE_EQ(progress.fraction(), 1.0);
}

} // namespace
