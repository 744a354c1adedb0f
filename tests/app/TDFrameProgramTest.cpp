#include "app/TDFrameProgram.h"

#include "app/InputEvents.h"
#include "app/SharedTexts.h"
#include "app/TXQ2FormMain.h"
#include "common/IniFile.h"
#include "device/DeviceState.h"
#include "device/Protocol.h"
#include "app/TFrameD.h"
#include "platform/Sound.h"
#include "platform/VirtualClock.h"
#include "simulator/VirtualTestSet.h"
#include "support/LinkRig.h"
#include "support/RecordingHosts.h"
#include "support/RecordingSender.h"
#include "support/WidgetApp.h"
#include "support/ParamNames.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

using Bytes = std::vector<uint8_t>;

class DFrameProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        widgetApplication();
        QLocale::setDefault(QLocale::c());
        frame = makeFrame();
    }
    void TearDown() override { QLocale::setDefault(QLocale::system()); }

    std::unique_ptr<TDFrameProgram> makeFrame()
    {
        DFrameProgramContext context;
        context.config = &config;
        context.state = &state;
        context.run = &run;
        context.sender = &sender;
        context.registry = &registry;
        context.showError = [this](const QString& text) { errors << text; };
        return std::make_unique<TDFrameProgram>(context);
    }

    void connect()
    {
        state.LinkOpen = true;
        state.DeviceReady = true;
    }

    template <typename T> T* child(const QString& name) const { return frame->findChild<T*>(name); }
    QComboBox* modeDOut(int n) const { return child<QComboBox>(QStringLiteral("ModeDOut%1").arg(n)); }
    QComboBox* timeDIn(int n) const { return child<QComboBox>(QStringLiteral("TimeDIn%1").arg(n)); }
    QLineEdit* timeDOut(int n) const { return child<QLineEdit>(QStringLiteral("TimeDOut%1").arg(n)); }
    void enableInput(int n) { child<QCheckBox>(QStringLiteral("CheckBoxDIn%1").arg(n))->setChecked(true); }
    QStringList items(QComboBox* box) const
    {
        QStringList result;
        for (int i = 0; i < box->count(); ++i)
            result << box->itemText(i);
        return result;
    }
    // Types into the field as the user does, through its key filter.
    void type(QWidget* field, const QString& keys, bool enter = true)
    {
        QLineEdit* edit = qobject_cast<QLineEdit*>(field);
        if (!edit)
            edit = qobject_cast<QComboBox*>(field)->lineEdit();
        edit->selectAll();
        for (const QChar key : keys) {
            // QTest knows no key code for "№": its event carries the text alone.
            if (key.unicode() < 0x80)
                QTest::keyClick(edit, char(key.unicode()));
            else
                QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(key), Qt::NoModifier);
        }
        if (enter)
            QTest::keyClick(edit, Qt::Key_Return);
    }

    DiscreteConfig config;
    DeviceState state;
    DiscreteRunState run;
    RecordingSender sender;
    std::vector<DiscreteFrame*> registry;
    QStringList errors;
    std::unique_ptr<TDFrameProgram> frame;
};

TEST_F(DFrameProgram, RegistersAndResetsTheSharedConfiguration)
{
    config.update([](TDiscreteConfig& c) { c.DInMode[6] = 2; });
    {
        auto second = makeFrame();
        EXPECT_EQ(registry, (std::vector<DiscreteFrame*>{frame.get(), second.get()}));
        EXPECT_EQ(second->objectName(), QStringLiteral("DFrameProgram"));
        EXPECT_EQ(config.config(), TDiscreteConfig{});
    }
    EXPECT_EQ(registry, (std::vector<DiscreteFrame*>{frame.get()}));
}

// Each list offers the enabled inputs; a reference list never its own input.
TEST_F(DFrameProgram, ListsFollowTheEnabledInputs)
{
    enableInput(3);
    enableInput(1);
    EXPECT_EQ(items(timeDIn(1)), QStringList{QStringLiteral("№3")});
    EXPECT_EQ(items(timeDIn(2)), (QStringList{QStringLiteral("№1"), QStringLiteral("№3")}));
    EXPECT_EQ(items(timeDIn(3)), QStringList{QStringLiteral("№1")});
    EXPECT_EQ(items(modeDOut(4)), (QStringList{QStringLiteral("№1"), QStringLiteral("№3")}));
    EXPECT_TRUE(config.config().DInEnabled[2]);
    EXPECT_TRUE(sender.sent.empty()); // nothing sent, also when connected later
}

