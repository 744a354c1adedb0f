// Sampled regimes: harmonics and digigram setups made into one point per
// tick and one sample pair per tick of the duration, with the recording's
// read outcomes and the real recordings of public projects.

#include "RegimeHostFake.h"

#include "common/OutputCodes.h"
#include "platform/Sound.h"
#include "support/TestFiles.h"
#include "waveforms/Regime.h"
#include "waveforms/SharedPlayback.h"

#include <QDir>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr uint16_t Zero = 32768;

std::unique_ptr<TRegime> loaded(RegimeHostFake& host, const QString& setup)
{
    auto regime = std::make_unique<TRegime>(host);
    regime->LoadFromSetup(setupText(setup), 0);
    return regime;
}

// The sample code of channel c at tick k, as the payload holds it.
uint16_t code(const TRegime& r, size_t k, int c)
{
    const size_t at = 4 * k + 2 * size_t(c);
    return uint16_t(r.Payload.at(at) | (r.Payload.at(at + 1) << 8));
}

// Ticks [first, last) whose code of channel c is not code.
size_t ticksOtherThan(const TRegime& r, int c, uint16_t value, size_t first = 0, size_t last = SIZE_MAX)
{
    size_t n = 0;
    for (size_t k = first; k < std::min<size_t>(last, r.DurationTicks); ++k)
        n += code(r, k, c) != value;
    return n;
}

double peakOf(const CurveSource& curve)
{
    double lo = 0.0, hi = 0.0;
    curve.valueRange(0, curve.size(), lo, hi);
    return std::max(std::fabs(lo), std::fabs(hi));
}

QString harmonics(const QString& parameters, const QString& components = {})
{
    return "[Head]\nUnit=Harmonics\n[Parameters]\n" + parameters + "\n" + components;
}

// A component of 100 % at the base frequency on channel c.
QString fullBase(int c)
{
    return QStringLiteral("[Harmonica%1_0]\nVisible=1\nA=100\nN=1\nPhi=0\nk=0\n").arg(c);
}

} // namespace

// ---------------------------------------------------------------- harmonics

TEST(RegimeFromHarmonics, WithoutComponentsEveryCodeIsZero)
{
    RegimeHostFake host;
    const auto r = loaded(host, harmonics("AC0=100\nAC1=5"));
    EXPECT_EQ(r->Type, regimeSampled);
    EXPECT_EQ(r->DurationTicks, 10000u); // TestTime's default, 1 s
    ASSERT_EQ(r->PayloadLength(), 40000u);
    EXPECT_EQ(r->PreviewU->size(), 10000u);
    EXPECT_EQ(peakOf(*r->PreviewU), 0.0);
    EXPECT_EQ(ticksOtherThan(*r, 0, Zero), 0u);
    EXPECT_EQ(ticksOtherThan(*r, 1, Zero), 0u);
}

TEST(RegimeFromHarmonics, TakesTheTestTimeAndIsRebuiltForANewTime)
{
    RegimeHostFake host;
    const auto r = loaded(host, harmonics("TestTime=2\nAC0=100\nf0=50\nHarmonicsCount0=1", fullBase(0)));
    EXPECT_EQ(r->DurationTicks, 20000u);
    EXPECT_EQ(r->PayloadLength(), 80000u);
    EXPECT_EQ(r->Params, (std::vector<double>{100, 0, 0, 0, 50, 50}));
    EXPECT_NEAR(peakOf(*r->PreviewU), 100 * std::numbers::sqrt2, 1e-9);
    EXPECT_EQ(r->PreviewI->size(), 20000u);
    EXPECT_EQ(peakOf(*r->PreviewI), 0.0);

    ASSERT_TRUE(r->SetTime(1.0));
    EXPECT_EQ(r->DurationTicks, 10000u);
    EXPECT_EQ(r->PayloadLength(), 40000u);
    EXPECT_EQ(r->PreviewU->size(), 10000u);
    EXPECT_DOUBLE_EQ(r->RequestedTime, 1.0);
}

TEST(RegimeFromHarmonics, TheSumIsHeldAtTheWindowsMaximumTimesRatio)
{
    RegimeHostFake host;
    host.Maxima[0] = 40.0;
    host.Ratios[0] = 2.0;
    const auto r = loaded(host, harmonics("AC0=100\nHarmonicsCount0=1", fullBase(0)));
    EXPECT_DOUBLE_EQ(peakOf(*r->PreviewU), 80.0);
}

