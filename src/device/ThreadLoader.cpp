#include "device/ThreadLoader.h"

#include "device/DeviceState.h"
#include "device/LinkSender.h"
#include "device/Protocol.h"
#include "platform/Sound.h"

#include <utility>

namespace {

// A write that failed has left the test set inside a command: it is still
// counting the bytes of the sample array or of a regime, and would take
// whatever comes next as more of them. Run with the transaction still held,
// so no other sender's command can be swallowed as the rest of the upload:
// drop what is queued in the port, reset it (the test set forgets the half
// command) and stop, which puts the test set back in standby.
TThreadLoader::Recovery recover(LinkSender& sender, LinkSender::Transaction& transaction)
{
    TThreadLoader::Recovery r;
    const LinkSender::Clearing clearing = sender.purgeAndReset();
    r.purge = clearing.purge;
    r.reset = clearing.reset;
    // After a failed reset the stop would land in the same half command.
    if (r.reset == FT_OK) {
        static const uint8_t stop[] = {cmdStop};
        r.stopTried = true;
        r.stop = transaction.write(stop, sizeof stop);
    }
    return r;
}

} // namespace

TThreadLoader::TThreadLoader(int kind, const LoaderSource& source, LinkSender& sender, DeviceState& state,
                             LoaderHost& host)
    : Kind(kind), sender_(sender), state_(state), host_(host)
{
    ReadFormSettings(source);
}

void TThreadLoader::ReadFormSettings(const LoaderSource& source)
{
    const std::array<double, 2> ratios = source.ratios();
    Ratios[0] = ratios[0];
    Ratios[1] = ratios[1];
    Tick = source.tick();
    RunTime = source.runTime();
    SampleCount = sampleCount(RunTime, Tick);
    if (Kind == KindComplex) {
        regimes_ = source.regimes();
    } else if (Kind == KindFile) {
        file_ = source.fileUpload();
    } else {
        curves_[0] = source.setCurve(0);
        curves_[1] = source.setCurve(1);
    }
    for (int ch = 0; ch < 2; ++ch) {
        scale_.Ratio[ch] = Ratios[ch];
        scale_.PeakValue[ch] = state_.PeakValue[ch];
        scale_.AmplitudeCoef[ch] = state_.AmplitudeCoef[ch];
    }
}

std::vector<uint8_t> TThreadLoader::BuildSamples() const
{
    static const CurveValues none;
    return buildSamples(SampleCount, curves_[0] ? *curves_[0] : none, curves_[1] ? *curves_[1] : none, scale_);
}

void TThreadLoader::refuse()
{
    result_ = Result::Refused;
    host_.EnableStartControls();
    Beep(RefusalBeepHz, RefusalBeepMs);
}

bool TThreadLoader::sendSamples(const std::vector<uint8_t>& samples)
{
    const std::array<uint8_t, 5> head = loadSamplesHead(SampleCount);
    LinkSender::Transaction transaction(sender_);
    FtStatus status = transaction.write(head.data(), head.size());
    if (status == FT_OK)
        status = transaction.write(samples);
    if (status == FT_OK)
        return true;
    failedStatus_ = status;
    recovery_ = recover(sender_, transaction);
    return false;
}

bool TThreadLoader::sendProgram()
{
    LinkSender::Transaction transaction(sender_);
    auto write = [&](const uint8_t* data, size_t size) {
        // A regime without payload bytes has nothing to write.
        if (size == 0)
            return true;
        const FtStatus status = transaction.write(data, size);
        if (status != FT_OK)
            failedStatus_ = status;
        return status == FT_OK;
    };
    static const uint8_t code[] = {cmdLoadProgram};
    static const uint8_t end[] = {cmdProgramEnd};
    bool ok = write(code, sizeof code);
    for (size_t i = 0; ok && i < regimes_.size(); ++i) {
        const RegimeRecord& r = regimes_[i];
        uint8_t duration[4];
        for (int b = 0; b < 4; ++b)
            duration[b] = uint8_t(r.Duration >> (8 * b));
        ok = write(&r.Type, 1) && write(duration, sizeof duration) && write(&r.StopMask, 1)
             && write(r.Payload.data(), r.Payload.size());
    }
    if (ok)
        ok = write(end, sizeof end);
    if (!ok)
        recovery_ = recover(sender_, transaction);
    return ok;
}

bool TThreadLoader::sendFile()
{
    LinkSender::Transaction transaction(sender_);
    FtStatus status = transaction.write(file_.Header.data(), file_.Header.size());
    // The content only follows a header the test set has: without it the
    // content bytes would be read as commands.
    if (status == FT_OK)
        status = transaction.write(file_.Data);
    if (status == FT_OK)
        return true;
    failedStatus_ = status;
    recovery_ = recover(sender_, transaction);
    return false;
}

void TThreadLoader::run()
{
    if (Kind == KindFile) {
        // The service window checked the file before it started the upload;
        // a command it refused (or never built) is never sent. Not ready:
        // nothing is sent and nothing is said, as for the password. No test
        // mode is set: no output runs from a file.
        host_.BeginUpload(0);
        if (file_.ok() && file_.Header[0] == cmdUploadFile && state_.LinkOpen && state_.DeviceReady) {
            if (sendFile()) {
                result_ = Result::Sent;
            } else {
                result_ = Result::Failed;
                host_.ShowWriteError();
            }
        } else {
            result_ = Result::Refused;
        }
        host_.EndUpload();
        return;
    }

    host_.BeginUpload(SampleCount);

    bool failed = false;
    if (Kind == KindHarmonics || Kind == KindDigigrams) {
        // Built before the transaction: holding the send lock while the
        // array is computed would only delay the reader's answers.
        std::vector<uint8_t> samples = BuildSamples();
        if (state_.LinkOpen && state_.DeviceReady && SampleCount != 0) {
            state_.ActiveTestMode = Kind == KindHarmonics ? 10 : 12;
            failed = !sendSamples(samples);
        } else {
            refuse();
        }
        samples = {}; // freed before the window steps, not at the end of run()
    } else if (Kind == KindComplex && state_.LinkOpen && state_.DeviceReady) {
        state_.ActiveTestMode = 14;
        failed = !sendProgram();
    } else {
        refuse();
    }

    if (failed) {
        result_ = Result::Failed;
        host_.EndUpload();
        if (state_.LinkOpen && state_.DeviceReady)
            host_.ShowWriteError();
        host_.EnableStartControls();
    } else if (result_ == Result::NotRun) {
        result_ = Result::Sent;
    }
    host_.EndUpload();
}
