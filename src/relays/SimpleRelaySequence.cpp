/*
 * Converts the settings of a simple-relay run into output codes and decides the order of its
 * steps. SimpleRelayLevels fills output blocks and ramp tables and converts codes back to values.
 * SimpleRelaySequence sends nothing itself: step() returns a list of actions for the caller to
 * carry out in order. Each ticked stage passes through SubStep 0 (output zeroed), 1 (initial
 * level) and 2 (measurement), and onOutputStarted() and onContact() report the test set's events
 * for the current one. start() must come before the first step().
 */
#include "relays/SimpleRelaySequence.h"

#include "common/OutputCodes.h"

#include <cmath>
#include <utility>

namespace {

// Saturates instead of wrapping: -5 gives 0 and 0x100000000 gives 0xFFFFFFFF, so an oversized
// level cannot turn into a small one.
uint32_t clampWord32(int64_t v)
{
    return v < 0 ? 0u : v > 0xFFFFFFFFll ? 0xFFFFFFFFu : uint32_t(v);
}

uint16_t clampWord16(int64_t v)
{
    return v < 0 ? uint16_t(0) : v > 0xFFFF ? uint16_t(0xFFFF) : uint16_t(v);
}

} // namespace

// ---- levels.

double SimpleRelayLevels::rampLevel(int k) const
{
    // The ramp of a frequency relay runs between elements 0 and 2; element 1 is the frequency of
    // the second channel, as zeroOutput() shows.
    if (frequency())
        return settings.Freq[2 * k];
    return dc() ? settings.DcLevel[k][r] : settings.AcLevel[k][r];
}

double SimpleRelayLevels::rate() const
{
    // The rate carries no sign, since the direction comes from the order of the start and end
    // levels. A ramp from 10 to 20 in 5 seconds gives 2 per second, as does one from 20 to 10. A
    // time of 0 gives a rate of 0 instead of a division by zero.
    const double time = settings.RampTime[c][r];
    if (time == 0.0)
        return 0.0;
    return std::fabs(rampLevel(1) - rampLevel(0)) / time;
}

double SimpleRelayLevels::setting(int k) const
{
    if (frequency())
        return settings.FreqSetting[k];
    return dc() ? settings.DcSetting[k][r] : settings.AcSetting[k][r];
}

void SimpleRelayLevels::zeroOutput(TOutputBlock& ac, TDcBlock& dc) const
{
    // The parameter dc hides the method of the same name, hence this->.
    if (this->dc()) {
        dc = TDcBlock{};
        return;
    }
    // The amplitudes go to zero but the frequencies stay set.
    ac = TOutputBlock{};
    const double tf = scales.timeFactor;
    ac.Frequency[0] = frequencyCode(settings.Freq[0], tf);
    if (!frequency())
        ac.Frequency[1] = frequencyCode(settings.Freq[1], tf);
}

void SimpleRelayLevels::outputLevel(int k, TOutputBlock& ac, TDcBlock& dc) const
{
    const RampScales& s = scales;
    if (this->dc()) {
        dc = TDcBlock{};
        dc.Word[r] = dcWord(settings.DcLevel[k][r], s.peak[r], s.amplitudeCoef[r]);
        return;
    }
    ac = TOutputBlock{};
    if (frequency()) {
        ac.Frequency[0] = frequencyCode(settings.Freq[2 * k], s.timeFactor);
        // A frequency relay keeps the same voltage at both ends of its range, so the level index
        // is 0 whatever k is.
        ac.Amplitude[0] = amplitudeCode(settings.AcLevel[0][0], s.fullScale[0], s.ratio[0], s.amplitudeCoef[0]);
        return;
    }
    ac.Amplitude[r] = amplitudeCode(settings.AcLevel[k][r], s.fullScale[r], s.ratio[r], s.amplitudeCoef[r]);
    ac.Frequency[0] = frequencyCode(settings.Freq[0], s.timeFactor);
    ac.Frequency[1] = frequencyCode(settings.Freq[1], s.timeFactor);
}