struct TimeTyping {
    const char* keys;
    double stored;
    const char* shown;
};

class DFrameProgramTimes : public DFrameProgram, public ::testing::WithParamInterface<TimeTyping> {};

// The three time fields take typed numbers alike: limited, rounded to four
// decimals, shown again in fixed notation; garbage keeps the stored value.
TEST_P(DFrameProgramTimes, TypedTimesAreLimitedAndShown)
{
    const TimeTyping& c = GetParam();
    config.update([](TDiscreteConfig& d) {
        d.DOutDuration[1] = 0.75;
        d.DOutDelay[1] = 0.75;
        d.DInFixedTime[1] = 0.75;
    });
    frame->Update();
    for (QWidget* field : {static_cast<QWidget*>(timeDOut(2)), static_cast<QWidget*>(modeDOut(2)),
                           static_cast<QWidget*>(timeDIn(2))}) {
        QLineEdit* edit = qobject_cast<QLineEdit*>(field);
        if (!edit)
            edit = qobject_cast<QComboBox*>(field)->lineEdit();
        edit->setText(QString::fromUtf8(c.keys)); // set whole: the filter would drop the minus
        QTest::keyClick(edit, Qt::Key_Return);
        EXPECT_EQ(edit->text(), QString::fromUtf8(c.shown)) << field->objectName().toStdString();
    }
    const TDiscreteConfig got = config.config();
    EXPECT_DOUBLE_EQ(got.DOutDuration[1], c.stored);
    EXPECT_DOUBLE_EQ(got.DOutDelay[1], c.stored);
    EXPECT_DOUBLE_EQ(got.DInFixedTime[1], c.stored);
}

INSTANTIATE_TEST_SUITE_P(Cases, DFrameProgramTimes,
                         ::testing::Values(TimeTyping{"2000", 1800, "1800.0000"}, TimeTyping{"-3", 0, "0.0000"},
                                           TimeTyping{"abc", 0.75, "0.7500"},
                                           TimeTyping{"0,12345", 0.1235, "0.1235"},
                                           TimeTyping{"0.00004", 0, "0.0000"}),
                         [](const auto& info) { return paramIndexed(info.index, info.param.keys); });

struct KeyCase {
    const char* text;
    int cursor;
    int selectionStart;
    int selectionLength;
    char16_t key;
    bool signAllowed;
    DiscreteKey expected;
};

class DFrameProgramKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(DFrameProgramKeys, KeyFilter)
{
    const KeyCase& c = GetParam();
    DiscreteKeyInput input;
    input.key = QChar(c.key);
    input.text = QString::fromUtf8(c.text);
    input.cursor = c.cursor;
    input.selectionStart = c.selectionStart;
    input.selectionLength = c.selectionLength;
    input.signAllowed = c.signAllowed;
    input.separator = QLatin1Char(',');
    EXPECT_EQ(discreteFieldKey(input), c.expected) << c.text << " key " << int(c.key);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DFrameProgramKeys,
    ::testing::Values(KeyCase{"12", 2, -1, 0, u'5', true, DiscreteKey::Insert},
                      KeyCase{"№1", 0, -1, 0, u'5', true, DiscreteKey::Drop},      // in front of the sign
                      KeyCase{"№1", 1, -1, 0, u'5', true, DiscreteKey::Insert},
                      KeyCase{"№1", 0, 0, 2, u'5', true, DiscreteKey::Insert},     // replaces the sign
                      KeyCase{"12", 1, -1, 0, u'.', true, DiscreteKey::InsertSeparator},
                      KeyCase{"1,2", 3, -1, 0, u',', true, DiscreteKey::Drop},     // one separator only
                      KeyCase{"1,2", 0, 1, 2, u'.', true, DiscreteKey::InsertSeparator},
                      KeyCase{"№1", 2, -1, 0, u'.', true, DiscreteKey::Drop},
                      KeyCase{"№1", 0, 0, 1, u'.', true, DiscreteKey::InsertSeparator},
                      KeyCase{"12", 0, -1, 0, u'№', true, DiscreteKey::Insert},
                      KeyCase{"12", 1, -1, 0, u'№', true, DiscreteKey::Drop},      // not first
                      KeyCase{"№1", 0, -1, 0, u'№', true, DiscreteKey::Drop},      // a second sign
                      KeyCase{"№1", 0, 0, 2, u'№', true, DiscreteKey::Insert},
                      KeyCase{"1,5", 0, -1, 0, u'№', true, DiscreteKey::Drop},     // "№1,5" names nothing
                      KeyCase{"1,5", 0, 0, 2, u'№', true, DiscreteKey::Insert},
                      KeyCase{"12", 0, -1, 0, u'№', false, DiscreteKey::Refuse},   // durations take no sign
                      KeyCase{"12", 0, -1, 0, u'-', true, DiscreteKey::Refuse},
                      KeyCase{"12", 0, -1, 0, u'a', true, DiscreteKey::Refuse},
                      KeyCase{"12", 2, -1, 0, u'\b', true, DiscreteKey::Pass},
                      KeyCase{"12", 2, -1, 0, u'\r', false, DiscreteKey::Apply}),
                         [](const auto& info) {
                             return paramIndexed(info.index, std::string(info.param.text) + " key "
                                                                 + std::to_string(int(info.param.key)));
                         });

