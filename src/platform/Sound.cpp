#include "platform/Sound.h"

#include <utility>

namespace {

// Silent: see Sound.h for why there is no tone yet.
void defaultBeep(int, int) {}

std::mutex& sinkMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Held as a shared pointer so that a beep takes its own reference under the
// lock and plays outside it: a tone lasts as long as its duration, and
// other threads must not wait that long just to beep or swap the sink.
std::shared_ptr<const BeepSink>& currentSink()
{
    static std::shared_ptr<const BeepSink> sink;
    return sink;
}

} // namespace

void Beep(int frequencyHz, int durationMs)
{
    std::shared_ptr<const BeepSink> sink;
    {
        std::lock_guard<std::mutex> lock(sinkMutex());
        sink = currentSink();
    }
    if (sink)
        (*sink)(frequencyHz, durationMs);
    else
        defaultBeep(frequencyHz, durationMs);
}

BeepSink setBeepSink(BeepSink sink)
{
    auto next = sink ? std::make_shared<const BeepSink>(std::move(sink)) : nullptr;
    std::lock_guard<std::mutex> lock(sinkMutex());
    std::shared_ptr<const BeepSink> old = std::exchange(currentSink(), std::move(next));
    return old ? *old : BeepSink();
}

SoundRecorder::SoundRecorder() : log_(std::make_shared<Log>())
{
    previous_ = setBeepSink([log = log_](int frequencyHz, int durationMs) {
        std::lock_guard<std::mutex> lock(log->mutex);
        log->beeps.push_back({frequencyHz, durationMs});
    });
}

SoundRecorder::~SoundRecorder()
{
    setBeepSink(std::move(previous_));
}

std::vector<BeepRecord> SoundRecorder::beeps() const
{
    std::lock_guard<std::mutex> lock(log_->mutex);
    return log_->beeps;
}

void SoundRecorder::clear()
{
    std::lock_guard<std::mutex> lock(log_->mutex);
    log_->beeps.clear();
}
