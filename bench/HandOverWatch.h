#pragma once

#include "device/MainThreadCall.h"

#include <QCoreApplication>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

// A second thread handing over to the main thread every 2 ms, as the link's
// reader does with every message, noting the longest wait: what the link
// would meet while the main thread does whatever the benchmark times.
// Made and stopped on the main thread.
class HandOverWatch {
public:
    HandOverWatch()
        : thread_([this] {
              while (!stop_) {
                  const auto start = std::chrono::steady_clock::now();
                  caller_.call([] {});
                  const double ms =
                      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
                  longestMs_ = std::max(longestMs_.load(), ms);
                  ++handOvers_;
                  std::this_thread::sleep_for(std::chrono::milliseconds(2));
              }
              ended_ = true;
          })
    {
    }
    ~HandOverWatch() { stop(); }
    HandOverWatch(const HandOverWatch&) = delete;
    HandOverWatch& operator=(const HandOverWatch&) = delete;

    // The longest wait of a hand-over, ms.
    double stop()
    {
        stop_ = true;
        // The thread may be waiting for this one to run its hand-over.
        while (!ended_)
            QCoreApplication::processEvents();
        if (thread_.joinable())
            thread_.join();
        return longestMs_;
    }
    int handOvers() const { return handOvers_; }

private:
    MainThreadCaller caller_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> ended_{false};
    std::atomic<double> longestMs_{0.0};
    std::atomic<int> handOvers_{0};
    std::thread thread_;
};