// Through the widget: refused keys beep, dropped ones do not, a typed
// point becomes the locale's separator.
TEST_F(DFrameProgram, KeysThroughTheField)
{
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    SoundRecorder sound;
    type(timeDOut(1), QStringLiteral("1x.5.2"), false);
    EXPECT_EQ(timeDOut(1)->text(), QStringLiteral("1,52"));
    EXPECT_EQ(sound.beeps(), (std::vector<BeepRecord>{{600, 100}}));
    type(timeDOut(1), QStringLiteral("№"), false);
    EXPECT_EQ(sound.beeps().size(), 2u);
    QTest::keyClick(timeDOut(1), Qt::Key_Return);
    EXPECT_DOUBLE_EQ(config.config().DOutDuration[0], 1.52);

    // A digit in front of the sign is refused without a sound; a letter beeps.
    enableInput(2);
    QLineEdit* reference = timeDIn(1)->lineEdit();
    type(timeDIn(1), QStringLiteral("№2"), false);
    reference->setCursorPosition(0);
    QTest::keyClick(reference, '5');
    EXPECT_EQ(reference->text(), QStringLiteral("№2"));
    EXPECT_EQ(sound.beeps().size(), 2u);
    QTest::keyClick(reference, 'q');
    EXPECT_EQ(reference->text(), QStringLiteral("№2"));
    EXPECT_EQ(sound.beeps().size(), 3u);
}

// Tying output 2 to input 3 sends its bit in input 3's byte; a typed delay
// afterwards unties it and programs the first edge.
TEST_F(DFrameProgram, TieThenDelay)
{
    enableInput(3);
    connect();
    config.update([](TDiscreteConfig& c) { c.DOutLinks[0][0] = true; });
    modeDOut(2)->setCurrentIndex(0);
    frame->ModeDOut1Select(1);
    EXPECT_EQ(sender.sent, (std::vector<Bytes>{{cmdSetDOutLinks, 0x01, 0x00, 0x02, 0x00}}));

    sender.sent.clear();
    type(modeDOut(2), QStringLiteral("0.5"));
    ASSERT_EQ(sender.sent.size(), 2u);
    EXPECT_EQ(sender.sent[0], (Bytes{cmdSetDOutLinks, 0x01, 0x00, 0x00, 0x00}));
    const TDOutProgram program = TDOutProgram::decode(sender.sent[1].data());
    EXPECT_EQ(program.Edge1Mask, 0x02);
    EXPECT_EQ(program.Edge1Ticks[1], 5000u);
    EXPECT_EQ(modeDOut(2)->currentText(), QStringLiteral("0.5000"));

    // Typing the item's text ties again, as choosing it does.
    sender.sent.clear();
    type(modeDOut(2), QStringLiteral("№3"));
    ASSERT_EQ(sender.sent.size(), 2u);
    EXPECT_EQ(sender.sent[0], (Bytes{cmdSetDOutLinks, 0x01, 0x00, 0x02, 0x00}));
    EXPECT_EQ(TDOutProgram::decode(sender.sent[1].data()).Edge1Mask, 0x00);
    EXPECT_EQ(modeDOut(2)->currentIndex(), 0);
}

