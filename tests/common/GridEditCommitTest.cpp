// The commit rule of the editable grids: a text is taken when it is
// reported twice in a row.

#include "common/GridEditCommit.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Report {
    const char* text;
    bool taken;
};

struct CommitCase {
    const char* what;
    std::vector<Report> reports;
};

class GridEditCommitRule : public ::testing::TestWithParam<CommitCase> {};

TEST_P(GridEditCommitRule, TakesOnlyTheRepeat)
{
    GridEditCommit commit;
    int i = 0;
    for (const Report& r : GetParam().reports) {
        EXPECT_EQ(commit.take(QString::fromUtf8(r.text)), r.taken) << "report " << i << " \"" << r.text << '"';
        ++i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Reports, GridEditCommitRule,
    ::testing::Values(
        // Typing "12" and closing the editor: the closing report repeats.
        CommitCase{"TypedThenClosed", {{"1", false}, {"12", false}, {"12", true}}},
        // The starting text is itself a report like any other.
        CommitCase{"StartingTextOnlyAfterItIsReported", {{"!!!", true}}},
        CommitCase{"EmptyTextFirst", {{"", false}, {"", true}}},
        // A taken text stays remembered: the same text again, also in
        // another cell, is taken at once.
        CommitCase{"TakenTextStaysRemembered", {{"5", false}, {"5", true}, {"5", true}, {"6", false}}},
        // Deleting back to an earlier text does not take it.
        CommitCase{"OnlyTheLastReportCounts", {{"1", false}, {"12", false}, {"1", false}, {"1", true}}}),
    [](const ::testing::TestParamInfo<CommitCase>& info) { return info.param.what; });

} // namespace
