#pragma once

#include "platform/FtdiPort.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Hands every call to another port, so a test double that watches or bends
// one or two calls overrides just those and the rest still reach the device.
class ForwardingPort : public FtdiPort {
public:
    explicit ForwardingPort(FtdiPort& inner) : inner_(inner) {}

    FtStatus open() override { return inner_.open(); }
    FtStatus close() override { return inner_.close(); }
    bool isOpen() const override { return inner_.isOpen(); }
    FtStatus write(const uint8_t* data, size_t size, size_t* written) override
    {
        return inner_.write(data, size, written);
    }
    FtStatus read(uint8_t* data, size_t size, size_t* got) override { return inner_.read(data, size, got); }
    FtStatus queueStatus(size_t* rxBytes) override { return inner_.queueStatus(rxBytes); }
    bool waitReceive(uint32_t timeoutMs) override { return inner_.waitReceive(timeoutMs); }
    FtStatus purge() override { return inner_.purge(); }
    FtStatus resetPort() override { return inner_.resetPort(); }
    FtStatus cyclePort() override { return inner_.cyclePort(); }
    uint32_t libraryVersion() const override { return inner_.libraryVersion(); }
    FtStatus deviceInfo(std::string* serialNumber, std::string* description) override
    {
        return inner_.deviceInfo(serialNumber, description);
    }

protected:
    FtdiPort& inner() { return inner_; }

private:
    FtdiPort& inner_;
};

// An open port with nothing behind it that never answers: what is written
// to it lands on one line, as the port's writer puts it there.
class SilentLinePort : public FtdiPort {
public:
    FtStatus open() override { return FT_OK; }
    FtStatus close() override { return FT_OK; }
    bool isOpen() const override { return true; }
    FtStatus read(uint8_t*, size_t, size_t* got) override
    {
        *got = 0;
        return FT_OK;
    }
    FtStatus queueStatus(size_t* rxBytes) override
    {
        *rxBytes = 0;
        return FT_OK;
    }
    bool waitReceive(uint32_t) override { return false; }
    FtStatus purge() override { return FT_OK; }
    FtStatus resetPort() override { return FT_OK; }
    FtStatus cyclePort() override { return FT_OK; }
    uint32_t libraryVersion() const override { return 0; }
    FtStatus deviceInfo(std::string*, std::string*) override { return FT_NOT_SUPPORTED; }

    std::mutex mutex; // guards line while writers run
    std::vector<uint8_t> line;
    std::atomic<int> writes{0};
};

// A port with nothing behind it: it keeps every byte written, in order, on
// one line and never answers. With yieldEvery > 0 it takes a write apart
// and lets other threads run between bytes, as a driver may, so that tests
// of the send lock see commands of different threads mix if the lock fails.
class LinePort : public SilentLinePort {
public:
    explicit LinePort(size_t yieldEvery = 0) : yieldEvery_(yieldEvery) {}

    FtStatus write(const uint8_t* data, size_t size, size_t* written) override
    {
        writes.fetch_add(1);
        for (size_t i = 0; i < size; ++i) {
            {
                std::lock_guard<std::mutex> lock(mutex);
                line.push_back(data[i]);
            }
            if (yieldEvery_ != 0 && i % yieldEvery_ == 0)
                std::this_thread::yield();
        }
        *written = size;
        return FT_OK;
    }

private:
    const size_t yieldEvery_;
};

// A port with nothing behind it, like LinePort, for the tests of the send
// lock on real threads. Halfway through every write of more than one byte it
// waits until another sender is at the door, that is, has knocked (announced
// a send it has not finished): without the lock, that sender's bytes would
// land inside this write. The wait blocks and never spins or yields, so a
// busy machine slows the test no more than it slows any blocked thread. A
// write waits for nobody once no other sender is left.
class DoorPort : public SilentLinePort {
public:
    // A sender thread's life on the port: while it is a member, writes of
    // others wait for it to knock.
    class Member {
    public:
        explicit Member(DoorPort& port) : port_(port) { port_.change(members_, +1); }
        ~Member() { port_.change(members_, -1); }
        Member(const Member&) = delete;
        Member& operator=(const Member&) = delete;

    private:
        DoorPort& port_;
        static inline thread_local int members_ = 0;
        friend class DoorPort;
    };
    // Held around one send (or one transaction): the sender is at the door.
    class Knock {
    public:
        explicit Knock(DoorPort& port) : port_(port) { port_.change(knocks_, +1); }
        ~Knock() { port_.change(knocks_, -1); }
        Knock(const Knock&) = delete;
        Knock& operator=(const Knock&) = delete;

    private:
        DoorPort& port_;
        static inline thread_local int knocks_ = 0;
        friend class DoorPort;
    };

    FtStatus write(const uint8_t* data, size_t size, size_t* written) override
    {
        writes.fetch_add(1);
        const size_t half = size / 2;
        append(data, half);
        if (size > 1) {
            std::unique_lock<std::mutex> lock(doorMutex_);
            const int ownKnock = Knock::knocks_ > 0 ? 1 : 0;
            const int ownMember = Member::members_ > 0 ? 1 : 0;
            // The bound only keeps a broken test from hanging.
            if (!door_.wait_for(lock, std::chrono::seconds(10), [&] {
                    return knocking_ - ownKnock > 0 || members_ - ownMember == 0;
                }))
                doorTimeouts.fetch_add(1);
        }
        append(data + half, size - half);
        *written = size;
        return FT_OK;
    }
    std::atomic<int> doorTimeouts{0};

private:
    void append(const uint8_t* data, size_t size)
    {
        std::lock_guard<std::mutex> lock(mutex);
        line.insert(line.end(), data, data + size);
    }
    // Counts this thread in or out as a member or a knocker; the door is
    // told whenever either changes.
    void change(int& own, int delta)
    {
        std::lock_guard<std::mutex> lock(doorMutex_);
        const bool knock = &own == &Knock::knocks_;
        const bool before = own > 0;
        own += delta;
        if ((own > 0) != before)
            (knock ? knocking_ : members_) += delta;
        door_.notify_all();
    }

    std::mutex doorMutex_;
    std::condition_variable door_;
    int knocking_ = 0; // threads at the door now
    int members_ = 0;  // threads that will still send
};

// A port with no test set behind it: every open fails, so code that opens
// the link on start-up can be exercised without a device or simulator.
class AbsentPort : public FtdiPort {
public:
    FtStatus open() override { return FT_DEVICE_NOT_FOUND; }
    FtStatus close() override { return FT_OK; }
    bool isOpen() const override { return false; }
    FtStatus write(const uint8_t*, size_t, size_t*) override { return FT_DEVICE_NOT_OPENED; }
    FtStatus read(uint8_t*, size_t, size_t* got) override
    {
        *got = 0;
        return FT_DEVICE_NOT_OPENED;
    }
    FtStatus queueStatus(size_t*) override { return FT_DEVICE_NOT_OPENED; }
    bool waitReceive(uint32_t) override { return false; }
    FtStatus purge() override { return FT_OK; }
    FtStatus resetPort() override { return FT_OK; }
    FtStatus cyclePort() override { return FT_OK; }
    uint32_t libraryVersion() const override { return 0x10502; }
    FtStatus deviceInfo(std::string*, std::string*) override { return FT_DEVICE_NOT_OPENED; }
};
