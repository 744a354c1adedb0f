#pragma once

#include <cstdint>
#include <optional>

// The rules of the vector page's value and step fields and of the DC
// sliders' fields, without their widgets: what a typed number (or one read
// from a setup file) becomes before the window stores and shows it. Channel
// 0 is the voltage output U, 1 the current output I.
class ManualVectorFields {
public:
    // Which quantity the vector slider moves (ComboBoxCurV's item).
    enum Quantity { Amplitude = 0, Phase = 1, Frequency = 2 };

    // Amplitude (primary side): within 0 .. acMax x ratio.
    static double amplitude(double typed, double acMax, double ratio);
    // Phase: degrees to radians, the same angle within one turn.
    static double phaseRadians(double degrees);
    // Frequency: within 1 .. maxFrequency.
    static double frequency(double typed, double maxFrequency);

    // The vector step (VectorSteps index 0 U, 1 I output side, 2 phase in
    // degrees, 3 frequency) and the slider page it gives.
    struct Step {
        int index = 0;
        float value = 0.0f;
        int32_t pageSize = 0;
    };
    static int stepIndex(int quantity, int ch) { return quantity == Amplitude ? ch : quantity == Phase ? 2 : 3; }
    // A typed step of the quantity (amplitudes on the primary side): at
    // least the field's smallest step, rounded to its decimals; a step
    // larger than the quantity's span is refused (nothing).
    static std::optional<Step> vectorStep(int quantity, int ch, double typed, double acMax, double ratio,
                                          double maxFrequency);
    // A step read from a setup file (index as VectorSteps, amplitudes on the
    // output side): the same smallest step and rounding, held to maximum.
    static float fileStep(int index, double value, double maximum);

    // DC value field: within plus and minus dcMax.
    static double dcValue(double typed, double dcMax);
    // The DC slider's position for a value: -value x 100 for U, x 1000 for
    // I; and the value at a position (the slider is upside down).
    static int dcPosition(double value, int ch);
    static double dcValueAt(int position, int ch);
    // DC step field: within 0 .. dcMax / 2, in slider units; a larger or
    // negative step is refused (nothing).
    static std::optional<int> dcStep(double typed, double dcMax, int ch);

    // The smallest amplitude step on the output side (0.01 V, 0.001 A) and
    // of the phase and frequency steps.
    static constexpr double LeastStep[4] = {0.01, 0.001, 0.01, 0.01};
    static constexpr int StepDecimals[4] = {2, 3, 2, 2};
};
