#include "platform/HotPlug.h"

#include "platform/QueuedCall.h"
#include "platform/LibFtdiPort.h"

#include <QTimer>

#include <libusb.h>

#include <sys/time.h>

namespace {

constexpr int kRescanIntervalMs = 1000;
// Bounds how long the destructor may wait for the event thread to notice
// that it should stop.
constexpr long kEventTimeoutUs = 100 * 1000;

} // namespace

HotPlugDevices::Arrival HotPlugDevices::arrived(libusb_device* device, bool ftdiVendor, bool present)
{
    Arrival arrival;
    if (!ftdiVendor)
        arrival.remembered = named_.insert(device).second;
    arrival.announce = !present;
    return arrival;
}

HotPlugDevices::Removal HotPlugDevices::left(libusb_device* device, bool ftdiVendor)
{
    Removal removal;
    removal.forgotten = named_.erase(device) != 0;
    removal.announce = removal.forgotten || ftdiVendor;
    return removal;
}

HotPlug::HotPlug(QObject* parent)
    : QObject(parent)
{
    if (libusb_init(&context_) != 0)
        context_ = nullptr;
    if (context_ && libusb_has_capability(LIBUSB_CAP_HAS_HOTPLUG) && startCallbacks())
        return;
    scanner_ = [this] { return scanUsb(); };
    startRescan(kRescanIntervalMs);
}

HotPlug::HotPlug(Scanner scanner, int intervalMs, QObject* parent)
    : QObject(parent)
    , scanner_(std::move(scanner))
{
    startRescan(intervalMs);
}

HotPlug::~HotPlug()
{
    stop_ = true;
    // Deregistering also interrupts a running round of event handling.
    if (callbackRegistered_)
        libusb_hotplug_deregister_callback(context_, callbackHandle_);
    if (eventThread_.joinable())
        eventThread_.join();
    for (const Event& event : events_)
        libusb_unref_device(event.device);
    events_.clear();
    for (libusb_device* device : devices_.takeAll())
        libusb_unref_device(device);
    if (context_)
        libusb_exit(context_);
}

bool HotPlug::startCallbacks()
{
    const libusb_hotplug_callback_fn callback = [](libusb_context*, libusb_device* device,
                                                   libusb_hotplug_event event, void* self) {
        static_cast<HotPlug*>(self)->queueEvent(device, event == LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED);
        return 0;
    };
    // Every device is watched, not only FTDI's vendor id: the test set may
    // carry ids of its own and is then known by its product string. The
    // devices already plugged in are reported during the registration
    // (ENUMERATE), so a test set with its own ids that is there before the
    // start is known when it is unplugged.
    {
        std::lock_guard lock(eventsMutex_);
        enumerating_ = true;
    }
    const int result = libusb_hotplug_register_callback(context_,
        static_cast<libusb_hotplug_event>(LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED | LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT),
        LIBUSB_HOTPLUG_ENUMERATE, LIBUSB_HOTPLUG_MATCH_ANY, LIBUSB_HOTPLUG_MATCH_ANY,
        LIBUSB_HOTPLUG_MATCH_ANY, callback, this, &callbackHandle_);
    {
        std::lock_guard lock(eventsMutex_);
        enumerating_ = false;
    }
    if (result != LIBUSB_SUCCESS) {
        for (const Event& event : events_)
            libusb_unref_device(event.device);
        events_.clear();
        return false;
    }
    callbackRegistered_ = true;
    eventThread_ = std::thread([this] { eventLoop(); });
    return true;
}

void HotPlug::queueEvent(libusb_device* device, bool arrived)
{
    // Keeps the device valid until the event thread has looked at it.
    libusb_ref_device(device);
    std::lock_guard lock(eventsMutex_);
    events_.push_back({device, arrived, enumerating_});
}

