/*
 * Checks manual control's printed protocol from the RTF bytes up to the report shown in the main
 * window's editor. The first tests fill a ManualProtocolInput by hand, build the RTF and either
 * compare it with a golden file or read it back into paragraphs and look for runs of them. Later
 * ones check the picture that replaces the marker, the start button captions and the real window,
 * where a protocol is created, added to the report and settled before it is read. The default
 * locale, the shared and protocol texts and the device state are global, so the fixtures set them
 * before each test and most changes are undone afterwards.
 */
#include "manual/ManualProtocol.h"

#include "app/ModuleRegistry.h"
#include "app/ProtocolTabs.h"
#include "app/ReportPictures.h"
#include "app/SharedTexts.h"
#include "manual/TByHandsMod.h"
#include "app/TXQ2FormMain.h"
#include "common/IniFile.h"
#include "common/OutputCodes.h"
#include "common/RtfReader.h"
#include "common/RtfWriter.h"
#include "device/DeviceState.h"
#include "platform/VirtualClock.h"
#include "simulator/VirtualTestSet.h"
#include "support/WidgetApp.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextFragment>
#include <QTextImageFormat>

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr double Pi = 3.14159265358979323846;
// A fixed time in UTC keeps the golden bytes independent of the clock and the time zone of the
// machine.
const QDateTime When(QDate(2026, 12, 12), QTime(10, 15, 0), Qt::UTC);

QString goldenPath()
{
    return QStringLiteral(KELVARY_TEST_DATA "/rtf/manual-protocol.golden.rtf");
}

// The manual page in AC+DC mode: U at full scale, I at a quarter with a
// ratio of 2, a 24 V auxiliary supply.
ManualProtocolInput acInput()
{
    ManualProtocolInput in;
    in.appTitle = QStringLiteral("Kelvary");
    in.caption = QStringLiteral("Ручное управление");
    const char* labels[5] = {"Организация", "Станция/подстанция", "Присоединение", "Устройство", "Проверяющий"};
    const char* values[5] = {"ООО \"Реле\"", "ПС 110 кВ Южная", "Ввод 1", "РТ-40/6", "Иванов И. И."};
    // Labels and values are matched by index. The literals are plain UTF-8 bytes, so they need
    // fromUtf8, as a Latin-1 conversion would garble the Cyrillic.
    for (int i = 0; i < 5; ++i) {
        in.headerLabels[i] = QString::fromUtf8(labels[i]);
        in.headerValues[i] = QString::fromUtf8(values[i]);
    }
    in.auxPresent = true;
    in.auxVoltage = 24;
    in.tables = ManualProtocolInput::Tables::Ac;
    // Mode 2 is AC+DC, 0 is AC alone and 1 is DC alone. The DC values are filled in whatever the
    // mode, so a test can switch the mode and see whether they are left out.
    in.mode = 2;
    in.dcU = 12.5;
    in.dcI = -0.25;
    // The code is a share of the full scale. 0xFFFFFFFF prints as 300.00 V, and 0x40000000 is a
    // quarter of 40 A, thus 10 A, which the ratio of 2 turns into 20.000.
    in.codes[0] = 0xFFFFFFFFu;
    in.codes[1] = 0x40000000u;
    // Frequency codes count 10000 Hz in 2^32 steps: 21474836 prints as 50.00 and 25769804 as
    // 60.00.
    in.codes[4] = 21474836;
    in.codes[5] = 25769804;
    in.phases[0] = 0.0;
    // Phases are radians here and degrees in the table, so this one prints as -30.00.
    in.phases[1] = -Pi / 6;
    in.ratio[0] = 1.0;
    in.ratio[1] = 2.0;
    in.fullScale[0] = 300;
    in.fullScale[1] = 40;
    // Unlike the header values, which are plain text to be escaped, this is ready RTF and goes
    // into the protocol as markup.
    in.discreteTable = "{\\trowd\\cellx500\n\\pard\\intbl\n1\\cell\n\\row}\\pard";
    in.when = When;
    return in;
}