void SimpleRelayLevels::timeStageLevel(double K, const Reference& ref, TOutputBlock& ac, TDcBlock& dc) const
{
    const RampScales& s = scales;
    // The level decides between three ways to get the word, alike for all three quantities. At or
    // above the limit the configured maximum is used; below it a reference captured as a code is
    // scaled as a code, which avoids a round trip through the converted value; otherwise the word
    // is computed from the level.
    const double level = K * ref.value;
    if (this->dc()) {
        dc = TDcBlock{};
        uint16_t word;
        // DC words are centred on 32768, so only the distance from the centre is scaled: code
        // 42768 with K 1.5 gives 10000 * 1.5 + 32768 = 47768. Multiplying the whole word would
        // scale the offset too.
        if (level >= s.peak[r])
            word = dcWord(settings.DcMax[r], s.peak[r], s.amplitudeCoef[r]);
        else if (ref.fromCode)
            word = clampWord16(truncToward((double(ref.code) - 32768.0) * K + 32768.0));
        else
            word = dcWord(level, s.peak[r], s.amplitudeCoef[r]);
        dc.Word[r] = word;
        return;
    }
    ac = TOutputBlock{};
    if (frequency()) {
        uint32_t word;
        // Frequency codes have no offset, so a captured code is multiplied directly: 1000 with K
        // 1.5 gives 1500.
        if (level >= maxFrequency)
            word = clampWord32(roundHalfAway(std::floor(maxFrequency * TwoPow32 / 10000.0) * s.timeFactor));
        else if (ref.fromCode)
            word = clampWord32(truncToward(double(ref.code) * K));
        else
            word = frequencyCode(level, s.timeFactor);
        ac.Frequency[0] = word;
        ac.Amplitude[0] = amplitudeCode(settings.AcLevel[0][0], s.fullScale[0], s.ratio[0], s.amplitudeCoef[0]);
        return;
    }
    uint32_t word;
    // The limit includes the ratio because level does: a full scale of 100 with a ratio of 2 is
    // reached at 200.
    if (level >= s.fullScale[r] * s.ratio[r])
        // The maximum is a terminal value: no ratio.
        word = amplitudeCode(settings.AcMax[r], s.fullScale[r], 1.0, s.amplitudeCoef[r]);
    else if (ref.fromCode)
        word = clampWord32(truncToward(double(ref.code) * K));
    else
        word = amplitudeCode(level, s.fullScale[r], s.ratio[r], s.amplitudeCoef[r]);
    ac.Amplitude[r] = word;
    ac.Frequency[r] = frequencyCode(settings.Freq[r], s.timeFactor);
}

std::vector<uint8_t> SimpleRelayLevels::Ramp::bytes() const
{
    // The command selects which of the two tables follows the command and mask bytes, so it must
    // be set before this call.
    std::vector<uint8_t> out{command, mask};
    if (command == RampDcCommandCode) {
        const auto b = dc.bytes();
        out.insert(out.end(), b.begin(), b.end());
    } else {
        const auto b = ac.bytes();
        out.insert(out.end(), b.begin(), b.end());
    }
    return out;
}

