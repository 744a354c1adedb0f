#pragma once

#include "platform/FtdiPort.h"

#include <cstddef>
#include <cstdint>

// The send path: the bytes of one call reach the link together, whichever
// thread sends. Implemented over the port with one send lock by the link,
// and by recorders in tests.
class CommandSender {
public:
    virtual ~CommandSender() = default;
    virtual FtStatus send(const uint8_t* data, size_t size) = 0;
};