// Gives one string per text block. A table cell is a block of its own, so a table appears as its
// cell texts in row order, empty cells included, while a line break inside a paragraph stays in
// the string as U+2028.
QStringList paragraphs(const QTextDocument& document)
{
    QStringList out;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        out.append(block.text());
    return out;
}

QStringList paragraphs(const QByteArray& rtf)
{
    QTextDocument document;
    // EXPECT rather than ASSERT, because ASSERT needs a function returning void. Unreadable RTF
    // marks the test as failed, and the paragraphs read so far are still returned for the message.
    EXPECT_TRUE(readRtf(rtf, &document));
    return paragraphs(document);
}

// Whether `part` appears in `all` as consecutive paragraphs.
bool containsRun(const QStringList& all, const QStringList& part)
{
    // The sizes are signed, so a part longer than the whole simply gives no round and the answer
    // is false. An empty part is found at once. Since the run must be unbroken, a missing, extra
    // or misplaced cell makes the match fail.
    for (qsizetype i = 0; i + part.size() <= all.size(); ++i)
        if (all.mid(i, part.size()) == part)
            return true;
    return false;
}

// The images of a document, in order.
int imageCount(const QTextDocument& document)
{
    int images = 0;
    // An inline image is a character whose format is an image format, so it has to be looked for
    // in the fragments of each block and not in the text.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat())
                ++images;
    return images;
}

class ManualProtocolTest : public ::testing::Test {
protected:
    // The expected texts are Russian and use a decimal comma. Resetting the global texts here
    // protects a test from words that an earlier one changed.
    void SetUp() override
    {
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        sharedTexts().resetToBuiltIn();
        manualProtocolTexts() = ManualProtocolTexts();
    }
    // The shared texts are not reset here. A test that changes them puts them back itself, or the
    // next SetUp of this fixture does.
    void TearDown() override
    {
        QLocale::setDefault(QLocale::c());
        manualProtocolTexts() = ManualProtocolTexts();
    }
};

// The bytes against a golden file (KELVARY_UPDATE_GOLDEN=1 writes it anew).
void expectGolden(const QByteArray& rtf, const QString& path)
{
    // The variable counts as set whatever its value, even 0. After writing, the function goes on
    // to compare, so an update run still proves that the file can be read back.
    if (qEnvironmentVariableIsSet("KELVARY_UPDATE_GOLDEN")) {
        // The file object ends with this block, which closes and flushes it before the same path
        // is opened for reading. Neither open uses text mode, so line ends are compared as they
        // are.
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(rtf);
    }
    QFile golden(path);
    // ASSERT leaves only this helper, not the calling test, which is harmless as long as the call
    // stays the last step there.
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly)) << path.toStdString();
    EXPECT_EQ(rtf, golden.readAll()) << path.toStdString();
}

TEST_F(ManualProtocolTest, ManualPageProtocolMatchesGoldenFile)
{
    // The bytes depend on the built-in texts and the Russian locale from SetUp as well as on the
    // input, so a change to any of these shows up here.
    expectGolden(buildManualProtocol(acInput(), sharedTexts(), manualProtocolTexts()), goldenPath());
}

// The ramp page with its AC tab: the title's subtitle and the two ramp
// tables, U then I.
TEST_F(ManualProtocolTest, RampPageProtocolMatchesGoldenFile)
{
    ManualProtocolInput in = acInput();
    in.tables = ManualProtocolInput::Tables::RampAc;
    in.subtitle = QStringLiteral("Автоматическое изменение");
    const double ac[24] = {10, 1, 20, 2, 1, 0.1, 15, 1.5,                       // amplitudes
                           Pi / 2, -Pi / 2, Pi, 0, Pi / 20, 0, 3 * Pi / 4, 0, // phases
                           50, 45, 51, 46, 0.1, 0.2, 50.5, 45.5};           // frequencies
    std::copy(std::begin(ac), std::end(ac), in.acRamp);
    expectGolden(buildManualProtocol(in, sharedTexts(), manualProtocolTexts()),
                 QStringLiteral(KELVARY_TEST_DATA "/manual/manual-protocol-ramp.golden.rtf"));
}

