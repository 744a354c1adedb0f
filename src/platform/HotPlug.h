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
#include <vector>

class QTimer;
struct libusb_context;
struct libusb_device;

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
    // Non-FTDI devices recognised by their product string on arrival; their
    // name cannot be read once they are gone.
    std::set<libusb_device*> namedDevices_;

    QTimer* timer_ = nullptr;
    Scanner scanner_;
    std::set<DeviceKey> known_;
    // Whether each device of the last scan matched, so that a device is
    // opened for its name once, not every second.
    std::map<DeviceKey, bool> seen_;
};
