#include "app/SharedTexts.h"

#include "common/DateTexts.h"
#include "common/FileReasonTexts.h"
#include "common/IniFile.h"
#include "device/DeviceState.h"

#include <iterator>

namespace {

// One shared text: where the language file keeps it and which member holds
// it, either here or in the reader's set. The key is the member's name, so
// the two cannot drift apart; the built-in text is the member's initialiser.
struct TextKey {
    const char* section;
    const char* key;
    QString SharedTexts::* own;
    QString ProtocolTexts::* reader;
};

#define OWN(section, name) TextKey{section, #name, &SharedTexts::name, nullptr}
#define READER(section, name) TextKey{section, #name, nullptr, &ProtocolTexts::name}

// In the order the main window reads them. The sign sits between the two
// blocks (see loadLanguage).
const TextKey firstTexts[] = {
    OWN("StatusBar", LinkON),
    OWN("StatusBar", LinkOff),
    OWN("StatusBar", SynchOn),
    OWN("StatusBar", SynchOff),
    READER("StatusBar", RZAON),
    READER("StatusBar", DOROff),
    OWN("StatusBar", TimeForBar),
    OWN("Protocol", sec),
    OWN("Strings", Ask_SaveProtocol),
    OWN("Strings", NotProtocol),
    OWN("Strings", FileError),
};

const TextKey laterTexts[] = {
    OWN("Protocol", DefName),
    OWN("Protocol", ProtocolTitle),
    OWN("Protocol", TestTime),
    OWN("Protocol", V),
    OWN("Protocol", A),
    OWN("Protocol", Hz),
    OWN("Protocol", U),
    OWN("Protocol", I),
    OWN("Protocol", f),
    OWN("Protocol", T),
    OWN("Protocol", U_V),
    OWN("Protocol", I_A),
    OWN("Protocol", f_Hz),
    OWN("Protocol", Faz_gradus),
    OWN("Protocol", ini),
    OWN("Protocol", fin),
    OWN("Protocol", nom),
    OWN("Protocol", sr),
    OWN("Protocol", vz),
    OWN("Protocol", Nominal),
    OWN("Protocol", Initial),
    OWN("Protocol", Final),
    OWN("SimpleRelays", Diapason),
    OWN("SimpleRelays", AverageValue),
    OWN("SimpleRelays", Sets),
    OWN("SimpleRelays", Pause),

    OWN("Strings", CantClose),
    OWN("Strings", PointsLoading),
    READER("Strings", WritingError),
    READER("Strings", StopByTime),
    READER("Strings", OldDevice),
    READER("Strings", CommandFailed),
    READER("Strings", NotGrounded),
    READER("Strings", OverheatingOfChannel),
    READER("Strings", TriggeringOfProtection),
    READER("Strings", VoltageShorting),
    READER("Strings", CurrentGap),
    READER("Strings", VoltageAmplifierFailure),
    OWN("Strings", RelayDontWork),
    OWN("Strings", Reminder),
    OWN("Strings", Reminder_AUXDC),
    OWN("Strings", CalibrationLoadingSuccess),
    READER("Strings", ImpulseNoise),
    READER("Strings", FileLoadingSuccess),
    READER("Strings", FileTranserError),
    READER("Strings", FileCreatingError),
    READER("Strings", FileWrittingError),
    READER("Strings", FileClosingError),
    READER("Strings", WrongPassword),
    READER("StatusBar", Standby),
    READER("StatusBar", GenerACU),
    READER("StatusBar", GenerDCU),
    READER("StatusBar", GenerACDC),
    READER("StatusBar", DigigramMode),
    READER("StatusBar", HarmonMode),
    READER("StatusBar", GenerCalibr),
    READER("StatusBar", CompoundMode),
    READER("StatusBar", GenerStarted),
    OWN("Strings", Start),
    OWN("Strings", Stop),
    OWN("Strings", UpLoad),
    OWN("Strings", Cancel),
    OWN("Strings", SaveError),
    OWN("Strings", DiskFull),
    OWN("Strings", NotRtf),
    OWN("Strings", Ask_RecoverProtocols),
    OWN("Strings", LanguageNotRead),
};

#undef OWN
#undef READER

template <std::size_t N>
void loadTexts(const TextKey (&table)[N], const IniFile& language, SharedTexts& own, ProtocolTexts& reader)
{
    for (const TextKey& t : table) {
        QString& text = t.own ? own.*(t.own) : reader.*(t.reader);
        text = language.ReadString(QLatin1String(t.section), QLatin1String(t.key), text);
    }
}

} // namespace

bool SharedTexts::sharpSelected(const IniFile& language)
{
    // Unlike a text, the sign does not keep its value when the key is
    // missing: 0, no key or no number all mean "№".
    return language.ReadInteger(QStringLiteral("Protocol"), QStringLiteral("Sharp"), 0) != 0;
}

void SharedTexts::loadLanguage(const IniFile& language)
{
    // The reader's texts are edited in a private copy of the set in force
    // (so texts that other windows keep there survive) and installed at the
    // end in one call.
    ProtocolTexts reader = *protocolTexts();

    loadTexts(firstTexts, language, *this, reader);

    if (sharpSelected(language)) {
        Sharp = QStringLiteral("#");
        NumberSignChar = QLatin1Char('#');
    } else {
        Sharp = QString(QChar(0x2116));
        NumberSignChar = QChar(0x2116);
    }

    loadTexts(laterTexts, language, *this, reader);

    setProtocolTexts(reader);

    // The reasons the file routines give, whichever thread reads or saves.
    setFileReasonTexts(fileReasonsOf(language, *fileReasonTexts()));

    // Dates in the interface's language, not the system locale's.
    DateTexts dates = *dateTexts();
    dates.DateFormat = language.ReadString(QStringLiteral("Strings"), QStringLiteral("DateFormat"), dates.DateFormat);
    dates.TimeFormat = language.ReadString(QStringLiteral("Strings"), QStringLiteral("TimeFormat"), dates.TimeFormat);
    setDateTexts(dates);
}

FileReasonTexts SharedTexts::fileReasonsOf(const IniFile& language, FileReasonTexts reasons)
{
    for (const FileReasonTexts::Key& key : FileReasonTexts::keys())
        reasons.*key.text =
            language.ReadString(QStringLiteral("Strings"), QLatin1String(key.name), reasons.*key.text);
    return reasons;
}

void SharedTexts::resetToBuiltIn()
{
    // The sign and every text from a fresh set; DeltaSign is const and
    // never differs.
    const SharedTexts builtIn;
    for (const TextKey& t : firstTexts)
        if (t.own)
            this->*(t.own) = builtIn.*(t.own);
    for (const TextKey& t : laterTexts)
        if (t.own)
            this->*(t.own) = builtIn.*(t.own);
    Sharp = builtIn.Sharp;
    NumberSignChar = builtIn.NumberSignChar;
    setProtocolTexts(ProtocolTexts{});
    setFileReasonTexts(FileReasonTexts{});
    setDateTexts(DateTexts{});
}

SharedTexts& sharedTexts()
{
    static SharedTexts texts;
    return texts;
}

QString statusLineText(const ProtocolTexts& texts, uint8_t generationState, bool linkOpen, bool deviceReady,
                       int activeTestMode)
{
    if (generationState == 0)
        return linkOpen && deviceReady ? texts.Standby : QString();
    return statusTextForGenerationState(texts, generationState, activeTestMode);
}

QString statusLineText()
{
    const DeviceState& state = deviceState();
    return statusLineText(*protocolTexts(), state.GenerationState, state.LinkOpen, state.DeviceReady,
                          state.ActiveTestMode);
}
