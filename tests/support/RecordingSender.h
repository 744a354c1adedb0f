#pragma once

#include "device/CommandSender.h"

#include <vector>

// Keeps every send as one entry, so a test sees which bytes went out together.
class RecordingSender : public CommandSender {
public:
    FtStatus send(const uint8_t* data, size_t size) override
    {
        if (failNext > 0) {
            --failNext;
            return FT_IO_ERROR;
        }
        if (failCode >= 0 && size > 0 && data[0] == failCode)
            return FT_IO_ERROR;
        sent.emplace_back(data, data + size);
        return FT_OK;
    }

    std::vector<std::vector<uint8_t>> sent;
    int failNext = 0;
    // Every command starting with this byte fails (-1: none).
    int failCode = -1;
};
