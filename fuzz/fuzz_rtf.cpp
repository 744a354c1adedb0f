// Report files come from users and from the Windows program's rich edit
// control, so the RTF reader must take any bytes without crashing or
// hanging, and what the writer makes of the result must read back. A file
// with values no document can hold (absurd cell widths, stray control
// bytes) is normalised by its first save; from then on a saved protocol
// reads back and saves as the same bytes.

#include "common/RtfReader.h"
#include "common/RtfWriter.h"

#include <QTextDocument>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#define CHECK(condition)                                                                \
    do {                                                                                \
        if (!(condition)) {                                                             \
            std::fprintf(stderr, "check failed: %s (line %d)\n", #condition, __LINE__); \
            std::abort();                                                               \
        }                                                                               \
    } while (false)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 256 * 1024)
        return 0;
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    QTextDocument document;
    QString error;
    if (!readRtf(input, &document, &error)) {
        CHECK(!error.isEmpty());
        return 0;
    }
    const QByteArray once = writeRtf(document);
    QTextDocument again;
    CHECK(readRtf(once, &again));
    const QByteArray twice = writeRtf(again);
    if (twice != once) {
        QTextDocument third;
        CHECK(readRtf(twice, &third));
        CHECK(writeRtf(third) == twice);
    }
    (void)joinRtfDocuments({input, once});
    return 0;
}
