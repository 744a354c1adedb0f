#pragma once

#include "relays/RelayFieldTables.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// The rules of a relay window's numeric fields, apart from the widgets:
// where a table row's field stands, the text it shows for the settings, and
// what an accepted text stores and which fields show anew after it.
class RelayFieldRules {
public:
    explicit RelayFieldRules(const std::vector<RelayFieldRow>& table) : table_(table) {}

    const RelayFieldRow* row(const QString& name) const;

    // The fields of "Уставки реле"; every other test-page field belongs to
    // "Параметры проверки".
    static bool isSettingField(const QString& name);
    // The maxima and ratios of the configuration page.
    static bool isConfigurationSlot(RelaySlot slot);
    // The rows the filling of the test page shows anew: all but the
    // configuration page's, the repetitions and the nominal frequency (which
    // the window shows by its own rule).
    static bool filledWithTestPage(const RelayFieldRow& row);

    // The text the field shows for the settings (page: as the filling of the
    // test page writes it); nothing for a name outside the table.
    std::optional<QString> text(const RelayModuleSettings& settings, const QString& name,
                                const RelayFieldContext& context, bool page = false) const;

    // What a text accepted in a field did.
    struct Accepted {
        RelayFieldResult result;
        // The repetitions field: the up-down takes a stored value.
        bool repetitions = false;
        // The maxima changed: the device's limits apply again.
        bool deviceLimits = false;
        // The fields to show anew, the edited one last.
        QStringList shown;
    };
    // Evaluates text by the field's row and stores it; a text that does not
    // parse leaves the settings as they were, except that the pick-up,
    // drop-out and return ratio are brought back in line. Nothing for a
    // name outside the table.
    std::optional<Accepted> accept(RelayModuleSettings& settings, const QString& name, const QString& text,
                                   const RelayFieldContext& context) const;

private:
    const std::vector<RelayFieldRow>& table_;
};
