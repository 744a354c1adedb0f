#pragma once

#include <QObject>
#include <QString>
#include <Qt>

#include <functional>
#include <optional>

class QLineEdit;

// The numeric field every window uses: which keys a field takes, how its
// text is read in the user's locale, limited and written back.
//
// The rules are plain functions (tested without a screen); NumericField
// applies them to a QLineEdit.
namespace NumericRules {

// What a typed character does to a field.
enum class Key {
    Pass,            // the edit takes the key as typed
    InsertSeparator, // the locale's decimal separator goes in at the caret
    Drop,            // dropped without a sound
    Beep,            // refused with Beep(600, 100)
    Accept,          // Enter: the field's acceptance runs
};

// The state of the field the key is typed into.
struct Caret {
    QString text;
    int position = 0;       // caret
    int selectionStart = -1; // -1: nothing selected
    int selectionLength = 0;
};

// c: the typed character ('\r' for Enter, '\b' for Backspace).
// signedField: '-' is taken at the start of the text, once (or over a selection).
// controlChars: every other control character passes as well.
Key keyAction(QChar c, const Caret& caret, bool signedField, bool controlChars = false);

// The user's decimal separator (QLocale()).
QChar separator();

// The character a key press types into a field, for keyAction to judge; none
// for the keys a field handles as any edit does: navigation, Tab, Delete
// (its key text is U+007F under X11 and Wayland), Escape (the window's
// cancel button), and every key with Ctrl or Alt (select all, the clipboard,
// undo, the menus).
std::optional<QChar> typedCharacter(int key, Qt::KeyboardModifiers modifiers, const QString& keyText);

// The whole text of a field as typed keys could have made it: digits, one
// decimal separator ('.' and ',' become the user's, as typed ones do) and,
// in a signed field, one '-' at the start. Returns that text, or nothing
// when no typing could make it. Pasted and dropped text passes this rule,
// so an exponent, a second number or a letter never enters a field.
std::optional<QString> admitText(const QString& text, bool signedField);

// Reads the text in the user's locale: the locale's separator only (the
// other one means the text does not parse), optional sign and exponent.
// Only finite values parse.
std::optional<double> parse(const QString& text);

// A text that did not come key by key (a grid cell's editor takes pastes
// unfiltered): read as parse reads it (the other separator still does not
// parse), but only when typed keys could have made it (admitText), so an
// exponent such as "1e20" or a space is never taken.
std::optional<double> parseAdmitted(const QString& text, bool signedField);

// Limited to [minimum, maximum], the maximum tested first, as the fields
// always did: a minimum above the maximum gives the minimum.
double clamp(double value, double minimum, double maximum);

// Fixed notation with `decimals` decimals after rounding to `significant`
// significant digits, in the user's locale.
QString format(double value, int significant, int decimals);

} // namespace NumericRules

// The mark of a change the program makes to a control: the control's change
// handler ignores exactly that one change. A change that leaves the value as
// it was leaves no mark, so the user's next change is never swallowed.
class ProgramMark {
public:
    // Call before the program sets a value; changes: whether it differs
    // from the control's present value.
    void mark(bool changes) { marked_ = marked_ || changes; }
    // In the change handler: true (and unmarked) when the change is the program's.
    bool consume()
    {
        const bool was = marked_;
        marked_ = false;
        return was;
    }
    bool marked() const { return marked_; }

private:
    bool marked_ = false;
};

// A QLineEdit under the numeric field convention: filters its keys, holds
// every other way in (paste by keys, the context menu or the middle button,
// drag and drop) to the text rule of admitText, and runs
// `accept(enter)` on Enter (enter = true) and when the field loses the focus
// (enter = false). A read-only field is left alone: Enter is swallowed and
// leaving does nothing. Owned by the edit.
class NumericField : public QObject {
public:
    struct Options {
        bool signedField = false;   // '-' at the start of the text
        bool controlChars = false;  // every control character passes (delayed relays)
        int decimals = 2;
        int significant = 5;
    };

    static NumericField* attach(QLineEdit* edit, Options options, std::function<void(bool enter)> accept);

    QLineEdit* edit() const { return edit_; }
    const Options& options() const { return options_; }
    // The sign rule can follow the field's present quantity (EditRight).
    void setSigned(bool on) { options_.signedField = on; }

    // The field's text, parsed in the user's locale.
    std::optional<double> value() const;
    // Writes a value back with the field's decimals and significant digits.
    void show(double value);
    QString text(double value) const;

    // Finds the numeric field attached to an edit (nullptr when none).
    static NumericField* of(QLineEdit* edit);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    NumericField(QLineEdit* edit, Options options, std::function<void(bool)> accept);

    QLineEdit* edit_;
    Options options_;
    std::function<void(bool)> accept_;
};