// Point k of a preview lies on tick k of the 4-decimal grid from 0, and is
// sample k of the payload: U at 100 V, ratio 2, AmplitudeCoef 0.9 on a
// 300 V set; I at 10 A, ratio 0.5, AmplitudeCoef 1.1 on a 40 A set.
TEST(RegimeFromHarmonics, SampleKIsPointKWithCoefficientAndRatioLittleEndian)
{
    RegimeHostFake host;
    host.Ratios[0] = 2.0;
    host.Ratios[1] = 0.5;
    host.State.AmplitudeCoef[0] = 0.9;
    host.State.AmplitudeCoef[1] = 1.1;
    const auto r = loaded(host, harmonics("AC0=100\nAC1=10\nHarmonicsCount0=1\nHarmonicsCount1=1",
                                          fullBase(0) + fullBase(1)));
    EXPECT_EQ(r->PreviewU->key(0), 0.0);
    EXPECT_EQ(r->PreviewU->value(0), 0.0);
    EXPECT_EQ(code(*r, 0, 0), Zero);
    EXPECT_EQ(r->PreviewU->key(3), 0.0003);
    EXPECT_EQ(r->PreviewU->key(9999), 0.9999);

    // Tick 50 is the crest of 50 Hz: 141.42 V and 14.142 A.
    EXPECT_EQ(r->PreviewU->key(50), 0.005);
    EXPECT_NEAR(r->PreviewU->value(50), 100 * std::numbers::sqrt2, 1e-9);
    // 32768 - round(0.9 x 141.42 x 32768 / (424.26 x 2)) = 32768 - 4915
    EXPECT_EQ(r->Payload[200], 0xCD);
    EXPECT_EQ(r->Payload[201], 0x6C);
    // 32768 - round(1.1 x 14.142 x 32768 / (56.569 x 0.5)) = 32768 - 18022
    EXPECT_EQ(r->Payload[202], 0x9A);
    EXPECT_EQ(r->Payload[203], 0x39);
}

TEST(RegimeFromHarmonics, NewCalibrationAndLimitsApplyAtTheNextRebuild)
{
    RegimeHostFake host;
    const auto r = loaded(host, harmonics("AC0=100\nHarmonicsCount0=1", fullBase(0)));
    // 32768 - round(141.42 x 32768 / 424.26)
    EXPECT_EQ(code(*r, 50, 0), 32768 - 10923);
    host.State.AmplitudeCoef[0] = 0.5;
    host.State.TimeFactor = 1.1;
    host.Maxima[0] = 50.0;
    ASSERT_TRUE(r->SetTime(1.0));
    EXPECT_EQ(r->DurationTicks, 9091u);
    // 32768 - round(0.5 x 50 x 32768 / 424.26)
    EXPECT_EQ(code(*r, 50, 0), 32768 - 1931);
}

// A rebuild with nothing changed (the mode list timing a regime just made,
// a connect bringing the same calibration) keeps what was synthesised; any
// change of what the synthesis reads builds what a regime made afresh
// under it builds.
TEST(RegimeFromHarmonics, ARebuildKeepsTheWaveformUnlessSomethingItReadsChanged)
{
    const QString setup = harmonics("TestTime=0.5\nAC0=100\nAC1=5\nf0=50\nHarmonicsCount0=1\nHarmonicsCount1=1",
                                    fullBase(0) + fullBase(1));
    struct Change {
        const char* what;
        void (*apply)(RegimeHostFake&);
        double time;
    };
    const Change changes[] = {
        {"nothing", [](RegimeHostFake&) {}, 0.5},
        {"time", [](RegimeHostFake&) {}, 0.25},
        {"tick", [](RegimeHostFake& h) { h.Tick = 0.00011; }, 0.5},
        {"TimeFactor", [](RegimeHostFake& h) { h.State.TimeFactor = 1.1; }, 0.5},
        {"maximum", [](RegimeHostFake& h) { h.Maxima[1] = 2.0; }, 0.5},
        {"ratio", [](RegimeHostFake& h) { h.Ratios[0] = 2.0; }, 0.5},
        {"peak", [](RegimeHostFake& h) { h.State.PeakValue[0] = 200.0; }, 0.5},
        {"coefficient", [](RegimeHostFake& h) { h.State.AmplitudeCoef[1] = 0.5; }, 0.5},
        {"highest frequency", [](RegimeHostFake&) { deviceState().MaxFrequency = 40; }, 0.5},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        const int32_t maxFrequency = deviceState().MaxFrequency.load();
        RegimeHostFake host;
        const auto r = loaded(host, setup);
        const auto before = r->PreviewU;
        const std::vector<uint8_t> payload = r->Payload;
        change.apply(host);
        ASSERT_TRUE(r->SetTime(change.time));
        const auto fresh = loaded(host, setup);
        ASSERT_TRUE(fresh->SetTime(change.time));
        deviceState().MaxFrequency = maxFrequency;
        EXPECT_EQ(r->Payload, fresh->Payload);
        EXPECT_EQ(r->DurationTicks, fresh->DurationTicks);
        EXPECT_EQ(r->Params, fresh->Params);
        EXPECT_EQ(r->PreviewU == before, std::string(change.what) == "nothing");
        if (std::string(change.what) != "nothing")
            EXPECT_NE(r->Payload, payload);
    }
}

