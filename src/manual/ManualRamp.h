#pragma once

#include "common/OutputRecords.h"
#include "common/RampTables.h"

#include <cstdint>
#include <vector>

// The ramp page of manual control without its widgets: the typed ramp
// values, their limits, the tables they give, and the current values shown
// while the test set ramps (computed back from the elapsed time, from a
// snapshot of the output, or set to the end when a channel reports done).
//
// Index within a group (the field's Tag): 0 start U, 1 start I, 2 end U,
// 3 end I, 4 rate U, 5 rate I, 6 current U, 7 current I.
// AC values: three groups of eight, amplitudes (primary side, V and A),
// phases (radians) and frequencies (Hz). DC values: one group of eight,
// levels on the output side (V and A), no transformation ratio.
class ManualRamp {
public:
    enum Group { Amplitude = 0, Phase = 1, Frequency = 2 };
    static constexpr double MaxPhaseRate = 0.6283185307179586; // 36 degrees per second
    static constexpr double TwoPi = 6.283185307179586;

    static int index(Group group, int tag) { return int(group) * 8 + tag; }

    // Values that the typed text gives, limited as the fields limit them.
    // acLimit: the channel's AC maximum x k; fullScale x k for the amplitude
    // rate limit 0.2 x fullScale x k.
    static double limitAmplitude(int tag, double value, double acLimit, double fullScaleRatio);
    // Degrees in, radians out: start and end reduced into (-2 pi, 2 pi),
    // rates held within plus and minus MaxPhaseRate.
    static double limitPhaseDegrees(int tag, double degrees);
    static double limitFrequency(int tag, double value, int maxFrequency);
    // DC: levels within plus and minus dcMax; rates within 0 .. min(0.35 x
    // full scale, the fastest rate whose 16-bit word fits), kept to the
    // field's decimals rounding down so the shown rate is what runs.
    static double limitDc(int tag, double value, double dcMax, double fullScale, double maxRate, int decimals);

    // A typed AC value of a group (amplitude, phase in degrees, frequency)
    // limited as its field limits it.
    static double limitAc(Group group, int tag, double value, double acLimit, double fullScaleRatio,
                          int maxFrequency);

    // Every start, end and rate held within the limits now in force (the
    // page is shown, a setup file loaded): AC amplitudes to acMax x ratio,
    // DC levels and rates as limitDc holds them for the scales given.
    static void holdToLimits(double ac[24], double dc[8], const float acMax[2], const float dcMax[2],
                             const RampScales& s);

    // A start of the ramp of the chosen kind: every current value becomes
    // its start value (DC rates first held to the fastest the word can
    // hold), the table is built and kept in lastAc or lastDc, and its
    // whole command returned; empty when a DC rate cannot be expressed.
    static std::vector<uint8_t> startCommand(bool dcChosen, double ac[24], double dc[8], const float dcMax[2],
                                             const RampScales& s, TAcRampTable& lastAc, TDcRampTable& lastDc);
    // Whether a start command moves any channel (its mask is not 0).
    static bool moves(const std::vector<uint8_t>& command) { return command.size() > 1 && command[1] != 0; }

    // The same angle within one turn, sign kept: (-2 pi, 2 pi), as
    // subtracting 2 pi while at least 2 pi (adding while at most -2 pi)
    // would give; not finite gives 0.
    static double reducePhase(double radians);

    // The inputs of the tables from the stored values.
    static AcRampInput acInput(const double ac[24]);
    static DcRampInput dcInput(const double dc[8]);

    // Start of a ramp: every current value := its start value.
    static void currentFromStart(double* values, int groups);

    // The current values after t seconds of ramping.
    static void stepAc(double ac[24], double t);
    static void stepDc(double dc[8], double t);

    // The output at which a stop-mode input ended the ramp.
    static void currentFromSnapshotAc(double ac[24], const TOutputBlock& block, const RampScales& s);
    static void currentFromSnapshotDc(double dc[8], const TDcBlock& block, const RampScales& s);

    // Every channel whose bit differs between the two masks is at its end
    // (bits 0..5 the AC words, 6 and 7 DC U and I). Returns those bits.
    static uint8_t channelsDone(double ac[24], double dc[8], uint8_t now, uint8_t before);
};
