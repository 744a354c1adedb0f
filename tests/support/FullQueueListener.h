#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QFile>
#include <QString>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

// A local socket of this user's on a path whose listen queue is full: a
// running program whose main thread takes no calls. Calls to it wait for
// room. On acceptAfter it begins, after the delay, to take every call and
// keep what each sent, as a program that has caught up. It goes with its
// socket file.
class FullQueueListener {
public:
    explicit FullQueueListener(const QString& path) : path_(QFile::encodeName(path))
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (size_t(path_.size()) >= sizeof address.sun_path)
            return;
        std::memcpy(address.sun_path, path_.constData(), size_t(path_.size()));
        server_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (server_ < 0 || ::bind(server_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0
            || ::listen(server_, 0) != 0)
            return;
        // Calls that nobody takes, until the queue has no room.
        while (callers_.size() < 64) {
            const int caller = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            if (::connect(caller, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
                ::close(caller);
                full_ = true;
                return;
            }
            callers_.push_back(caller);
        }
    }
    ~FullQueueListener()
    {
        stop_ = true;
        if (taker_.joinable())
            taker_.join();
        for (int caller : callers_)
            ::close(caller);
        if (server_ >= 0) {
            ::close(server_);
            ::unlink(path_.constData());
        }
    }
    FullQueueListener(const FullQueueListener&) = delete;
    FullQueueListener& operator=(const FullQueueListener&) = delete;

    // Listening with its queue full.
    bool full() const { return full_; }

    void acceptAfter(std::chrono::milliseconds delay)
    {
        taker_ = std::thread([this, delay] {
            const auto from = std::chrono::steady_clock::now() + delay;
            while (!stop_ && std::chrono::steady_clock::now() < from)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            // The calls that filled the queue end without a word.
            for (int caller : callers_)
                ::close(caller);
            callers_.clear();
            while (!stop_) {
                pollfd waiting{server_, POLLIN, 0};
                if (::poll(&waiting, 1, 20) != 1)
                    continue;
                const int call = ::accept4(server_, nullptr, nullptr, SOCK_CLOEXEC);
                if (call >= 0)
                    keep(readToEnd(call));
            }
        });
    }

    // What the calls taken so far sent, those that sent something.
    QByteArrayList received() const
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        return received_;
    }

private:
    static QByteArray readToEnd(int call)
    {
        QByteArray bytes;
        char buffer[4096];
        pollfd reading{call, POLLIN, 0};
        while (::poll(&reading, 1, 2000) == 1) {
            const ssize_t n = ::read(call, buffer, sizeof buffer);
            if (n <= 0)
                break;
            bytes.append(buffer, n);
        }
        ::close(call);
        return bytes;
    }
    void keep(const QByteArray& bytes)
    {
        if (bytes.isEmpty())
            return;
        const std::lock_guard<std::mutex> lock(mutex_);
        received_ << bytes;
    }

    QByteArray path_;
    int server_ = -1;
    bool full_ = false;
    std::vector<int> callers_;
    std::atomic<bool> stop_{false};
    std::thread taker_;
    mutable std::mutex mutex_;
    QByteArrayList received_;
};
