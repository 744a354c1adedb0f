// Sampled waveforms and regime programs: the upload, the state report that
// says what is loaded, the playback tick by tick and its end report.

#include "simulator/VirtualTestSet.h"

#include "common/ByteOrder.h"
#include "device/Protocol.h"
#include "device/UploadBytes.h"

namespace {

// Each pair takes four bytes, so p must have 4 * count readable bytes; the length is not checked
// here. The vector is shared and const, so samples_ and an output segment can hold the same data
// without a copy, and replacing one holder leaves the other intact.
std::shared_ptr<const std::vector<TSamplePair>> decodeSamples(const uint8_t* p, size_t count)
{
    auto samples = std::make_shared<std::vector<TSamplePair>>(count);
    for (size_t i = 0; i < count; ++i)
        (*samples)[i] = TSamplePair::decode(p + 4 * i);
    return samples;
}

} // namespace

// Byte 0 is skipped, bytes 1 to 4 give the pair count and the pairs start at byte 5: a count of 3
// fills bytes 5 to 16. The samples are ready to play at once, whereas a program also needs its end
// byte.
void VirtualTestSet::loadSamples(const HostCommand& command)
{
    const uint64_t tick = tickNow();
    stopRun(tick); // an upload replaces whatever was loaded or running
    const uint32_t count = getU32(command.bytes.data() + 1);
    samples_ = decodeSamples(command.bytes.data() + 5, count);
    loaded_ = Loaded::Samples;
    run_ = Run::Loaded;
    genState_ = config_.sampleState;
    send({msgGenerationState, genState_});
}

void VirtualTestSet::loadProgram(const HostCommand& command)
{
    stopRun(tickNow());
    // The decoder has checked every length; the regimes lie back to back.
    const std::vector<uint8_t>& b = command.bytes;
    // A regime has a six-byte head: type, four bytes of duration, stop mask. The first head sits
    // at byte 1, so its payload starts at byte 7, and a 24-byte payload would put the next head at
    // byte 31.
    size_t at = 1;
    while (at < b.size()) {
        Regime r;
        r.type = b[at];
        r.duration = getU32(b.data() + at + 1);
        r.stopMask = b[at + 5];
        at += 6;
        // The size depends on the duration because a sampled regime carries one pair for each
        // tick, so its duration is also its pair count.
        const size_t payload = size_t(regimePayloadSize(r.type, r.duration));
        if (r.type == regimeSampled)
            r.samples = decodeSamples(b.data() + at, r.duration);
        else
            r.payload.assign(b.begin() + std::ptrdiff_t(at), b.begin() + std::ptrdiff_t(at + payload));
        at += payload;
        program_.push_back(std::move(r));
    }
    // Loaded only when its end byte comes.
    programComplete_ = true;
}

void VirtualTestSet::programEnd()
{
    if (!programComplete_ || run_ != Run::Idle)
        return; // a stray end byte
    // Clearing the flag makes a repeated end byte do nothing until another program is uploaded.
    programComplete_ = false;
    loaded_ = Loaded::Program;
    run_ = Run::Loaded;
    genState_ = 7;
    send({msgGenerationState, genState_});
}

void VirtualTestSet::startPlayback()
{
    if (run_ != Run::Loaded) {
        send({msgCommandRejected}); // nothing loaded to play
        return;
    }
    const uint64_t tick = tickNow();
    beginRun(Run::Playing, tick);
    if (loaded_ == Loaded::Samples) {
        send({msgSamplesStarted});
        // The host sends the samples of ticks 1 to N; the run lasts N + 1 ticks.
        OutputSegment s = OutputSegment::off(tick);
        s.samples = samples_;
        // Started at tick 100 with 3 pairs, the origin is 101 and the end 104: the pairs belong to
        // ticks 101 to 103.
        s.samplesOrigin = tick + 1;
        const uint64_t end = tick + samples_->size() + 1;
        applySegment(s, tick, end);
        playbackEvent_ = atTick(end, [this, end] {
            playbackEvent_ = 0;
            endPlayback(end);
        });
    } else {
        send({msgProgramStarted});
        enterRegime(0, tick);
    }
}