// Edge rules of a duration: 0 clears the second edge, and with no delay the
// first edge follows it, so the output is not programmed at all.
TEST_F(DFrameProgram, DurationEdges)
{
    connect();
    type(timeDOut(1), QStringLiteral("0.25"));
    TDiscreteConfig c = config.config();
    EXPECT_TRUE(c.DOutEdge2Enabled[0]);
    EXPECT_TRUE(c.DOutEdge1Enabled[0]);
    type(timeDOut(1), QStringLiteral("0"));
    c = config.config();
    EXPECT_FALSE(c.DOutEdge2Enabled[0]);
    EXPECT_FALSE(c.DOutEdge1Enabled[0]);
    ASSERT_EQ(sender.sent.size(), 2u);
    EXPECT_EQ(sender.sent[1][1], 0x00);
    EXPECT_EQ(sender.sent[1][2], 0x00);

    // Leaving with the stored value sends nothing.
    sender.sent.clear();
    frame->TimeDOut1Exit(0);
    EXPECT_TRUE(sender.sent.empty());
}

TEST_F(DFrameProgram, DisablingATiedInputBringsTheDelayBack)
{
    enableInput(2);
    config.update([](TDiscreteConfig& c) { c.DOutDelay[0] = 0.5; });
    frame->Update();
    modeDOut(1)->setCurrentIndex(0);
    frame->ModeDOut1Select(0);
    EXPECT_FALSE(config.config().DOutEdge1Enabled[0]);
    connect();
    child<QCheckBox>(QStringLiteral("CheckBoxDIn2"))->setChecked(false);
    EXPECT_EQ(modeDOut(1)->currentText(), QStringLiteral("0.5000"));
    EXPECT_EQ(modeDOut(1)->count(), 0);
    const TDiscreteConfig c = config.config();
    EXPECT_TRUE(c.DOutEdge1Enabled[0]);
    EXPECT_FALSE(c.DOutLinks[1][0]);
    ASSERT_EQ(sender.sent.size(), 2u);
    EXPECT_EQ(sender.sent[0], (Bytes{cmdSetDOutLinks, 0, 0, 0, 0}));
    EXPECT_EQ(sender.sent[1][0], cmdSetDOutProgram);
}

TEST_F(DFrameProgram, ModeSendsBothMasksOnlyOnChange)
{
    connect();
    auto* mode = child<QComboBox>(QStringLiteral("ModeDIn2"));
    mode->setCurrentIndex(1);
    frame->ModeDIn1Select(1);
    EXPECT_EQ(sender.sent, (std::vector<Bytes>{{cmdSetDInStopMask, 0x02}, {cmdSetDInStartMask, 0x00}}));
    frame->ModeDIn1Select(1);
    EXPECT_EQ(sender.sent.size(), 2u);
}

TEST_F(DFrameProgram, ReferenceByItemOrTypedText)
{
    enableInput(1);
    type(timeDIn(3), QStringLiteral("№1"));
    EXPECT_EQ(config.config().DInReference[2], 0);
    type(timeDIn(3), QStringLiteral("1.5"));
    EXPECT_EQ(config.config().DInReference[2], -1);
    EXPECT_DOUBLE_EQ(config.config().DInFixedTime[2], 1.5);
    EXPECT_TRUE(sender.sent.empty());
}

// With the link closed the click switches the state and every frame shows
// it; with it open only the test set's report changes the state.
TEST_F(DFrameProgram, OutputIconClick)
{
    auto second = makeFrame();
    frame->ImageDOut1Click(2);
    EXPECT_TRUE(state.DOutState[2]);
    EXPECT_EQ(frame->dOutImage(2), 1);
    EXPECT_EQ(second->dOutImage(2), 1);
    EXPECT_TRUE(sender.sent.empty());

    connect();
    frame->ImageDOut1Click(0);
    EXPECT_EQ(sender.sent, (std::vector<Bytes>{{cmdSetDOut, 0x05}}));
    EXPECT_FALSE(state.DOutState[0]);
    EXPECT_FALSE(child<QLabel>(QStringLiteral("ImageDOut1"))->isEnabled());
    state.DOutState[0] = true; // the test set's report
    frame->RefreshDOutIcons();
    EXPECT_EQ(frame->dOutImage(0), 1);
    EXPECT_TRUE(child<QLabel>(QStringLiteral("ImageDOut1"))->isEnabled());
}

