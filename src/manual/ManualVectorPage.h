#pragma once

#include <QPoint>
#include <QString>

#include <cstdint>

class ManualLimits;
class VectorDiagramMath;
struct DeviceState;
struct ManualSetup;

// The vector page of manual control without its widgets: the two vectors
// as codes without calibration (U, I amplitude, U, I phase, U, I
// frequency), their phases in radians, the vector slider's steps and pages,
// and what the page's fields and slider show. Channel 0 is the voltage
// output U, 1 the current output I. The maxima and ratios are the window's
// limits; full scale, maximum frequency and the mains lock the test set's.
class ManualVectorPage {
public:
    ManualVectorPage(const ManualLimits& limits, const DeviceState& state);

    uint32_t codes[6] = {0, 0, 0, 0, 21474836, 21474836};
    double phases[2] = {0.0, 0.0};
    // Steps: U and I amplitude (output side), phase in degrees, frequency.
    float steps[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    int32_t pageSizes[4] = {0, 0, 0, 0};
    // The vector the slider and its fields follow.
    int selected = 0;

    // The value fields' texts: amplitude on the primary side, phase in
    // degrees, frequency in Hz.
    QString amplitudeText(int ch) const;
    QString phaseText(int ch) const;
    QString frequencyText(int ch) const;

    // The AC maximum as a part of the full scale.
    double acFraction(int ch) const;
    // A channel's amplitude code no higher than its AC maximum allows.
    void holdAmplitudeCode(int ch);
    // The slider pages from the steps for a slider of sliderMax positions.
    void computePageSizes(int sliderMax);

    // The end of a channel's vector on the diagram: after a click (the
    // amplitude, and the phase unless the click is at the centre, come from
    // it), or as the codes give it.
    QPoint endAtClick(const VectorDiagramMath& math, QPoint click, int ch);
    QPoint endFromCodes(const VectorDiagramMath& math, int ch) const;

    // The vector slider as it shows the selected vector's quantity
    // (ManualVectorFields::Quantity).
    struct SliderPage {
        int maximum = 0;
        int position = 0;
        int32_t page = 0;
        QString maximumText; // LabeledEditMaxX
        QString valueText;   // EditRight
        QString stepText;    // LabeledEditShag
    };
    SliderPage sliderPage(int quantity) const;
    int sliderPosition(int quantity, int ch) const;
    QString valueText(int quantity, int ch) const;
    QString stepText(int quantity) const;
    // The engineer moved the slider: the selected vector's codes follow.
    void moveSlider(int quantity, int position);
    // Whether the slider and its field are locked: the frequency follows
    // the mains while the test set synchronises.
    bool sliderLocked(int quantity) const;

    // A typed value: whether the codes changed (the window then redraws and
    // sends), else whether it was refused and the text the field shows.
    struct Accepted {
        bool changed = false;
        bool refused = false;
        QString text;
    };
    Accepted acceptAmplitude(const QString& typed, int ch, bool enter);
    Accepted acceptPhase(const QString& typed, int ch, bool enter);
    // fromSlider: typed in the slider's field, which shows the code's value
    // (the frequency field shows the value typed).
    Accepted acceptFrequency(const QString& typed, int ch, bool enter, bool fromSlider);
    // A typed step of the quantity shown for the selected vector; a refused
    // one leaves the step in force. Returns the slider page now in force.
    int32_t acceptStep(int quantity, const QString& typed, bool enter);

    // The frequency code the test set reports while it follows the mains,
    // on the window's time base; returns that frequency in Hz, unrounded.
    double followMains(uint32_t code);

    // The vectors and steps as a setup file holds them (the diagram's end
    // points are the window's), and back.
    void store(ManualSetup& setup) const;
    void load(const ManualSetup& setup);

private:
    void fullScale(int out[2]) const;

    const ManualLimits& limits_;
    const DeviceState& state_;
};