// The page as the report's page setup has it: margins of hundredths of a
// millimetre turned into twips with the fraction dropped, and the landscape
// flag.
TEST_F(ManualProtocolTest, PageSetupMarginsAndLandscapeMatchGoldenFile)
{
    ProtocolPageSetup setup;
    // An inch is 2540 hundredths of a millimetre or 1440 twips, so the left margin gives exactly
    // 1440. The others have fractions to drop: 1000 gives 566.9 and becomes 566, 1234 gives 699.6
    // and becomes 699, 3001 gives 1701.4 and becomes 1701.
    setup.MarginLeft = 2540;
    setup.MarginTop = 1000;
    setup.MarginRight = 1234;
    setup.MarginBottom = 3001;
    setup.Landscape = true;
    ManualProtocolInput in = acInput();
    in.page = setup.rtfPageSetup();
    const QByteArray rtf = buildManualProtocol(in, sharedTexts(), manualProtocolTexts());
    // Checked apart from the golden file, so that an update run cannot take over wrong margins
    // unnoticed. Rounding to the nearest twip would give 700 and 567 here.
    EXPECT_TRUE(rtf.contains("\\margl1440\n\\margr699\n\\margt566\n\\margb1701\n\\lndscpsxn"));
    expectGolden(rtf, QStringLiteral(KELVARY_TEST_DATA "/manual/manual-protocol-landscape.golden.rtf"));
}

// The value tables as read back, for each page and mode, in a comma and a
// point locale.
TEST_F(ManualProtocolTest, ValueTablesByPageAndMode)
{
    struct Case {
        const char* name;
        QLocale locale;
        ManualProtocolInput::Tables tables;
        int mode;
        QStringList expected;
    };
    const QLocale ru(QLocale::Russian, QLocale::Russia);
    const QLocale en(QLocale::English, QLocale::UnitedKingdom);
    const Case cases[] = {
        {"AC+DC comma", ru, ManualProtocolInput::Tables::Ac, 2,
         {"", "DC", "AC", "ф, °", "f, Гц", "U, В", "12,50", "300,00", "0,00", "50,00", "I, А", "-0,250", "20,000",
          "-30,00", "60,00"}},
        {"AC+DC point", en, ManualProtocolInput::Tables::Ac, 2,
         {"", "DC", "AC", "ф, °", "f, Гц", "U, В", "12.50", "300.00", "0.00", "50.00", "I, А", "-0.250", "20.000",
          "-30.00", "60.00"}},
        // AC alone shows no direct part, whatever the sliders hold.
        {"AC", ru, ManualProtocolInput::Tables::Ac, 0,
         {"U, В", "0,00", "300,00", "0,00", "50,00", "I, А", "0,000", "20,000", "-30,00", "60,00"}},
        {"DC", ru, ManualProtocolInput::Tables::Dc, 1, {"U, В", "I, А", "12,50", "-0,250"}},
        {"ramp AC", ru, ManualProtocolInput::Tables::RampAc, 0,
         {"", "U, В", "ф, °", "f, Гц", "Начальные", "10,00", "90,00", "50,00", "Конечные", "20,00", "180,00",
          "51,00", "Приращение", "1,00", "9,00", "0,10", "Текущие", "15,00", "135,00", "50,50"}},
        {"ramp AC, second table", ru, ManualProtocolInput::Tables::RampAc, 0,
         {"I, А", "ф, °", "f, Гц", "Начальные", "1,000", "-90,00", "45,00", "Конечные", "2,000", "0,00", "46,00",
          "Приращение", "0,100", "0,00", "0,20", "Текущие", "1,500", "0,00", "45,50"}},
        {"ramp DC", en, ManualProtocolInput::Tables::RampDc, 1,
         {"", "U, В", "I, А", "Начальные", "-5.00", "0.500", "Конечные", "5.00", "1.500", "Приращение", "0.50",
          "0.050", "Текущие", "0.00", "1.000"}},
    };
    for (const Case& c : cases) {
        // The locale is read while the protocol is built, so it has to be set before the call. It
        // stays in force until the next round or TearDown.
        QLocale::setDefault(c.locale);
        ManualProtocolInput in = acInput();
        in.tables = c.tables;
        in.mode = c.mode;
        const double ac[24] = {10, 1, 20, 2, 1, 0.1, 15, 1.5,                                  // amplitudes
                               Pi / 2, -Pi / 2, Pi, 0, Pi / 20, 0, 3 * Pi / 4, 0,           // phases
                               50, 45, 51, 46, 0.1, 0.2, 50.5, 45.5};                     // frequencies
        // The same order as one AC group: start -5 and 0.5, end 5 and 1.5, increment 0.5 and 0.05,
        // current 0 and 1.
        const double dc[8] = {-5, 0.5, 5, 1.5, 0.5, 0.05, 0, 1};
        std::copy(std::begin(ac), std::end(ac), in.acRamp);
        std::copy(std::begin(dc), std::end(dc), in.dcRamp);
        const QStringList text = paragraphs(buildManualProtocol(in, sharedTexts(), manualProtocolTexts()));
        EXPECT_TRUE(containsRun(text, c.expected)) << c.name << ": " << text.join(u'|').toStdString();
    }
}

