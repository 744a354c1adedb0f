#pragma once

#include "platform/FtdiPort.h"

#include <cstdint>
#include <mutex>
#include <shared_mutex>
#include <vector>

#include <string>

struct ftdi_context;
struct libusb_device;

// FTDI's USB vendor id; the test set may also carry ids of its own.
constexpr uint16_t kFtdiVendorId = 0x0403;

// The USB product string of a device; empty when it cannot be read (no
// string, no permission, device gone). Opens the device briefly.
std::string usbProductString(libusb_device* device);

// The USB link to the test set over libftdi1. The device is found by its
// USB product string "ZEKT-124" (on FTDI's vendor id or on ids of its own).
//
// libftdi's synchronous API has no receive event, so received bytes are
// pulled from the chip by short reads (bounded by the 2 ms latency timer)
// into a buffer of our own: queueStatus() and waitReceive() poll the chip,
// read() only takes from that buffer and never touches USB.
//
// Threads: a reader thread may poll while other threads write. Polls and
// writes use separate locks (libusb transfers on one handle are
// thread-safe); open/close/reset/cycle take the lifetime lock exclusively,
// so the context is never freed under a call in flight.
class LibFtdiPort : public FtdiPort {
public:
    LibFtdiPort() = default;
    ~LibFtdiPort() override;
    LibFtdiPort(const LibFtdiPort&) = delete;
    LibFtdiPort& operator=(const LibFtdiPort&) = delete;

    FtStatus open() override;
    FtStatus close() override;
    bool isOpen() const override;

    FtStatus write(const uint8_t* data, size_t size, size_t* written) override;
    FtStatus read(uint8_t* data, size_t size, size_t* got) override;
    FtStatus queueStatus(size_t* rxBytes) override;
    bool waitReceive(uint32_t timeoutMs) override;

    // Each on the open device; FT_DEVICE_NOT_OPENED when closed.
    FtStatus setBaudRate() override;
    FtStatus setDataCharacteristics() override;

    FtStatus purge() override;
    // Resets the chip (SIO reset) and applies the line settings again, as
    // a reset leaves the chip at its defaults.
    FtStatus resetPort() override;
    // Closes the device and opens it again by its product string, with the
    // line settings applied.
    FtStatus cyclePort() override;
    uint32_t libraryVersion() const override;
    // Reads the strings from the open device; FT_DEVICE_NOT_OPENED when closed.
    FtStatus deviceInfo(std::string* serialNumber, std::string* description) override;

    static constexpr const char* kDescription = "ZEKT-124";
    static constexpr int kBaudRate = 921600;

private:
    // Finds and opens the device with its timeouts, latency timer and flow
    // control; the baud rate and line format are set apart.
    FtStatus openLocked();
    void closeLocked();
    FtStatus setBaudRateLocked();
    FtStatus setDataCharacteristicsLocked();
    FtStatus applyLineSettingsLocked();
    // One short read from the chip into the receive buffer. Caller holds
    // the lifetime lock (shared or exclusive).
    FtStatus pollChip();

    mutable std::shared_mutex lifetime_;
    std::mutex readMutex_;
    std::mutex writeMutex_;
    mutable std::mutex bufferMutex_;

    ftdi_context* ftdi_ = nullptr;
    std::vector<uint8_t> rxBuffer_;
};
