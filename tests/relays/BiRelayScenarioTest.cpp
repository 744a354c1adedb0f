// Whole bistable-relay runs: the real window against the virtual test set's
// latching relay on the virtual clock, asserting the routing and watch
// commands that reach the test set and the values the grid shows.

#include "RelayModuleScenario.h"

#include "common/Numbers.h"
#include "common/OutputCodes.h"
#include "relays/TFormBiRelay.h"

#include <QPushButton>

#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

} // namespace

class BiRelayScenario : public RelayModuleScenario {
protected:
    void bootWith(const BistableRelaySettings& relay)
    {
        bootBistable(relay);
        ASSERT_FALSE(HasFatalFailure());
        device->clearTrace();
    }

    std::vector<Bytes> payloads(uint8_t code) const
    {
        std::vector<Bytes> out;
        for (const auto& cmd : device->trace().commandsWithCode(code))
            out.emplace_back(cmd.bytes().begin() + 1, cmd.bytes().end());
        return out;
    }

    QString gridCell(int col, int row) const
    {
        QTableWidgetItem* item = biWindow->StringGridTests->item(row, col);
        return item ? item->text() : QString();
    }

};

// A polarized DC relay, two rows: each coil routed in turn, the contact
// watched on input 1, the opening coil ramped with negative voltages, and
// the opening measured against the positive setting without a deviation.
TEST_F(BiRelayScenario, PolarizedDcRelayTwoRows)
{
    bootWith(latchingRelay(true));
    ASSERT_FALSE(HasFatalFailure());
    latchingSettings(0, true, 2);

    biWindow->BitBtnStartClick();
    runFor(30000);

    EXPECT_EQ(int(state.GenerationState), genIdle);
    EXPECT_TRUE(hosts.boxes.empty()) << hosts.boxes.front().toStdString();
    EXPECT_EQ(biWindow->BitBtnStart->text(), sharedTexts().Start);
    EXPECT_TRUE(biWindow->PanelLeft->isEnabled());
    EXPECT_FALSE(device->bistableRelayClosed(0));

    EXPECT_EQ(payloads(cmdSelectWatchedDIn), (std::vector<Bytes>{{0x01}}));
    EXPECT_EQ(payloads(cmdSetDOut), (std::vector<Bytes>{{0x05}, {0x0A}, {0x05}, {0x0A}}));
    EXPECT_EQ(payloads(cmdStartDc), (std::vector<Bytes>{{0x00, 0x80, 0x00, 0x80}}));
    // The opening coil's levels are negative: -18 V went out.
    const DeviceState& st = deviceState();
    const uint16_t minus18 = dcWord(-18, st.PeakValue[0], st.AmplitudeCoef[0]);
    bool sent = false;
    for (const Bytes& p : payloads(cmdUpdateDc))
        sent = sent || (p.size() == 4 && (p[0] | (p[1] << 8)) == minus18);
    EXPECT_TRUE(sent);
    EXPECT_EQ(payloads(cmdStop).size(), 1u);

    for (int row = 1; row <= 2; ++row) {
        EXPECT_EQ(gridCell(0, row), QString::number(row));
        EXPECT_EQ(gridCell(1, row), "24.00 (0.02)") << row;
        EXPECT_EQ(gridCell(2, row), "0.0200") << row;
        EXPECT_EQ(gridCell(3, row), "-18.00 (-0.02)") << row;
        EXPECT_EQ(gridCell(4, row), "0.0150") << row;
    }
    EXPECT_EQ(gridCell(0, 3), sharedTexts().AverageValue);
    EXPECT_EQ(gridCell(1, 3), "24.00 (0.02)");
    EXPECT_EQ(gridCell(2, 3), "0.0200");
    EXPECT_EQ(gridCell(3, 3), "-18.00 (-0.02)");
    EXPECT_EQ(gridCell(4, 3), "0.0150");
}