TEST_F(ManualProtocolTest, HeaderTitleAndRowLabelsFollowTheirTexts)
{
    ManualProtocolInput in = acInput();
    in.tables = ManualProtocolInput::Tables::RampDc;
    in.subtitle = QStringLiteral("Автоматическое изменение");
    // Without an auxiliary supply its line must vanish altogether, label included. Setting the
    // flag again further down brings it back with the 24 V of the input.
    in.auxPresent = false;
    // One row label is changed in the global texts. The new word must appear and the built-in one
    // must be gone, which shows that the label comes from the texts and is not fixed in the
    // builder.
    manualProtocolTexts().Coord_cur = QStringLiteral("Current");
    const QStringList text = paragraphs(buildManualProtocol(in, sharedTexts(), manualProtocolTexts()));
    // The title joins program name, caption and subtitle with no-break spaces, so a comparison
    // with ordinary spaces would fail.
    EXPECT_TRUE(text.contains(
        QStringLiteral("Протокол\u00a0Kelvary:\u00a0Ручное управление:\u00a0Автоматическое изменение")));
    // The five header fields form one paragraph, with tabs between label and value and U+2028
    // between the lines. That is why the whole string is compared at once.
    EXPECT_TRUE(text.contains(QStringLiteral("Организация:\tООО \"Реле\"\u2028Станция/подстанция:\tПС 110 кВ "
                                             "Южная\u2028Присоединение:\tВвод 1\u2028Устройство:\tРТ-40/"
                                             "6\u2028Проверяющий:\tИванов И. И.")));
    EXPECT_FALSE(text.join(u'|').contains(QStringLiteral("Оперативное питание")));
    EXPECT_TRUE(text.contains(QStringLiteral("Current")));
    EXPECT_FALSE(text.contains(QStringLiteral("Текущие")));

    in.auxPresent = true;
    EXPECT_TRUE(paragraphs(buildManualProtocol(in, sharedTexts(), manualProtocolTexts()))
                    .contains(QStringLiteral("Оперативное питание:\t24\u00a0В")));
}