// ---------------------------------------------------------------- digigrams

namespace {

// A 1999 ASCII recording of two analog channels at 1 kHz in its own folder:
// U raw 1000 x 0.1 = 100 V, I raw 500 x 0.01 = 5 A, records at 0, 1, 2 ... ms.
class Recording {
public:
    explicit Recording(int records, const QString& type = QStringLiteral("ASCII"), const QStringList& tail = {})
    {
        QStringList cfg{"Substation,Recorder,1999", "2,2A,0D", "1,U,A,,V,0.1,0,0,-32767,32767,1,1,P",
                        "2,I,A,,A,0.01,0,0,-32767,32767,1,1,P", "50", "1", QStringLiteral("1000,%1").arg(records),
                        "01/01/2024,00:00:00.000000", "01/01/2024,00:00:00.000000", type, "1"};
        cfg << tail;
        EXPECT_TRUE(writeFileBytes(cfgPath(), cfg.join("\r\n").toUtf8() + "\r\n"));
        for (int k = 0; k < records; ++k)
            data_ += record(k) + "\r\n";
    }

    QString cfgPath() const { return dir_.filePath("rec.cfg"); }
    // Writes the data file, optionally spoiled: a value that is not a number
    // in the given record.
    void writeData(int spoiledRecord = -1)
    {
        QByteArray data = data_;
        if (spoiledRecord >= 0) {
            const QByteArray line = record(spoiledRecord);
            data.replace(line, line.left(line.size() - 3) + "x");
        }
        EXPECT_TRUE(writeFileBytes(dir_.filePath("rec.dat"), data));
    }

    QString setup(int chU, int chI, double skewU = 0.0, double skewI = 0.0) const
    {
        return QStringLiteral("[Head]\nUnit=Comtrade\n[Parameters]\nChNumber1=%1\nScale1=1\nSkew1=%2\n"
                              "ChNumber2=%3\nScale2=1\nSkew2=%4\nFilePath=%5\n")
            .arg(chU)
            .arg(skewU)
            .arg(chI)
            .arg(skewI)
            .arg(cfgPath());
    }

private:
    static QByteArray record(int k) { return QStringLiteral("%1,%2,1000,500").arg(k + 1).arg(k * 1000).toUtf8(); }

    QTemporaryDir dir_;
    QByteArray data_;
};

uint16_t hundredVolts(const RegimeHostFake& host)
{
    return sampleCode(100.0, host.State.PeakValue[0], host.Ratios[0], host.State.AmplitudeCoef[0]);
}

uint16_t fiveAmperes(const RegimeHostFake& host)
{
    return sampleCode(5.0, host.State.PeakValue[1], host.Ratios[1], host.State.AmplitudeCoef[1]);
}

} // namespace

TEST(RegimeFromComtrade, OwnLengthIsTheLastTimeOfTheVoltageCurve)
{
    Recording rec(501); // 0 .. 0.5 s
    rec.writeData();
    RegimeHostFake host;
    const auto r = loaded(host, rec.setup(0, 1));
    EXPECT_EQ(r->Type, regimeSampled);
    EXPECT_TRUE(r->Params.empty());
    ASSERT_EQ(r->PreviewU->size(), 5001u);
    EXPECT_EQ(r->PreviewU->key(5000), 0.5);
    EXPECT_EQ(r->DurationTicks, 5000u);
    EXPECT_EQ(r->PayloadLength(), 20000u);
    EXPECT_EQ(ticksOtherThan(*r, 0, hundredVolts(host)), 0u);
    EXPECT_EQ(ticksOtherThan(*r, 1, fiveAmperes(host)), 0u);
    EXPECT_TRUE(host.messages.isEmpty());
    EXPECT_EQ(host.dataFileMissing, 0);
}

