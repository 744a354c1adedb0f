/*
 * Checks how the settings form loads chart colours from an options file, passes them to registered
 * module windows and stores a new pick. The fixture registers fake windows that append to one
 * shared call list, so a test can compare who was told, in what order and with which colours.
 * Constructing the form already tells the windows, so tests about later changes clear that list
 * first. The options file lives in a temporary directory, which lets a second form on the same
 * options stand for the next program start.
 */
#include "app/TFormOptions.h"

#include "support/WidgetApp.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QTemporaryDir>
#include <QWidget>

#include <memory>

namespace {

// One entry per ApplyChartColors call. The file entry is captured during the call because
// afterwards it could no longer show whether telling or storing came first.
struct ColorCall {
    QString window;
    ChartColors colors;
    QString storedAtCall;  // the changed box's entry in the file when told
};

// A window that draws with the chart colours and records what it was told.
class FakeChartWindow : public ModuleWindow {
public:
    // The pointers are kept, not owned: the list, the options and the key must outlive the window.
    FakeChartWindow(const QString& name, std::vector<ColorCall>* calls, const OptionsFile* options,
                    const QString* watchedKey)
        : name_(name)
        , calls_(calls)
        , options_(options)
        , watchedKey_(watchedKey)
    {
    }
    QString className() const override { return name_; }
    QWidget* widget() override { return &widget_; }
    void ApplyChartColors(const ChartColors& colors) override
    {
        // An entry missing from the file reads as an empty string, which is how a test sees that
        // nothing was stored yet.
        calls_->push_back({name_, colors, options_->ReadString(OptionsKeys::Options, *watchedKey_, QString())});
    }

private:
    QString name_;
    std::vector<ColorCall>* calls_;
    const OptionsFile* options_;
    const QString* watchedKey_;
    QWidget widget_;
};

// Keeps call order and repeats, so a window told twice, or out of turn, fails the comparison.
QStringList windowsOf(const std::vector<ColorCall>& calls)
{
    QStringList names;
    for (const ColorCall& c : calls)
        names.append(c.window);
    return names;
}

class TFormOptionsTest : public ::testing::Test {
protected:
    TFormOptionsTest()
        : options(dir.filePath(QStringLiteral("options.ini")))
    {
        // Must come before the fakes are made: each holds a QWidget, and Qt needs the application
        // object first.
        widgetApplication();
        // The expected window lists follow this order. TFormCalibr and TFormSimpleRelays are
        // registered too but appear in none of them, which proves that windows without chart
        // colours are left alone.
        for (const char* name : {"TByHandsMod", "TFormCalibr", "TFormSimpleRelays", "TFormTimeRelay", "TFormCurPro",
                                 "TFormHarmonic", "TFormComtrade", "TFormComplexMode"}) {
            windows.push_back(
                std::make_unique<FakeChartWindow>(QString::fromLatin1(name), &calls, &options, &watchedKey));
            registry.add(windows.back().get());
        }
    }

    // Picks an entry of a box as the user does.
    static void pick(ColorBox* box, int index)
    {
        // setCurrentIndex does not emit activated, which Qt reserves for a user's choice, so the
        // signal is emitted by hand.
        box->setCurrentIndex(index);
        emit box->activated(index);
    }