// The picture step on the protocol's document: the program's marker becomes the picture;
// what the user typed ("{\b x}", "#Pic") stays text, also after the
// editor's document is written and read again.
TEST_F(ManualProtocolTest, PictureReplacesOnlyTheProgramsMarker)
{
    widgetApplication();
    ManualProtocolInput in = acInput();
    // These values look like RTF markup and like the marker itself. The reader must give them back
    // letter for letter, and the picture step must pass over them.
    in.headerValues[0] = QStringLiteral("{\\b x}");
    in.headerValues[3] = QStringLiteral("#Pic");
    in.headerValues[4] = QStringLiteral("#Pic");
    // The discrete table brings a third "#Pic", this time from raw RTF and alone in its cell, so
    // matching a whole paragraph by its text would not be enough to find the right one.
    in.discreteTable = "{\\trowd\\cellx500\n\\pard\\intbl\n#Pic\\cell\n\\row}\\pard";
    QTextDocument document;
    ASSERT_TRUE(readRtf(buildManualProtocol(in, sharedTexts(), manualProtocolTexts()), &document));
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::blue);

    ASSERT_TRUE(placeProtocolPicture(document, QStringLiteral("#Pic"), picture));
    EXPECT_EQ(imageCount(document), 1);
    // The first call used up the program's marker, so a second finds nothing, although "#Pic"
    // still stands in two header values and one cell.
    EXPECT_FALSE(placeProtocolPicture(document, QStringLiteral("#Pic"), picture));

    QTextDocument again;
    // Writing and reading once more shows that the picture survives the round trip and that the
    // typed braces are escaped again on the way out.
    ASSERT_TRUE(readRtf(writeRtf(document), &again));
    EXPECT_EQ(imageCount(again), 1);
    const QStringList text = paragraphs(again);
    EXPECT_TRUE(text.contains(QStringLiteral("Организация:\t{\\b x}\u2028Станция/подстанция:\tПС 110 кВ "
                                             "Южная\u2028Присоединение:\tВвод 1\u2028Устройство:\t#Pic\u2028Проверя"
                                             "ющий:\t#Pic")))
        << text.join(u'|').toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("#Pic")));  // the discrete table's cell
    // The document's title property has an ordinary space and no caption, unlike the title
    // paragraph.
    EXPECT_EQ(again.metaInformation(QTextDocument::DocumentTitle), QStringLiteral("Протокол Kelvary"));
}

// The ramp page's protocol picture: the start values stand left and the
// current values right, their labels carrying the shared words ini and fin.
TEST_F(ManualProtocolTest, RampPictureShowsStartAndCurrentSideBySide)
{
    widgetApplication();
    TByHandsMod window;
    // Page 2 is the ramp page, and the DC choice decides which of the two kinds of values is
    // drawn.
    window.PageControlMain->setCurrentIndex(2);
    window.setRampDcChosen(true);
    // Slots 0 and 6 are start U and current U. Both are positive, so both bars rise above the zero
    // line and cross the row sampled below.
    window.DcRampValues[0] = 200.0; // start U
    window.DcRampValues[6] = 100.0; // current U
    const QImage picture = window.protocolPicture();
    // Just above the zero line both U bars stand, apart.
    const QRgb u = window.PaintBoxVD->picture().color[0].rgb();
    const int y = picture.height() / 2 - 5;
    int runs = 0;
    // Counts left edges: a pixel of the U colour whose left neighbour has another colour begins a
    // run. Bars at 10 to 20 and 40 to 50 would give two, while touching bars would give one. The
    // test for x == 0 comes first so that column -1 is never read.
    for (int x = 0; x < picture.width(); ++x)
        if (picture.pixel(x, y) == u && (x == 0 || picture.pixel(x - 1, y) != u))
            ++runs;
    EXPECT_EQ(runs, 2);

    // The labels are the shared words: other words, another picture.
    for (bool dc : {true, false}) {
        SCOPED_TRACE(dc ? "DC" : "AC");
        window.setRampDcChosen(dc);
        window.AcRampValues[0] = 200.0; // start U amplitude
        window.AcRampValues[6] = 100.0; // current U amplitude
        // Phases begin at slot 8 of the AC values, after the eight amplitudes, so 8 + 6 is the
        // phase of current U. The quarter turn sets it apart from the start vector.
        window.AcRampValues[8 + 6] = Pi / 2; // current U phase
        const QImage shared = window.protocolPicture();
        // The words are changed one after the other, so each picture differs from the one before
        // by a single label and a label that ignores its text is caught.
        sharedTexts().ini = QStringLiteral("start");
        const QImage otherStart = window.protocolPicture();
        sharedTexts().fin = QStringLiteral("now");
        const QImage otherBoth = window.protocolPicture();
        // The built-in words must be back before the last comparison, which expects the first
        // picture again and so shows that the words are read anew for each drawing.
        sharedTexts().resetToBuiltIn();
        EXPECT_NE(shared, otherStart);
        EXPECT_NE(otherStart, otherBoth);
        EXPECT_EQ(window.protocolPicture(), shared);
    }
}

