#include "platform/Sound.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdarg>
#include <deque>
#include <numbers>
#include <thread>
#include <utility>

namespace {

constexpr int kMinBeepHz = 37;
constexpr int kMaxBeepHz = 32767;
// Long enough to hide the step that starting or stopping a sine at full
// amplitude would make (a click), short enough not to blur a 20 ms beep.
constexpr int kFadeMs = 5;
// Well below full scale: a beep is a signal, not an alarm siren.
constexpr double kAmplitude = 0.3 * 32767.0;
// After the device refused to open, beeps stay silent this long instead of
// retrying (and failing) on every key, then the device is tried again in
// case one was plugged in or freed.
constexpr auto kNoAudioRetry = std::chrono::seconds(10);
// Written in pieces this long, so an exit during a long tone stops it
// within one piece instead of waiting the tone out.
constexpr int kChunkFrames = kBeepSampleRate / 50;

// ALSA prints its failures to stderr; with no sound card every beep would
// spill configuration errors into the terminal. A failure already means a
// silent beep, so there is nothing to tell.
void quietAlsaError(const char*, int, const char*, int, const char*, ...) {}

// Plays beeps one after another on the default PCM. The state lives on the
// heap for the life of the process (reachable from a static pointer, so not
// a leak), so a beep that arrives during static destruction, after the
// worker thread has been joined, finds a valid mutex and is just dropped.
class BeepPlayer {
public:
    static BeepPlayer& instance()
    {
        static BeepPlayer* const player = new BeepPlayer;
        // Joins the worker at exit: its destructor runs during static
        // destruction, after main returns.
        static const struct Stopper {
            ~Stopper() { player->stop(); }
        } stopper;
        return *player;
    }

    void enqueue(int frequencyHz, int durationMs)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopping_ || queue_.size() >= static_cast<std::size_t>(kMaxQueuedBeeps))
            return;
        if (!worker_.joinable())
            worker_ = std::thread([this] { run(); });
        queue_.push_back({frequencyHz, durationMs});
        wake_.notify_one();
    }

private:
    BeepPlayer() = default;

    void stop()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
            queue_.clear();
            wake_.notify_one();
        }
        if (worker_.joinable())
            worker_.join();
    }

    bool stopping() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return stopping_;
    }

    void run()
    {
        snd_lib_error_set_handler(quietAlsaError);
        for (;;) {
            BeepRecord beep;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
                if (stopping_)
                    break;
                beep = queue_.front();
                queue_.pop_front();
            }
            play(beep);
        }
        // Frees ALSA's cached configuration, so the process ends without
        // memory that a leak checker would have to be told about.
        snd_config_update_free_global();
    }

    void play(const BeepRecord& beep)
    {
        const auto now = std::chrono::steady_clock::now();
        if (now < noAudioUntil_)
            return;
        const std::vector<int16_t> samples =
            toneSamples(beep.frequencyHz, beep.durationMs, kBeepSampleRate);
        if (samples.empty())
            return;

        snd_pcm_t* pcm = nullptr;
        // Non-blocking open: a missing or busy device fails at once instead
        // of holding the queue until it frees up.
        if (snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) {
            noAudioUntil_ = now + kNoAudioRetry;
            return;
        }
        // Blocking writes from here on: the worker has nothing else to do
        // while the tone plays.
        const bool ready = snd_pcm_nonblock(pcm, 0) >= 0
            && snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED,
                                  1, kBeepSampleRate, 1, 100'000) >= 0;
        if (!ready) {
            snd_pcm_close(pcm);
            noAudioUntil_ = now + kNoAudioRetry;
            return;
        }

        bool ok = true;
        std::size_t done = 0;
        while (ok && done < samples.size()) {
            if (stopping()) {
                ok = false;
                break;
            }
            const auto frames = static_cast<snd_pcm_uframes_t>(
                std::min<std::size_t>(kChunkFrames, samples.size() - done));
            snd_pcm_sframes_t written = snd_pcm_writei(pcm, samples.data() + done, frames);
            if (written < 0)
                // An underrun (the card played everything and waited) is
                // recoverable; anything else ends this beep.
                written = snd_pcm_recover(pcm, static_cast<int>(written), 1) < 0 ? -1 : 0;
            if (written < 0)
                ok = false;
            else
                done += static_cast<std::size_t>(written);
        }
        if (ok)
            snd_pcm_drain(pcm);
        else
            snd_pcm_drop(pcm);
        snd_pcm_close(pcm);
    }

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<BeepRecord> queue_;
    bool stopping_ = false;
    std::thread worker_;
    // Touched by the worker thread only.
    std::chrono::steady_clock::time_point noAudioUntil_{};
};

// Checks the range here too, so a silent beep does not start the worker.
void defaultBeep(int frequencyHz, int durationMs)
{
    if (frequencyHz < kMinBeepHz || frequencyHz > kMaxBeepHz || durationMs <= 0)
        return;
    BeepPlayer::instance().enqueue(frequencyHz, durationMs);
}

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

std::vector<int16_t> toneSamples(int frequencyHz, int durationMs, int sampleRate)
{
    if (frequencyHz < kMinBeepHz || frequencyHz > kMaxBeepHz || durationMs <= 0
        || sampleRate <= 0 || frequencyHz >= sampleRate / 2)
        return {};
    const long long ms = std::min(durationMs, kMaxBeepMs);
    const auto count = static_cast<std::size_t>(ms * sampleRate / 1000);
    std::vector<int16_t> samples(count);
    if (count == 0)
        return samples;
    // Half the tone at most each way, so a beep shorter than two fades
    // still rises and falls.
    const std::size_t fade = std::max<std::size_t>(
        1, std::min<std::size_t>(static_cast<std::size_t>(kFadeMs) * sampleRate / 1000, count / 2));
    const double step = 2.0 * std::numbers::pi * frequencyHz / sampleRate;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t edge = std::min(i, count - 1 - i);
        // Raised cosine: starts and ends at exactly zero with zero slope.
        const double gain = edge >= fade
            ? 1.0
            : 0.5 - 0.5 * std::cos(std::numbers::pi * static_cast<double>(edge) / static_cast<double>(fade));
        samples[i] = static_cast<int16_t>(std::lround(kAmplitude * gain * std::sin(step * static_cast<double>(i))));
    }
    return samples;
}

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
