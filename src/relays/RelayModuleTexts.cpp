/*
 * Supplies the texts of relay windows as lookups and compositions that touch no widget. Captions
 * either come from a fixed table by field name or are put together from a quantity's letter and
 * the SharedTexts passed in, so the latter follow the language. The key tables only say which
 * section and key belong to which widget; the window does the reading. Field and widget names must
 * match the window's own spelling, or the text is silently not applied.
 */
#include "relays/RelayModuleTexts.h"

#include "app/SharedTexts.h"

#include <map>

namespace RelayModuleTexts {

// The map is built once, at the first call. QString reads these literals as UTF-8, so the file
// must stay in that encoding for the Cyrillic captions to survive.
QString builtInCaption(const QString& field)
{
    // A module changes what differs.
    static const std::map<QString, QString> captions{
        {"LabeledEditUmaxAC", "Umax, В:"}, {"LabeledEditImaxAC", "Imax, А:"},
        {"LabeledEditUmaxDC", "Umax, В:"}, {"LabeledEditImaxDC", "Imax, А:"},
        {"LabeledEditUtrans", "U:"},       {"LabeledEditItrans", "I:"},
        {"LabeledEditNsr", "Uср"},         {"LabeledEditNvz", "Uвз"},
        {"LabeledEditKvz", "Kвз"},         {"LabeledEditTsr", "Tср"},
        {"LabeledEditTvz", "Tвз"},         {"LabeledEditK_Tsr", "->"},
        {"LabeledEditK_Tvz", "->"},        {"LabeledEditK_Tsr0", "U/Uср"},
        {"LabeledEditK_Tvz0", "U/Uср"},    {"LabeledEditNom", "Uном"},
        {"LabeledEditNstart", "Uнач"},     {"LabeledEditNstop", "Uкон"},
        {"LabeledEditNshag", "∆U"},        {"LabeledEditTshag1", "∆Tср"},
        {"LabeledEditTshag2", "∆Tвз"},     {"LabeledEditPike", "Tв/п"},
        {"LabeledEditTramp", "Tсбр"},      {"LabeledEditTime", "Время"},
        {"LabeledEditPauza", "Пауза"},     {"LabeledEditUF", "f"},
        {"LabeledEditCount", "Проверок"},
        // The bistable relay's coil voltages and its fixed voltage kind.
        {"LabeledEditUsr", "Uср"},         {"LabeledEditUvz", "Uвз"},
        {"LabeledEditUnom", "Uном"},       {"LabeledEditFnom", "fном"},
        {"LabeledEditUstart", "Uнач"},     {"LabeledEditUstop", "Uкон"},
        {"LabeledEditUshag", "∆U"},
    };
    const auto it = captions.find(field);
    return it == captions.end() ? QString() : it->second;
}

// Any r other than 0 or 1 counts as frequency.
QString liveValueCaption(int r, const SharedTexts& t)
{
    return r == 0 ? t.U_V : r == 1 ? t.I_A : t.f_Hz;
}

QString relativeCaption(const QString& letter, bool nominal, const SharedTexts& t)
{
    return letter + QStringLiteral("/") + letter + (nominal ? t.nom : t.sr);
}

// Only the level captions follow the letter; the time captions are built on t.T. For the letter I,
// LabeledEditNsr gets I + t.sr, while LabeledEditTsr stays t.T + t.sr.
std::vector<std::pair<QString, QString>> testPageCaptions(const QString& letter, const SharedTexts& t)
{
    const QString& L = letter;
    return {{QStringLiteral("LabeledEditNom"), L + t.nom},
            {QStringLiteral("LabeledEditNsr"), L + t.sr},
            {QStringLiteral("LabeledEditNvz"), L + t.vz},
            {QStringLiteral("LabeledEditTsr"), t.T + t.sr},
            {QStringLiteral("LabeledEditTvz"), t.T + t.vz},
            {QStringLiteral("LabeledEditNstart"), L + t.ini},
            {QStringLiteral("LabeledEditNstop"), L + t.fin},
            {QStringLiteral("LabeledEditNshag"), t.DeltaSign + L},
            {QStringLiteral("LabeledEditTshag1"), t.DeltaSign + t.T + t.sr},
            {QStringLiteral("LabeledEditTshag2"), t.DeltaSign + t.T + t.vz}};
}

// These rows go through loadCaption, so each widget must be a field with a label. The static table
// and its string literals last as long as the program, so the returned reference and the raw
// pointers stay valid.
const std::vector<LanguageKey>& configurationCaptionKeys()
{
    // The DC maxima are manual control's texts; the relay's description is
    // the relay windows' own.
    static const std::vector<LanguageKey> keys{
        {"ByHandsMode", "Umax_V", "LabeledEditUmaxDC"},
        {"ByHandsMode", "Imax_A", "LabeledEditImaxDC"},
        {"SimpleRelays", "RelayType", "LabeledEditRelayType"},
        {"SimpleRelays", "OnScheme", "LabeledEdit_On_Scheme"},
        {"SimpleRelays", "Place", "LabeledEdit_Place"},
        {"SimpleRelays", "Nominal", "LabeledEditNominal"},
    };
    return keys;
}

// These rows go through loadGroup, which looks for a QGroupBox; a name of another widget type
// would find nothing.
const std::vector<LanguageKey>& configurationGroupKeys()
{
    static const std::vector<LanguageKey> keys{
        {"ByHandsMode", "DCmax", "GroupBoxPostojannijTok"},
        {"SimpleRelays", "RelayCharacteristics", "GroupBoxCharacteristics"},
        {"SimpleRelays", "RelayConnection", "GroupBoxConnection"},
    };
    return keys;
}

} // namespace RelayModuleTexts
