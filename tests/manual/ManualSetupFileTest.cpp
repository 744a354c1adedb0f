#include "manual/ManualSetupFile.h"

#include "common/FileReasonTexts.h"
#include "common/IniFile.h"
#include "support/LocaleGuard.h"

#include <QFile>
#include <QLocale>

#include <gtest/gtest.h>

#include <cerrno>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

const QString ManualFixture = QStringLiteral(KELVARY_TEST_DATA "/app/setups/manual.ini");

QByteArray readBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What the fixture holds.
ManualSetup fixtureSetup()
{
    ManualSetup s;
    s.header.Organization = QStringLiteral("ООО \"Энергосервис\"");
    s.header.Station = QStringLiteral("ПС 110 кВ Северная");
    s.header.Connection = QStringLiteral("Ввод 10 кВ Т1");
    s.header.Device = QStringLiteral("РТ-40/20");
    s.header.Tester = QStringLiteral("Иванов И.И.");
    s.maximums = {127.300003051758, 20, 250, 10.5, 8.5, 0.2};
    s.steps[0] = 0.5f;
    s.steps[1] = 0.01f;
    s.steps[2] = 1.0f;
    s.steps[3] = 0.1f;
    s.generationMode = 2;
    s.vector[0] = {0xFFFFFFFFu, 21474836u, 1.5707963267949, 150, 15, 12.5};
    s.vector[1] = {1073741824u, 42949673u, -0.523598775598299, 200, 180, -1.25};
    ManualRampSetup& r = s.ramp;
    r.tab = 1;
    const double dc[6] = {10, 1, -10, -1, 5, 0.5};
    const double ac[6] = {100, 0.5, 200, 1, 10, 0.25};
    const double phase[6] = {0, 3.14159265358979, 0, 0, 0.1, -0.1};
    const double f[6] = {50, 50, 55, 45, 1, 0.5};
    for (int j = 0; j < 6; ++j) {
        r.dc[j] = dc[j];
        r.ac[j] = ac[j];
        r.phase[j] = phase[j];
        r.frequency[j] = f[j];
    }
    return s;
}

// Part by part, so a failure names what differs.
void expectSameSetup(const ManualSetup& a, const ManualSetup& b)
{
    EXPECT_EQ(a.header, b.header);
    EXPECT_EQ(a.maximums.AC_Umax, b.maximums.AC_Umax);
    EXPECT_EQ(a.maximums.AC_Imax, b.maximums.AC_Imax);
    EXPECT_EQ(a.maximums.DC_Umax, b.maximums.DC_Umax);
    EXPECT_EQ(a.maximums.DC_Imax, b.maximums.DC_Imax);
    EXPECT_EQ(a.maximums.kU, b.maximums.kU);
    EXPECT_EQ(a.maximums.kI, b.maximums.kI);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(a.steps[i], b.steps[i]) << "step " << i;
    EXPECT_EQ(a.generationMode, b.generationMode);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(a.vector[i].amplitudeCode, b.vector[i].amplitudeCode) << i;
        EXPECT_EQ(a.vector[i].frequencyCode, b.vector[i].frequencyCode) << i;
        EXPECT_EQ(a.vector[i].phase, b.vector[i].phase) << i;
        EXPECT_EQ(a.vector[i].x, b.vector[i].x) << i;
        EXPECT_EQ(a.vector[i].y, b.vector[i].y) << i;
        EXPECT_EQ(a.vector[i].dc, b.vector[i].dc) << i;
    }
    EXPECT_EQ(a.ramp.tab, b.ramp.tab);
    for (int j = 0; j < 6; ++j) {
        EXPECT_EQ(a.ramp.dc[j], b.ramp.dc[j]) << j;
        EXPECT_EQ(a.ramp.ac[j], b.ramp.ac[j]) << j;
        EXPECT_EQ(a.ramp.phase[j], b.ramp.phase[j]) << j;
        EXPECT_EQ(a.ramp.frequency[j], b.ramp.frequency[j]) << j;
    }
    EXPECT_TRUE(a == b);
}

} // namespace

// The file as the Windows program writes it: read gives the setup, the
// setup written gives the file byte for byte (code page 1251, CR LF).
TEST(ManualSetupFile, FixtureReadsAndWritesBack)
{
    const LocaleGuard guard(QLocale::c());
    IniFile file;
    file.loadFromBytes(readBytes(ManualFixture));
    expectSameSetup(readManualSetup(file), fixtureSetup());

    IniFile written;
    writeManualSetup(written, fixtureSetup());
    EXPECT_EQ(written.toBytes(), readBytes(ManualFixture));
}

