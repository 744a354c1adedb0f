/*
 * Carries manual control's settings into the keys of an ini file and back. Writing copies the
 * structure out as it stands, while reading applies the ranges. The read order follows the
 * dependencies: the frame's maximums and ratios come first, because the limits of the steps,
 * vectors and ramp values are worked out from them and from the bounds the caller gives. The
 * dialog functions at the end pass a file name to a shared set of texts.
 */
#include "manual/ManualSetupFile.h"

#include "common/IniFile.h"
#include "common/OutputCodes.h"
#include "manual/ManualRamp.h"
#include "manual/ManualVectorFields.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace {

const QString Increments = QStringLiteral("Increments");
const QString VectorDiagram = QStringLiteral("VectorDiagram");
const QString Coordinates = QStringLiteral("Coordinates");
const QString Mode = QStringLiteral("AC_or_DC");

const char* const StepKeys[4] = {"step_U", "step_I", "step_Phaz", "step_f"};

// Stem and index make a key such as "AC0". The same key appears in [VectorDiagram] and in
// [Coordinates] with another meaning, so the section has to be right as well.
QString key(const char* stem, int index)
{
    return QLatin1String(stem) + QString::number(index);
}

} // namespace

SetupFileFrame manualSetupFrame()
{
    return SetupFileFrame(setupFrameLayout(SetupUnit::ManualMode));
}

uint32_t manualFrequencyCode(double hz)
{
    return frequencyCode(hz, 1.0);
}

void writeManualSetup(IniFile& ini, const ManualSetup& s)
{
    manualSetupFrame().write(ini, s.header, s.maximums);
    // A step is a float: 0.1 is widened to about 0.1000000015, and fileStep rounds it back to the
    // field's decimals on reading.
    for (int i = 0; i < 4; ++i)
        ini.WriteFloat(Increments, QLatin1String(StepKeys[i]), static_cast<double>(s.steps[i]));

    ini.WriteInteger(VectorDiagram, Mode, s.generationMode);
    for (int i = 0; i < 2; ++i) {
        const ManualVector& v = s.vector[i];
        SetupValue::writeCode(ini, VectorDiagram, key("AC", i), v.amplitudeCode);
        SetupValue::writeCode(ini, VectorDiagram, key("f", i), v.frequencyCode);
        ini.WriteFloat(VectorDiagram, key("Phase", i), v.phase);
        ini.WriteInteger(VectorDiagram, key("X", i), v.x);
        ini.WriteInteger(VectorDiagram, key("Y", i), v.y);
        ini.WriteFloat(VectorDiagram, key("DC", i), v.dc);
    }

    ini.WriteInteger(Coordinates, Mode, s.ramp.tab);
    for (int j = 0; j < 6; ++j) {
        ini.WriteFloat(Coordinates, key("DC", j), s.ramp.dc[j]);
        ini.WriteFloat(Coordinates, key("AC", j), s.ramp.ac[j]);
        ini.WriteFloat(Coordinates, key("Phase", j), s.ramp.phase[j]);
        ini.WriteFloat(Coordinates, key("f", j), s.ramp.frequency[j]);
    }
}

