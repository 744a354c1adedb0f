// The delayed-relay window: its update sender's re-send rule, its texts and
// its setup-file buttons.

#include "app/InputEvents.h"
#include "app/SharedTexts.h"
#include "common/IniFile.h"
#include "relays/SimpleRelaySetupFile.h"
#include "relays/TFormSlowRelays.h"
#include "device/DeviceState.h"
#include "device/OutputUpdate.h"
#include "device/Protocol.h"
#include "platform/VirtualClock.h"

#include "support/RecordingDialogs.h"
#include "support/RecordingSender.h"
#include "support/WidgetApp.h"

#include <QComboBox>
#include <QFile>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QLocale>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

class DelayedRelayWindow : public ::testing::Test {
protected:
    DelayedRelayWindow()
    {
        widgetApplication();
        window = std::make_unique<TFormSlowRelays>(clock);
        window->attachLink(link, update, timing);
    }
    ~DelayedRelayWindow() override
    {
        window.reset();
        DeviceState& st = deviceState();
        st.LinkOpen = false;
        st.DeviceReady = false;
        st.GenerationState = genIdle;
        st.WatchedDIn = 0;
    }

    // The command codes written, without the update headers.
    std::vector<uint8_t> codes() const
    {
        std::vector<uint8_t> out;
        for (const auto& write : link.sent)
            if (write.front() != cmdUpdateHeader)
                out.push_back(write.front());
        return out;
    }

    VirtualClock clock;
    RecordingSender link;
    OutputUpdate update;
    DInTiming timing;
    std::unique_ptr<TFormSlowRelays> window;
};

// An update the test set has not confirmed goes out again at the next tick
// of TimerRelayWork: after SendAmplitudeUpdate as an absolute set while
// "Tсбр" is not 0, else as an update; after SendAmplitudeSet as a set; on DC
// always as the DC update.
TEST_F(DelayedRelayWindow, TheResendFollowsTheDropBackTime)
{
    using Kind = RelayUpdateSender::Kind;
    struct Case {
        const char* tramp;
        Kind first;
        uint8_t generation;
        std::vector<uint8_t> expected;
    };
    const Case cases[] = {
        {"0", Kind::Update, genAc, {cmdUpdateAc, cmdUpdateAc}},
        {"0,5", Kind::Update, genAc, {cmdUpdateAc, cmdSetAc}},
        {"1234", Kind::Update, genAc, {cmdUpdateAc, cmdSetAc}},
        {"0", Kind::Set, genAc, {cmdSetAc, cmdSetAc}},
        {"2", Kind::Set, genAc, {cmdSetAc, cmdSetAc}},
        {"2", Kind::Update, genDc, {cmdUpdateDc, cmdUpdateDc}},
    };
    DeviceState& st = deviceState();
    st.LinkOpen = true;
    st.DeviceReady = true;
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.tramp << ' ' << int(k.first) << ' ' << int(k.generation));
        QLineEdit* tramp = window->field(QStringLiteral("LabeledEditTramp"));
        tramp->setText(QString::fromUtf8(k.tramp).replace(QLatin1Char(','), QLocale().decimalPoint()));
        window->FieldExit(tramp->objectName());
        st.GenerationState = k.generation;
        update.clearFlags();
        link.sent.clear();

        ASSERT_NE(window->UpdateSender, nullptr);
        window->UpdateSender->send(k.first);
        EXPECT_TRUE(window->TimerEnabled(QStringLiteral("TimerRelayWork")));
        clock.advanceMs(149);
        EXPECT_EQ(codes().size(), 1u);
        clock.advanceMs(1);
        EXPECT_EQ(codes(), k.expected);
        window->UpdateSender->stop();
    }
}

} // namespace

namespace {

// The discrete inputs: "№ 1" to "№ 4" as built, and after a language
// switch the shared number sign directly followed by the number; the
// watched input stays selected.
TEST_F(DelayedRelayWindow, InputItemsTakeTheNumberSignWithoutABlank)
{
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(window->ComboBoxDIn->itemText(i), QStringLiteral("№ ") + QString::number(i + 1));
    window->setWatchedInput(2);
    struct Case {
        const char* file;
        QString sign;
    };
    for (const Case& k : {Case{"[Protocol]\nSharp=1\n", QStringLiteral("#")}, Case{"[Protocol]\nSharp=0\n", QStringLiteral("№")}}) {
        SCOPED_TRACE(k.file);
        IniFile language;
        language.loadFromBytes(QByteArray(k.file));
        sharedTexts().loadLanguage(language);
        window->LoadLanguage(language);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(window->ComboBoxDIn->itemText(i), k.sign + QString::number(i + 1));
        EXPECT_EQ(window->watchedInput(), 2);
        EXPECT_EQ(deviceState().WatchedDIn, 2);
        EXPECT_EQ(window->StringGridTests->item(0, 0)->text(), k.sign);
    }
    sharedTexts().resetToBuiltIn();
}

} // namespace

namespace {

// ButtonLoad asks with the language's title and filter and proposes the
// file loaded last; the chosen file gives the header, the relay
// description, the maxima, the ratios and the settings, held to the test
// set's limits.
TEST_F(DelayedRelayWindow, LoadAsksWithTheLanguagesTextsAndTakesTheFrame)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("delayed.ini"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Head]\nUnit=SlowRelays\nStation=PS 7\nRelayType=RT-40\n"
                   "[Maximums]\nAC_Umax=127.5\nAC_Imax=55\nkU=2\n[Ustavki]\nAC0=300\n");
    }
    RecordingDialogs answers;
    answers.everyOtherFile = path;
    const std::vector<RecordingDialogs::File>& asked = answers.fileDialogs;

    window->ButtonLoadClick();
    IniFile language;
    language.loadFromBytes("[Strings]\nOpenIniDialog=Open setup\nIniDialogFilter=Setups|*.ini\n");
    window->LoadLanguage(language);
    window->ButtonLoadClick();
    simpleRelayDialogTexts() = SimpleRelayDialogTexts();

    ASSERT_EQ(asked.size(), 2u);
    EXPECT_FALSE(asked[0].save);
    EXPECT_EQ(asked[0].request.title, QStringLiteral("Открыть файл конфигурации"));
    EXPECT_EQ(asked[0].request.filter, QStringLiteral("Параметры конфигурации|*.ini|Все файлы|*.*"));
    EXPECT_TRUE(asked[0].request.fileName.isEmpty());
    EXPECT_EQ(asked[1].request.title, QStringLiteral("Open setup"));
    EXPECT_EQ(asked[1].request.filter, QStringLiteral("Setups|*.ini"));
    EXPECT_EQ(asked[1].request.fileName, path);

    EXPECT_EQ(window->lastSetupPath(), path);
    EXPECT_EQ(window->field(QStringLiteral("LabeledEditStancia"))->text(), QStringLiteral("PS 7"));
    EXPECT_EQ(window->field(QStringLiteral("LabeledEditRelayType"))->text(), QStringLiteral("RT-40"));
    EXPECT_EQ(window->Settings.AcMax[0], 127.5f);
    EXPECT_EQ(window->Settings.AcMax[1], 40.0f); // the test set's 40 A
    EXPECT_DOUBLE_EQ(window->Settings.Ratio[0], 2.0);
    EXPECT_DOUBLE_EQ(window->Settings.AcSetting[0][0], 255.0); // held to 127.5 x 2
    const QString shown = window->field(QStringLiteral("LabeledEditUmaxAC"))->text();
    EXPECT_EQ(QString(shown).replace(QLatin1Char(','), QLatin1Char('.')), QStringLiteral("127.50"));
}

} // namespace