// Loading while connected: the outputs keep the reported states, and the
// whole configuration goes out in its order, each command in one write.
TEST_F(DFrameProgram, LoadWhileConnectedSendsTheWholeConfiguration)
{
    connect();
    state.DOutState[1] = true;
    IniFile ini(QStringLiteral(KELVARY_TEST_DATA "/app/discrete.ini"));
    frame->LoadDiscreteSettings(ini);
    ASSERT_EQ(sender.sent.size(), 5u);
    EXPECT_EQ(sender.sent[0], (Bytes{cmdSetDOut, 0x02}));
    EXPECT_EQ(sender.sent[1], (Bytes{cmdSetDOutLinks, 0x00, 0x01, 0x00, 0x00}));
    const TDOutProgram program = TDOutProgram::decode(sender.sent[2].data());
    EXPECT_EQ(program.Edge1Mask, 0x06);
    EXPECT_EQ(program.Edge2Mask, 0x06);
    EXPECT_EQ(program.Edge1Ticks[1], 5000u);
    EXPECT_EQ(program.Edge2Ticks[1], 7500u);
    EXPECT_EQ(sender.sent[3], (Bytes{cmdSetDInStopMask, 0x01}));
    EXPECT_EQ(sender.sent[4], (Bytes{cmdSetDInStartMask, 0x08}));
    EXPECT_TRUE(state.DOutState[1]);
    EXPECT_FALSE(state.DOutState[0]);
    EXPECT_EQ(modeDOut(1)->currentText(), QStringLiteral("№2"));
    EXPECT_EQ(timeDIn(2)->currentText(), QStringLiteral("№1"));
    EXPECT_EQ(child<QLineEdit>(QStringLiteral("NameDIn1"))->text(), QStringLiteral("Пуск"));

    // Saved again it is the same file.
    state.DOutState[0] = true;
    state.DOutState[1] = false;
    state.DOutState[3] = true;
    IniFile saved;
    frame->SaveDiscreteSettings(saved);
    EXPECT_EQ(saved.toBytes(), ini.toBytes());
}

TEST_F(DFrameProgram, LoadWhileClosedTakesTheOutputStatesAndSendsNothing)
{
    IniFile ini(QStringLiteral(KELVARY_TEST_DATA "/app/discrete.ini"));
    frame->LoadDiscreteSettings(ini);
    EXPECT_TRUE(sender.sent.empty());
    EXPECT_TRUE(state.DOutState[0]);
    EXPECT_TRUE(state.DOutState[3]);
    EXPECT_EQ(frame->dOutImage(0), 1);
}

// The icons are the indicator frame's contact pictures.
TEST_F(DFrameProgram, IconsAreTheContactPictures)
{
    state.DInState[1] = true;
    state.DOutState[2] = true;
    frame->RefreshIcons();
    for (int n = 1; n <= 4; ++n) {
        const QImage in = child<QLabel>(QStringLiteral("ImageDIn%1").arg(n))->pixmap().toImage();
        const QImage out = child<QLabel>(QStringLiteral("ImageDOut%1").arg(n))->pixmap().toImage();
        EXPECT_EQ(in, contactIcon(n == 2).toImage()) << n;
        EXPECT_EQ(out, contactIcon(n == 3).toImage()) << n;
        EXPECT_EQ(out.size(), QSize(30, 18));
    }
    EXPECT_NE(contactIcon(true).toImage(), contactIcon(false).toImage());
}

