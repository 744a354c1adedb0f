#pragma once

#include <QObject>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

class QTimer;
struct libusb_context;
struct libusb_device;

// What the hot-plug callbacks decide, apart from libusb. Any FTDI device is
// announced on arrival and removal by its vendor id. A test set with ids of
// its own is known by its product string, which cannot be read once it is
// gone, so it is remembered while it is plugged in; those already plugged in
// when watching begins are remembered too (not announced: the program
// connects to them itself at start-up), so that their removal is seen.
class HotPlugDevices {
public:
    struct Arrival {
        bool announce = false; // emit arrived()
        bool remembered = false; // newly remembered: the caller keeps the device alive
    };
    struct Removal {
        bool announce = false; // emit removed()
        bool forgotten = false; // was remembered: the caller lets it go
    };

    // A matching device came (present: it was there when watching began).
    Arrival arrived(libusb_device* device, bool ftdiVendor, bool present);
    Removal left(libusb_device* device, bool ftdiVendor);
    const std::set<libusb_device*>& remembered() const { return named_; }
    // Hands back every remembered device, forgetting them.
    std::set<libusb_device*> takeAll() { return std::exchange(named_, {}); }

private:
    std::set<libusb_device*> named_;
};

// Tells the main window when a test set (or any FTDI device) is plugged in
// or removed. The signals come on the thread that owns the object.
//
// Where libusb supports hot-plug, its callbacks run on a small event thread
// of our own and are handed over as queued calls. Elsewhere a 1 s re-scan
// compares the set of matching devices with the previous one.
class HotPlug : public QObject {
    Q_OBJECT
public:
    // A matching device as a re-scan sees it (bus number, address and port
    // path as bytes); stable while it stays plugged in. A string rather than
    // a byte vector: GCC 12 warns falsely on ordered sets of byte vectors.
    using DeviceKey = std::string;
    using Scanner = std::function<std::set<DeviceKey>()>;

    explicit HotPlug(QObject* parent = nullptr);
    // Always re-scans, with the given scanner and interval; lets a test
    // drive the re-scan without USB devices.
    HotPlug(Scanner scanner, int intervalMs, QObject* parent = nullptr);
    ~HotPlug() override;

    bool usesHotplugCallbacks() const { return eventThread_.joinable(); }

signals:
    void arrived();
    void removed();

private:
    struct Event {
        libusb_device* device;
        bool arrived;
        bool present; // reported while registering: plugged in before the start
    };

    bool startCallbacks();
    void startRescan(int intervalMs);
    void rescan();
    void eventLoop();
    void handleEvent(const Event& event);
    std::set<DeviceKey> scanUsb();
    bool matches(libusb_device* device, bool* ftdiVendor = nullptr);

    // Called by libusb on the event thread, inside its event handling.
    void queueEvent(libusb_device* device, bool arrived);

    libusb_context* context_ = nullptr;
    int callbackHandle_ = 0;
    bool callbackRegistered_ = false;
    std::thread eventThread_;
    std::atomic<bool> stop_{false};
    // Filled by the libusb callback, drained by the event thread after each
    // round of event handling: reading a product string opens the device,
    // which is best not done inside the callback itself.
    std::mutex eventsMutex_;
    std::vector<Event> events_;
    bool enumerating_ = false; // under eventsMutex_
    // Used by the event thread only.
    HotPlugDevices devices_;

    QTimer* timer_ = nullptr;
    Scanner scanner_;
    std::set<DeviceKey> known_;
    // Whether each device of the last scan matched, so that a device is
    // opened for its name once, not every second.
    std::map<DeviceKey, bool> seen_;
};