    // Declared before options, whose path is built from it during construction.
    QTemporaryDir dir;
    OptionsFile options;
    ModuleRegistry registry;
    std::vector<ColorCall> calls;
    // The fakes hold a pointer to this string, so assigning another key redirects what they read
    // without rebuilding them.
    QString watchedKey = OptionsKeys::ColorBoxU;
    // Declared last and so destroyed first, while the list, options and key the fakes point to
    // still exist.
    std::vector<std::unique_ptr<FakeChartWindow>> windows;
};

TEST_F(TFormOptionsTest, FirstStartShowsTheDefaultColoursAndTellsEveryDrawingWindow)
{
    TFormOptions form(options, registry);
    EXPECT_EQ(form.objectName(), QStringLiteral("FormOptions"));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Настройки"));
    EXPECT_EQ(FormOptions, &form);

    const ChartColors c = form.chartColors();
    EXPECT_EQ(c.VectorU, QColor(0x80, 0, 0));
    EXPECT_EQ(c.VectorI, QColor(0, 0, 0x80));
    EXPECT_EQ(c.DInOn, QColor(0xFF, 0, 0));
    EXPECT_EQ(c.DInOff, QColor(0, 0x80, 0));
    EXPECT_EQ(c.CurveSet, QColor(0x80, 0x80, 0xFF));
    EXPECT_EQ(c.CurveResult, QColor(0xFF, 0x80, 0x00));

    EXPECT_EQ(windowsOf(calls), (QStringList{"TByHandsMod", "TFormTimeRelay", "TFormCurPro", "TFormHarmonic",
                                             "TFormComtrade", "TFormComplexMode"}));
    EXPECT_EQ(calls.front().colors.CurveSet, c.CurveSet);
    // Falling back to defaults must not write them: the file appears only once something is
    // stored.
    EXPECT_FALSE(QFile::exists(options.FileName()));
}

TEST_F(TFormOptionsTest, SavedColoursAreShownAndDamagedOnesReplacedByDefaults)
{
    options.setColorIndex(OptionsKeys::ColorBoxU, 12);
    // 40 lies outside the box's list, so the default index is expected instead.
    options.WriteInteger(OptionsKeys::Options, OptionsKeys::ColorBoxI, 40);
    options.setColor(OptionsKeys::ColorBoxMainLine, QColor(0x12, 0x34, 0x56));
    // The top byte is set, so this is no plain RGB value and the default orange is expected.
    options.WriteInteger(OptionsKeys::Options, OptionsKeys::ColorBoxErrorLine, int(0xFF00000Fu));
    // Index 0 is a valid choice and must not be mistaken for a missing entry.
    options.setColorIndex(OptionsKeys::ColorBoxDInON, 0);

    TFormOptions form(options, registry);
    EXPECT_EQ(form.ColorBoxU->currentIndex(), 12);
    EXPECT_EQ(form.ColorBoxI->currentIndex(), DefaultColorIndexI);
    EXPECT_EQ(form.ColorBoxDInON->currentIndex(), 0);
    EXPECT_EQ(form.ColorBoxMainLine->Selected(), QColor(0x12, 0x34, 0x56));
    EXPECT_EQ(form.ColorBoxErrorLine->Selected(), QColor(0xFF, 0x80, 0x00));
    EXPECT_EQ(calls.back().colors.CurveSet, QColor(0x12, 0x34, 0x56));
}

// Each box tells the windows drawing with its colour, in order, and its
// value is in the file as soon as the windows have heard of it.
TEST_F(TFormOptionsTest, PickingAColourTellsItsWindowsThenStoresIt)
{
    // The box is a pointer to member, so the table can be built before the form exists.
    struct Case {
        ColorBox* TFormOptions::*box;
        QString key;
        int index;
        QStringList windows;
        // Plain boxes store the list index, extended ones the colour as a number with red in the
        // lowest byte: blue is 0xFF0000, hence 16711680, and lime 0x00FF00, hence 65280.
        QString stored;
    };
    const Case cases[] = {
        {&TFormOptions::ColorBoxU, OptionsKeys::ColorBoxU, 12,
         {"TByHandsMod", "TFormHarmonic", "TFormComtrade", "TFormComplexMode"}, "12"},
        {&TFormOptions::ColorBoxI, OptionsKeys::ColorBoxI, 6,
         {"TByHandsMod", "TFormHarmonic", "TFormComtrade", "TFormComplexMode"}, "6"},
        // Extended lists: the custom and default entries come first, so the
        // standard colour k sits at k + 2. Lime is 0x00FF00.
        {&TFormOptions::ColorBoxMainLine, OptionsKeys::ColorBoxMainLine, 2 + 10, {"TFormCurPro", "TFormComtrade"},
         "65280"},
        {&TFormOptions::ColorBoxErrorLine, OptionsKeys::ColorBoxErrorLine, 2 + 12, {"TFormCurPro", "TFormHarmonic"},
         "16711680"},
        {&TFormOptions::ColorBoxDInOff, OptionsKeys::ColorBoxDInOff, 7, {"TFormTimeRelay", "TFormCurPro"}, "7"},
        {&TFormOptions::ColorBoxDInON, OptionsKeys::ColorBoxDInON, 14, {"TFormTimeRelay"}, "14"},
    };
    TFormOptions form(options, registry);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key.toStdString());
        ColorBox* box = form.*c.box;
        // Set before the pick, because the fakes read this entry while they are being told.
        watchedKey = c.key;
        calls.clear();
        pick(box, c.index);
        EXPECT_EQ(windowsOf(calls), c.windows);
        // Each key occurs once in the table, so its entry is still empty here if the windows hear
        // of the colour before it is stored.
        for (const ColorCall& call : calls)
            EXPECT_TRUE(call.storedAtCall.isEmpty()) << call.window.toStdString();
        EXPECT_EQ(options.ReadString(OptionsKeys::Options, c.key, QString()), c.stored);
    }
    const ChartColors now = form.chartColors();
    EXPECT_EQ(now.VectorU, QColor(0, 0, 0xFF));
    EXPECT_EQ(now.CurveSet, QColor(0, 0xFF, 0));
    // The last case picked index 14, aqua, for DInON.
    EXPECT_EQ(calls.back().colors.DInOn, QColor(0, 0xFF, 0xFF));

    // A new settings window at the next start shows what was picked.
    calls.clear();
    TFormOptions next(options, registry);
    EXPECT_EQ(next.ColorBoxU->currentIndex(), 12);
    EXPECT_EQ(next.ColorBoxMainLine->Selected(), QColor(0, 0xFF, 0));
    EXPECT_EQ(next.ColorBoxDInON->currentIndex(), 14);
}

