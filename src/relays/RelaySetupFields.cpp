/*
 * Builds setup-file keys and passes numbers through the limits of the edit fields they belong to.
 * The read methods all end in hold(), and differ in the fallback, the rounding and the treatment
 * of zero.
 */
#include "relays/RelaySetupFields.h"

#include "common/IniFile.h"

QString relaySetupKey(const char* stem, int a)
{
    return QLatin1String(stem) + QString::number(a);
}

// Indices must stay single digits to keep keys distinct: 1, 11 and 11, 1 would both append 111.
QString relaySetupKey(const char* stem, int a, int b)
{
    return relaySetupKey(stem, a) + QString::number(b);
}

QString relaySetupKey(const char* stem, int a, int b, int c)
{
    return relaySetupKey(stem, a, b) + QString::number(c);
}

RelaySetupFieldReader::RelaySetupFieldReader(const IniFile& ini, const std::vector<RelayFieldRow>& table,
                                             const RelayModuleSettings& settings, const RelayDeviceLimits& device)
    : ini_(ini), table_(table), settings_(settings), device_(device)
{
}

double RelaySetupFieldReader::read(const QString& section, const QString& key, double def, const char* field, int c,
                                   int r) const
{
    return hold(ini_.ReadFloat(section, key, def), def, field, c, r, true);
}

double RelaySetupFieldReader::readAsItStands(const QString& section, const QString& key, double def,
                                             const char* field, int c, int r) const
{
    const double value = ini_.ReadFloat(section, key, def);
    // Zero is caught before hold(), whose limits could otherwise replace it.
    return value == 0.0 ? 0.0 : hold(value, def, field, c, r, false);
}

double RelaySetupFieldReader::alsoHold(double value, const char* field, int c, int r) const
{
    // The value is its own default, so one the field refuses comes back unchanged.
    return hold(value, value, field, c, r, true);
}

double RelaySetupFieldReader::hold(double value, double def, const char* field, int c, int r, bool rounded) const
{
    // A copy, so that clearing roundStored leaves the shared table alone. The field must exist in
    // the table.
    RelayFieldRow row = *RelayFields::find(table_, QString::fromLatin1(field));
    row.roundStored = row.roundStored && rounded;
    RelayFieldContext context;
    context.c = c;
    context.r = r;
    context.device = device_;
    return RelayFields::limitFromFile(settings_, row, value, context).value_or(def);
}
