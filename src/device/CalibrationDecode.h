#pragma once

#include "common/DeviceRecords.h"

#include <QByteArray>
#include <QDateTime>

#include <cstdint>

struct DeviceState;

// Limits of the calibration values; a record from the test set is held to
// them before any code uses it.
constexpr double MinAmplitudeCoef = 0.8;
constexpr double MaxAmplitudeCoef = 1.0;
constexpr double MinTimeFactor = 0.9;
constexpr double MaxTimeFactor = 1.1;
constexpr double MaxPhaseCorrectionDegrees = 5.0;
constexpr int32_t MaxPhaseCorrectionCode = 59652323; // trunc(5 / 180 x 2^31)

// The calibration state as a record decodes into it, plus the calibration
// window's own fields (delays of discrete outputs 1 to 4, executor's name).
struct CalibrationValues {
    uint16_t DcZeroCode[2] = {0x8000, 0x8000};
    uint16_t StoredDcZeroCode[2] = {0x8000, 0x8000};
    double ZeroOffset[2] = {0.0, 0.0}; // volts, amperes
    double AmplitudeCoef[2] = {1.0, 1.0};
    double TimeFactor = 1.0;
    double CalibrationDate = 0.0; // days since 30 December 1899
    int32_t PhaseCorrectionCode[2] = {0, 0};
    double PhaseCorrection[2] = {0.0, 0.0}; // degrees
    uint8_t DOutOperateDelay[4] = {};       // 0.1 ms
    uint8_t DOutReleaseDelay[4] = {};       // 0.1 ms
    QByteArray Executor;                    // the name field's 16 bytes as stored, ANSI code page
};

// Clamps applied to each field (exposed for the calibration window's edits).
double clampAmplitudeCoef(double coef);
double clampTimeFactor(double factor);
// A date the program can show: days from 1 January 0001 to 31 December 9999.
// Anything else (not a number, infinite, absurd) becomes 0.
double validCalibrationDate(double days);
// The zero offset (volts, amperes) of a DC zero code on a channel of this
// peak value; 0x8000 is no offset.
double zeroOffsetOf(uint16_t code, double peakValue);
// A local date and time as the record keeps it: days since 30 December
// 1899, the fraction the time of day.
double calibrationDays(const QDateTime& when);

// Decodes a record read from the test set; peakValue is PeakValue U, I of
// the connected test set (the zero offsets are relative to it).
CalibrationValues decodeCalibration(const TCalibrationRecord& record, const double peakValue[2]);

// Writes the calibration state part into the shared state (the delays and
// the executor stay with the calibration window).
void applyCalibration(const CalibrationValues& values, DeviceState& state);

// The record that a calibration write carries: the shared calibration state
// with the window's delays, executor's name (ANSI) and the save's date.
TCalibrationRecord calibrationRecord(const DeviceState& state, const uint8_t operateDelay[4],
                                     const uint8_t releaseDelay[4], const QByteArray& executor, double date);