// Without a sender nothing goes out and the clicked icon does not wait for
// a report that cannot come.
TEST_F(DFrameProgram, ClickWithoutASenderLeavesTheIconEnabled)
{
    DFrameProgramContext context;
    context.config = &config;
    context.state = &state;
    context.run = &run;
    auto lone = std::make_unique<TDFrameProgram>(context);
    connect();
    auto* icon = lone->findChild<QLabel*>(QStringLiteral("ImageDOut2"));
    QTest::mouseClick(icon, Qt::LeftButton);
    EXPECT_TRUE(icon->isEnabled());
    EXPECT_FALSE(state.DOutState[1]);
    EXPECT_TRUE(sender.sent.empty());
}

// A failed write shows its box and the next command still goes out.
TEST_F(DFrameProgram, FailedWriteShowsItsTextAndGoesOn)
{
    connect();
    sender.failNext = 1;
    frame->SendDiscreteConfig();
    EXPECT_EQ(errors, QStringList{QStringLiteral("Writing (0x03) - failed!")});
    EXPECT_EQ(sender.sent.size(), 4u);
}

// The discrete table byte for byte: five bordered rows of six cells, the
// heading bold, each state bold "+" or the em dash (\u8212 with its code
// page 1251 byte 0x97 as the fallback, like every other character).
TEST_F(DFrameProgram, ProtocolTable)
{
    child<QLineEdit>(QStringLiteral("NameDIn1"))->setText(QStringLiteral("a{b}\\"));
    child<QLineEdit>(QStringLiteral("NameDOut4"))->setText(QStringLiteral("Выход"));
    state.DInState[0] = true;
    state.DOutState[3] = true;
    run.Timing.DInTime[0] = 0.12345;
    run.Timing.DInTime[2] = -2.5;
    QByteArray rtf = "X";
    frame->WriteProtocolTable(rtf);

    QByteArray rowStart = "\\trowd\\trgaph50\\trqc";
    for (const char* edge : {"500", "2500", "3000", "4000", "6000", "6500"})
        rowStart += QByteArray("\\clbrdrt\\brdrw10\\brdrs\\clbrdrl\\brdrw10\\brdrs\\clbrdrb\\brdrw10\\brdrs"
                               "\\clbrdrr\\brdrw10\\brdrs\\cellx") + edge + "\n";
    rowStart += "\\pard\\intbl\n";
    const QByteArray on = "\\b\n+\\b0";
    const QByteArray off = "\\b\n\\u8212\\'97\\b0";
    auto row = [&](const QList<QByteArray>& cells) {
        QByteArray out = rowStart;
        for (const QByteArray& cell : cells)
            out += cell + "\\cell\n";
        return out + "\\row";
    };
    QByteArray expected = "X{" + rowStart + "\\b\n";
    // "№", "Имя д. входа", "", "Время", "Имя д. выхода", ""
    const char* const heading[] = {
        "\\u8470\\'b9",
        "\\u1048\\'c8\\u1084\\'ec\\u1103\\'ff \\u1076\\'e4. "
        "\\u1074\\'e2\\u1093\\'f5\\u1086\\'ee\\u1076\\'e4\\u1072\\'e0",
        "",
        "\\u1042\\'c2\\u1088\\'f0\\u1077\\'e5\\u1084\\'ec\\u1103\\'ff",
        "\\u1048\\'c8\\u1084\\'ec\\u1103\\'ff \\u1076\\'e4. "
        "\\u1074\\'e2\\u1099\\'fb\\u1093\\'f5\\u1086\\'ee\\u1076\\'e4\\u1072\\'e0",
        "",
    };
    for (const char* cell : heading)
        expected += QByteArray(cell) + "\\cell\n";
    expected += "\\b0\n\\row";
    expected += row({"1", "a\\{b\\}\\\\", on, "0.1235", "", off});
    expected += row({"2", "", off, "0.0000", "", off});
    expected += row({"3", "", off, "-2.5000", "", off});
    expected += row({"4", "", off, "0.0000", "\\u1042\\'c2\\u1099\\'fb\\u1093\\'f5\\u1086\\'ee\\u1076\\'e4", on});
    expected += "}\\pard";
    EXPECT_EQ(rtf, expected);
}

