// The test set reports a waveform's samples loaded or playing with one
// state for either waveform window: the status line names the module whose
// waveform it is, as the reader shows it and as a language switch shows it
// again.

#include "app/SharedTexts.h"
#include "device/DeviceState.h"
#include "device/MessageParser.h"
#include "device/Protocol.h"
#include "device/ProtocolTexts.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct StatusCase {
    uint8_t state;
    int activeTestMode;
    QString ProtocolTexts::*text;
};

class WaveformStatusLine : public ::testing::TestWithParam<StatusCase> {};

} // namespace

TEST_P(WaveformStatusLine, NamesTheModuleWhoseWaveformIsInTheTestSet)
{
    const StatusCase& c = GetParam();
    const ProtocolTexts texts;
    const QString expected = texts.*c.text;
    EXPECT_EQ(statusLineText(texts, c.state, true, true, c.activeTestMode), expected);

    DeviceState state;
    state.ActiveTestMode = c.activeTestMode;
    MessageParser parser(state);
    NullParserSink sink;
    const uint8_t report[] = {msgGenerationState, c.state};
    parser.feed(report, sizeof report, 0, sink);
    EXPECT_EQ(parser.StatusText, expected);
}

INSTANTIATE_TEST_SUITE_P(States, WaveformStatusLine,
                         ::testing::Values(StatusCase{4, 10, &ProtocolTexts::HarmonMode},
                                           StatusCase{4, 11, &ProtocolTexts::HarmonMode},
                                           StatusCase{5, 10, &ProtocolTexts::HarmonMode},
                                           StatusCase{5, 12, &ProtocolTexts::DigigramMode},
                                           StatusCase{5, 13, &ProtocolTexts::DigigramMode},
                                           StatusCase{4, 12, &ProtocolTexts::DigigramMode},
                                           // No waveform window's: as the state says.
                                           StatusCase{4, 0, &ProtocolTexts::DigigramMode},
                                           StatusCase{5, 0, &ProtocolTexts::HarmonMode},
                                           StatusCase{7, 14, &ProtocolTexts::CompoundMode}));
