/*
 * Guards a QLineEdit along two paths that share one set of text rules. Key presses reach
 * eventFilter, which turns the key into a character, gathers the caret and selection and lets
 * keyAction choose the outcome; a validator holds changed text to admitText. Reading and writing
 * back go through parse and format. attach sets up both paths, and the filter and the validator
 * are children of the edit, so they end with it.
 */
#include "widgets/NumericField.h"

#include "common/Numbers.h"
#include "platform/Sound.h"

#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QValidator>

#include <cmath>

namespace NumericRules {

QChar separator()
{
    const QString point = QLocale().decimalPoint();
    return point.isEmpty() ? QChar(u'.') : point.at(0);
}

std::optional<QChar> typedCharacter(int key, Qt::KeyboardModifiers modifiers, const QString& keyText)
{
    // Enter and Backspace are told by key code before the modifiers are looked at, so Ctrl+Enter
    // still accepts.
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return QChar(u'\r');
    case Qt::Key_Backspace:
        return QChar(u'\b');
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Delete:
    case Qt::Key_Escape:
        return std::nullopt;
    default:
        break;
    }
    if (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return std::nullopt;
    // Arrows and bare modifier keys carry no text. The empty test has to come first, as at(0)
    // needs a character.
    if (keyText.isEmpty() || keyText.at(0) == QChar(0x7F))
        return std::nullopt;
    return keyText.at(0);
}

std::optional<QString> admitText(const QString& text, bool signedField)
{
    const QChar own = separator();
    QString admitted = text;
    bool separatorSeen = false;
    for (qsizetype i = 0; i < admitted.size(); ++i) {
        const QChar c = admitted.at(i);
        if (c >= u'0' && c <= u'9')
            continue;
        // Both characters count as the same separator: in a comma locale "1.5" becomes "1,5",
        // while "1.5,2" is refused at its second one.
        if (c == u'.' || c == u',') {
            if (separatorSeen)
                return std::nullopt;
            separatorSeen = true;
            admitted[i] = own;
            continue;
        }
        if (c == u'-' && signedField && i == 0)
            continue;
        return std::nullopt;
    }
    // Empty text and beginnings such as "-" are admitted too, so a field can be cleared and typed
    // into step by step.
    return admitted;
}

Key keyAction(QChar c, const Caret& caret, bool signedField, bool controlChars)
{
    if (c == u'\r' || c == u'\n')
        return Key::Accept;
    // Has to come before the control character test below, which would let Backspace through only
    // with controlChars.
    if (c == u'\b')
        return Key::Pass;
    if (c >= u'0' && c <= u'9')
        return Key::Pass;
    const bool selected = caret.selectionStart >= 0 && caret.selectionLength > 0;
    if (c == u'.' || c == u',') {
        // In "12.5" the separator is at 2. A selection from 1 of length 2 covers it, so a new one
        // goes in; a selection from 0 of length 2 ends just before it, and the key is dropped.
        const int at = caret.text.indexOf(separator());
        if (at < 0)
            return Key::InsertSeparator;
        // The selection covers the separator there: the new one replaces it.
        if (selected && caret.selectionStart <= at && caret.selectionStart + caret.selectionLength > at)
            return Key::InsertSeparator;
        return Key::Drop;
    }
    if (c == u'-' && signedField) {
        const bool atStart = selected ? caret.selectionStart == 0 : caret.position == 0;
        // A selection from 0 covers a leading minus, so the typed one replaces it. With a bare
        // caret before an existing minus the key is dropped.
        if (atStart && (!caret.text.contains(u'-') || selected))
            return Key::Pass;
        return Key::Drop;
    }
    if (controlChars && c.unicode() < 32)
        return Key::Pass;
    return Key::Beep;
}

std::optional<double> parse(const QString& text)
{
    const QChar own = separator();
    const QChar other = own == u',' ? QChar(u'.') : QChar(u',');
    // In a comma locale "1.5" stops here and never gets to ReadNumber.
    if (text.contains(other))
        return std::nullopt;
    double value = 0.0;
    if (!ReadNumber(text, &value) || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<double> parseAdmitted(const QString& text, bool signedField)
{
    // The converted text is left unused on purpose: parse gets the original, so the other
    // separator is still refused.
    if (!admitText(text, signedField))
        return std::nullopt;
    return parse(text);
}

double clamp(double value, double minimum, double maximum)
{
    // With minimum 10 and maximum 3, a value of 5 becomes 3 here and 10 in the next step. NaN
    // fails both comparisons and comes back unchanged.
    if (value > maximum)
        value = maximum;
    if (value < minimum)
        value = minimum;
    return value;
}

QString format(double value, int significant, int decimals)
{
    return FormatFixed(value, significant, decimals);
}

} // namespace NumericRules

namespace {

// Judges every change of the text that is not a typed key the filter has
// already judged: a paste or a drop that no typing could make is refused
// whole, and the separator it brings becomes the user's.
class NumericTextValidator : public QValidator {
public:
    explicit NumericTextValidator(const NumericField* field) : QValidator(field->edit()), field_(field) {}

    State validate(QString& input, int&) const override
    {
        // The options are read at each call, so setSigned takes effect on the next change without
        // attaching again.
        const std::optional<QString> admitted = NumericRules::admitText(input, field_->options().signedField);
        if (!admitted)
            return Invalid;
        // Separators are swapped one for one, so the text keeps its length and the cursor position
        // needs no correction.
        input = *admitted;
        return Acceptable;
    }

private:
    const NumericField* field_;
};

} // namespace

NumericField::NumericField(QLineEdit* edit, Options options, std::function<void(bool)> accept)
    : QObject(edit), edit_(edit), options_(options), accept_(std::move(accept))
{
    setObjectName(QStringLiteral("NumericField"));
}

NumericField* NumericField::attach(QLineEdit* edit, Options options, std::function<void(bool enter)> accept)
{
    auto* field = new NumericField(edit, options, std::move(accept));
    edit->installEventFilter(field);
    edit->setValidator(new NumericTextValidator(field));
    return field;
}

NumericField* NumericField::of(QLineEdit* edit)
{
    // NumericField has no meta object of its own, so the type does not narrow the search: the
    // object name set in the constructor singles the field out.
    return edit ? edit->findChild<NumericField*>(QStringLiteral("NumericField"), Qt::FindDirectChildrenOnly) : nullptr;
}

std::optional<double> NumericField::value() const
{
    return NumericRules::parse(edit_->text());
}

QString NumericField::text(double value) const
{
    return NumericRules::format(value, options_.significant, options_.decimals);
}

void NumericField::show(double value)
{
    edit_->setText(text(value));
}

bool NumericField::eventFilter(QObject*, QEvent* event)
{
    if (event->type() == QEvent::FocusOut) {
        // Only moving to another control leaves the field. A menu opening
        // over it, or its window losing the activation (another window
        // chosen, the window closing or being destroyed), keeps the field as
        // it is; its owner may already be gone by then.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason)
            return false;
        if (!edit_->isReadOnly() && accept_)
            accept_(false);
        // The edit still handles the focus loss itself, after the acceptance has run.
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    const std::optional<QChar> typed = NumericRules::typedCharacter(key->key(), key->modifiers(), key->text());
    if (!typed)
        return false;
    const QChar c = *typed;

    NumericRules::Caret caret;
    caret.text = edit_->text();
    caret.position = edit_->cursorPosition();
    if (edit_->hasSelectedText()) {
        caret.selectionStart = edit_->selectionStart();
        caret.selectionLength = edit_->selectedText().size();
    }
    switch (NumericRules::keyAction(c, caret, options_.signedField, options_.controlChars)) {
    case NumericRules::Key::Pass:
        return false;
    case NumericRules::Key::InsertSeparator:
        // insert replaces a selection, so typing over the old separator leaves just the new one.
        if (!edit_->isReadOnly())
            edit_->insert(QString(NumericRules::separator()));
        return true;
    case NumericRules::Key::Drop:
        return true;
    case NumericRules::Key::Accept:
        if (!edit_->isReadOnly() && accept_)
            accept_(true);
        // Consumed for a read-only field too, so Enter does not travel on to the window's default
        // button.
        return true;
    case NumericRules::Key::Beep:
        Beep(600, 100);
        return true;
    }
    return true;
}
