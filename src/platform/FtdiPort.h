#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Status codes of the link calls, numbered as the FTDI driver numbers them,
// so that "FT_Write 0x.." texts and the recovery rules read the same values.
enum FtStatus : uint32_t {
    FT_OK = 0,
    FT_INVALID_HANDLE = 1,
    FT_DEVICE_NOT_FOUND = 2,
    FT_DEVICE_NOT_OPENED = 3,
    FT_IO_ERROR = 4,
    FT_INSUFFICIENT_RESOURCES = 5,
    FT_INVALID_PARAMETER = 6,
    FT_INVALID_BAUD_RATE = 7,
    FT_DEVICE_NOT_OPENED_FOR_ERASE = 8,
    FT_DEVICE_NOT_OPENED_FOR_WRITE = 9,
    FT_FAILED_TO_WRITE_DEVICE = 10,
    FT_EEPROM_READ_FAILED = 11,
    FT_EEPROM_WRITE_FAILED = 12,
    FT_EEPROM_ERASE_FAILED = 13,
    FT_EEPROM_NOT_PRESENT = 14,
    FT_EEPROM_NOT_PROGRAMMED = 15,
    FT_INVALID_ARGS = 16,
    FT_NOT_SUPPORTED = 17,
    FT_OTHER_ERROR = 18,
};

const char* ftStatusText(FtStatus status);

// The byte link to the test set: the USB port in the program, the virtual
// test set in tests. The link opens it by the device description
// "ZEKT-124" at 921600 baud, 8 data bits, 2 stop bits, odd parity.
class FtdiPort {
public:
    virtual ~FtdiPort() = default;

    virtual FtStatus open() = 0;
    virtual FtStatus close() = 0;
    virtual bool isOpen() const = 0;

    virtual FtStatus write(const uint8_t* data, size_t size, size_t* written) = 0;
    // Reads up to size bytes that have arrived; never waits.
    virtual FtStatus read(uint8_t* data, size_t size, size_t* got) = 0;
    // Bytes waiting in the receive queue.
    virtual FtStatus queueStatus(size_t* rxBytes) = 0;
    // Waits at most timeoutMs for received bytes; true when some arrived.
    virtual bool waitReceive(uint32_t timeoutMs) = 0;

    // The line settings of the connect, each a call of its own so that the
    // link can report each failure by name: 921600 baud; 8 data bits, 2 stop
    // bits, odd parity. open() leaves them to these calls. A port with no
    // serial line behind it (the virtual test set) has nothing to set.
    virtual FtStatus setBaudRate() { return FT_OK; }
    virtual FtStatus setDataCharacteristics() { return FT_OK; }

    virtual FtStatus purge() = 0;
    // The two recovery calls after an I/O error.
    virtual FtStatus resetPort() = 0;
    virtual FtStatus cyclePort() = 0;
    virtual uint32_t libraryVersion() const = 0;

    // The open device's USB serial number and description strings (the
    // status bar shows the serial number). Either pointer may be null.
    virtual FtStatus deviceInfo(std::string* serialNumber, std::string* description) = 0;
};