// The program's frames: in the main window's list while they live, and a
// frame that outlives the main window touches no freed list.
TEST(DFrameProgramMainWindow, FramesLeaveTheMainWindowsListAndOutliveIt)
{
    widgetApplication();
    VirtualClock clock;
    VirtualTestSet port(clock);
    auto window = std::make_unique<TXQ2FormMain>(port);
    DiscreteConfig config;
    DeviceState state;
    DiscreteRunState run;
    auto make = [&] {
        DFrameProgramContext context;
        context.config = &config;
        context.state = &state;
        context.run = &run;
        context.registry = &window->DFrameProgramList;
        return std::make_unique<TDFrameProgram>(context);
    };
    auto kept = make();
    auto gone = make();
    ASSERT_EQ(window->DFrameProgramList.size(), 2u);
    gone.reset();
    EXPECT_EQ(window->DFrameProgramList, (std::vector<DiscreteFrame*>{kept.get()}));

    window.reset();
    kept.reset();
}

// ---- the frame against the virtual test set on the virtual clock

class DFrameProgramOnTheTestSet : public ::testing::Test, public LinkRig {
protected:
    void SetUp() override
    {
        widgetApplication();
        QLocale::setDefault(QLocale::c());
    }
    void TearDown() override
    {
        frame.reset();
        QLocale::setDefault(QLocale::system());
    }

    // The frame on the rig's state, setup and sender, registered where the
    // input events walk the program frames; then the link opens as the
    // program opens it.
    void boot(double timeFactor = 1.0)
    {
        SimulatorConfig config;
        config.calibration.TimeFactor = timeFactor;
        connectLink(std::move(config), hosts, programFrames, [](const QString&) {});
        if (HasFatalFailure())
            return;
        DFrameProgramContext context;
        context.config = &discrete;
        context.state = &state;
        context.run = &dinRun;
        context.sender = sender.get();
        context.registry = &programFrames;
        context.showError = [this](const QString& text) { errors << text; };
        frame = std::make_unique<TDFrameProgram>(context);
        openLink();
        if (HasFatalFailure())
            return;
        device->clearTrace();
    }

    QLabel* outputIcon(int n) const { return frame->findChild<QLabel*>(QStringLiteral("ImageDOut%1").arg(n)); }
    void click(int n) { QTest::mouseClick(outputIcon(n), Qt::LeftButton); }
    std::vector<Bytes> received() const
    {
        std::vector<Bytes> out;
        for (const HostCommand& c : device->commandsReceived())
            out.push_back(c.bytes);
        return out;
    }


    RecordingHosts hosts;
    std::vector<DiscreteFrame*> programFrames;
    QStringList errors;
    std::unique_ptr<TDFrameProgram> frame;
};

// The click waits for the test set's report; a write that fails shows its
// box and gives the icon back at once, and the next click goes through.
TEST_F(DFrameProgramOnTheTestSet, ClickWaitsForTheReportAndAFailedWriteGivesTheIconBack)
{
    boot();
    click(2);
    EXPECT_FALSE(outputIcon(2)->isEnabled());
    EXPECT_EQ(received(), (std::vector<Bytes>{{cmdSetDOut, 0x02}}));
    runFor(50);
    EXPECT_TRUE(outputIcon(2)->isEnabled());
    EXPECT_EQ(frame->dOutImage(1), 1);
    EXPECT_TRUE(state.DOutState[1]);

    device->failNextWrite();
    click(3);
    EXPECT_TRUE(outputIcon(3)->isEnabled());
    EXPECT_EQ(errors, QStringList{QStringLiteral("Writing (0x03) - failed!")});
    runFor(50);
    EXPECT_EQ(device->outputs(), 0x02);
    EXPECT_EQ(frame->dOutImage(2), 0);

    click(3);
    runFor(50);
    EXPECT_EQ(device->outputs(), 0x06);
    EXPECT_EQ(frame->dOutImage(2), 1);
    EXPECT_TRUE(outputIcon(3)->isEnabled());
    EXPECT_EQ(errors.size(), 1);
}

