/*
 * Drives HotPlugDevices through arrivals and removals and checks what it announces and remembers.
 * A test set with its own ids is remembered on arrival, because its removal is recognised from
 * that memory, whereas an FTDI device is recognised by its vendor flag and never stored.
 */
#include "platform/HotPlug.h"

#include <gtest/gtest.h>

#include <cstdint>

// The decisions of the hot-plug callbacks, on stand-in device pointers (they
// are only compared, never read).
namespace {

// Distinct numbers give distinct, non-null addresses: 1 becomes 16 and 9 becomes 144. Such a
// pointer must not be dereferenced or handed to libusb.
libusb_device* device(uintptr_t n)
{
    return reinterpret_cast<libusb_device*>(n * 16);
}

struct Step {
    const char* what;
    bool arrival;
    uintptr_t device;
    bool ftdiVendor;
    bool present;     // arrivals: reported while watching began
    bool announce;    // arrived() or removed() is emitted
    bool keep;        // arrival: newly remembered; removal: forgotten
};

TEST(HotPlugDevices, PresentAndArrivingTestSetsAreKnownWhenTheyLeave)
{
    // The steps share one HotPlugDevices, so their order matters: device 1 is announced on its
    // first removal, which forgets it, and its second removal is silent. A repeated arrival is
    // announced again but not newly remembered.
    const Step steps[] = {
        {"test set with its own ids, plugged in before the start", true, 1, false, true, false, true},
        {"FTDI device plugged in before the start", true, 2, true, true, false, false},
        {"test set with its own ids plugged in later", true, 3, false, false, true, true},
        {"the same again (a repeated report)", true, 3, false, false, true, false},
        {"FTDI device plugged in later", true, 4, true, false, true, false},
        {"the first test set unplugged", false, 1, false, false, true, true},
        {"the first FTDI device unplugged", false, 2, true, false, true, false},
        {"the later test set unplugged", false, 3, false, false, true, true},
        {"a device that never matched unplugged", false, 9, false, false, false, false},
        {"the first test set's removal reported twice", false, 1, false, false, false, false},
    };
    HotPlugDevices devices;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        if (s.arrival) {
            const auto a = devices.arrived(device(s.device), s.ftdiVendor, s.present);
            EXPECT_EQ(a.announce, s.announce);
            EXPECT_EQ(a.remembered, s.keep);
        } else {
            const auto r = devices.left(device(s.device), s.ftdiVendor);
            EXPECT_EQ(r.announce, s.announce);
            EXPECT_EQ(r.forgotten, s.keep);
        }
    }
    EXPECT_TRUE(devices.remembered().empty());
}

TEST(HotPlugDevices, TakeAllHandsBackWhatIsRemembered)
{
    HotPlugDevices devices;
    devices.arrived(device(1), false, true);
    devices.arrived(device(2), false, false);
    devices.arrived(device(3), true, false);
    // Device 3 is missing because FTDI devices are not remembered. Taking the set also empties it,
    // as the next check shows.
    EXPECT_EQ(devices.takeAll(), (std::set<libusb_device*>{device(1), device(2)}));
    EXPECT_TRUE(devices.remembered().empty());
}

} // namespace
