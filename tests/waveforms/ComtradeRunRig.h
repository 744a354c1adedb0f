#pragma once

// The digigrams window on the waveform run rig, with a real recording
// opened and its channels chosen the way the user chooses them.

#include "SampledRunRig.h"

#include "waveforms/TFormComtrade.h"

#include <QTableWidget>

class ComtradeRunRig : public SampledRunRig<TFormComtrade> {
protected:
    // A feeder recorded by a power-quality meter (COMTRADE 1999, ASCII,
    // 7678 Hz, 0.47 s from -0.042 s): analog channels Ia, Ib, Ic in amperes
    // and Va, Vb, Vc in volts, primary values. Vb sags from 7.8 kV to 5 kV
    // while Ia rises from 135 A to 200 A.
    enum FeederChannel { Ia = 0, Ib, Ic, Va, Vb, Vc };
    static QString feederRecording()
    {
        return QStringLiteral(KELVARY_COMTRADE_DIR "/COMTRADE.jl/1999-ascii-pq.cfg");
    }
    // As a .cfg handed to the program on its command line.
    void openFeeder()
    {
        window->ReadComtradeFile(feederRecording());
        ASSERT_EQ(window->AnalogCount, 6);
    }

    // The output's scale typed into the table (the grid reports the text
    // twice as its editor closes), then the channel's row selected on the
    // data page and the output's button pressed.
    void choose(int output, int channel, double scale)
    {
        const QString text = QString::number(scale);
        window->StringGridACSetEditText(1, output + 1, text);
        window->StringGridACSetEditText(1, output + 1, text);
        window->StringGridChannelsA->setCurrentCell(channel, 0);
        window->ButtonUClick(output);
        ASSERT_EQ(window->ChNumber[output], channel);
        ASSERT_GT(window->series(output).setPoints(), 0u);
    }
    // Both outputs as the end-to-end run plays them: Vb at 1/80 (98 V
    // sagging to 62 V) and Ia at 1/40 (3.4 A rising to 5 A).
    void chooseFeederFault()
    {
        choose(0, Vb, 0.0125);
        choose(1, Ia, 0.025);
    }
};