// Save then load is the identity in either locale, also for values of
// fifteen digits and single-precision steps; the comma file reads back
// under a point locale too (numbers from files take both separators).
TEST(ManualSetupFile, SaveThenLoadIsTheIdentityInEveryLocale)
{
    ManualSetup s = fixtureSetup();
    s.maximums.AC_Umax = static_cast<double>(299.99f);
    s.steps[0] = 0.33f;
    s.vector[0].phase = 6.28318530717958; // just below one turn
    s.ramp.ac[1] = 1.0 / 3.0 * 3; // 1
    s.ramp.dc[3] = -0.001;
    for (const QLocale& writing : {QLocale::c(), QLocale(QLocale::Russian, QLocale::Russia)}) {
        QByteArray bytes;
        {
            const LocaleGuard guard(writing);
            IniFile ini;
            writeManualSetup(ini, s);
            bytes = ini.toBytes();
        }
        EXPECT_EQ(bytes.contains("step_U=0,330000013113022"), writing.decimalPoint() == QStringLiteral(","));
        for (const QLocale& reading : {QLocale::c(), QLocale(QLocale::Russian, QLocale::Russia)}) {
            const LocaleGuard guard(reading);
            IniFile ini;
            ini.loadFromBytes(bytes);
            SCOPED_TRACE(writing.name().toStdString() + " -> " + reading.name().toStdString());
            expectSameSetup(readManualSetup(ini), s);
        }
    }
}

TEST(ManualSetupFile, CodesKeepAllThirtyTwoBits)
{
    ManualSetup s;
    s.vector[0].amplitudeCode = 0xFFFFFFFFu;
    s.vector[1].amplitudeCode = 0x80000000u;
    IniFile ini;
    writeManualSetup(ini, s);
    EXPECT_EQ(ini.ReadString("VectorDiagram", "AC0", {}), QStringLiteral("-1"));
    EXPECT_EQ(ini.ReadString("VectorDiagram", "AC1", {}), QStringLiteral("-2147483648"));
    const ManualSetup read = readManualSetup(ini);
    EXPECT_EQ(read.vector[0].amplitudeCode, 0xFFFFFFFFu);
    EXPECT_EQ(read.vector[1].amplitudeCode, 0x80000000u);
}

// A file without keys (or missing) loads every default: empty header,
// 300 V / 40 A, ratios and steps 1, vectors at 0 and 50 Hz with their ends
// at the diagram's centre, ramps at 0 and 50 Hz.
TEST(ManualSetupFile, MissingKeysGiveTheirDefaults)
{
    IniFile ini;
    ManualSetupBounds bounds;
    bounds.diagramWidth = 240;
    const ManualSetup read = readManualSetup(ini, bounds);
    ManualSetup expected;
    for (ManualVector& v : expected.vector)
        v.x = v.y = 120;
    EXPECT_EQ(read, expected);
    EXPECT_EQ(read.vector[0].frequencyCode, manualFrequencyCode(50.0));
    EXPECT_EQ(read.ramp.frequency[3], 50.0);
    EXPECT_EQ(read.ramp.frequency[4], 0.0);

    // A file of another module: its header and maxima, the rest defaults.
    IniFile relay;
    relay.loadFromBytes(readBytes(QStringLiteral(KELVARY_TEST_DATA "/app/setups/simple-relay.ini")));
    const ManualSetup fromRelay = readManualSetup(relay, bounds);
    EXPECT_EQ(fromRelay.header.Tester, QStringLiteral("Петров П.П."));
    EXPECT_EQ(fromRelay.header.RelayType, QString());
    EXPECT_EQ(fromRelay.maximums, (SetupMaximums{200, 10, 220, 5, 1, 1}));
    EXPECT_EQ(fromRelay.vector[0], expected.vector[0]);
    EXPECT_EQ(fromRelay.ramp, expected.ramp);
}

