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

    // A header and the command it heads: two writes of their own, the header
    // first, with nothing of another sender between them, so the test set
    // reads the header immediately before its command. The header's status
    // is not looked at (a lost header does not stop the command); the
    // command's is returned. The link sends both under its send lock; this
    // plain version is for senders that are alone on their link.
    virtual FtStatus sendAfterHeader(const uint8_t* header, size_t headerSize, const uint8_t* data, size_t size)
    {
        send(header, headerSize);
        return send(data, size);
    }
};
