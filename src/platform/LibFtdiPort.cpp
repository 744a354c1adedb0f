#include "platform/LibFtdiPort.h"

#include <ftdi.h>
#include <libusb.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>
#include <thread>

namespace {

// A poll of the chip returns within the latency timer when no data waits;
// the timeout only bounds a chip that stopped answering at all.
constexpr int kLatencyMs = 2;
constexpr int kReadTimeoutMs = 100;
// libftdi sends a write in chunks of its write buffer (4 KB), each a bulk
// transfer bounded by this timeout; it does not bound the whole write. A
// chunk takes about 53 ms on the line (921600 baud, 12 bits a byte), so only
// a chip that has stopped taking data runs into it, and an upload of any
// length in one write is not cut short.
constexpr int kWriteTimeoutMs = 5000;
constexpr int kPollChunk = 4096;

} // namespace

std::string usbProductString(libusb_device* device)
{
    libusb_device_descriptor descriptor{};
    if (libusb_get_device_descriptor(device, &descriptor) != 0 || descriptor.iProduct == 0)
        return {};
    libusb_device_handle* handle = nullptr;
    if (libusb_open(device, &handle) != 0)
        return {};
    unsigned char text[256] = {};
    const int length = libusb_get_string_descriptor_ascii(handle, descriptor.iProduct, text, sizeof text);
    libusb_close(handle);
    if (length <= 0)
        return {};
    return std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(length));
}

LibFtdiPort::~LibFtdiPort()
{
    std::unique_lock lock(lifetime_);
    closeLocked();
}

bool LibFtdiPort::isOpen() const
{
    std::shared_lock lock(lifetime_);
    return ftdi_ != nullptr;
}

FtStatus LibFtdiPort::open()
{
    std::unique_lock lock(lifetime_);
    if (ftdi_)
        return FT_OK;
    return openLocked();
}

FtStatus LibFtdiPort::openLocked()
{
    // Without a usable USB stack (no usbfs in a container, say) there is
    // simply no test set to be found.
    ftdi_context* ftdi = ftdi_new();
    if (!ftdi)
        return FT_DEVICE_NOT_FOUND;

    libusb_device** list = nullptr;
    const ssize_t count = libusb_get_device_list(ftdi->usb_ctx, &list);
    if (count < 0) {
        ftdi_free(ftdi);
        return FT_DEVICE_NOT_FOUND;
    }

    // FTDI's own ids first: that is where the test set normally is, and it
    // spares opening unrelated devices just to read their names.
    libusb_device* found = nullptr;
    for (int pass = 0; pass < 2 && !found; ++pass) {
        for (ssize_t i = 0; i < count && !found; ++i) {
            libusb_device_descriptor descriptor{};
            if (libusb_get_device_descriptor(list[i], &descriptor) != 0)
                continue;
            const bool ftdiVendor = descriptor.idVendor == kFtdiVendorId;
            if (ftdiVendor != (pass == 0) || descriptor.iProduct == 0
                || descriptor.bDeviceClass == LIBUSB_CLASS_HUB)
                continue;
            if (usbProductString(list[i]) == kDescription)
                found = list[i];
        }
    }

    FtStatus status = FT_DEVICE_NOT_FOUND;
    if (found) {
        // libusb_open inside keeps its own reference to the device, so the
        // list can be freed right after.
        status = ftdi_usb_open_dev(ftdi, found) == 0 ? FT_OK : FT_DEVICE_NOT_OPENED;
    }
    libusb_free_device_list(list, 1);

    if (status != FT_OK) {
        ftdi_free(ftdi);
        return status;
    }

    ftdi->usb_read_timeout = kReadTimeoutMs;
    ftdi->usb_write_timeout = kWriteTimeoutMs;
    ftdi_ = ftdi;
    // The chip otherwise holds short answers for 16 ms before sending them.
    if (ftdi_set_latency_timer(ftdi_, kLatencyMs) < 0 || ftdi_setflowctrl(ftdi_, SIO_DISABLE_FLOW_CTRL) < 0) {
        closeLocked();
        return FT_IO_ERROR;
    }
    return FT_OK;
}

