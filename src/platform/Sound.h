#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// Beep(frequency, duration) for the whole program. Every beep goes through
// one replaceable sink, so a test can hear what the program would have
// played without a sound card. Callable from any thread.
//
// The default sink plays the tone on the default ALSA output and returns at
// once: a link thread or the main thread that beeps must never wait for the
// sound card. Beeps are played one after another by a worker thread of
// their own; with no (or a busy) audio device the beep is silent. Like
// Windows Beep, frequencies outside 37..32767 Hz and durations <= 0 are
// silent; durations are capped at kMaxBeepMs.
void Beep(int frequencyHz, int durationMs);

// The longest tone the default sink plays, so a wild duration cannot hold
// the speaker for minutes.
inline constexpr int kMaxBeepMs = 5000;
// Beeps waiting to be played beyond this many are dropped, so a flood of
// refused keys cannot queue minutes of sound.
inline constexpr int kMaxQueuedBeeps = 8;
inline constexpr int kBeepSampleRate = 44100;

// The 16-bit mono samples the default sink plays for one beep: a sine of
// frequencyHz lasting durationMs (capped at kMaxBeepMs) at sampleRate, with
// a few milliseconds of fade at both ends so the speaker does not click.
// Empty for a silent beep: frequency outside 37..32767 Hz, or at or above
// half the sample rate (it would alias into a wrong audible tone, while the
// true tone is beyond hearing anyway), or durationMs <= 0.
std::vector<int16_t> toneSamples(int frequencyHz, int durationMs, int sampleRate);

using BeepSink = std::function<void(int frequencyHz, int durationMs)>;

// Installs sink for all later beeps and returns the one it replaces; an
// empty sink brings back the default. A sink may run on any thread and
// must not call Beep itself.
BeepSink setBeepSink(BeepSink sink);

// One beep as the program asked for it.
struct BeepRecord {
    int frequencyHz = 0;
    int durationMs = 0;
    bool operator==(const BeepRecord&) const = default;
};

// Records every beep while it lives, then puts the previous sink back.
// Create and destroy recorders in nesting order (as scopes do).
class SoundRecorder {
public:
    SoundRecorder();
    ~SoundRecorder();
    SoundRecorder(const SoundRecorder&) = delete;
    SoundRecorder& operator=(const SoundRecorder&) = delete;

    std::vector<BeepRecord> beeps() const;
    void clear();

private:
    struct Log {
        mutable std::mutex mutex;
        std::vector<BeepRecord> beeps;
    };
    // Shared with the installed sink, so a beep that another thread is
    // delivering while the recorder goes away writes into memory that
    // still exists.
    std::shared_ptr<Log> log_;
    BeepSink previous_;
};