TEST_F(TFormOptionsTest, ProgramSettingABoxTellsNoOne)
{
    TFormOptions form(options, registry);
    calls.clear();
    // Without the activated signal this counts as the program's change: the box shows it, but no
    // window is told and no file is written.
    form.ColorBoxU->setCurrentIndex(3);
    form.ColorBoxMainLine->setSelected(QColor(1, 2, 3));
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(form.ColorBoxMainLine->Selected(), QColor(1, 2, 3));
    EXPECT_FALSE(QFile::exists(options.FileName()));
}

TEST_F(TFormOptionsTest, LanguageTextsWithCurrentTextsAsDefaults)
{
    TFormOptions form(options, registry);
    IniFile language;
    // Only some keys are given, so the checks below cover both replaced texts and those that keep
    // their Russian wording.
    language.loadFromText(QStringLiteral("[SettingWin]\nSettingWin=Settings\nVectorsColors=Vector colours\n"
                                         "LinesColorsBox=Chart colours\nErrorLineColor=Tolerance lines:\n"));
    form.LoadLanguage(language);
    auto group = [&form](const char* name) { return form.findChild<QGroupBox*>(QString::fromLatin1(name))->title(); };
    auto label = [&form](const char* name) { return form.findChild<QLabel*>(QString::fromLatin1(name))->text(); };
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Settings"));
    EXPECT_EQ(group("GroupBoxVectors"), QStringLiteral("Vector colours"));
    EXPECT_EQ(group("GroupBoxContacts"), QStringLiteral("Состояния контактов"));
    EXPECT_EQ(group("GroupBoxLines"), QStringLiteral("Chart colours"));
    EXPECT_EQ(label("LabelMainLine"), QStringLiteral("Основная линия:"));
    EXPECT_EQ(label("LabelErrorLine"), QStringLiteral("Tolerance lines:"));
    EXPECT_EQ(label("LabelU"), QStringLiteral("U:"));

    // A language without the section leaves the texts as they are now.
    form.LoadLanguage(IniFile());
    // The fallback is the text now shown, so the title stays "Settings" and does not return to
    // "Настройки".
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Settings"));
}

} // namespace
