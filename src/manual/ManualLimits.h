#pragma once

#include "app/ManualOutput.h"

#include <QString>

// The maxima and transformation ratios of manual control and the limits of
// the fields that edit them. Plain state, so the rules are checked without a
// screen. Channel 0 is the voltage output U, 1 the current output I.
class ManualLimits {
public:
    // Fields whose typed value these limits accept; the ramp fields keep the
    // index they have in the DC ramp values (start U, start I, end U, end I,
    // rate U, rate I).
    enum class Field { AcMaxU, AcMaxI, DcMaxU, DcMaxI, RatioU, RatioI, RampStartU, RampStartI, RampEndU, RampEndI,
                       RampRateU, RampRateI };

    // Defaults as at the window's creation: AC maximum = full scale, DC
    // maximum = 1.4 x full scale, ratios 1.
    void reset(const int fullScale[2]);

    // The acceptance of a typed text (Enter or leaving the field): the text
    // to write back. A text that does not parse writes the stored value back.
    // Returns through *changed whether the stored maximum or ratio changed
    // (the window then recomputes the vector or the slider range).
    QString accept(Field field, const QString& typed, const int fullScale[2], const float dcRatio[2],
                   bool* changed = nullptr);

    // The stored value of a field as the field shows it.
    QString text(Field field) const;

    // Lowers the maxima to what the connected test set can give; never
    // raises them.
    void applyDeviceLimits(const int fullScale[2], const float dcRatio[2]);

    // Values from a setup file: anything out of range, zero, negative or not
    // a number becomes a usable value, so no maximum or ratio ever reaches a
    // division as 0.
    void loadAcMax(int ch, double value, const int fullScale[2]);
    void loadDcMax(int ch, double value, const int fullScale[2], const float dcRatio[2]);
    void loadRatio(int ch, double value);

    // DC slider range: plus and minus truncated(DC maximum x 100) for U and
    // x 1000 for I (hundredths of a volt, thousandths of an ampere).
    int dcSliderLimit(int ch) const;
    // The AC maximum as a part of the full scale, in (0, 1].
    double acFraction(int ch, const int fullScale[2]) const;

    float acMax[2] = {300.0f, 40.0f};
    float dcMax[2] = {420.0f, 56.0f};
    double ratio[2] = {1.0, 1.0};
    double dcRamp[8] = {};

    static constexpr double MinMax[2] = {0.01, 0.001};
    static constexpr double MinRatio[2] = {0.1, 0.05};
    static constexpr double MaxRatio = 10.0;
    static constexpr int Decimals[2] = {2, 3};
    // The sliders hold the positions the output sends.
    static constexpr const double (&DcSliderScale)[2] = ManualOutput::DcSliderScale;

    // Fixed notation, five significant digits, the channel's decimals.
    static QString formatValue(double value, int decimals);

private:
    static int channelOf(Field field);
    static double safeFullScale(const int fullScale[2], int ch);
    static double safeDcRatio(const float dcRatio[2], int ch);
};