TEST(ManualStartCaptionsTest, StopFollowsTheRunOfManualControl)
{
    const struct {
        uint8_t state;
        uint8_t mode;
        bool vectorStop;
        // The mode decides first: only mode 1 gives a stop caption. Within it the AC, DC and AC+DC
        // states belong to the vector button and the two ramp states to the ramp button, while
        // idle and the harmonic waveform belong to neither.
        bool coordStop;
    } cases[] = {
        {genAc, 1, true, false},     {genDc, 1, true, false},      {genAcDc, 1, true, false},
        {genAcRamp, 1, false, true}, {genDcRamp, 1, false, true},  {genAc, 2, false, false},
        {genAcRamp, 3, false, false}, {genIdle, 1, false, false},  {genWaveformHarmonic, 1, false, false},
    };
    for (const auto& c : cases) {
        const ManualStartCaptions captions = manualStartCaptions(c.state, c.mode);
        EXPECT_EQ(captions.vectorStop, c.vectorStop) << int(c.state) << ' ' << int(c.mode);
        EXPECT_EQ(captions.coordStop, c.coordStop) << int(c.state) << ' ' << int(c.mode);
    }
}

// The window with the main window's editor: the protocol of the state shown.
class ManualProtocolWindowTest : public ManualProtocolTest {
protected:
    // The base part comes first, because the windows take up locale and texts as they are built.
    // The application must exist before the first widget, and the registry and device state are
    // global, so they are cleaned of what earlier tests left.
    void SetUp() override
    {
        ManualProtocolTest::SetUp();
        widgetApplication();
        moduleRegistry().clear();
        DeviceState& s = deviceState();
        s.FullScale[0] = 300;
        s.FullScale[1] = 40;
        s.GenerationState = genIdle;
        s.ActiveTestMode = 0;
        s.AuxDcPresent = false;
        main = std::make_unique<TXQ2FormMain>(port);
        window = std::make_unique<TByHandsMod>();
    }
    // The windows go first, while the port and the device state they use still exist. Only then
    // are the registry and the global state put back for the next test.
    void TearDown() override
    {
        window.reset();
        main.reset();
        moduleRegistry().clear();
        deviceState().GenerationState = genIdle;
        deviceState().ActiveTestMode = 0;
        ManualProtocolTest::TearDown();
    }
    QStringList reportText() const { return paragraphs(*main->RichEditReport->document()); }

    // The order of declaration matters: the port is built on the clock and the main window on the
    // port, so destruction in reverse never leaves a window with a dead port.
    VirtualClock clock;
    VirtualTestSet port{clock};
    std::unique_ptr<TXQ2FormMain> main;
    std::unique_ptr<TByHandsMod> window;
};

