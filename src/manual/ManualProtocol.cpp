/*
 * Collects the state of manual control and writes it out as an RTF report. manualProtocolInput
 * copies the window's view, the ramp values, the output codes, the ratios and the device state
 * into one plain struct and picks which value table applies. buildManualProtocol then works from
 * that struct and the texts, so the output cannot change halfway through a document. The calls on
 * the frame run in the order in which the parts stand in the report. The captions of the start
 * buttons are worked out separately, from the reported run alone.
 */
#include "manual/ManualProtocol.h"

#include "app/AuxSupplyTexts.h"
#include "app/SharedTexts.h"
#include "manual/ManualLimits.h"
#include "manual/ManualRampPage.h"
#include "manual/ManualVectorPage.h"
#include "common/OutputCodes.h"
#include "common/RtfFrame.h"
#include "device/DeviceState.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr double Pi = 3.14159265358979323846;

// Closes the table's group, resets the paragraph format and ends the paragraph. The tables of a
// steady output add a line feed, which RTF readers ignore.
const QByteArray ValueTableEnd = "}\\pard\\par";

double degrees(double radians)
{
    return radians * 180.0 / Pi;
}

// The four rows of a ramp table: start, end, rate, current.
QString rampRowLabel(const ManualProtocolTexts& texts, int kind)
{
    // The numbers follow the storage order of the ramp values, so kind x 2 + channel finds the
    // value that belongs to the label; anything above 2 is labelled as the current value.
    switch (kind) {
    case 0:
        return texts.Coord_start;
    case 1:
        return texts.Coord_end;
    case 2:
        return texts.Coord_dt;
    default:
        return texts.Coord_cur;
    }
}

void rampAcTables(RtfFrame& frame, const ManualProtocolInput& in, const SharedTexts& shared,
                  const ManualProtocolTexts& texts)
{
    // One edge per cell: a column added to the rows needs an entry here as well.
    const QList<int> edges = {2000, 3000, 4000, 5000};
    for (int ch = 0; ch < 2; ++ch) {
        frame.tableStart();
        frame.row(edges,
                  {QByteArray(), RtfFrame::cellText(ch == 0 ? shared.U_V : shared.I_A),
                   RtfFrame::cellText(shared.Faz_gradus), RtfFrame::cellText(shared.f_Hz)},
                  true);
        for (int kind = 0; kind < 4; ++kind) {
            // Example: the rate (kind 2) of the current channel (ch 1) gives 5, so the amplitude
            // is read at 5, the phase at 13 and the frequency at 21.
            const int at = kind * 2 + ch;
            frame.row(edges, {RtfFrame::boldGroup(rampRowLabel(texts, kind)),
                              RtfFrame::cellNumber(in.acRamp[at], 5, 2 + ch),
                              RtfFrame::cellNumber(degrees(in.acRamp[8 + at]), 5, 2),
                              RtfFrame::cellNumber(in.acRamp[16 + at], 6, 2)});
        }
        frame.tableEnd(ValueTableEnd);
    }
}

void rampDcTable(RtfFrame& frame, const ManualProtocolInput& in, const SharedTexts& shared,
                 const ManualProtocolTexts& texts)
{
    // Levels only: a direct output has no phase or frequency, so one table holds both channels
    // side by side.
    const QList<int> edges = {2000, 3000, 4000};
    frame.tableStart();
    frame.row(edges, {QByteArray(), RtfFrame::cellText(shared.U_V), RtfFrame::cellText(shared.I_A)}, true);
    for (int kind = 0; kind < 4; ++kind)
        frame.row(edges, {RtfFrame::boldGroup(rampRowLabel(texts, kind)),
                          RtfFrame::cellNumber(in.dcRamp[kind * 2], 5, 2),
                          RtfFrame::cellNumber(in.dcRamp[kind * 2 + 1], 5, 3)});
    frame.tableEnd(ValueTableEnd);
}

void dcTable(RtfFrame& frame, const ManualProtocolInput& in, const SharedTexts& shared)
{
    const QList<int> edges = {1500, 3000};
    frame.tableStart();
    frame.row(edges, {RtfFrame::boldRun(shared.U_V), RtfFrame::boldRun(shared.I_A)});
    frame.row(edges, {RtfFrame::cellNumber(in.dcU, 5, 2), RtfFrame::cellNumber(in.dcI, 5, 3)});
    frame.tableEnd(ValueTableEnd + '\n');
}

void acTable(RtfFrame& frame, const ManualProtocolInput& in, const SharedTexts& shared)
{
    const QList<int> edges = {750, 1750, 2750, 3750, 4750};
    frame.tableStart();
    frame.row(edges,
              {QByteArray(), RtfFrame::cellText(in.modeItemDc), RtfFrame::cellText(in.modeItemAc),
               RtfFrame::cellText(shared.Faz_gradus), RtfFrame::cellText(shared.f_Hz)},
              true);
    for (int ch = 0; ch < 2; ++ch) {
        // In AC mode no direct part is set, whatever the sliders show.
        const double dc = in.mode == 2 ? (ch == 0 ? in.dcU : in.dcI) : 0.0;
        // The code is a share of FullScaleCode, so a code equal to it prints full scale x ratio,
        // the primary value. The ratio is a double, which keeps the whole product out of integer
        // arithmetic.
        const double amplitude = in.codes[ch] * in.ratio[ch] * in.fullScale[ch] / FullScaleCode;
        // Volts get two decimals and amperes three through 2 + ch. The frequency code is a share
        // of TwoPow32 scaled by 10000, so half of TwoPow32 prints as 5000.00.
        frame.row(edges, {RtfFrame::boldRun(ch == 0 ? shared.U_V : shared.I_A), RtfFrame::cellNumber(dc, 5, 2 + ch),
                          RtfFrame::cellNumber(amplitude, 5, 2 + ch), RtfFrame::cellNumber(degrees(in.phases[ch]), 5, 2),
                          RtfFrame::cellNumber(in.codes[4 + ch] * 10000.0 / TwoPow32, 6, 2)});
    }
    frame.tableEnd(ValueTableEnd + '\n');
}

} // namespace

