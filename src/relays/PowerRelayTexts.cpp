/*
 * Supplies the words the power-direction steps write, from built-in defaults that a language file
 * can replace. load overwrites the members in place and stepName reads them at call time, so a
 * name asked for after a load is in the new language. Callers share one object through
 * powerRelayTexts(), so a single load reaches them all.
 */
#include "relays/PowerRelayTexts.h"

#include "common/IniFile.h"

QString PowerRelayTexts::stepName(int step) const
{
    // Position is the step number, so the order must follow the steps: 4 gives UsrInom, 10 gives
    // Tsr. The pointers lead to this object's members and pick up reloaded texts.
    const QString* const names[14] = {&SamochodU, &SamochodI, &Phi1, &Phi2, &UsrInom, &UvzInom, &IsrUnom,
                                      &IvzUnom,   &Ssr,       &Svz,  &Tsr,  &Tvz,     &Tper,    &Sobr};
    return step >= 0 && step < 14 ? *names[step] : QString();
}

void PowerRelayTexts::load(const IniFile& language)
{
    const QString own = QStringLiteral("PowerRelay");
    const QString protocol = QStringLiteral("Protocol");
    struct Key {
        // Held by reference, so own and protocol must outlive the table.
        const QString& section;
        const char* key;
        QString PowerRelayTexts::*text;
    };
    // In the order the language file has always been read.
    const Key keys[] = {
        {own, "Etap", &PowerRelayTexts::Etap},           {own, "Result", &PowerRelayTexts::Result},
        {own, "Zone", &PowerRelayTexts::Zone},           {own, "None", &PowerRelayTexts::None},
        {own, "DontWork", &PowerRelayTexts::DontWork},   {own, "RelayWork", &PowerRelayTexts::RelayWork},
        {own, "SamochodU", &PowerRelayTexts::SamochodU}, {own, "SamochodI", &PowerRelayTexts::SamochodI},
        {own, "UsrInom", &PowerRelayTexts::UsrInom},     {own, "UvzInom", &PowerRelayTexts::UvzInom},
        {own, "KvzInom", &PowerRelayTexts::KvzInom},     {own, "SsrInom", &PowerRelayTexts::SsrInom},
        {own, "SvzInom", &PowerRelayTexts::SvzInom},     {own, "IsrUnom", &PowerRelayTexts::IsrUnom},
        {own, "IvzUnom", &PowerRelayTexts::IvzUnom},     {own, "KvzUnom", &PowerRelayTexts::KvzUnom},
        {protocol, "Phi1", &PowerRelayTexts::Phi1},      {protocol, "Phi2", &PowerRelayTexts::Phi2},
        {protocol, "Ssr", &PowerRelayTexts::Ssr},        {protocol, "Svz", &PowerRelayTexts::Svz},
        {protocol, "Tsr", &PowerRelayTexts::Tsr},        {protocol, "Tvz", &PowerRelayTexts::Tvz},
        {protocol, "Tper", &PowerRelayTexts::Tper},      {own, "Sobr", &PowerRelayTexts::Sobr},
        {own, "Phi_mcz_rez", &PowerRelayTexts::Phi_mcz_rez}, {own, "NoConfirmation", &PowerRelayTexts::NoConfirmation},
    };
    // The present text is the fallback, so a second load keeps the first one's words for keys it
    // lacks.
    for (const Key& k : keys)
        this->*k.text = language.ReadString(k.section, QString::fromLatin1(k.key), this->*k.text);
}

PowerRelayTexts& powerRelayTexts()
{
    // Built with the default texts on the first call.
    static PowerRelayTexts texts;
    return texts;
}