// A damaged value is held within its field's range before the window uses
// it: it never reaches a division, an array index or a code conversion.
TEST(ManualSetupFile, DamagedValuesAreClamped)
{
    const LocaleGuard guard(QLocale::c());
    struct Case {
        const char* section;
        const char* key;
        const char* text;
        std::function<double(const ManualSetup&)> get;
        double expected;
    };
    const double maxPhaseRate = 0.6283185307179586;
    const Case cases[] = {
        // Steps as their field takes them: at least its smallest step,
        // rounded to its decimals.
        {"Increments", "step_U", "-3", [](const ManualSetup& s) { return s.steps[0]; }, double(0.01f)},
        {"Increments", "step_U", "0", [](const ManualSetup& s) { return s.steps[0]; }, double(0.01f)},
        {"Increments", "step_I", "0.12345", [](const ManualSetup& s) { return s.steps[1]; }, double(0.123f)},
        {"Increments", "step_Phaz", "0", [](const ManualSetup& s) { return s.steps[2]; }, double(0.01f)},
        {"Increments", "step_f", "nan", [](const ManualSetup& s) { return s.steps[3]; }, 1.0},
        {"Increments", "step_I", "1e9", [](const ManualSetup& s) { return s.steps[1]; }, 40.0},
        {"Increments", "step_Phaz", "1e300", [](const ManualSetup& s) { return s.steps[2]; }, 360.0},
        {"Increments", "step_f", "5000", [](const ManualSetup& s) { return s.steps[3]; }, 1000.0},
        {"VectorDiagram", "AC_or_DC", "7", [](const ManualSetup& s) { return s.generationMode; }, 0},
        {"VectorDiagram", "AC_or_DC", "-1", [](const ManualSetup& s) { return s.generationMode; }, 0},
        {"VectorDiagram", "f0", "-1", [](const ManualSetup& s) { return s.vector[0].frequencyCode; },
         double(manualFrequencyCode(1000.0))},
        {"VectorDiagram", "f1", "0", [](const ManualSetup& s) { return s.vector[1].frequencyCode; },
         double(manualFrequencyCode(1.0))},
        {"VectorDiagram", "X1", "100000", [](const ManualSetup& s) { return s.vector[1].x; }, 300},
        {"VectorDiagram", "Y0", "-20", [](const ManualSetup& s) { return s.vector[0].y; }, 0},
        {"VectorDiagram", "DC0", "1e9", [](const ManualSetup& s) { return s.vector[0].dc; }, 300.0},
        {"VectorDiagram", "DC1", "-1e9", [](const ManualSetup& s) { return s.vector[1].dc; }, -40.0},
        {"VectorDiagram", "Phase0", "7", [](const ManualSetup& s) { return s.vector[0].phase; },
         7 - 6.283185307179586},
        {"Coordinates", "AC_or_DC", "2", [](const ManualSetup& s) { return s.ramp.tab; }, 0},
        {"Coordinates", "DC2", "-500", [](const ManualSetup& s) { return s.ramp.dc[2]; }, -300.0},
        {"Coordinates", "DC5", "-1", [](const ManualSetup& s) { return s.ramp.dc[5]; }, 0.0},
        {"Coordinates", "DC4", "1000", [](const ManualSetup& s) { return s.ramp.dc[4]; }, 105.0},
        {"Coordinates", "AC1", "-2", [](const ManualSetup& s) { return s.ramp.ac[1]; }, 0.0},
        {"Coordinates", "AC0", "1e7", [](const ManualSetup& s) { return s.ramp.ac[0]; }, 300.0},
        {"Coordinates", "Phase4", "3", [](const ManualSetup& s) { return s.ramp.phase[4]; }, maxPhaseRate},
        {"Coordinates", "Phase5", "-3", [](const ManualSetup& s) { return s.ramp.phase[5]; }, -maxPhaseRate},
        {"Coordinates", "f0", "0", [](const ManualSetup& s) { return s.ramp.frequency[0]; }, 1.0},
        {"Coordinates", "f3", "1e300", [](const ManualSetup& s) { return s.ramp.frequency[3]; }, 1000.0},
        {"Coordinates", "f5", "1e6", [](const ManualSetup& s) { return s.ramp.frequency[5]; }, 200.0},
        {"Coordinates", "f1", "fünfzig", [](const ManualSetup& s) { return s.ramp.frequency[1]; }, 50.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key + "=" + c.text);
        IniFile ini;
        ini.WriteString(c.section, c.key, QString::fromUtf8(c.text));
        EXPECT_DOUBLE_EQ(c.get(readManualSetup(ini)), c.expected);
    }
}

