#pragma once

#include <QString>

#include <optional>

// The rules of the harmonics window's numeric fields and component cells,
// for what the user types and what a setup file gives alike, so a loaded
// setup shows only values the fields could have taken. Plain functions,
// checked without a screen.
namespace HarmonicFields {

// LabeledEditUf, LabeledEditIf: 1 Hz up to the test set's MaxFrequency.
inline constexpr double MinFrequency = 1.0;
// LabeledEditT, s.
inline constexpr double MinTestTime = 0.0;
inline constexpr double MaxTestTime = 1000.0;
// The component cells show five significant digits in fixed notation; a
// larger value would show in exponent form, which no cell takes.
inline constexpr double MaxComponent = 99999.0;

// LabeledEditU, LabeledEditI: at most limit (maximum x ratio); the key
// filter admits no minus, so at least 0.
double amplitude(double value, double limit);
// maxFrequency: the test set's MaxFrequency (taken as 1 Hz when below).
double frequency(double value, double maxFrequency);
double testTime(double value);
// A component's A, N, Phi or k, within -MaxComponent..MaxComponent.
double component(double value);

// The number a component cell's text gives: digits, one decimal separator
// and a leading minus, as the fields take them, held as component holds
// it; nothing for any other text (the component keeps its value).
std::optional<double> componentCell(const QString& text);

} // namespace HarmonicFields
