#pragma once

#include "common/OutputRecords.h"

#include <QString>

#include <cstdint>
#include <utility>

struct CalibrationValues;
struct DeviceState;

// The rows of the calibration window's field table. A row with a U and an I
// twin picks the twin by channel (0 = U, 1 = I); the single rows ignore it.
enum class CalibrRow {
    Coef,           // LabeledEditKUa, LabeledEditKIa: AmplitudeCoef
    Phase,          // LabeledEditPfazAu, LabeledEditPfazAi: PhaseCorrection and its code
    CoefStep,       // LabeledEditShagUk, LabeledEditShagIk
    PhaseStep,      // LabeledEditShagFazUK, LabeledEditShagFazIK
    TimeFactor,     // LabeledEditKf
    TimeFactorStep, // LabeledEditShagF
    Zero,           // LabeledEditNUa, LabeledEditNIa: ZeroOffset and DcZeroCode
    ZeroStep,       // LabeledEditShagU, LabeledEditShagI
    Test,           // LabeledEditUa, LabeledEditIa: TestAmplitude and TestAmplitudeCode
    TestStep,       // LabeledEditShagUzmin, LabeledEditShagIzmin
    Frequency,      // LabeledEditF: TestFrequency and TestFrequencyCode
    FrequencyStep,  // LabeledEditShagFgener
};

// What an accepted value asks of the running test output: nothing, an AC
// update (cmdUpdateAc) or a DC update (cmdUpdateDc).
enum class CalibrUpdate { None, Ac, Dc };

// How a row's field shows its value and what it takes.
struct CalibrFormat {
    int significant = 0;
    int decimals = 0;
    int maxLength = 0;
    bool signedField = false; // '-' is typed (phase corrections, zero offsets)
    bool hasStepper = false;  // an UpDown beside the field
};

// The calibration window's values and their rules, without widgets: the
// field table (limits, codes, formats), the steppers, the delays of the
// discrete outputs and the test output's blocks. The calibration state
// itself lives in the shared DeviceState, which every module reads; the
// edits here change it at once.
class CalibrationFields {
public:
    // Takes the calibration state to its start-up values (coefficients 1,
    // no phase correction, no zero offset, zero codes 0x8000) and the date
    // to now, as the window does when the program starts.
    explicit CalibrationFields(DeviceState& state);

    static CalibrFormat format(CalibrRow row, int ch);
    // The lower and upper limit of a row now (they follow the connected
    // test set's FullScale, PeakValue and MaxFrequency).
    std::pair<double, double> limits(CalibrRow row, int ch) const;
    // The stored value and its text in the row's format (user's locale).
    double value(CalibrRow row, int ch) const;
    QString text(CalibrRow row, int ch) const;

    // Enter in a field: a text that parses is clamped, stored (with its
    // code) and asks for the row's update even when nothing changed; one
    // that does not parse changes nothing and asks for nothing. The field
    // then shows text(row, ch).
    CalibrUpdate enter(CalibrRow row, int ch, const QString& typed);
    // Leaving a field: as enter, but a value row is stored and updated only
    // when its code differs from the stored one (the coefficients: when the
    // value differs), so a change too small to alter the code is dropped.
    CalibrUpdate leave(CalibrRow row, int ch, const QString& typed);
    // A stepper: direction +1 up, -1 down (0 does nothing). Adds or takes
    // the row's step, clamps, and asks for the update only when the value
    // changed. Rows without a stepper do nothing.
    CalibrUpdate step(CalibrRow row, int ch, int direction);

    // The delay grid: column 1 operate, column 2 release; output 0 to 3.
    // A text that parses is clamped to 0..25.5 ms and stored in 0.1 ms;
    // false when it did not parse (the cell shows the stored value again).
    bool setDelay(int column, int output, const QString& typed);
    QString delayText(int column, int output) const; // ms, one decimal

    // A record read from the test set: the window's own part (delays).
    void showRecord(const CalibrationValues& values);

    // The zero offsets back to the codes the test set holds (each showing
    // of the window drops unsaved zero edits).
    void resetZeroToStored();

    // The mains frequency while the test set synchronises: a code other
    // than 0 becomes the test frequency (corrected by TimeFactor). True
    // when the test frequency changed.
    bool onMainsFrequency(uint32_t code, bool synchronised);

    // The test output's words without calibration, as manual control keeps
    // its own: amplitudes U, I, phases 0, 0, frequencies U, I.
    void outputCodes(uint32_t codes[6]) const;
    // The DC words: 0x8000 plus the edited zero code minus the stored one.
    TDcBlock dcBlock() const;

    // Window members.
    double TestAmplitude[2] = {0.0, 0.0};       // V, A rms
    double TestStep[2] = {0.01, 0.001};
    double ZeroStep[2] = {0.01, 0.001};
    double PhaseStep[2] = {0.01, 0.01};
    double CoefStep[2] = {0.00001, 0.00001};
    double FrequencyStep = 0.1;
    double TimeFactorStep = 0.00001;
    uint8_t DOutOperateDelay[4] = {};
    uint8_t DOutReleaseDelay[4] = {};
    // The test output's values (no calibration in them).
    double TestFrequency = 50.0;
    uint32_t TestFrequencyCode = 21474836;
    uint32_t TestAmplitudeCode[2] = {0, 0};

    DeviceState& state() const { return state_; }

private:
    DeviceState& state_;
};