TEST_F(ManualProtocolWindowTest, CreateProtocolPutsTheDiagramInPlaceOfTheMarker)
{
    // The same awkward texts as in the picture test, now typed into the window's fields, so that
    // the whole way to the editor is covered.
    window->field(QStringLiteral("LabeledEditOrganizacia"))->setText(QStringLiteral("{\\b x}"));
    window->field(QStringLiteral("LabeledEditProveriajushij"))->setText(QStringLiteral("#Pic"));
    window->setGenerationMode(1);
    // The slider is upside down and counts hundredths of a volt, so -1250 is +12.50 V in the DC
    // table that mode 1 selects.
    window->TrackBarU->setValue(-1250);
    window->PageControlMain->setCurrentIndex(1);

    // Creating only prepares the protocol. AddCreatedProtocol hands it to the main window, and
    // settle must come before the editor's document is read.
    window->CreateProtocol();

    main->protocols().AddCreatedProtocol();

    main->protocols().settle();
    const QTextDocument& report = *main->RichEditReport->document();
    EXPECT_EQ(imageCount(report), 1);
    EXPECT_EQ(main->RichEditReport->textCursor().position(), 0);
    const QStringList text = reportText();
    // This compares whole paragraphs, so the "#Pic" typed into the header does not count, being
    // only part of its paragraph. What must be gone is the marker standing alone.
    EXPECT_FALSE(text.contains(QStringLiteral("#Pic")));
    EXPECT_TRUE(containsRun(text, {QStringLiteral("U, В"), QStringLiteral("I, А"), QStringLiteral("12,50"),
                                   QStringLiteral("0,000")}))
        << text.join(u'|').toStdString();
    // value(0) gives an empty string when no paragraph matches, so a missing header fails the
    // checks below instead of reading past the list.
    const QString header = text.filter(QStringLiteral("Организация:")).value(0);
    EXPECT_TRUE(header.startsWith(QStringLiteral("Организация:\t{\\b x}\u2028")));
    EXPECT_TRUE(header.endsWith(QStringLiteral("Проверяющий:\t#Pic")));
    EXPECT_TRUE(text.contains(QStringLiteral("Протокол\u00a0Kelvary:\u00a0Ручное управление")));

    // On the ramp page the title carries that page's caption and the
    // tables show the ramp values of the tab shown.
    window->AcRampValues[0] = 10.0;
    window->DcRampValues[1] = 0.5;
    window->PageControlMain->setCurrentIndex(2);
    // The inner tab picks the table: 0 for the AC ramp and 1 for the DC ramp. The window must show
    // the right page and tab before CreateProtocol is called.
    window->PageControlCoordLeft->setCurrentIndex(0);
    window->CreateProtocol();
    main->protocols().AddCreatedProtocol();
    main->protocols().settle();
    // Still one image after the second protocol: it takes the place of the first in the editor and
    // is not appended to it.
    EXPECT_EQ(imageCount(*main->RichEditReport->document()), 1);
    EXPECT_TRUE(reportText().contains(
        QStringLiteral("Протокол\u00a0Kelvary:\u00a0Ручное управление:\u00a0Автоматическое изменение")));
    // Only the amplitude was set by the test. The 0,00 and 50,00 are the phase and frequency the
    // window starts with.
    EXPECT_TRUE(containsRun(reportText(), {QStringLiteral("Начальные"), QStringLiteral("10,00"),
                                           QStringLiteral("0,00"), QStringLiteral("50,00")}))
        << reportText().join(u'|').toStdString();
    window->PageControlCoordLeft->setCurrentIndex(1);
    window->CreateProtocol();
    main->protocols().AddCreatedProtocol();
    main->protocols().settle();
    EXPECT_EQ(imageCount(*main->RichEditReport->document()), 1);
    EXPECT_TRUE(containsRun(reportText(), {QStringLiteral("Начальные"), QStringLiteral("0,00"),
                                           QStringLiteral("0,500")}))
        << reportText().join(u'|').toStdString();
}

