#include "relays/RelayFieldRules.h"
#include "relays/RelayModuleTexts.h"

#include "app/SharedTexts.h"
#include "common/IniFile.h"

#include "support/TestFiles.h"

#include <gtest/gtest.h>

namespace {

RelayFieldContext acVoltage()
{
    RelayFieldContext context;
    context.c = 1;
    context.r = 0;
    return context;
}

RelayModuleSettings simpleSettings()
{
    RelayModuleSettings s;
    s.resetSimple({});
    return s;
}

const QString Nsr = QStringLiteral("LabeledEditNsr");
const QString Nvz = QStringLiteral("LabeledEditNvz");
const QString Kvz = QStringLiteral("LabeledEditKvz");

} // namespace

// A pick-up typed keeps the drop-out at pick-up x return ratio, and all three
// fields show anew, the edited one last.
TEST(RelayFieldRulesTest, PickUpTypedRewritesTheReturnRatioTrio)
{
    const RelayFieldRules rules(RelayFields::simpleRelayTable());
    RelayModuleSettings s = simpleSettings();
    s.ReturnRatio[1][0] = 0.9;
    const auto accepted = rules.accept(s, Nsr, QStringLiteral("100"), acVoltage());
    ASSERT_TRUE(accepted);
    EXPECT_TRUE(accepted->result.stored);
    EXPECT_FALSE(accepted->deviceLimits);
    EXPECT_EQ(accepted->shown, (QStringList{Nsr, Nvz, Kvz, Nsr}));
    EXPECT_DOUBLE_EQ(s.setting(1, 0, 0), 100.0);
    EXPECT_DOUBLE_EQ(s.setting(1, 0, 1), 90.0);
}

// A return ratio that does not parse stores nothing, yet the trio is brought
// back in line from what is stored: the drop-out follows pick-up x ratio.
TEST(RelayFieldRulesTest, UnreadableReturnRatioStillBringsTheTrioInLine)
{
    const RelayFieldRules rules(RelayFields::simpleRelayTable());
    RelayModuleSettings s = simpleSettings();
    s.setting(1, 0, 0) = 100.0;
    s.setting(1, 0, 1) = 50.0;
    s.ReturnRatio[1][0] = 0.9;
    const auto accepted = rules.accept(s, Kvz, QStringLiteral("abc"), acVoltage());
    ASSERT_TRUE(accepted);
    EXPECT_FALSE(accepted->result.stored);
    EXPECT_EQ(accepted->shown, (QStringList{Nsr, Nvz, Kvz, Kvz}));
    EXPECT_DOUBLE_EQ(s.ReturnRatio[1][0], 0.9);
    EXPECT_DOUBLE_EQ(s.setting(1, 0, 1), 90.0);
}

// What follows an accepted text, by the field's row: the maxima bring the
// device's limits back only when a value was stored, the repetitions go to
// the up-down, a pause rule shows the pause anew.
TEST(RelayFieldRulesTest, WhatFollowsAnAcceptedText)
{
    struct Case {
        const char* what;
        const std::vector<RelayFieldRow>& table;
        const char* field;
        const char* typed;
        bool stored;
        bool deviceLimits;
        bool repetitions;
        QStringList shown;
    };
    const Case cases[] = {
        {"MaximumStored", RelayFields::simpleRelayTable(), "LabeledEditUmaxAC", "100", true, true, false,
         {"LabeledEditUmaxAC"}},
        {"MaximumUnread", RelayFields::simpleRelayTable(), "LabeledEditUmaxAC", "x", false, false, false,
         {"LabeledEditUmaxAC"}},
        {"Repetitions", RelayFields::simpleRelayTable(), "LabeledEditCount", "3", true, false, true,
         {"LabeledEditCount"}},
        {"DwellRaisesPause", RelayFields::delayedRelayTable(), "LabeledEditTshag1", "3", true, false, false,
         {"LabeledEditPauza", "LabeledEditTshag1"}},
        {"PlainTime", RelayFields::simpleRelayTable(), "LabeledEditTsr", "1", true, false, false, {"LabeledEditTsr"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RelayFieldRules rules(c.table);
        RelayModuleSettings s = simpleSettings();
        const auto accepted = rules.accept(s, QString::fromLatin1(c.field), QString::fromLatin1(c.typed), acVoltage());
        ASSERT_TRUE(accepted);
        EXPECT_EQ(accepted->result.stored, c.stored);
        EXPECT_EQ(accepted->deviceLimits, c.deviceLimits);
        EXPECT_EQ(accepted->repetitions, c.repetitions);
        EXPECT_EQ(accepted->shown, c.shown);
    }
}

// A name outside the module's table has no rule: nothing is shown or stored.
TEST(RelayFieldRulesTest, FieldOutsideTheTableHasNoRule)
{
    const RelayFieldRules rules(RelayFields::biRelayTable());
    RelayModuleSettings s = simpleSettings();
    const RelayModuleSettings before = s;
    EXPECT_FALSE(rules.text(s, Nsr, acVoltage()));
    EXPECT_FALSE(rules.accept(s, Nsr, QStringLiteral("100"), acVoltage()));
    EXPECT_EQ(s.AcSetting[0][0], before.AcSetting[0][0]);
    EXPECT_EQ(*rules.text(s, QStringLiteral("LabeledEditCount"), acVoltage()), QStringLiteral("1"));
}

// Every key the configuration page reads is in both language files, so a
// language switch changes the whole page; only the station's caption is left
// out of both on purpose (manual control's built-in text differs).
TEST(RelayModuleTextsTest, ConfigurationKeysAreInBothLanguageFiles)
{
    for (const char* file : {"English.ini", "Russian.ini"}) {
        SCOPED_TRACE(file);
        const IniFile language =
            iniFromFile(QStringLiteral(KELVARY_SOURCE_DIR "/Languages/") + QString::fromLatin1(file));
        for (const auto* keys : {&RelayModuleTexts::configurationCaptionKeys(), &RelayModuleTexts::configurationGroupKeys()})
            for (const RelayModuleTexts::LanguageKey& key : *keys)
                EXPECT_EQ(language.ValueExists(QString::fromLatin1(key.section), QString::fromLatin1(key.key)),
                          QByteArray(key.key) != "Sub_Station")
                    << key.section << "/" << key.key;
    }
}

// The relative-time caption refers the level to the nominal value only where
// that is ticked; the step captions keep the fixed delta sign.
TEST(RelayModuleTextsTest, CaptionsFollowTheQuantity)
{
    const SharedTexts t;
    EXPECT_EQ(RelayModuleTexts::relativeCaption(QStringLiteral("I"), true, t), QStringLiteral("I/Iном"));
    EXPECT_EQ(RelayModuleTexts::relativeCaption(QStringLiteral("I"), false, t), QStringLiteral("I/Iср"));
    const auto captions = RelayModuleTexts::testPageCaptions(QStringLiteral("f"), t);
    const auto step = std::find_if(captions.begin(), captions.end(),
                                   [](const auto& c) { return c.first == QLatin1String("LabeledEditNshag"); });
    ASSERT_NE(step, captions.end());
    EXPECT_EQ(step->second, QString(QChar(0x2206)) + QStringLiteral("f"));
}
