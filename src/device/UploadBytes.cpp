#include "device/UploadBytes.h"

#include "common/ByteOrder.h"
#include "common/CodePages.h"
#include "common/OutputCodes.h"
#include "device/Protocol.h"

#include <cmath>

uint32_t sampleCount(double runTime, double tick)
{
    // A zero or negative tick would make any run "infinitely long"; it can
    // only come from a damaged setting, so it yields an empty waveform.
    if (!(tick > 0.0))
        return 0;
    // The quotient in 80-bit extended precision, as the program has always
    // formed it: 1 s over the double nearest 0.0001 s is just under 10000
    // there, so the count is 9998 (plain doubles round the quotient to 10000).
    const long double n = std::trunc(static_cast<long double>(runTime) / static_cast<long double>(tick) - 1.0L);
    if (!(n > 0.0L))
        return 0;
    if (n > 4294967295.0L)
        return 0xFFFFFFFFu;
    return uint32_t(n);
}

std::vector<uint8_t> samplePairBytes(uint32_t count, size_t firstPoint, std::span<const double> curveU,
                                     std::span<const double> curveI, const SampleScale& scale)
{
    std::vector<uint8_t> out(size_t(count) * TSamplePair::Size);
    uint8_t* p = out.data();
    for (size_t i = firstPoint; i < firstPoint + count; ++i, p += TSamplePair::Size) {
        const double u = i < curveU.size() ? curveU[i] : 0.0;
        const double v = i < curveI.size() ? curveI[i] : 0.0;
        putU16(p, sampleCode(u, scale.PeakValue[0], scale.Ratio[0], scale.AmplitudeCoef[0]));
        putU16(p + 2, sampleCode(v, scale.PeakValue[1], scale.Ratio[1], scale.AmplitudeCoef[1]));
    }
    return out;
}

std::vector<uint8_t> buildSamples(uint32_t count, std::span<const double> curveU, std::span<const double> curveI,
                                  const SampleScale& scale)
{
    return samplePairBytes(count, 1, curveU, curveI, scale);
}

std::array<uint8_t, 5> loadSamplesHead(uint32_t count)
{
    std::array<uint8_t, 5> head{cmdLoadSamples};
    putU32(head.data() + 1, count);
    return head;
}

int64_t regimePayloadSize(uint8_t type, uint32_t duration)
{
    switch (type) {
    case regimeAc: return TOutputBlock::Size;
    case regimeDc: return TDcBlock::Size;
    case regimeAcDc: return TOutputBlock::Size + TDcBlock::Size;
    case regimeAcRamp: return 1 + 3 * TOutputBlock::Size;
    case regimeDcRamp: return 1 + 3 * TDcBlock::Size;
    case regimeSampled: return int64_t(duration) * TSamplePair::Size;
    }
    return -1;
}

namespace {

RegimeRecord regime(uint8_t type, uint32_t duration, uint8_t stopMask)
{
    RegimeRecord r;
    r.Type = type;
    r.Duration = duration;
    r.StopMask = stopMask;
    r.Payload.reserve(size_t(regimePayloadSize(type, duration)));
    return r;
}

} // namespace

RegimeRecord acRegime(uint32_t duration, uint8_t stopMask, const TOutputBlock& block)
{
    RegimeRecord r = regime(regimeAc, duration, stopMask);
    block.append(r.Payload);
    return r;
}

RegimeRecord dcRegime(uint32_t duration, uint8_t stopMask, const TDcBlock& block)
{
    RegimeRecord r = regime(regimeDc, duration, stopMask);
    block.append(r.Payload);
    return r;
}

RegimeRecord acDcRegime(uint32_t duration, uint8_t stopMask, const TOutputBlock& ac, const TDcBlock& dc)
{
    RegimeRecord r = regime(regimeAcDc, duration, stopMask);
    ac.append(r.Payload);
    dc.append(r.Payload);
    return r;
}

RegimeRecord acRampRegime(uint32_t duration, uint8_t stopMask, uint8_t channelMask, const TOutputBlock& first,
                          const TOutputBlock& second, const TOutputBlock& third)
{
    RegimeRecord r = regime(regimeAcRamp, duration, stopMask);
    r.Payload.push_back(channelMask);
    first.append(r.Payload);
    second.append(r.Payload);
    third.append(r.Payload);
    return r;
}