FtStatus LibFtdiPort::setBaudRateLocked()
{
    const int result = ftdi_set_baudrate(ftdi_, kBaudRate);
    if (result == -1)
        return FT_INVALID_BAUD_RATE; // the chip cannot make this rate
    return result < 0 ? FT_IO_ERROR : FT_OK;
}

FtStatus LibFtdiPort::setDataCharacteristicsLocked()
{
    return ftdi_set_line_property(ftdi_, BITS_8, STOP_BIT_2, ODD) < 0 ? FT_IO_ERROR : FT_OK;
}

FtStatus LibFtdiPort::setBaudRate()
{
    std::unique_lock lock(lifetime_);
    return ftdi_ ? setBaudRateLocked() : FT_DEVICE_NOT_OPENED;
}

FtStatus LibFtdiPort::setDataCharacteristics()
{
    std::unique_lock lock(lifetime_);
    return ftdi_ ? setDataCharacteristicsLocked() : FT_DEVICE_NOT_OPENED;
}

FtStatus LibFtdiPort::applyLineSettingsLocked()
{
    const FtStatus baud = setBaudRateLocked();
    if (baud != FT_OK)
        return baud;
    const FtStatus format = setDataCharacteristicsLocked();
    if (format != FT_OK)
        return format;
    if (ftdi_set_latency_timer(ftdi_, kLatencyMs) < 0 || ftdi_setflowctrl(ftdi_, SIO_DISABLE_FLOW_CTRL) < 0)
        return FT_IO_ERROR;
    return FT_OK;
}

FtStatus LibFtdiPort::close()
{
    std::unique_lock lock(lifetime_);
    if (!ftdi_)
        return FT_DEVICE_NOT_OPENED;
    closeLocked();
    return FT_OK;
}

void LibFtdiPort::closeLocked()
{
    if (!ftdi_)
        return;
    // Fails harmlessly when the device is already gone.
    ftdi_usb_close(ftdi_);
    ftdi_free(ftdi_);
    ftdi_ = nullptr;
    std::lock_guard buffer(bufferMutex_);
    rxBuffer_.clear();
}

FtStatus LibFtdiPort::write(const uint8_t* data, size_t size, size_t* written)
{
    if (written)
        *written = 0;
    std::shared_lock lock(lifetime_);
    if (!ftdi_)
        return FT_DEVICE_NOT_OPENED;
    if (size == 0)
        return FT_OK;
    if (!data || size > static_cast<size_t>(INT_MAX))
        return FT_INVALID_PARAMETER;
    int result;
    {
        std::lock_guard guard(writeMutex_);
        result = ftdi_write_data(ftdi_, data, static_cast<int>(size));
    }
    if (result < 0)
        return FT_IO_ERROR;
    if (written)
        *written = static_cast<size_t>(result);
    // A command that went out only in part is as broken as one that failed.
    return static_cast<size_t>(result) == size ? FT_OK : FT_IO_ERROR;
}

FtStatus LibFtdiPort::pollChip()
{
    uint8_t chunk[kPollChunk];
    int result;
    {
        std::lock_guard guard(readMutex_);
        result = ftdi_read_data(ftdi_, chunk, sizeof chunk);
    }
    if (result == LIBUSB_ERROR_TIMEOUT)
        return FT_OK;
    if (result < 0)
        return FT_IO_ERROR;
    if (result > 0) {
        std::lock_guard buffer(bufferMutex_);
        rxBuffer_.insert(rxBuffer_.end(), chunk, chunk + result);
    }
    return FT_OK;
}

