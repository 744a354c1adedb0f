#pragma once

#include <cstdint>

// The integer codes that fill the output blocks, and their read-back.
// Every code is computed through a 64-bit integer: a double is never cast
// straight to an unsigned word. Amplitude, DC and sample codes saturate at
// their limits, because a wrapped code flips the output's sign at full scale.

constexpr double FullScaleCode = 4294967295.0; // amplitude code of full scale (2^32 - 1)
constexpr double TwoPow31 = 2147483648.0;
constexpr double TwoPow32 = 4294967296.0;
constexpr double DeviceTickSeconds = 0.0001; // one test-set tick at TimeFactor 1

// Nearest integer, halves away from zero; NaN gives 0, infinities saturate.
int64_t roundHalfAway(double x);
// Fraction dropped toward zero; NaN gives 0, infinities saturate.
int64_t truncToward(double x);

// code = rounded(coef x V x (2^32 - 1) / (fullScale x ratio)), kept in 0..2^32-1.
uint32_t amplitudeCode(double value, double fullScale, double ratio, double coef);
// Manual control's base code without calibration, and its block word.
uint32_t baseAmplitudeCode(double value, double fullScale, double ratio);
uint32_t calibratedWord(uint32_t base, double factor); // truncated(base x factor), saturating

// radians / pi x 2^31, one turn = 2^32, taken modulo 2^32 (phases wrap by nature).
uint32_t phaseCodeRounded(double radians);
uint32_t phaseCodeTruncated(double radians);
uint32_t addPhase(uint32_t code, int32_t correction);

// rounded(f x 2^32 x 0.0001 x timeFactor): the phase advance per device tick.
uint32_t frequencyCode(double hz, double timeFactor);

// 32768 - rounded(coef x V x 32768 / peak), kept in 0..65535.
uint16_t dcWord(double value, double peak, double coef);
// 32768 - rounded(coef x v x 32768 / (peak x ratio)), kept in 0..65535.
uint16_t sampleCode(double value, double peak, double ratio, double coef);

// Read-back, exactly as the displays and the result evaluation use it.
double amplitudeValue(uint32_t word, double fullScale, double ratio, double coef);
double baseAmplitudeValue(uint32_t base, double fullScale, double ratio);
double phaseRadians(uint32_t word, int32_t correction); // in [0, 2 pi)
double phaseDegrees(uint32_t word, int32_t correction);
double frequencyValue(uint32_t word, double timeFactor);
double dcValue(uint16_t word, double peak, double coef);

// Device time: seconds = ticks x 0.0001 x timeFactor.
double ticksToSeconds(uint32_t ticks, double timeFactor);
// Host duration to ticks, fraction dropped (discrete-output program, surge pulse).
uint32_t secondsToTicksTruncated(double seconds, double timeFactor);
// Host duration to ticks, rounded (regime durations).
uint32_t secondsToTicksRounded(double seconds, double timeFactor);
