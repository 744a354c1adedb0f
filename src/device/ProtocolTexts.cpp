/*
 * Turns status, flag and result bytes into display texts by switch or bit test. The functions that
 * take a ProtocolTexts work only from that set and their arguments; the shorter overloads fetch
 * the set in force and pass it on. Unknown status bytes still get a general text, while an unknown
 * upload result gets an empty one.
 */
#include "device/ProtocolTexts.h"

#include "common/TextsInForce.h"

std::shared_ptr<const ProtocolTexts> protocolTexts()
{
    return textsInForce<ProtocolTexts>().get();
}

void setProtocolTexts(const ProtocolTexts& replacement)
{
    textsInForce<ProtocolTexts>().set(replacement);
}

QString statusTextForMode(const ProtocolTexts& texts, uint8_t mode)
{
    switch (mode) {
    case 0: return texts.Standby;
    case 1: return texts.GenerACU;
    case 2: return texts.GenerDCU;
    case 3: return texts.GenerACDC;
    case 4: return texts.DigigramMode;
    case 5: return texts.HarmonMode;
    case 6: return texts.GenerCalibr;
    case 7: return texts.CompoundMode;
    }
    return texts.RZAON;
}

// The numbering differs from statusTextForMode: AC+DC is 10 here, not 3, so states 3 and 6 fall
// through to GenerStarted.
QString statusTextForGenerationState(const ProtocolTexts& texts, uint8_t state)
{
    switch (state) {
    case 0: return texts.Standby;
    case 1:
    case 0xF9: return texts.GenerACU;
    case 2:
    case 0xF8: return texts.GenerDCU;
    case 10: return texts.GenerACDC;
    case 4: return texts.DigigramMode;
    case 5: return texts.HarmonMode;
    case 7: return texts.CompoundMode;
    }
    return texts.GenerStarted;
}

QString statusTextForGenerationState(const ProtocolTexts& texts, uint8_t state, int activeTestMode)
{
    // The test mode overrides the state: state 4 with activeTestMode 10 gives HarmonMode, though
    // state 4 alone gives DigigramMode. With a test mode outside 10 to 13, the state decides.
    if (state == 4 || state == 5) {
        if (activeTestMode == 10 || activeTestMode == 11)
            return texts.HarmonMode;
        if (activeTestMode == 12 || activeTestMode == 13)
            return texts.DigigramMode;
    }
    return statusTextForGenerationState(texts, state);
}

QString protectionTripTextA(const ProtocolTexts& texts, uint8_t a)
{
    QString text;
    if (a & 0x40)
        text += texts.OverheatingOfChannel + QLatin1Char('\n');
    if (a & 0x80)
        text += texts.TriggeringOfProtection + QLatin1Char('\n');
    return text;
}

QString protectionTripTextB(const ProtocolTexts& texts, uint8_t b)
{
    // Bits 4 and 5 of b report a healthy circuit; a clear bit is the fault.
    QString text;
    // With b = 0x10 only CurrentGap is added; 0x30 leaves the text empty and 0 gives both lines.
    if (!(b & 0x10))
        text += texts.VoltageShorting + QLatin1Char('\n');
    if (!(b & 0x20))
        text += texts.CurrentGap;
    return text;
}

QString protectionTripText(const ProtocolTexts& texts, uint8_t a, uint8_t b)
{
    // Part b must come last, because CurrentGap ends without a line feed and text after it would
    // run on.
    return protectionTripTextA(texts, a) + protectionTripTextB(texts, b);
}

QString uploadResultText(const ProtocolTexts& texts, uint8_t result)
{
    switch (result) {
    case 0: return texts.FileLoadingSuccess;
    case 1: return texts.FileTranserError;
    case 2: return texts.FileCreatingError;
    case 3: return texts.FileWrittingError;
    case 4: return texts.FileClosingError;
    }
    return QString();
}

uint32_t uploadResultFlags(uint8_t result)
{
    if (result == 0)
        return MB_ICONEXCLAMATION;
    return result <= 4 ? uint32_t(MB_ICONERROR) : 0u;
}

QString statusTextForMode(uint8_t mode)
{
    // The temporary shared pointer lives until the full expression ends, so the set outlasts the
    // call that reads it.
    return statusTextForMode(*protocolTexts(), mode);
}

QString statusTextForGenerationState(uint8_t state)
{
    return statusTextForGenerationState(*protocolTexts(), state);
}

QString protectionTripText(uint8_t a, uint8_t b)
{
    return protectionTripText(*protocolTexts(), a, b);
}

QString uploadResultText(uint8_t result)
{
    return uploadResultText(*protocolTexts(), result);
}

namespace {

// Two upper-case hexadecimal digits, as the boxes name a command.
QString hexCode(uint8_t code)
{
    // The byte is promoted to an integer, so 8 becomes "8", then "08".
    return QString::number(code, 16).rightJustified(2, QLatin1Char('0')).toUpper();
}

} // namespace

QString writeErrorText(uint8_t code)
{
    return QStringLiteral("Error: FT_Write 0x") + hexCode(code);
}

QString writingFailedText(uint8_t code)
{
    return QStringLiteral("Writing (0x") + hexCode(code) + QStringLiteral(") - failed!");
}