// An AC relay: no polarity, the opening coil at a positive level; one test
// gives no averages row.
TEST_F(BiRelayScenario, AcRelayOnce)
{
    bootWith(latchingRelay(false));
    ASSERT_FALSE(HasFatalFailure());
    latchingSettings(1, true, 1); // the polarity mark has no effect in AC

    biWindow->BitBtnStartClick();
    runFor(20000);

    EXPECT_EQ(int(state.GenerationState), genIdle);
    EXPECT_TRUE(hosts.boxes.empty()) << hosts.boxes.front().toStdString();
    EXPECT_EQ(payloads(cmdSetDOut), (std::vector<Bytes>{{0x05}, {0x0A}}));
    EXPECT_EQ(payloads(cmdStartAc).size(), 1u);
    EXPECT_EQ(gridCell(1, 1), "24.00");
    EXPECT_EQ(gridCell(2, 1), "0.0200");
    EXPECT_EQ(gridCell(3, 1), "18.00");
    EXPECT_EQ(gridCell(4, 1), "0.0150");
    EXPECT_EQ(biWindow->StringGridTests->rowCount(), 2);
}

// A relay that never closes within the ramp: the ramp runs out, the run ends
// with "Реле не сработало." and the opening coil is never routed.
TEST_F(BiRelayScenario, ARampThatRunsOutEndsTheRun)
{
    BistableRelaySettings relay = latchingRelay(true);
    relay.closeVoltage = 40;
    bootWith(relay);
    ASSERT_FALSE(HasFatalFailure());
    latchingSettings(0, true, 2);

    biWindow->BitBtnStartClick();
    runFor(20000);

    EXPECT_EQ(int(state.GenerationState), genIdle);
    ASSERT_EQ(hosts.boxes.size(), 1u);
    EXPECT_EQ(hosts.boxes.front(), sharedTexts().RelayDontWork);
    EXPECT_EQ(payloads(cmdSetDOut), (std::vector<Bytes>{{0x05}}));
    // Eleven levels, 10 to 30 V, then the stop one dwell later.
    EXPECT_EQ(payloads(cmdUpdateDc).size(), 11u);
    EXPECT_EQ(gridCell(1, 1), "");
    EXPECT_EQ(biWindow->StringGridTests->rowCount(), 2);
    EXPECT_EQ(biWindow->BitBtnStart->text(), sharedTexts().Start);
}

// A positive voltage on a polarized relay's opening coil does not open it:
// a polarized relay tested as if it were not ends "not operated" on its
// opening coil, with the closing measured.
TEST_F(BiRelayScenario, APolarizedRelayIgnoresAPositiveOpeningVoltage)
{
    bootWith(latchingRelay(true));
    ASSERT_FALSE(HasFatalFailure());
    latchingSettings(0, false, 1);

    biWindow->BitBtnStartClick();
    runFor(20000);

    EXPECT_EQ(int(state.GenerationState), genIdle);
    ASSERT_EQ(hosts.boxes.size(), 1u);
    EXPECT_EQ(gridCell(1, 1), "24.00 (0.02)");
    EXPECT_EQ(gridCell(3, 1), "");
    EXPECT_TRUE(device->bistableRelayClosed(0));
}

// The user stops the run after the first row: the measured row stays, no
// averages row is written.
TEST_F(BiRelayScenario, AStopKeepsTheMeasuredRows)
{
    bootWith(latchingRelay(true));
    ASSERT_FALSE(HasFatalFailure());
    latchingSettings(0, true, 3);

    biWindow->BitBtnStartClick();
    runFor(100);
    ASSERT_EQ(int(state.GenerationState), genDc);
    // Run until the first row is complete.
    for (int i = 0; i < 200 && gridCell(4, 1).isEmpty(); ++i)
        runFor(50);
    ASSERT_EQ(gridCell(4, 1), "0.0150");
    biWindow->BitBtnStartClick();
    runFor(2000);

    EXPECT_EQ(int(state.GenerationState), genIdle);
    EXPECT_TRUE(hosts.boxes.empty());
    EXPECT_EQ(gridCell(1, 1), "24.00 (0.02)");
    EXPECT_EQ(gridCell(1, 2), "");
    EXPECT_NE(gridCell(0, 3), sharedTexts().AverageValue);
    EXPECT_TRUE(biWindow->PanelLeft->isEnabled());
}