SimpleRelayLevels::Ramp SimpleRelayLevels::rampTable(bool dropout) const
{
    const RampScales& s = scales;
    Ramp ramp;
    // The drop-out ramp runs over the same two levels in reverse.
    const int from = dropout ? 1 : 0;
    const int to = dropout ? 0 : 1;
    if (dc()) {
        ramp.command = RampDcCommandCode;
        ramp.dc.Start[r] = dcWord(settings.DcLevel[from][r], s.peak[r], s.amplitudeCoef[r]);
        ramp.dc.End[r] = dcWord(settings.DcLevel[to][r], s.peak[r], s.amplitudeCoef[r]);
        // A rate too fast for its 16-bit word is refused, not wrapped into
        // another speed: the empty mask makes the ramp refuse to start.
        const std::optional<uint16_t> rateWord = rampDcRateWord(rate(), r, s);
        if (!rateWord)
            return ramp;
        ramp.dc.Rate[r] = *rateWord;
        ramp.mask = ramp.dc.channelMask();
        return ramp;
    }
    ramp.command = RampAcCommandCode;
    if (frequency()) {
        // Equal amplitudes at both ends leave the frequency as the only quantity that moves.
        const uint32_t amplitude =
            amplitudeCode(settings.AcLevel[0][0], s.fullScale[0], s.ratio[0], s.amplitudeCoef[0]);
        ramp.ac.Start.Amplitude[0] = amplitude;
        ramp.ac.End.Amplitude[0] = amplitude;
        ramp.ac.Start.Frequency[0] = frequencyCode(settings.Freq[dropout ? 2 : 0], s.timeFactor);
        ramp.ac.End.Frequency[0] = frequencyCode(settings.Freq[dropout ? 0 : 2], s.timeFactor);
        ramp.ac.Rate[4] = rampFrequencyRateWord(rate(), s);
    } else {
        ramp.ac.Start.Amplitude[r] =
            amplitudeCode(settings.AcLevel[from][r], s.fullScale[r], s.ratio[r], s.amplitudeCoef[r]);
        ramp.ac.End.Amplitude[r] =
            amplitudeCode(settings.AcLevel[to][r], s.fullScale[r], s.ratio[r], s.amplitudeCoef[r]);
        ramp.ac.Rate[r] = rampAmplitudeRateWord(rate(), r, s);
        // Both ends carry the same frequencies, so only the amplitude changes during the ramp.
        for (TOutputBlock* block : {&ramp.ac.Start, &ramp.ac.End}) {
            block->Frequency[0] = frequencyCode(settings.Freq[0], s.timeFactor);
            block->Frequency[1] = frequencyCode(settings.Freq[1], s.timeFactor);
        }
    }
    // The mask is derived from the table's contents, so it is taken once the table is filled.
    ramp.mask = ramp.ac.channelMask();
    return ramp;
}

double SimpleRelayLevels::liveValue(bool dropout, double seconds) const
{
    const double start = rampLevel(0);
    const double end = rampLevel(1);
    // The sign restores the direction that rate() drops. From 10 to 20 in 5 seconds, 2 seconds
    // give 14 on the pick-up ramp and 16 on the drop-out ramp. The result is not limited to the
    // range, so seconds beyond the ramp time run past its end.
    const double a = start > end ? -1.0 : 1.0;
    return dropout ? end - a * seconds * rate() : start + a * seconds * rate();
}

double SimpleRelayLevels::valueInForce(const TOutputBlock& ac, const TDcBlock& dc) const
{
    const RampScales& s = scales;
    if (frequency())
        return frequencyValue(ac.Frequency[0], s.timeFactor);
    if (this->dc())
        return dcValue(dc.Word[r], s.peak[r], s.amplitudeCoef[r]);
    return amplitudeValue(ac.Amplitude[r], s.fullScale[r], s.ratio[r], s.amplitudeCoef[r]);
}

// ---- sequencer.

void SimpleRelaySequence::start(const std::array<bool, 4>& ticked, int repetitions)
{
    // SubStep 0 counts as already done: step() advances before it acts, so its first call gives
    // SubStep 1 of the first ticked stage, with no ZeroOutput action before it.
    ticked_ = ticked;
    repetitions_ = repetitions < 1 ? 1 : repetitions;
    Stage = 0;
    SubStep = 0;
    TestRow = 1;
    StageStartTick = 0;
    stepConfirmed_ = false;
    measured_ = false;
}

bool SimpleRelaySequence::anyTicked() const
{
    for (bool t : ticked_)
        if (t)
            return true;
    return false;
}

