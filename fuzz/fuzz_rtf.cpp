// Report files come from users and from the Windows program's rich edit
// control, so the RTF reader must take any bytes without crashing or
// hanging, and what the writer makes of the result must read back and save
// as the same bytes.

#include "FuzzCheck.h"

#include "common/RtfReader.h"
#include "common/RtfWriter.h"

#include <QTextDocument>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 256 * 1024)
        return 0;
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    QTextDocument document;
    QString error;
    if (!readRtf(input, &document, &error))
        CHECK(!error.isEmpty());
    // What was read, whole document or not, is saved the same way.
    const QByteArray once = writeRtf(document);
    QTextDocument again;
    CHECK(readRtf(once, &again));
    CHECK(writeRtf(again) == once);
    (void)joinRtfDocuments({input, once});
    return 0;
}
