#pragma once

// A waveform window given one more build of its own, which fails (as a
// build short of memory does) once the test lets it go.

#include "waveforms/BackgroundBuild.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <new>
#include <thread>

template <class Window>
class WithFailingBuild : public Window {
public:
    using Window::Window;
    void startFailingBuild(std::shared_ptr<std::atomic<bool>> letGo)
    {
        this->addBuild()->template start<int>(
            BackgroundBuild::Where::OffThread,
            [letGo](BuildProgress& progress) -> int {
                while (!*letGo) {
                    progress.throwIfCancelled();
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
                throw std::bad_alloc();
            },
            [](int&) {});
    }
};
