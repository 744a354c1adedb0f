#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// Beep(frequency, duration) for the whole program. Every beep goes through
// one replaceable sink, so a test can hear what the program would have
// played without a sound card. Callable from any thread.
//
// The default sink is silent: this build has no audio library (Qt
// Multimedia is not installed and the program takes no other audio
// dependency), and the terminal bell would neither carry the frequency and
// length nor reach a user who started the program from the desktop. A tone
// on the default audio output belongs in the default sink once an audio
// library is part of the build.
void Beep(int frequencyHz, int durationMs);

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
