#include "SimulatorFixture.h"

#include "support/HangGuard.h"

#include <chrono>
#include <thread>

// The program's virtual test set: real time, its events on its own thread.
// Short intervals keep the test fast; the tests wait for the events
// themselves, however long a loaded machine takes for them.
TEST(RealTimeTestSet, AnswersAndSendsKeepAlivesByItself)
{
    SimulatorConfig c;
    c.keepAliveIntervalMs = 20;
    c.watchdogMs = 0;
    auto device = VirtualTestSet::onSystemClock(c, true);
    ASSERT_EQ(device->open(), FT_OK);

    const uint8_t poll = cmdPoll;
    size_t n = 0;
    ASSERT_EQ(device->write(&poll, 1, &n), FT_OK);
    ASSERT_TRUE(device->waitReceive(HangGuardMs));
    uint8_t reply[2] = {};
    ASSERT_EQ(device->read(reply, 2, &n), FT_OK);
    EXPECT_EQ(n, 2u);
    EXPECT_EQ(reply[0], msgStatus);

    const Bytes start = cat({{cmdStartAc}, acBlock(0x40000000)});
    ASSERT_EQ(device->write(start.data(), start.size(), &n), FT_OK);
    EXPECT_TRUE(waitUntil([&] {
        device->waitReceive(100);
        return device->trace().messagesOfType(msgKeepAlive).size() >= 3;
    }));
    EXPECT_GT(device->deviceTick(), 500u); // at least 60 ms of 100-us ticks
}

// Host threads write while the event thread ticks; the sanitizers watch.
TEST(RealTimeTestSet, ConcurrentWritersAndReaderKeepCommandsWhole)
{
    SimulatorConfig c;
    c.keepAliveIntervalMs = 1;
    // Only whole commands are in question here; on a loaded machine the
    // device's watchdog must not end the run half way.
    c.watchdogMs = 0;
    auto device = VirtualTestSet::onSystemClock(c, true);
    ASSERT_EQ(device->open(), FT_OK);
    const Bytes start = cat({{cmdStartAc}, acBlock(1000)});
    device->write(start.data(), start.size(), nullptr);
    // Level changes count only once the output runs.
    ASSERT_TRUE(waitUntil([&] { return device->outputRunning(); }));
    std::vector<std::thread> writers;
    for (int w = 0; w < 3; ++w)
        writers.emplace_back([&device] {
            const Bytes set = cat({{cmdSetAc}, acBlock(2000)});
            for (int i = 0; i < 200; ++i)
                device->write(set.data(), set.size(), nullptr);
        });
    std::thread reader([&device] {
        uint8_t buffer[256];
        size_t got = 0;
        for (int i = 0; i < 200; ++i)
            if (device->waitReceive(5))
                device->read(buffer, sizeof buffer, &got);
    });
    for (auto& t : writers)
        t.join();
    reader.join();
    EXPECT_EQ(device->trace().commandsWithCode(cmdSetAc).size(), 600u);
    // The echoes come from the test set's own thread, which a loaded
    // machine may run a little behind the writers.
    waitUntil([&] { return device->trace().messagesOfType(msgAcSet).size() >= 600u; });
    EXPECT_EQ(device->trace().messagesOfType(msgAcSet).size(), 600u);
}
