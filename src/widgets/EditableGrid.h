#pragma once

#include <QChar>
#include <QString>

#include <functional>
#include <optional>

class QTableWidget;

// What a window hears from a string grid it edits cell by cell. Columns and
// rows are the QTableWidget's own (0-based; the header is no row), so a
// window whose handlers count a title row adds 1 to the row itself.
struct EditableGridHandlers {
    // (column, row, text): after every keystroke in the cell editor, and
    // once more with the final text when the editor closes (commit).
    std::function<void(int, int, const QString&)> setEditText;
    // A typed character before the editor sees it; returns the
    // character to insert (',' and '.' may become the locale's
    // separator) or nothing to refuse it (the handler beeps itself).
    // Control characters and keys with Ctrl/Alt never reach it.
    std::function<std::optional<QChar>(QChar)> keyPress;
    // Which cells may be edited (the select-cell rule); empty: all.
    std::function<bool(int, int)> editable;
    // The most characters the editor of a column takes (typed or pasted);
    // empty, or 0 and below: the line editor's own limit.
    std::function<int(int)> maxLength;
};

// Makes the grid's cells editable by a line editor that reports as above.
// Editing starts by double-click, F2 or typing. Enter and leaving the cell
// commit (the cell first takes the editor's text, then setEditText runs, so
// a window that rewrites the cell has the last word); Escape closes the
// editor without a report. While the editor is open it keeps what the user
// typed even when the window rewrites the cell meanwhile. The grid owns
// what this installs.
void attachEditableGrid(QTableWidget* grid, EditableGridHandlers handlers);

// Keys typed in a grid outside its cell editor (Ctrl and Alt combinations
// excepted) go first to handle(key, text), which returns true when it dealt
// with the key: a window's Space and Enter act on the current row, and its
// key rule refuses a character before an editor opens. The grid owns the
// filter.
void filterGridKeys(QTableWidget* grid, std::function<bool(int key, const QString& text)> handle);

// The key rule of the grids that hold unsigned numbers: '.' and ',' become
// the locale's decimal separator, digits and control characters pass, any
// other key is refused with Beep(600, 100).
std::optional<QChar> unsignedNumberKey(QChar key);