std::vector<SimpleRelaySequence::Action> SimpleRelaySequence::step()
{
    // With no stage ticked the walk below would never end; the run then
    // simply waits and the no-operation rule stops it.
    if (!anyTicked())
        return {};

    // After the measurement the next stage begins at SubStep 0. Passing stage 3 sets SubStep to 3,
    // a marker that the row is complete.
    if (++SubStep > 2) {
        SubStep = 0;
        if (++Stage > 3) {
            Stage = 0;
            SubStep = 3;
        }
    }
    // Skips unticked stages. Running off the end sets the same row marker: with stages 0 and 2
    // ticked, the step after stage 2 tries stage 3, then returns to stage 0 with SubStep 3.
    while (!ticked_[Stage]) {
        if (Stage == 3) {
            Stage = 0;
            SubStep = 3;
        } else {
            ++Stage;
        }
    }

    std::vector<Action> actions;
    // With 3 repetitions the marker opens rows 2 and 3, and the third time it ends the run. A new
    // row continues below with its zeroing step, so NewRow and ZeroOutput go out in one list.
    if (SubStep == 3) {
        if (TestRow >= repetitions_)
            return {{Op::FinishTests}};
        ++TestRow;
        actions.push_back({Op::NewRow, TestRow});
        SubStep = 0;
    }

    // Cleared at each step, so that a confirmation or contact belonging to the previous one does
    // not count for this one.
    stepConfirmed_ = false;
    measured_ = false;
    switch (SubStep) {
    case 0:
        actions.push_back({Op::ZeroOutput});
        actions.push_back({Op::StageText, -1});
        break;
    case 1:
        // Stages 2 and 3 become time index 0 and 1, the same t that recordTime() takes.
        if (timeStage())
            actions.push_back({Op::SetTimeStageLevel, Stage - 2});
        else
            actions.push_back({Op::SetOutputLevel, Stage});
        actions.push_back({Op::SendAmplitudeSet});
        actions.push_back({Op::StageText, -1});
        break;
    default:
        if (timeStage()) {
            StageStartTick = 0;
            actions.push_back({Op::StartTimeStage, Stage - 2});
        } else {
            // The order matters: old input times are cleared and the table built before the ramp
            // is sent.
            actions.push_back({Op::ClearDInTimes});
            actions.push_back({Op::BuildRampTable, Stage == 1 ? 1 : 0});
            actions.push_back({Op::SendRamp});
        }
        actions.push_back({Op::StageText, Stage});
        break;
    }
    return actions;
}

SimpleRelaySequence::Confirmation SimpleRelaySequence::onOutputStarted(uint32_t deviceTick)
{
    // Only the measuring step of a time stage needs the tick; all other confirmations just arm the
    // sequencer.
    if (!timeStage() || SubStep < 2)
        return Confirmation::ArmSequencer;
    if (SubStep != 2)
        return Confirmation::Unexpected;
    // A repeated confirmation must not move the start tick, or the measured time would come out
    // too short.
    if (stepConfirmed_)
        return Confirmation::Ignored;
    stepConfirmed_ = true;
    StageStartTick = deviceTick;
    return Confirmation::StepStarted;
}

SimpleRelaySequence::Contact SimpleRelaySequence::onContact(uint32_t eventTick)
{
    Contact contact;
    // An event outside the measuring step, or after the first accepted one, returns the contact as
    // constructed, so contact bounce cannot overwrite a result.
    if (!ticked(Stage) || SubStep != 2 || measured_)
        return contact;
    if (timeStage()) {
        // Before the test set confirmed the step there is no start to time
        // from: the event is not the relay's answer to this step.
        if (!stepConfirmed_)
            return contact;
        contact.kind = Contact::Time;
        contact.index = Stage - 2;
        // Unsigned subtraction stays correct across a wrap of the counter: start 0xFFFFFFF0 and
        // event 0x10 give 32 ticks.
        contact.ticks = eventTick - StageStartTick;
    } else {
        contact.kind = Contact::Value;
        contact.index = Stage;
    }
    measured_ = true;
    return contact;
}

bool SimpleRelaySequence::measuringRamp() const
{
    // Turns false as soon as onContact() accepts the event, even though SubStep is still 2.
    return !timeStage() && SubStep == 2 && !measured_;
}

SimpleRelaySequence::AfterChannelOff SimpleRelaySequence::afterChannelOff(bool runActive, bool channelOff)
{
    if (!runActive)
        return AfterChannelOff::Nothing;
    // During a run, a channel that is off is switched on before the sequence moves to its next
    // step.
    return channelOff ? AfterChannelOff::SwitchOn : AfterChannelOff::NextStep;
}
