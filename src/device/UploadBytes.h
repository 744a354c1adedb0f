#pragma once

#include "common/OutputRecords.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// ---- Sampled waveforms (cmdLoadSamples) ----

// Number of sample pairs of a waveform of runTime seconds at a device tick
// of tick seconds: trunc(runTime / tick - 1), the quotient in 80-bit
// extended precision (1 s at 0.0001 s gives 9998). Not a number, a non-positive tick or a run
// shorter than two ticks give 0 (nothing to send); a count beyond the
// 32-bit field saturates at 0xFFFFFFFF.
uint32_t sampleCount(double runTime, double tick);

// What turns a curve value (at the relay, before the transformation ratio)
// into a sample code, per channel U, I.
struct SampleScale {
    double Ratio[2] = {1.0, 1.0};
    double PeakValue[2] = {0.0, 0.0};
    double AmplitudeCoef[2] = {1.0, 1.0};
};

// count sample pairs, 4 bytes each, built in one allocation: pair k holds
// the U code then the I code of point firstPoint + k of each curve (0 where
// a curve is shorter). Values beyond a channel's range saturate at the
// codes 0 and 65535.
std::vector<uint8_t> samplePairBytes(uint32_t count, size_t firstPoint, std::span<const double> curveU,
                                     std::span<const double> curveI, const SampleScale& scale);

// The 4N bytes of the sample array: points 1..N of the curves; point 0 is
// not sent.
std::vector<uint8_t> buildSamples(uint32_t count, std::span<const double> curveU, std::span<const double> curveI,
                                  const SampleScale& scale);

// The 5 bytes before the sample array: the code and the count N.
std::array<uint8_t, 5> loadSamplesHead(uint32_t count);

// ---- Regime programs (cmdLoadProgram) ----

enum RegimeType : uint8_t {
    regimeAc = 0x55,
    regimeDc = 0x5A,
    regimeAcDc = 0x33,
    regimeAcRamp = 0xA3,
    regimeDcRamp = 0x3A,
    regimeSampled = 0xAA,
};

// One regime as it goes to the test set: a change of an input whose bit is
// set in StopMask ends the regime early.
struct RegimeRecord {
    uint8_t Type = regimeAc;
    uint32_t Duration = 0; // device ticks
    uint8_t StopMask = 0;
    std::vector<uint8_t> Payload;
};

// Payload length the test set reads after a regime of this type (a sampled
// regime carries one sample pair per tick); -1 for an unknown type.
int64_t regimePayloadSize(uint8_t type, uint32_t duration);

RegimeRecord acRegime(uint32_t duration, uint8_t stopMask, const TOutputBlock& block);
RegimeRecord dcRegime(uint32_t duration, uint8_t stopMask, const TDcBlock& block);
RegimeRecord acDcRegime(uint32_t duration, uint8_t stopMask, const TOutputBlock& ac, const TDcBlock& dc);
// A ramp: its channel mask and three blocks (or DC word pairs) in the
// complex-mode window's order.
RegimeRecord acRampRegime(uint32_t duration, uint8_t stopMask, uint8_t channelMask, const TOutputBlock& first,
                          const TOutputBlock& second, const TOutputBlock& third);
RegimeRecord dcRampRegime(uint32_t duration, uint8_t stopMask, uint8_t channelMask, const TDcBlock& first,
                          const TDcBlock& second, const TDcBlock& third);
// The duration is the number of pairs: one pair per tick.
RegimeRecord sampledRegime(uint8_t stopMask, std::span<const TSamplePair> samples);

// The writes of a whole program, in order: the code, then per regime its
// type, duration, stop mask and payload, each a write of its own, then the
// end code. Payloads go out as stored; nothing in them is checked.
std::vector<std::vector<uint8_t>> programWrites(std::span<const RegimeRecord> regimes);

// The most a program upload may carry, code and end byte included: what the
// test set has room for. A longer one is refused before anything is sent.
constexpr uint64_t ProgramMemoryBytes = uint64_t(64) << 20;
// The bytes programWrites sends for these regimes.
uint64_t programUploadSize(std::span<const RegimeRecord> regimes);

// ---- File upload (cmdUploadFile) ----

constexpr int UploadHeaderSize = 15;
constexpr int UploadNameLength = 8;
constexpr int UploadExtensionLength = 3;
constexpr int UploadMaxFileSize = 0xFFFF;

// The two writes of a file upload: the 15-byte header and the file's bytes
// followed by their 8-bit sum. Error is empty when the file fits the header;
// otherwise it says why, and nothing may be sent.
struct UploadFileCommand {
    QString Error;
    std::array<uint8_t, UploadHeaderSize> Header{};
    std::vector<uint8_t> Data;
    bool ok() const { return Error.isEmpty(); }
};

// The refusals of a file upload as the user reads them, in the language in
// force (the service functions window loads them): %1 is the file's name,
// %2 the limit.
struct UploadFileTexts {
    QString UploadNoName = QStringLiteral("Имя файла «%1» не содержит имени до точки.");
    QString UploadNameTooLong = QStringLiteral("Имя файла «%1» длиннее %2 символов.");
    QString UploadFileTooLarge = QStringLiteral("Файл «%1» больше %2 байт.");
};
UploadFileTexts& uploadFileTexts();

// fileName is the name with its extension (a directory part is ignored);
// its characters go out in the OEM code page. The name field takes the part
// before the first ".", the extension field the first three characters after
// the last "." ("A.B.HEX": "A" and "HEX"); a name without a "." goes whole
// with an empty extension. Refused: an empty name part (".hex"), a name part
// over 8 characters, a file over 65,535 bytes.
UploadFileCommand uploadFileCommand(const QString& fileName, const QByteArray& content,
                                    const UploadFileTexts& texts = uploadFileTexts());
