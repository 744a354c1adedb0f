/*
 * Turns the text of a closed cell editor into a stored setting and the text the cell then shows.
 * takeCharCellEdit parses the text, has limitedValue hold the number within its bounds, and writes
 * the result to the row. The neighbour bounds are parsed from the grid's texts, not taken from the
 * list.
 */
#include "curpro/CharGridEdit.h"

#include "common/Numbers.h"
#include "curpro/CurProParams.h"
#include "widgets/NumericField.h"

#include <optional>

QString pickUpText(double current)
{
    return FormatFixed(current, 5, 3);
}

QString timeSettingText(double seconds)
{
    return FormatFixed(seconds, 6, 4);
}

namespace {

std::optional<double> limitedValue(int column, int gridRow, double value, const QStringList& pickUpTexts,
                                   const CurProParams& params)
{
    if (column == 3) {
        if (value > params.Tmax)
            return params.Tmax;
        return value < 0 ? 0 : value;
    }
    // pickUpTexts is 0-based, so the next row's text is at gridRow and the previous one's at
    // gridRow - 2: with 1, 2, 3 shown, a 5 typed in row 2 becomes 3.
    if (gridRow >= 1 && gridRow < pickUpTexts.size()) {
        const auto next = NumericRules::parse(pickUpTexts[gridRow]);
        if (!next)
            return std::nullopt;
        if (value > *next)
            value = *next;
    }
    if (gridRow >= 2 && gridRow - 2 < pickUpTexts.size()) {
        const auto previous = NumericRules::parse(pickUpTexts[gridRow - 2]);
        if (!previous)
            return std::nullopt;
        if (value < *previous)
            value = *previous;
    }
    // Applied after the neighbours, so this limit wins even where it lies below the previous row's
    // value.
    const double limit = params.currentLimit();
    if (limit < value)
        return limit;
    return value < 0 ? 0 : value;
}

} // namespace

CharCellEdit takeCharCellEdit(int column, int gridRow, const QString& text, const QStringList& pickUpTexts,
                              TCharList& list, const CurProParams& params)
{
    CharCellEdit edit;
    // Without a matching row the limited value is still shown, but nothing is stored.
    TCharRow* row = gridRow >= 1 && gridRow <= static_cast<int>(list.size()) ? &list[gridRow - 1] : nullptr;
    const auto typed = NumericRules::parse(text);
    const auto value = typed ? limitedValue(column, gridRow, *typed, pickUpTexts, params) : std::nullopt;
    double shown;
    if (value) {
        shown = *value;
        if (row) {
            (column == 2 ? row->I : row->T) = shown;
            edit.stored = true;
        }
    } else {
        shown = row ? (column == 2 ? row->I : row->T) : 0;
    }
    edit.text = column == 2 ? pickUpText(shown) : timeSettingText(shown);
    return edit;
}