TEST(ManualSetupFile, DialogsAndFilters)
{
    const Dialogs::FileRequest open = manualOpenDialog(QStringLiteral("/a/b.ini"));
    EXPECT_EQ(open.objectName, QStringLiteral("OpenIniDialog"));
    EXPECT_EQ(open.title, QStringLiteral("Открыть файл конфигурации"));
    EXPECT_EQ(open.fileName, QStringLiteral("/a/b.ini"));
    const Dialogs::FileRequest save = manualSaveDialog(QString());
    EXPECT_EQ(save.objectName, QStringLiteral("SaveIniDialog"));
    EXPECT_EQ(save.title, QStringLiteral("Сохранить файл конфигурации (Ручное управление)"));
    EXPECT_EQ(save.defaultSuffix, QStringLiteral("ini"));
}

// ---- the window ----

#include "manual/TByHandsMod.h"
#include "support/RecordingDialogs.h"
#include "support/WidgetApp.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QSlider>
#include <QTemporaryDir>

namespace {

// Answers every file dialog of the window with one file and remembers what
// they asked.
class ChooserAnswer : public RecordingDialogs {
public:
    explicit ChooserAnswer(const QString& answer) { everyOtherFile = answer; }
    const std::vector<File>& asked() const { return fileDialogs; }
};

ManualSetup readFile(const QString& path)
{
    IniFile ini(path);
    return readManualSetup(ini);
}

} // namespace

// Loading the fixture puts every value where the window keeps it; saving
// writes the same setup back (the end points recomputed from the codes),
// with the program frame's [Discrete].
TEST(ManualSetupWindow, LoadThenSaveKeepsTheSetup)
{
    widgetApplication();
    const LocaleGuard guard(QLocale::c());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TByHandsMod window;
    window.LoadSetupFileFrom(ManualFixture);

    EXPECT_EQ(window.lastSetupPath(), ManualFixture);
    EXPECT_EQ(window.field("LabeledEditStancia")->text(), QStringLiteral("ПС 110 кВ Северная"));
    EXPECT_EQ(window.generationMode(), 2);
    // The file's full-scale amplitude comes down to its own maximum of
    // 127.3 V (as a single): rounded(127.300003 / 300 x (2^32 - 1)).
    EXPECT_EQ(window.VectorCodes[0], 1822497833u);
    EXPECT_EQ(window.VectorCodes[5], 42949673u);
    EXPECT_EQ(window.VectorCodes[2], 0x40000000u); // pi/2, truncated
    EXPECT_EQ(window.VectorSteps[3], 0.1f);
    EXPECT_EQ(window.TrackBarU->value(), -1250);
    EXPECT_EQ(window.TrackBarI->value(), 1250);
    EXPECT_EQ(window.field("LabeledEditIp")->text(), QStringLiteral("-1.250"));
    EXPECT_TRUE(window.rampDcChosen());
    EXPECT_EQ(window.DcRampValues[2], -10.0);
    EXPECT_EQ(window.Limits.ratio[0], 8.5);

    const QString path = dir.filePath("saved.ini");
    {
        const ChooserAnswer answer(path);
        window.ButtonSaveClick();
        ASSERT_EQ(answer.asked().size(), 1u);
        EXPECT_TRUE(answer.asked()[0].save);
        EXPECT_EQ(answer.asked()[0].request.fileName, ManualFixture); // the loaded file is proposed
    }
    EXPECT_EQ(window.lastSetupPath(), path);
    ManualSetup expected = readFile(ManualFixture);
    expected.vector[0].amplitudeCode = 1822497833u;
    const ManualSetup saved = readFile(path);
    for (int ch = 0; ch < 2; ++ch) {
        // The recomputed end points; a code beyond the circle draws outside
        // the diagram, which a load holds on the diagram's edge.
        const int width = window.PaintBoxVD->math().width();
        expected.vector[ch].x = std::clamp(window.PaintBoxVD->picture().end[ch].x(), 0, width);
        expected.vector[ch].y = std::clamp(window.PaintBoxVD->picture().end[ch].y(), 0, width);
    }
    expectSameSetup(saved, expected);
    EXPECT_TRUE(IniFile(path).SectionExists("Discrete"));

    // And back: the saved file loads to the same window state.
    TByHandsMod again;
    {
        const ChooserAnswer answer(path);
        again.ButtonLoadClick();
        ASSERT_EQ(answer.asked().size(), 1u);
        EXPECT_FALSE(answer.asked()[0].save);
    }
    expectSameSetup(again.currentSetup(), window.currentSetup());
}