ManualSetup readManualSetup(const IniFile& ini, const ManualSetupBounds& bounds)
{
    using SetupValue::readFloat;
    ManualSetup s;
    const SetupFileFrame frame = manualSetupFrame();
    s.header = frame.readHeader(ini);
    s.maximums = frame.readMaximums(ini);
    // The ranges below come from the maximums just read from this file, so this has to stay ahead
    // of them.
    const SetupMaximums& m = s.maximums;
    const double acMax[2] = {m.AC_Umax, m.AC_Imax};
    const double dcMax[2] = {m.DC_Umax, m.DC_Imax};
    const double ratio[2] = {m.kU, m.kI};
    // Held to 1 Hz or more because std::clamp below needs a lower bound, the code of 1 Hz, that
    // does not exceed the upper one.
    const double maxFrequency = bounds.maxFrequency > 1.0 ? bounds.maxFrequency : 1.0;
    double fullScale[2];
    // A full scale of zero or less becomes 0, which narrows the ramp rate ranges to 0 .. 0.
    for (int ch = 0; ch < 2; ++ch)
        fullScale[ch] = bounds.fullScale[ch] > 0 ? bounds.fullScale[ch] : 0.0;

    // Amplitude steps are on the output side, so their limits are the bare maximums without the
    // ratio.
    const double stepMax[4] = {acMax[0], acMax[1], 360.0, maxFrequency};
    for (int i = 0; i < 4; ++i)
        s.steps[i] = ManualVectorFields::fileStep(i, ini.ReadFloat(Increments, QLatin1String(StepKeys[i]), 1.0),
                                                  stepMax[i]);

    const int width = bounds.diagramWidth > 0 ? bounds.diagramWidth : 0;
    // Frequencies as their fields take them: 1 Hz up to the highest.
    const uint32_t leastFrequency = manualFrequencyCode(1.0);
    const uint32_t topFrequency = manualFrequencyCode(maxFrequency);
    for (int i = 0; i < 2; ++i) {
        ManualVector& v = s.vector[i];
        // No range is given for the amplitude code here; ManualVectorPage::holdAmplitudeCode is
        // what lowers a code to the AC maximum.
        v.amplitudeCode = SetupValue::readCode(ini, VectorDiagram, key("AC", i), 0);
        // The default is 50 Hz: 50 x 2^32 / 10000 = 21474836.48, rounded.
        v.frequencyCode = std::clamp(SetupValue::readCode(ini, VectorDiagram, key("f", i), 21474836), leastFrequency,
                                     topFrequency);
        v.phase = ManualRamp::reducePhase(ini.ReadFloat(VectorDiagram, key("Phase", i), 0.0));
        // The width bounds y too, as the diagram is taken as square; with 300 a missing end point
        // lands at 150, 150.
        v.x = SetupValue::readInt(ini, VectorDiagram, key("X", i), width / 2, 0, width);
        v.y = SetupValue::readInt(ini, VectorDiagram, key("Y", i), width / 2, 0, width);
        v.dc = readFloat(ini, VectorDiagram, key("DC", i), 0.0, {-dcMax[i], dcMax[i]});
    }
    s.generationMode = SetupValue::readChoice(ini, VectorDiagram, Mode, 0, 3);

    ManualRampSetup& r = s.ramp;
    for (int j = 0; j < 6; ++j) {
        const int ch = j % 2;
        const bool rate = j >= 4;
        // With a full scale of 300 and a ratio of 1 the voltage rate may reach 105 V/s for DC and
        // 60 V/s for AC. The ratio enters the AC ranges alone, since DC values stay on the output
        // side.
        const SetupRange dc = rate ? SetupRange{0.0, 0.35 * fullScale[ch]} : SetupRange{-dcMax[ch], dcMax[ch]};
        const SetupRange ac = rate ? SetupRange{0.0, 0.2 * fullScale[ch] * ratio[ch]}
                                   : SetupRange{0.0, acMax[ch] * ratio[ch]};
        // Whole-number division: a highest frequency of 1004.9 gives 1004 / 5 = 200 Hz/s.
        const SetupRange f = rate ? SetupRange{0.0, static_cast<double>(static_cast<int>(maxFrequency) / 5)}
                                  : SetupRange{1.0, maxFrequency};
        r.dc[j] = readFloat(ini, Coordinates, key("DC", j), 0.0, dc);
        r.ac[j] = readFloat(ini, Coordinates, key("AC", j), 0.0, ac);
        const double phase = ini.ReadFloat(Coordinates, key("Phase", j), 0.0);
        const SetupRange phaseRate{-ManualRamp::MaxPhaseRate, ManualRamp::MaxPhaseRate};
        // A rate is clamped and not reduced, because taking a turn off it would change the speed,
        // whereas a start or end angle stays the same angle.
        r.phase[j] = rate ? phaseRate.clamp(phase) : ManualRamp::reducePhase(phase);
        r.frequency[j] = readFloat(ini, Coordinates, key("f", j), rate ? 0.0 : 50.0, f);
    }
    r.tab = SetupValue::readChoice(ini, Coordinates, Mode, 0, 2);
    return s;
}

// ---- dialogs ----

ManualDialogTexts& manualDialogTexts()
{
    // One shared instance, handed out by reference: a change to it shows in later dialogs that use
    // the default argument.
    static ManualDialogTexts texts;
    return texts;
}

Dialogs::FileRequest manualOpenDialog(const QString& fileName, const ManualDialogTexts& texts)
{
    return texts.openDialog(fileName);
}

Dialogs::FileRequest manualSaveDialog(const QString& fileName, const ManualDialogTexts& texts)
{
    return texts.saveDialog(fileName);
}