RegimeRecord dcRampRegime(uint32_t duration, uint8_t stopMask, uint8_t channelMask, const TDcBlock& first,
                          const TDcBlock& second, const TDcBlock& third)
{
    RegimeRecord r = regime(regimeDcRamp, duration, stopMask);
    r.Payload.push_back(channelMask);
    first.append(r.Payload);
    second.append(r.Payload);
    third.append(r.Payload);
    return r;
}

RegimeRecord sampledRegime(uint8_t stopMask, std::span<const TSamplePair> samples)
{
    RegimeRecord r = regime(regimeSampled, uint32_t(samples.size()), stopMask);
    r.Payload.resize(samples.size() * TSamplePair::Size);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i].encodeTo(r.Payload.data() + i * TSamplePair::Size);
    return r;
}

std::vector<std::vector<uint8_t>> programWrites(std::span<const RegimeRecord> regimes)
{
    std::vector<std::vector<uint8_t>> writes;
    writes.reserve(2 + 4 * regimes.size());
    writes.push_back({cmdLoadProgram});
    for (const RegimeRecord& r : regimes) {
        writes.push_back({r.Type});
        std::vector<uint8_t> duration;
        ByteWriter(duration).u32(r.Duration);
        writes.push_back(std::move(duration));
        writes.push_back({r.StopMask});
        writes.push_back(r.Payload);
    }
    writes.push_back({cmdProgramEnd});
    return writes;
}

uint64_t programUploadSize(std::span<const RegimeRecord> regimes)
{
    uint64_t size = 2; // the code and the end byte
    for (const RegimeRecord& r : regimes)
        size += 6 + r.Payload.size();
    return size;
}

UploadFileTexts& uploadFileTexts()
{
    static UploadFileTexts texts;
    return texts;
}

UploadFileCommand uploadFileCommand(const QString& fileName, const QByteArray& content, const UploadFileTexts& texts)
{
    UploadFileCommand command;
    const QString name = fileName.mid(fileName.lastIndexOf(u'/') + 1);
    // The name field is what comes before the first dot and the extension
    // what comes after the last, as the test set's own file system reads a
    // name; an extension longer than its field keeps its first characters.
    // A name without any dot is sent whole rather than as a blank name.
    const qsizetype firstDot = name.indexOf(u'.');
    const qsizetype lastDot = name.lastIndexOf(u'.');
    const QByteArray base = toCp866(firstDot < 0 ? name : name.left(firstDot));
    const QByteArray extension =
        lastDot < 0 ? QByteArray() : toCp866(name.mid(lastDot + 1)).left(UploadExtensionLength);

    // A blank name field would store the file under no name at all; a longer
    // name or a larger file cannot be described in the header, and
    // shortening the name would store the file under a name the user did
    // not choose.
    if (base.isEmpty()) {
        command.Error = texts.UploadNoName.arg(name);
        return command;
    }
    if (base.size() > UploadNameLength) {
        command.Error = texts.UploadNameTooLong.arg(name).arg(UploadNameLength);
        return command;
    }
    if (content.size() > UploadMaxFileSize) {
        command.Error = texts.UploadFileTooLarge.arg(name).arg(UploadMaxFileSize);
        return command;
    }

    std::array<uint8_t, UploadHeaderSize>& h = command.Header;
    h.fill(' ');
    h[0] = cmdUploadFile;
    for (qsizetype i = 0; i < base.size(); ++i)
        h[1 + i] = uint8_t(base[i]);
    h[9] = '.';
    for (qsizetype i = 0; i < extension.size(); ++i)
        h[10 + i] = uint8_t(extension[i]);
    putU16(h.data() + 13, uint16_t(content.size()));

    command.Data.reserve(size_t(content.size()) + 1);
    uint8_t sum = 0;
    for (const char c : content) {
        command.Data.push_back(uint8_t(c));
        sum = uint8_t(sum + uint8_t(c));
    }
    command.Data.push_back(sum);
    return command;
}
