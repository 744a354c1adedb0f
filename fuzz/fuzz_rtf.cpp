// Report files come from users and from the Windows program's rich edit
// control, so the RTF reader must take any bytes without crashing or
// hanging, and what the writer makes of the result must read back and save
// as the same bytes.

#include "FuzzCheck.h"

#include "common/RtfReader.h"
#include "common/RtfWriter.h"

#include <QTextDocument>

#include <cstdint>

namespace {

// A picture's header declares its size: a few bytes of a PNG or DIB ask for
// millions of pixels, which are decoded, kept and written again as PNG, and
// the fuzzer would spend its time there. The read's own limits are tested
// beside it; here a picture of more than a small square is left out.
const RtfLimits fuzzLimits{.picturePixels = 128 * 128, .documentPixels = 4 * 128 * 128};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 256 * 1024)
        return 0;
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    QTextDocument document;
    QString error;
    if (!readRtf(input, &document, &error, fuzzLimits))
        CHECK(!error.isEmpty());
    // What was read, whole document or not, is saved the same way.
    const QByteArray once = writeRtf(document);
    QTextDocument again;
    CHECK(readRtf(once, &again, nullptr, fuzzLimits));
    CHECK(writeRtf(again) == once);
    // Joining reads with the full limits, so the input joins only when it
    // holds no picture; the document written from it (its pictures small)
    // always does.
    (void)joinRtfDocuments({input.contains("\\pict") ? once : input, once});
    return 0;
}
