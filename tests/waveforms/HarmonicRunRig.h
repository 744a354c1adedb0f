#pragma once

// The harmonics window on the waveform run rig, with its channels set up
// the way a test needs them.

#include "SampledRunRig.h"

#include "waveforms/TFormHarmonic.h"

class HarmonicRunRig : public SampledRunRig<TFormHarmonic> {
protected:
    // Channel U: one component of 100 % at the channel's frequency.
    void sineOnU(double volts, double k = 0.0)
    {
        window->ButtonAddHarmUClick(0);
        window->Harmonics[0][0] = THarmonic{false, 100, 1, 0, k};
        window->Amplitudes[0] = volts;
        window->BuildChannelSeries(0);
    }
    void sineOnI(double amperes)
    {
        window->ButtonAddHarmUClick(1);
        window->Harmonics[1][0] = THarmonic{false, 100, 1, 0, 0};
        window->Amplitudes[1] = amperes;
        window->BuildChannelSeries(1);
    }
};