// A report that leaves the output as it was, and the redraw after the link
// closed, give back every waiting icon.
TEST_F(DFrameProgramOnTheTestSet, IconsComeBackWithAnUnchangedReportOrWhenTheLinkCloses)
{
    boot();
    device->setSilent(true);
    click(1);
    click(4);
    runFor(50);
    ASSERT_FALSE(outputIcon(1)->isEnabled());
    ASSERT_FALSE(outputIcon(4)->isEnabled());
    device->setSilent(false);
    device->injectMessage({msgDOutState, 0x00});
    runFor(50);
    for (int n = 1; n <= 4; ++n) {
        EXPECT_TRUE(outputIcon(n)->isEnabled()) << n;
        EXPECT_EQ(frame->dOutImage(n - 1), 0) << n;
    }

    device->setSilent(true);
    click(2);
    ASSERT_FALSE(outputIcon(2)->isEnabled());
    state.LinkOpen = false;
    state.DeviceReady = false;
    for (DiscreteFrame* f : programFrames) // the main window's redraw while the link is closed
        f->RefreshDOutIcons();
    EXPECT_TRUE(outputIcon(2)->isEnabled());
    EXPECT_EQ(frame->dOutImage(1), 0);
}

struct LoadCase {
    double timeFactor;
    uint32_t delayTicks;    // output 2: delay 0.5 s
    uint32_t endTicks;      // output 2: delay plus duration 0.25 s
    uint32_t longEndTicks;  // output 3: no delay, duration 1800 s
};

class DFrameProgramLoad : public DFrameProgramOnTheTestSet, public ::testing::WithParamInterface<LoadCase> {};

// Loading [Discrete] while connected: the outputs keep what the test set
// reported, and the test set receives 0x03, 0x21, 0x22, 0x23 and 0x24 in
// that order, each whole, and holds the program the file describes.
TEST_P(DFrameProgramLoad, LoadWhileConnectedProgramsTheTestSet)
{
    const LoadCase& c = GetParam();
    boot(c.timeFactor);
    ASSERT_DOUBLE_EQ(state.TimeFactor, c.timeFactor);
    click(2);
    runFor(50);
    ASSERT_EQ(device->outputs(), 0x02);
    device->clearTrace();

    IniFile ini(QStringLiteral(KELVARY_TEST_DATA "/app/discrete.ini"));
    frame->LoadDiscreteSettings(ini);

    // 0x22, the two edge masks, eight first-edge and eight second-edge
    // tick counts, little-endian, output 1 first.
    Bytes programCommand{cmdSetDOutProgram, 0x06, 0x06};
    const uint32_t edgeTicks[16] = {0, c.delayTicks, 0, 0, 0, 0, 0, 0, 0, c.endTicks, c.longEndTicks, 0, 0, 0, 0, 0};
    for (const uint32_t ticks : edgeTicks)
        for (int shift = 0; shift < 32; shift += 8)
            programCommand.push_back(uint8_t(ticks >> shift));
    ASSERT_EQ(programCommand.size(), 67u);
    const TDOutProgram program = TDOutProgram::decode(programCommand.data());
    const std::vector<Bytes> expected = {
        {cmdSetDOut, 0x02},                          // the reported states, not the file's
        {cmdSetDOutLinks, 0x00, 0x01, 0x00, 0x00},   // output 1 tied to input 2
        programCommand,
        {cmdSetDInStopMask, 0x01},                   // input 1 stops the output
        {cmdSetDInStartMask, 0x08},                  // input 4 starts it
    };
    EXPECT_EQ(received(), expected);
    EXPECT_EQ(device->dOutProgram(), program);
    EXPECT_EQ(device->dOutLinks(), (std::array<uint8_t, 4>{0x00, 0x01, 0x00, 0x00}));
    EXPECT_EQ(device->dInStopMask(), 0x01);
    EXPECT_EQ(device->dInStartMask(), 0x08);

    runFor(50);
    EXPECT_EQ(device->outputs(), 0x02);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(state.DOutState[i].load(), i == 1) << i;
        EXPECT_EQ(frame->dOutImage(i), i == 1 ? 1 : 0) << i;
        EXPECT_TRUE(outputIcon(i + 1)->isEnabled()) << i;
    }
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_TRUE(hosts.boxes.empty());
}

INSTANTIATE_TEST_SUITE_P(TimeFactors, DFrameProgramLoad,
                         ::testing::Values(LoadCase{1.0, 5000, 7500, 18000000},
                                           LoadCase{1.1, 4545, 6818, 16363636}),
                         [](const auto& info) { return "TimeFactor" + paramNumber(info.param.timeFactor); });

} // namespace