TEST_F(ManualProtocolWindowTest, LanguageSwitchKeepsMissingKeysAndFollowsTheRun)
{
    IniFile language;
    // Only a few keys are given on purpose. Those present must replace their texts, and those
    // absent must leave the old ones, as the Russian caption of tab 1 shows.
    language.loadFromText(QStringLiteral("[ByHandsMode]\nByHandsWin=Manual control\nConfiguration=Setup\n"
                                         "Step=Step\n[Strings]\nOpenIniDialog=Open setup\n"));
    sharedTexts().Start = QStringLiteral("Go");
    sharedTexts().Stop = QStringLiteral("Halt");
    // A vector run in mode 1, set before LoadLanguage because the button captions are chosen from
    // the state during that call: the vector button gets the stop word and the ramp button the
    // start word.
    deviceState().GenerationState = genAc;
    deviceState().ActiveTestMode = 1;
    window->PMV_UClick(1);
    window->LoadLanguage(language);

    EXPECT_EQ(window->windowTitle(), QStringLiteral("Manual control"));
    EXPECT_EQ(window->PageControlMain->tabText(0), QStringLiteral("Setup"));
    EXPECT_EQ(window->PageControlMain->tabText(1), QStringLiteral("Ручное изменение"));
    EXPECT_EQ(window->BtnStartVD->text(), QStringLiteral("Halt"));
    EXPECT_EQ(window->BitBtnStartCoord->text(), QStringLiteral("Go"));
    // One key serves three labels, so a step field left out of the loading would keep its old
    // word.
    for (const char* step : {"LabeledEditShag", "LabeledEditShagUp", "LabeledEditShagIp"})
        EXPECT_EQ(window->fieldLabel(QString::fromLatin1(step))->text(), QStringLiteral("Step")) << step;
    // Without [Protocol] I_A each current label keeps its own letter A.
    const QString currentLabels[] = {QStringLiteral("LabeledEditI"), QStringLiteral("LabeledEditIp"),
                                     QStringLiteral("LabeledEditI1"), QStringLiteral("LabeledEditIpCur")};
    const QString kept[] = {window->fieldLabel(currentLabels[0])->text(), window->fieldLabel(currentLabels[1])->text(),
                            window->fieldLabel(currentLabels[2])->text(), window->fieldLabel(currentLabels[3])->text()};
    EXPECT_EQ(kept[0], QStringLiteral("I, A"));
    // The two labels look alike but differ in the letter A, so a load that wrote one common
    // default into them would be caught here.
    EXPECT_NE(kept[0], kept[2]);
    EXPECT_EQ(window->ComboBoxCurV->itemText(0), QStringLiteral("I, A"));
    EXPECT_EQ(manualDialogTexts().OpenIniDialog, QStringLiteral("Open setup"));
    // Compared with a freshly made structure, so the check holds whatever the built-in wording is.
    EXPECT_EQ(manualDialogTexts().SaveIniDialog, ManualDialogTexts().SaveIniDialog);

    language.loadFromText(QStringLiteral("[Protocol]\nI_A=I, amps\nU=Uv\nCoord_cur=Now\n"
                                         "[ByHandsMode]\nAC_cur=Now values\ndIdt=dI\n"));
    // The run is now a ramp, and the next load must swap the two button captions.
    deviceState().GenerationState = genAcRamp;
    window->LoadLanguage(language);
    EXPECT_EQ(window->BtnStartVD->text(), QStringLiteral("Go"));
    EXPECT_EQ(window->BitBtnStartCoord->text(), QStringLiteral("Halt"));
    EXPECT_EQ(window->findChild<QGroupBox*>(QStringLiteral("GroupBoxCur"))->title(), QStringLiteral("Now values"));
    EXPECT_EQ(window->fieldLabel(QStringLiteral("LabeledEdit_dIp"))->text(), QStringLiteral("dI"));
    // The ramp goes on but belongs to another mode, so the stop word has to disappear from the
    // button.
    deviceState().ActiveTestMode = 2;
    window->LoadLanguage(language);
    EXPECT_EQ(window->BitBtnStartCoord->text(), QStringLiteral("Go"));
    // The second text has no window title, and the one from the first load stays: a missing key
    // keeps the current text and does not go back to the built-in one.
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Manual control"));
    // With I_A present, the labels that kept their own letters before are now all overwritten by
    // the same text.
    for (const QString& current : currentLabels)
        EXPECT_EQ(window->fieldLabel(current)->text(), QStringLiteral("I, amps")) << current.toStdString();
    EXPECT_EQ(window->ComboBoxCurV->itemText(0), QStringLiteral("I, amps"));
    // Replacing the item's text must not lose the selection in the box.
    EXPECT_EQ(window->ComboBoxCurV->currentIndex(), 0);
    EXPECT_EQ(window->PaintBoxVD->PMV_U->text(), QStringLiteral("Uv"));
    EXPECT_EQ(window->fieldLabel(QStringLiteral("LabeledEditUtrans"))->text(), QStringLiteral("Uv"));
    EXPECT_EQ(manualProtocolTexts().Coord_cur, QStringLiteral("Now"));
    EXPECT_EQ(manualProtocolTexts().Coord_start, QStringLiteral("Начальные"));
    // The fixture's TearDown restores only the protocol texts. The dialog texts in particular
    // would otherwise carry over into later tests.
    sharedTexts().resetToBuiltIn();
    manualDialogTexts() = ManualDialogTexts();
}

} // namespace