// The manual file saved over a simple-relay file keeps the relay's own
// sections byte for byte; a cancelled dialog changes nothing.
TEST(ManualSetupWindow, SavingOverARelayFileKeepsItsSections)
{
    widgetApplication();
    const LocaleGuard guard(QLocale::c());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("relay.ini");
    ASSERT_TRUE(QFile::copy(QStringLiteral(KELVARY_TEST_DATA "/app/setups/simple-relay.ini"), path));
    const QByteArray before = readBytes(path);
    auto section = [](const QByteArray& file, const QByteArray& name) {
        const qsizetype start = file.indexOf("[" + name + "]");
        const qsizetype next = file.indexOf("\r\n[", start);
        QByteArray bytes = start < 0 ? QByteArray() : file.mid(start, next < 0 ? -1 : next + 2 - start);
        // The blank line that parts it from a section added after it is no part of it.
        while (bytes.endsWith("\r\n\r\n"))
            bytes.chop(2);
        return bytes;
    };

    TByHandsMod window;
    {
        const ChooserAnswer cancel{QString()};
        window.ButtonSaveClick();
        window.ButtonLoadClick();
    }
    EXPECT_EQ(readBytes(path), before);
    EXPECT_EQ(window.lastSetupPath(), QString());

    {
        const ChooserAnswer answer(path);
        window.ButtonSaveClick();
    }
    const QByteArray after = readBytes(path);
    for (const QByteArray& name : {QByteArray("Ustavki"), QByteArray("Parameters")})
        EXPECT_EQ(section(after, name), section(before, name)) << name.constData();
    EXPECT_EQ(IniFile(path).ReadString("Head", "Unit", {}), QStringLiteral("ManualMode"));
    EXPECT_EQ(readFile(path).vector[0].frequencyCode, 21474836u);
}

// The dialogs ask with the texts of the language loaded: a key the file
// lacks leaves its text as it was, and one filter key serves both dialogs.
TEST(ManualSetupWindow, DialogsAskWithTheLanguagesTexts)
{
    widgetApplication();
    struct Restore {
        ~Restore() { manualDialogTexts() = ManualDialogTexts(); }
    } restore;
    TByHandsMod window;
    IniFile language;
    language.loadFromText(
        QStringLiteral("[Strings]\nOpenIniDialog=Open a setup\nIniDialogFilter=Setup (*.ini)|*.ini|Any|*.*\n"));
    window.LoadLanguage(language);

    const ChooserAnswer cancel{QString()};
    window.ButtonLoadClick();
    window.ButtonSaveClick();
    ASSERT_EQ(cancel.asked().size(), 2u);
    EXPECT_EQ(cancel.asked()[0].request.objectName, QStringLiteral("OpenIniDialog"));
    EXPECT_EQ(cancel.asked()[0].request.title, QStringLiteral("Open a setup"));
    EXPECT_EQ(cancel.asked()[0].request.filter, QStringLiteral("Setup (*.ini)|*.ini|Any|*.*"));
    EXPECT_EQ(cancel.asked()[1].request.objectName, QStringLiteral("SaveIniDialog"));
    EXPECT_EQ(cancel.asked()[1].request.title, QStringLiteral("Сохранить файл конфигурации (Ручное управление)"));
    EXPECT_EQ(cancel.asked()[1].request.filter, QStringLiteral("Setup (*.ini)|*.ini|Any|*.*"));
}

// A save that could not be written is reported and leaves the module's
// last setup file as it was, so it never names a file that holds nothing.
TEST(ManualSetupWindow, AFailedSaveKeepsTheLastSetupFile)
{
    widgetApplication();
    const LocaleGuard guard(QLocale::c());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TByHandsMod window;
    window.LoadSetupFileFrom(ManualFixture);
    ASSERT_EQ(window.lastSetupPath(), ManualFixture);
    const QString unwritable = dir.filePath(QStringLiteral("no-such-folder/manual.ini"));
    const ChooserAnswer answer(unwritable);
    window.ButtonSaveClick();
    EXPECT_EQ(window.lastSetupPath(), ManualFixture);
    EXPECT_FALSE(QFile::exists(unwritable));
    // Reported in a box of the window's own.
    ASSERT_EQ(answer.boxes.size(), 1u);
    EXPECT_EQ(answer.boxes[0].objectName, QStringLiteral("SaveSetupErrorBox"));
    EXPECT_EQ(answer.boxes[0].parent, &window);
    // The same words as every failed save: what failed, the file, why.
    EXPECT_EQ(answer.boxes[0].icon, Dialogs::Icon::Critical);
    EXPECT_EQ(answer.boxes[0].text,
              QStringLiteral("Ошибка при сохранении файла!\n") + unwritable + u'\n' + fileErrorText(ENOENT));
}