FtStatus LibFtdiPort::read(uint8_t* data, size_t size, size_t* got)
{
    if (got)
        *got = 0;
    std::shared_lock lock(lifetime_);
    if (!ftdi_)
        return FT_DEVICE_NOT_OPENED;
    if (size == 0)
        return FT_OK;
    if (!data)
        return FT_INVALID_PARAMETER;
    std::lock_guard buffer(bufferMutex_);
    const size_t n = std::min(size, rxBuffer_.size());
    std::copy_n(rxBuffer_.begin(), n, data);
    rxBuffer_.erase(rxBuffer_.begin(), rxBuffer_.begin() + static_cast<std::ptrdiff_t>(n));
    if (got)
        *got = n;
    return FT_OK;
}

FtStatus LibFtdiPort::queueStatus(size_t* rxBytes)
{
    if (rxBytes)
        *rxBytes = 0;
    std::shared_lock lock(lifetime_);
    if (!ftdi_)
        return FT_DEVICE_NOT_OPENED;
    // Polling also tells a removed device from a quiet one: the transfer
    // fails once the device is gone.
    const FtStatus status = pollChip();
    if (rxBytes) {
        std::lock_guard buffer(bufferMutex_);
        *rxBytes = rxBuffer_.size();
    }
    return status;
}

bool LibFtdiPort::waitReceive(uint32_t timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        {
            // Taken per step, not for the whole wait, so that a close
            // waits for one poll at most.
            std::shared_lock lock(lifetime_);
            if (!ftdi_)
                return false;
            {
                std::lock_guard buffer(bufferMutex_);
                if (!rxBuffer_.empty())
                    return true;
            }
            if (pollChip() != FT_OK)
                return false;
            std::lock_guard buffer(bufferMutex_);
            if (!rxBuffer_.empty())
                return true;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

FtStatus LibFtdiPort::purge()
{
    std::unique_lock lock(lifetime_);
    if (!ftdi_)
        return FT_DEVICE_NOT_OPENED;
    const int result = ftdi_tcioflush(ftdi_);
    std::lock_guard buffer(bufferMutex_);
    rxBuffer_.clear();
    return result < 0 ? FT_IO_ERROR : FT_OK;
}

FtStatus LibFtdiPort::resetPort()
{
    std::unique_lock lock(lifetime_);
    if (!ftdi_)
        return FT_DEVICE_NOT_OPENED;
    if (ftdi_usb_reset(ftdi_) < 0)
        return FT_IO_ERROR;
    return applyLineSettingsLocked();
}

FtStatus LibFtdiPort::cyclePort()
{
    std::unique_lock lock(lifetime_);
    if (!ftdi_)
        return FT_DEVICE_NOT_OPENED;
    closeLocked();
    const FtStatus status = openLocked();
    return status == FT_OK ? applyLineSettingsLocked() : status;
}

uint32_t LibFtdiPort::libraryVersion() const
{
    const ftdi_version_info version = ftdi_get_library_version();
    return (static_cast<uint32_t>(version.major) << 16) | (static_cast<uint32_t>(version.minor) << 8)
        | static_cast<uint32_t>(version.micro);
}

FtStatus LibFtdiPort::deviceInfo(std::string* serialNumber, std::string* description)
{
    if (serialNumber)
        serialNumber->clear();
    if (description)
        description->clear();
    std::shared_lock lock(lifetime_);
    if (!ftdi_)
        return FT_DEVICE_NOT_OPENED;
    libusb_device* device = ftdi_->usb_dev ? libusb_get_device(ftdi_->usb_dev) : nullptr;
    if (!device)
        return FT_DEVICE_NOT_OPENED;
    // The "2" variant reads through the handle we hold; the plain one would
    // close that handle when it is done.
    char serial[128] = {};
    char product[128] = {};
    if (ftdi_usb_get_strings2(ftdi_, device, nullptr, 0, product, sizeof product, serial, sizeof serial) < 0)
        return FT_IO_ERROR;
    if (serialNumber)
        *serialNumber = serial;
    if (description)
        *description = product;
    return FT_OK;
}
