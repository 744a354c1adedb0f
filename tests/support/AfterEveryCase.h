#pragma once

#include <gtest/gtest.h>

// Runs a step after every case of the test program, whatever the case's
// fixture: for process-wide state that many kinds of case change as a side
// effect (a window's LoadLanguage writes texts every window shares), so
// that no case decides what the next one, in any order, starts from.
class AfterEveryCase : public ::testing::EmptyTestEventListener {
public:
    explicit AfterEveryCase(void (*step)()) : step_(step) {}
    void OnTestEnd(const ::testing::TestInfo&) override { step_(); }

    // Registers the step; for a namespace-scope constant, so it is in place
    // before the first case runs.
    static bool add(void (*step)())
    {
        ::testing::UnitTest::GetInstance()->listeners().Append(new AfterEveryCase(step));
        return true;
    }

private:
    void (*step_)();
};
