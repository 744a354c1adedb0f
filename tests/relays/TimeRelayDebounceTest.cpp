// The time relay's debounce on its own: when a change is old enough, which
// inputs share a row, and how the cells read.

#include "relays/TimeRelayDebounce.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace {

const QString On = QStringLiteral("+");
const QString Off = QStringLiteral("—");

class Debounce : public ::testing::Test {
protected:
    ~Debounce() override { QLocale::setDefault(QLocale::c()); }

    TimeRelayDebounce debounce;
    DInResultLists results;
    std::array<bool, 4> states{};
};

} // namespace

// A contact that bounces keeps its latest change's time: it is confirmed
// once, Td after its last bounce (exactly Td counts), in its state then.
TEST_F(Debounce, BouncesAreConfirmedOnceAtTheTimeOfTheLastChange)
{
    for (double t : {0.5, 0.505, 0.51, 0.5})
        EXPECT_TRUE(debounce.onChanged(1, t));
    EXPECT_TRUE(debounce.onChanged(1, 0.515));
    states[1] = true;
    EXPECT_FALSE(debounce.confirm(0.76, 0.25, states, results));
    EXPECT_TRUE(debounce.pending(1));
    const auto row = debounce.confirm(0.765, 0.25, states, results);
    ASSERT_TRUE(row);
    EXPECT_EQ(*row, (TimeRelayDebounce::Row{Off, "", On, "0.5150", Off, "", Off, ""}));
    ASSERT_EQ(results[1].size(), 1u);
    EXPECT_TRUE(results[1][0].State);
    EXPECT_DOUBLE_EQ(results[1][0].Time, 0.515);
    EXPECT_FALSE(debounce.anyPending());
    EXPECT_FALSE(debounce.confirm(5.0, 0.25, states, results)); // nothing left
}

TEST_F(Debounce, InputsConfirmedInOneStepShareTheRow)
{
    debounce.onChanged(0, 0.25);
    debounce.onChanged(2, 0.5);
    debounce.onChanged(3, 0.75); // too young yet
    states = {true, false, true, true};
    const auto row = debounce.confirm(0.75, 0.25, states, results);
    ASSERT_TRUE(row);
    EXPECT_EQ(*row, (TimeRelayDebounce::Row{On, "0.2500", Off, "", On, "0.5000", On, ""}));
    EXPECT_TRUE(debounce.pending(3));
    EXPECT_EQ(results[0].size(), 1u);
    EXPECT_EQ(results[2].size(), 1u);
    EXPECT_TRUE(results[3].empty());
}

// Only inputs 1 to 4 are the module's.
TEST_F(Debounce, InputsBeyondTheFourthAreIgnored)
{
    for (int input : {-1, 4, 5, 7})
        EXPECT_FALSE(debounce.onChanged(input, 0.1)) << input;
    EXPECT_FALSE(debounce.anyPending());
    EXPECT_FALSE(debounce.confirm(10.0, 0.05, states, results));
}

TEST_F(Debounce, ClearForgetsWhatIsPending)
{
    debounce.onChanged(0, 0.1);
    debounce.clear();
    EXPECT_FALSE(debounce.anyPending());
    EXPECT_FALSE(debounce.confirm(10.0, 0.05, states, results));
}

TEST(DebounceTexts, TimesHaveFourDecimalsAndAtMostEightDigitsInTheUsersLocale)
{
    EXPECT_EQ(TimeRelayDebounce::timeText(1.23456789), "1.2346");
    EXPECT_EQ(TimeRelayDebounce::timeText(12.3456789), "12.3457");
    EXPECT_EQ(TimeRelayDebounce::timeText(0.05), "0.0500");
    EXPECT_EQ(TimeRelayDebounce::timeText(12345.678912), "12345.6790"); // eight digits, the fourth decimal a zero
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    EXPECT_EQ(TimeRelayDebounce::timeText(1.23456789), "1,2346");
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(TimeRelayDebounce::stateText(true), "+");
    EXPECT_EQ(TimeRelayDebounce::stateText(false), QString::fromUtf8("\u2014"));
}

// The host's millisecond count wraps; the time since the start does not.
TEST(DebounceTexts, HostSecondsAcrossTheWrapOfTheCount)
{
    EXPECT_DOUBLE_EQ(TimeRelayDebounce::hostSeconds(5u, 0xFFFFFFFBu), 0.010);
    EXPECT_DOUBLE_EQ(TimeRelayDebounce::hostSeconds(2500u, 1000u), 1.5);
}
