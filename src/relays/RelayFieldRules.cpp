/*
 * Turns field names into table rows and passes reading and storing on to RelayFields. text only
 * reads the settings, while accept changes them and reports what the window must do next: take a
 * new count, apply the device limits again, or show some fields anew. No widget is touched here.
 */
#include "relays/RelayFieldRules.h"

#include "common/Numbers.h"

const RelayFieldRow* RelayFieldRules::row(const QString& name) const
{
    return RelayFields::find(table_, name);
}

bool RelayFieldRules::isSettingField(const QString& name)
{
    static const QStringList names{"LabeledEditNsr",   "LabeledEditNvz",    "LabeledEditKvz",    "LabeledEditTsr",
                                   "LabeledEditTvz",   "LabeledEditK_Tsr",  "LabeledEditK_Tvz",  "LabeledEditK_Tsr0",
                                   "LabeledEditK_Tvz0", "LabeledEditNom",   "LabeledEditUsr",    "LabeledEditUvz",
                                   "LabeledEditUnom",  "LabeledEditFnom"};
    return names.contains(name);
}

bool RelayFieldRules::isConfigurationSlot(RelaySlot slot)
{
    return slot == RelaySlot::AcMax || slot == RelaySlot::DcMax || slot == RelaySlot::Ratio;
}

bool RelayFieldRules::filledWithTestPage(const RelayFieldRow& row)
{
    return !isConfigurationSlot(row.slot) && row.slot != RelaySlot::Count && row.slot != RelaySlot::UF;
}

std::optional<QString> RelayFieldRules::text(const RelayModuleSettings& settings, const QString& name,
                                             const RelayFieldContext& context, bool page) const
{
    const RelayFieldRow* r = row(name);
    if (!r)
        return std::nullopt;
    const double v = RelayFields::value(settings, *r, context);
    if (r->slot == RelaySlot::Count)
        return QString::number(int(v));
    // Decimals follow the row's own quantity: in a voltage window (r 0) a hold-quantity row
    // without fixed decimals shows a current's 3.
    const int q = RelayFields::quantityOf(*r, context.r);
    return FormatFixed(v, page && r->pageSignificant > 0 ? r->pageSignificant : RelayFields::significant(*r, q),
                       RelayFields::decimals(*r, q));
}

std::optional<RelayFieldRules::Accepted> RelayFieldRules::accept(RelayModuleSettings& settings, const QString& name,
                                                                 const QString& text,
                                                                 const RelayFieldContext& context) const
{
    const RelayFieldRow* r = row(name);
    if (!r)
        return std::nullopt;
    Accepted accepted;
    // The settings change here; what follows only reports it, apart from the return-ratio update
    // below.
    accepted.result = RelayFields::evaluate(settings, *r, text, context);
    const bool stored = accepted.result.stored;
    // The count is not kept in the settings, so the caller has to take it from result.value.
    if (r->slot == RelaySlot::Count) {
        accepted.repetitions = true;
        accepted.shown = {name};
        return accepted;
    }
    accepted.deviceLimits = stored && r->after == RelayAfter::DeviceLimits;
    // Storing a step time may have raised the pause, so its field is shown too.
    if (stored && r->after == RelayAfter::PauseRule)
        accepted.shown << QStringLiteral("LabeledEditPauza");
    // The pick-up, drop-out and return-ratio fields are rewritten together,
    // also after a text that did not parse.
    if (r->after == RelayAfter::ReturnRatio) {
        // A stored text has already gone through this update inside store, so only a refused one
        // needs it here.
        if (!stored)
            settings.updateReturnRatio(context.c, context.r, r->afterIndex);
        accepted.shown << QStringLiteral("LabeledEditNsr") << QStringLiteral("LabeledEditNvz")
                       << QStringLiteral("LabeledEditKvz");
    }
    // For a return-ratio row the edited name is listed twice, once in the group and once here as
    // the last.
    accepted.shown << name;
    return accepted;
}