// One object for the whole program, handed out by writable reference: a language change made
// through it shows in the next protocol that is built with it.
ManualProtocolTexts& manualProtocolTexts()
{
    static ManualProtocolTexts texts;
    return texts;
}

QByteArray buildManualProtocol(const ManualProtocolInput& in, const SharedTexts& shared,
                               const ManualProtocolTexts& texts)
{
    RtfFrame frame;
    frame.documentStart();
    frame.infoBlock(shared.ProtocolTitle + QLatin1Char(' ') + in.appTitle, in.caption, in.headerValues[4],
                    &in.headerValues[0]);
    frame.defaultTab();
    frame.margins(in.page);
    frame.landscapeFlag(in.page);
    frame.title(shared.ProtocolTitle, in.appTitle, in.caption, in.subtitle);
    QList<RtfFrame::HeaderLine> lines;
    for (int i = 0; i < 5; ++i)
        lines.append({in.headerLabels[i], in.headerValues[i]});
    frame.headerLines(lines);
    frame.auxSupplyLine(in.auxPresent, in.auxVoltage, auxSupplyTexts().AuxProtocolLabel, shared.V);
    frame.endOfHeader();
    // Exactly one kind of table is written. There is no default branch, so a compiler that checks
    // enum switches can point out a new kind that is not handled here.
    switch (in.tables) {
    case ManualProtocolInput::Tables::RampAc:
        rampAcTables(frame, in, shared, texts);
        break;
    case ManualProtocolInput::Tables::RampDc:
        rampDcTable(frame, in, shared, texts);
        break;
    case ManualProtocolInput::Tables::Dc:
        dcTable(frame, in, shared);
        break;
    case ManualProtocolInput::Tables::Ac:
        acTable(frame, in, shared);
        break;
    }
    // The diagram's place is fixed here, after the value tables and before the discrete table.
    // That table is already RTF, so it is inserted raw and must have balanced braces.
    frame.pictureMarker();
    frame.raw(in.discreteTable);
    frame.dateLine(shared.TestTime, in.when);
    return frame.bytes();
}

// Leaves appTitle and discreteTable at their empty defaults; a caller that wants them in the
// report sets them on the returned struct before building it.
ManualProtocolInput manualProtocolInput(const ManualProtocolView& view, const ManualVectorPage& vectors,
                                        const ManualRampPage& ramp, const ManualLimits& limits,
                                        const DeviceState& state, const QDateTime& when, const RtfPageSetup& page)
{
    ManualProtocolInput in;
    in.when = when;
    in.page = page;
    in.caption = view.caption;
    if (view.rampPage)
        in.subtitle = view.rampTab;
    for (int i = 0; i < 5; ++i) {
        in.headerLabels[i] = view.headerLabels[i];
        in.headerValues[i] = view.headerValues[i];
    }
    in.auxPresent = state.AuxDcPresent;
    in.auxVoltage = state.AuxVoltage;

    in.mode = view.mode;
    in.modeItemAc = view.modeItemAc;
    in.modeItemDc = view.modeItemDc;
    if (view.rampPage) {
        // The ramp page's tabs: "~" first, "=" second.
        in.tables = view.rampDc ? ManualProtocolInput::Tables::RampDc : ManualProtocolInput::Tables::RampAc;
    } else {
        // Modes 0 and 2 share the AC table; acTable tells them apart by the mode and fills the
        // direct column only for 2.
        in.tables = in.mode == 1 ? ManualProtocolInput::Tables::Dc : ManualProtocolInput::Tables::Ac;
    }
    // The sliders count downwards, so the sign is turned: position -5000 gives 50.00 V, and -2500
    // on the current slider gives 2.500 A. Negating the integer first keeps the middle position
    // from becoming minus zero.
    in.dcU = -view.dcPosition[0] * 0.01;
    in.dcI = -view.dcPosition[1] * 0.001;
    // The lengths come from the source arrays, so the destinations must be at least as long: 24 AC
    // values and 8 DC values.
    std::copy(std::begin(ramp.ac), std::end(ramp.ac), in.acRamp);
    std::copy(std::begin(ramp.dc), std::end(ramp.dc), in.dcRamp);
    for (int i = 0; i < 6; ++i)
        in.codes[i] = vectors.codes[i];
    for (int ch = 0; ch < 2; ++ch) {
        in.phases[ch] = vectors.phases[ch];
        in.ratio[ch] = limits.ratio[ch];
        in.fullScale[ch] = state.FullScale[ch];
    }
    return in;
}

ManualStartCaptions manualStartCaptions(uint8_t generationState, uint8_t activeTestMode)
{
    ManualStartCaptions captions;
    // A run that belongs to another test mode leaves both buttons without Stop.
    if (activeTestMode != 1)
        return captions;
    // At most one caption becomes Stop, as a run is either steady or a ramp; an unlisted state
    // counts as no run.
    switch (generationState) {
    case genAc:
    case genDc:
    case genAcDc:
        captions.vectorStop = true;
        break;
    case genDcRamp:
    case genAcRamp:
        captions.coordStop = true;
        break;
    default:
        break;
    }
    return captions;
}