TEST(RegimeFromComtrade, SkewLeadsInWithZerosAndLengthensTheRegime)
{
    Recording rec(501);
    rec.writeData();
    RegimeHostFake host;
    const auto r = loaded(host, rec.setup(0, 1, 0.1));
    // Zeros below 0.1 s, the recording from there to 0.6 s.
    EXPECT_EQ(r->PreviewU->key(999), 0.0999);
    EXPECT_EQ(r->PreviewU->value(999), 0.0);
    EXPECT_NEAR(r->PreviewU->value(1000), 100.0, 1e-9);
    EXPECT_EQ(r->PreviewU->key(r->PreviewU->size() - 1), 0.6);
    EXPECT_EQ(r->DurationTicks, 6000u);
    EXPECT_EQ(ticksOtherThan(*r, 0, Zero, 0, 1000), 0u);
    EXPECT_EQ(ticksOtherThan(*r, 0, hundredVolts(host), 1000), 0u);
    // The current, unshifted, ends first and is padded with zeros.
    EXPECT_EQ(r->PreviewI->size(), r->PreviewU->size());
    EXPECT_EQ(ticksOtherThan(*r, 1, fiveAmperes(host), 0, 5001), 0u);
    EXPECT_EQ(ticksOtherThan(*r, 1, Zero, 5001), 0u);
}

TEST(RegimeFromComtrade, OnlyTheCurrentGivesNoOwnLengthButPlaysForAGivenTime)
{
    Recording rec(501);
    rec.writeData();
    RegimeHostFake host;
    const auto r = loaded(host, rec.setup(-1, 1));
    EXPECT_EQ(r->PreviewU->size(), 0u);
    EXPECT_EQ(r->DurationTicks, 0u);
    EXPECT_EQ(r->PayloadLength(), 0u);

    ASSERT_TRUE(r->SetTime(1.0));
    EXPECT_EQ(r->DurationTicks, 10000u);
    EXPECT_EQ(r->PayloadLength(), 40000u);
    EXPECT_EQ(ticksOtherThan(*r, 0, Zero), 0u);
    EXPECT_EQ(ticksOtherThan(*r, 1, fiveAmperes(host), 0, 5001), 0u);
}

TEST(RegimeFromComtrade, ALongerTimeEndsInZerosAShorterOneTakesTheFirstTicks)
{
    Recording rec(501);
    rec.writeData();
    RegimeHostFake host;
    const auto r = loaded(host, rec.setup(0, 1));

    ASSERT_TRUE(r->SetTime(1.0));
    EXPECT_EQ(r->DurationTicks, 10000u);
    EXPECT_EQ(r->PreviewU->size(), 10000u);
    EXPECT_EQ(ticksOtherThan(*r, 0, hundredVolts(host), 0, 5001), 0u);
    EXPECT_EQ(ticksOtherThan(*r, 0, Zero, 5001), 0u);
    EXPECT_EQ(ticksOtherThan(*r, 1, Zero, 5001), 0u);

    ASSERT_TRUE(r->SetTime(0.2));
    EXPECT_EQ(r->DurationTicks, 2000u);
    EXPECT_EQ(r->PayloadLength(), 8000u);
    EXPECT_EQ(ticksOtherThan(*r, 0, hundredVolts(host)), 0u);
}

TEST(RegimeFromComtrade, AChannelBeyondTheRecordingGivesNothing)
{
    Recording rec(501);
    rec.writeData();
    RegimeHostFake host;
    const auto r = loaded(host, rec.setup(7, 1));
    EXPECT_EQ(r->PreviewU->size(), 0u);
    EXPECT_EQ(r->DurationTicks, 0u);
    EXPECT_TRUE(host.messages.isEmpty());
}

// The resampling's error is shown once for the output it concerns: here a
// shift that would play beyond the longest series.
TEST(RegimeFromComtrade, APlaybackErrorIsShownForItsOutput)
{
    Recording rec(501);
    rec.writeData();
    RegimeHostFake host;
    const auto r = loaded(host, rec.setup(0, 1, 1000.0));
    ASSERT_EQ(host.messages.size(), 1);
    EXPECT_TRUE(host.messages[0].contains("1000")) << host.messages[0].toStdString();
    EXPECT_EQ(r->DurationTicks, 9'999'999u); // the last point, at 999.9999 s
    EXPECT_EQ(ticksOtherThan(*r, 0, Zero), 0u);
}