// Regimes of zero duration are skipped, so a program made up only of them ends at the tick it
// started. Each regime starts at the planned end of the one before, not at the time the event
// happens to run, so delays do not add up.
void VirtualTestSet::enterRegime(size_t index, uint64_t tick)
{
    while (index < program_.size() && program_[index].duration == 0)
        ++index;
    if (index >= program_.size()) {
        endPlayback(tick);
        return;
    }
    regime_ = index;
    regimeStart_ = tick;
    const uint64_t end = tick + program_[index].duration;
    applySegment(regimeSegment(program_[index], tick), tick, end);
    playbackEvent_ = atTick(end, [this, index, end] {
        playbackEvent_ = 0;
        enterRegime(index + 1, end);
    });
}

// Words the regime does not set keep what the off segment gives them, and an unknown type returns
// that segment unchanged.
OutputSegment VirtualTestSet::regimeSegment(const Regime& regime, uint64_t tick) const
{
    OutputSegment s = OutputSegment::off(tick);
    const uint8_t* p = regime.payload.data();
    auto setAc = [&s](const uint8_t* block) {
        const TOutputBlock b = TOutputBlock::decode(block);
        for (int i = 0; i < 6; ++i)
            s.word[i] = WordMotion::hold(b.word(i));
        s.acOn = true;
    };
    auto setDc = [&s](const uint8_t* block) {
        const TDcBlock b = TDcBlock::decode(block);
        s.word[WordDcU] = WordMotion::hold(b.Word[0]);
        s.word[WordDcI] = WordMotion::hold(b.Word[1]);
        s.dcOn = true;
    };
    switch (regime.type) {
    case regimeAc: setAc(p); break;
    case regimeDc: setDc(p); break;
    case regimeAcDc:
        setAc(p);
        setDc(p + TOutputBlock::Size);
        break;
    // Byte 0 is a mask, the start block is at byte 1, the end block at byte 25, and a four-byte
    // ramp value for each word follows from byte 49. With a mask of 0x05, words 0 and 2 ramp and
    // the other four hold their start.
    case regimeAcRamp: {
        const TOutputBlock start = TOutputBlock::decode(p + 1);
        const TOutputBlock end = TOutputBlock::decode(p + 25);
        for (int i = 0; i < 6; ++i)
            s.word[i] = (p[0] & (1u << i)) ? WordMotion::ramp(start.word(i), end.word(i), getU32(p + 49 + 4 * i),
                                                               WordMotion::AcDivisor, i == 2 || i == 3)
                                           : WordMotion::hold(start.word(i));
        s.acOn = true;
        break;
    }
    case regimeDcRamp:
        // Bit 0x40 ramps the first DC word and 0x80 the second. Starts are at bytes 1 and 3, ends
        // at 5 and 7, ramp values at 9 and 11.
        for (int ch = 0; ch < 2; ++ch)
            s.word[WordDcU + ch] = (p[0] & (0x40u << ch))
                                       ? WordMotion::ramp(getU16(p + 1 + 2 * ch), getU16(p + 5 + 2 * ch),
                                                          getU16(p + 9 + 2 * ch), WordMotion::DcDivisor, false)
                                       : WordMotion::hold(getU16(p + 1 + 2 * ch));
        s.dcOn = true;
        break;
    case regimeSampled:
        s.samples = regime.samples;
        // No extra tick here, unlike a plain sample run: four pairs entered at tick 500 cover 500
        // to 503, and the next regime starts at 504.
        s.samplesOrigin = tick;
        break;
    }
    return s;
}

void VirtualTestSet::endPlayback(uint64_t tick)
{
    const uint32_t length = finishRun(tick);
    // The waveform stays loaded and can be played again.
    run_ = Run::Loaded;
    // The same value the upload reported when this waveform was loaded.
    genState_ = loaded_ == Loaded::Program ? 7 : config_.sampleState;
    std::vector<uint8_t> m{msgRunEnded, 0, 0, 0, 0};
    putU32(m.data() + 1, length);
    send(m);
}
