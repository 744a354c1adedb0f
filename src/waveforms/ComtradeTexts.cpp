/*
 * Fills the COMTRADE messages from a language file and hands out the set in force as a shared
 * pointer to const. A reload goes through a copy: take the current set, load over it, put the
 * result in force.
 */
#include "waveforms/ComtradeTexts.h"

#include "common/IniFile.h"
#include "common/TextsInForce.h"

#include <utility>

void ComtradeTexts::load(const IniFile& language)
{
    const QString section = QStringLiteral("Digigrams");
    // Pairs each key with a pointer to its member; a message added to the struct needs a row here
    // too, or load() leaves its text unchanged.
    const std::pair<const char*, QString ComtradeTexts::*> keys[] = {
        {"DataShorterThanRecord", &ComtradeTexts::DataShorterThanRecord},
        {"WrongChannelCount", &ComtradeTexts::WrongChannelCount},
        {"TooManyChannels", &ComtradeTexts::TooManyChannels},
        {"FormatNotSupported", &ComtradeTexts::FormatNotSupported},
        {"NoTimeScale", &ComtradeTexts::NoTimeScale},
        {"DataFileTooLarge", &ComtradeTexts::DataFileTooLarge},
        {"FileNotRead", &ComtradeTexts::FileNotRead},
        {"SignalTooLong", &ComtradeTexts::SignalTooLong},
        {"MissingSamples", &ComtradeTexts::MissingSamples},
        {"StampsFromRates", &ComtradeTexts::StampsFromRates},
        {"StoppedAtLine", &ComtradeTexts::StoppedAtLine},
        {"NotANumberAtLine", &ComtradeTexts::NotANumberAtLine},
        {"NoRecords", &ComtradeTexts::NoRecords},
        {"DataBeyondCount", &ComtradeTexts::DataBeyondCount},
        {"DataShorterThanCount", &ComtradeTexts::DataShorterThanCount},
        {"NoDataFile", &ComtradeTexts::NoDataFile},
        {"NoComtradeFile", &ComtradeTexts::NoComtradeFile},
    };
    // The default is whatever this object holds: a key missing from the second of two languages
    // loaded in turn keeps the first one's text, not the built-in Russian.
    for (const auto& [key, text] : keys)
        this->*text = language.ReadString(section, QLatin1String(key), this->*text);
}

std::shared_ptr<const ComtradeTexts> comtradeTexts()
{
    return textsInForce<ComtradeTexts>().get();
}

void setComtradeTexts(const ComtradeTexts& replacement)
{
    textsInForce<ComtradeTexts>().set(replacement);
}

void loadComtradeTexts(const IniFile& language)
{
    // The shared set is const, so the texts are changed in a copy.
    ComtradeTexts texts = *comtradeTexts();
    texts.load(language);
    setComtradeTexts(texts);
}