// What each outcome of the read shows, and what the regime is built from.
TEST(RegimeFromComtrade, ReadOutcomes)
{
    struct Case {
        const char* name;
        QString type;
        QStringList tail;
        bool configuration;
        bool data;
        int spoiled; // the record with a value that is not a number, or -1
        int boxes;
        std::vector<BeepRecord> beeps;
        QStringList messages;
        uint32_t ticks; // the recording's own length
    };
    const Case cases[] = {
        {"read", "ASCII", {}, true, true, -1, 0, {}, {}, 5000},
        // The file type comes from the line after the time stamps, so the
        // lines a recorder writes after it do not hide the data.
        {"lines after the type", "ASCII", {"0,0", "extra"}, true, true, -1, 0, {}, {}, 5000},
        {"no data file", "ASCII", {}, true, false, -1, 1, {}, {}, 0},
        {"a read error", "ASCII", {}, true, true, 300, 1, {{500, 500}}, {}, 2990},
        {"unknown type", "FOO", {}, true, true, -1, 0, {}, {}, 0},
        {"refused", "BINARY64", {}, true, true, -1, 0, {},
         {"Формат данных BINARY64 не поддерживается."}, 0},
        {"no configuration", "ASCII", {}, false, false, -1, 0, {}, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Recording rec(501, c.type, c.tail);
        if (c.data)
            rec.writeData(c.spoiled);
        if (!c.configuration)
            QFile::remove(rec.cfgPath());
        RegimeHostFake host;
        SoundRecorder sound;
        const auto r = loaded(host, rec.setup(0, 1));
        EXPECT_EQ(r->Type, regimeSampled);
        EXPECT_EQ(host.dataFileMissing, c.boxes);
        EXPECT_EQ(sound.beeps(), c.beeps);
        EXPECT_EQ(host.messages, c.messages);
        EXPECT_EQ(r->DurationTicks, c.ticks);
        EXPECT_EQ(ticksOtherThan(*r, 0, hundredVolts(host)), 0u);

        // Always a regime of the time it is given, zeros where nothing was read.
        host.messages.clear();
        ASSERT_TRUE(r->SetTime(0.6));
        EXPECT_EQ(r->DurationTicks, 6000u);
        EXPECT_EQ(ticksOtherThan(*r, 0, Zero, c.ticks + 1), 0u);
    }
}

// A recording with records past its count, or fewer than it, plays what
// was read and says so, as the digigrams window does.
TEST(RegimeFromComtrade, RecordsPastTheCountOrShortOfItAreTold)
{
    struct Case {
        int written;  // records in the data file
        QString told;
    };
    const Case cases[] = {
        {600, "Файл конфигурации указывает отсчётов: 501, а в файле данных после них ещё записей: 99. Они не "
              "прочитаны."},
        {300, "Прочитано отсчётов: 300 из 501. Файл данных кончается раньше, чем указано в файле конфигурации."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        Recording rec(c.written);
        rec.writeData();
        const QByteArray cfg = readFileBytes(rec.cfgPath());
        ASSERT_TRUE(writeFileBytes(rec.cfgPath(), QByteArray(cfg).replace("1000," + QByteArray::number(c.written),
                                                                          "1000,501")));
        RegimeHostFake host;
        const auto r = loaded(host, rec.setup(0, 1));
        EXPECT_EQ(host.messages, QStringList{c.told});
        EXPECT_EQ(host.dataFileMissing, 0);
        EXPECT_EQ(r->DurationTicks, uint32_t(std::min(c.written, 501) - 1) * 10);
    }
}

// A mode list's stored time builds the regime once: its recording read and
// its message shown once, and timing it to that time again reads nothing.
TEST(RegimeFromComtrade, AStoredTimeReadsTheRecordingOnce)
{
    Recording rec(501);
    RegimeHostFake host;
    TRegime r(host);
    r.LoadFromSetup(setupText(rec.setup(0, 1)), 0, 0.3);
    EXPECT_EQ(host.dataFileMissing, 1);
    EXPECT_EQ(r.DurationTicks, 3000u);
    ASSERT_TRUE(r.SetTime(0.3));
    EXPECT_EQ(host.dataFileMissing, 1);
    // Another time builds again, from the recording as it is now.
    rec.writeData();
    ASSERT_TRUE(r.SetTime(0.4));
    EXPECT_EQ(host.dataFileMissing, 1);
    EXPECT_EQ(r.DurationTicks, 4000u);
    EXPECT_EQ(ticksOtherThan(r, 0, hundredVolts(host)), 0u);
}

// Built at its own length, a recording is what a rebuild for that length
// makes: the mode list's timing just after reads it no second time, nor
// tells twice what it found.
TEST(RegimeFromComtrade, OwnLengthReadsTheRecordingOnce)
{
    Recording rec(501);
    rec.writeData(300);
    RegimeHostFake host;
    SoundRecorder sound;
    TRegime r(host);
    r.LoadFromSetup(setupText(rec.setup(0, 1)), 0);
    EXPECT_EQ(host.dataFileMissing, 1);
    EXPECT_EQ(r.DurationTicks, 2990u);
    EXPECT_TRUE(r.IsBuiltFor(r.RequestedTime));
    ASSERT_TRUE(r.SetTime(r.RequestedTime));
    EXPECT_EQ(host.dataFileMissing, 1);
    EXPECT_EQ(sound.beeps().size(), 1u);
}

// A regime given a time holds the ticks it plays, not a playback of the
// whole recording: a 5 s recording played for 0.2 s keeps 2000 points an
// output, the first 2000 of what playing it to its end gives.
TEST(RegimeFromComtrade, AGivenTimeHoldsOnlyTheTicksItPlays)
{
    Recording rec(5001);
    rec.writeData();
    RegimeHostFake host;
    TRegime whole(host);
    whole.LoadFromSetup(setupText(rec.setup(0, 1, 0.01, -0.02)), 0);
    ASSERT_EQ(whole.DurationTicks, 50100u);
    TRegime part(host);
    part.LoadFromSetup(setupText(rec.setup(0, 1, 0.01, -0.02)), 0, 0.2);
    EXPECT_EQ(part.DurationTicks, 2000u);
    for (int c = 0; c < 2; ++c) {
        const CurveSource& played = c == 0 ? *part.PreviewU : *part.PreviewI;
        const CurveSource& all = c == 0 ? *whole.PreviewU : *whole.PreviewI;
        ASSERT_EQ(played.size(), 2000u) << c;
        for (size_t k = 0; k < played.size(); k += 97)
            ASSERT_EQ(played.value(k), all.value(k)) << c << " " << k;
        EXPECT_EQ(part.ChartPoints(c), 2000u);
    }
    EXPECT_TRUE(std::equal(part.Payload.begin(), part.Payload.end(), whole.Payload.begin()));
}

// Regimes that play the same span of one recording at the same tick,
// scale, shift and limit hold one curve between them; another scale makes
// a curve of its own, and the curves go with the last regime holding them.
TEST(RegimeFromComtrade, RegimesPlayingTheSameSpanShareIt)
{
    Recording rec(1001);
    rec.writeData();
    RegimeHostFake host;
    const size_t before = sharedPlaybackCount();
    {
        std::vector<std::unique_ptr<TRegime>> regimes;
        for (int k = 0; k < 4; ++k) {
            regimes.push_back(std::make_unique<TRegime>(host));
            regimes.back()->LoadFromSetup(setupText(rec.setup(0, 1)), 0, 0.5);
        }
        EXPECT_EQ(sharedPlaybackCount(), before + 2);
        auto other = std::make_unique<TRegime>(host);
        other->LoadFromSetup(setupText(rec.setup(0, 1, 0.0, 0.1)), 0, 0.5);
        EXPECT_EQ(sharedPlaybackCount(), before + 3);
        for (const auto& r : regimes)
            EXPECT_EQ(r->Payload, regimes[0]->Payload);
    }
    EXPECT_EQ(sharedPlaybackCount(), before);
}

TEST(RegimeFromComtrade, RealRecordingsGiveData)
{
    // 1999 BINARY and ASCII, each with lines after its file type line.
    for (const char* file : {"python-comtrade/sample_bin.cfg", "COMTRADE.jl/1999-ascii-pq.cfg"}) {
        SCOPED_TRACE(file);
        RegimeHostFake host;
        const QString path = QStringLiteral(KELVARY_COMTRADE_DIR "/") + file;
        const auto r = loaded(host, "[Head]\nUnit=Comtrade\n[Parameters]\nChNumber1=0\nChNumber2=1\nFilePath=" + path);
        EXPECT_TRUE(host.messages.isEmpty());
        EXPECT_EQ(host.dataFileMissing, 0);
        EXPECT_GT(r->DurationTicks, 0u);
        EXPECT_GT(ticksOtherThan(*r, 0, Zero), 0u);
        EXPECT_GT(ticksOtherThan(*r, 1, Zero), 0u);
    }
}