void HotPlug::eventLoop()
{
    while (!stop_) {
        timeval timeout{0, kEventTimeoutUs};
        libusb_handle_events_timeout_completed(context_, &timeout, nullptr);
        std::vector<Event> pending;
        {
            std::lock_guard lock(eventsMutex_);
            pending.swap(events_);
        }
        for (const Event& event : pending) {
            if (!stop_)
                handleEvent(event);
            libusb_unref_device(event.device);
        }
    }
}

void HotPlug::handleEvent(const Event& event)
{
    bool ftdiVendor = false;
    if (event.arrived) {
        if (!matches(event.device, &ftdiVendor))
            return;
        const HotPlugDevices::Arrival arrival = devices_.arrived(event.device, ftdiVendor, event.present);
        if (arrival.remembered)
            libusb_ref_device(event.device);
        if (arrival.announce)
            queueCall(this, [this] { emit arrived(); });
        return;
    }
    libusb_device_descriptor descriptor{};
    ftdiVendor = libusb_get_device_descriptor(event.device, &descriptor) == 0 && descriptor.idVendor == kFtdiVendorId;
    const HotPlugDevices::Removal removal = devices_.left(event.device, ftdiVendor);
    if (removal.forgotten)
        libusb_unref_device(event.device);
    if (removal.announce)
        queueCall(this, [this] { emit removed(); });
}

bool HotPlug::matches(libusb_device* device, bool* ftdiVendor)
{
    libusb_device_descriptor descriptor{};
    if (libusb_get_device_descriptor(device, &descriptor) != 0)
        return false;
    const bool ftdi = descriptor.idVendor == kFtdiVendorId;
    if (ftdiVendor)
        *ftdiVendor = ftdi;
    // Any FTDI device counts even when its name cannot be read (no access
    // yet): the connect attempt then decides whether it is the test set.
    if (ftdi)
        return true;
    if (descriptor.iProduct == 0 || descriptor.bDeviceClass == LIBUSB_CLASS_HUB)
        return false;
    return usbProductString(device) == LibFtdiPort::kDescription;
}

void HotPlug::startRescan(int intervalMs)
{
    // Devices present at start are not news: the program connects to
    // them itself at start-up.
    known_ = scanner_();
    timer_ = new QTimer(this);
    connect(timer_, &QTimer::timeout, this, &HotPlug::rescan);
    timer_->start(intervalMs);
}

void HotPlug::rescan()
{
    const std::set<DeviceKey> current = scanner_();
    int gone = 0;
    int come = 0;
    for (const DeviceKey& key : known_)
        gone += current.count(key) == 0 ? 1 : 0;
    for (const DeviceKey& key : current)
        come += known_.count(key) == 0 ? 1 : 0;
    known_ = current;
    // Removals first: a device re-plugged between two scans must end the
    // old connection before the new one starts.
    for (int i = 0; i < gone; ++i)
        emit removed();
    for (int i = 0; i < come; ++i)
        emit arrived();
}

std::set<HotPlug::DeviceKey> HotPlug::scanUsb()
{
    std::set<DeviceKey> found;
    if (!context_ && libusb_init(&context_) != 0) {
        context_ = nullptr;
        return found;
    }
    libusb_device** list = nullptr;
    const ssize_t count = libusb_get_device_list(context_, &list);
    if (count < 0)
        return found;
    std::map<DeviceKey, bool> seen;
    for (ssize_t i = 0; i < count; ++i) {
        // The address changes when a device enumerates again, so a quick
        // re-plug into the same port still shows as a change.
        DeviceKey key{char(libusb_get_bus_number(list[i])), char(libusb_get_device_address(list[i]))};
        uint8_t ports[8] = {};
        const int depth = libusb_get_port_numbers(list[i], ports, sizeof ports);
        for (int p = 0; p < depth; ++p)
            key.push_back(char(ports[p]));
        const auto before = seen_.find(key);
        const bool match = before != seen_.end() ? before->second : matches(list[i]);
        seen[key] = match;
        if (match)
            found.insert(key);
    }
    libusb_free_device_list(list, 1);
    seen_ = std::move(seen);
    return found;
}
