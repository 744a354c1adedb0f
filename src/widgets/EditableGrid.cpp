/*
 * Turns a table widget into a cell-by-cell editor that reports to its window through callbacks. A
 * delegate opens a line editor per cell, passes typed characters through the window's key rule,
 * and on commit writes the cell before reporting the final text. A separate event filter on the
 * grid itself sees keys typed while no editor has the focus, and can stop them before they open
 * one. Both objects are children of the grid and go with it.
 */
#include "widgets/EditableGrid.h"

#include "widgets/NumericField.h"
#include "platform/Sound.h"

#include <QAbstractItemModel>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStyledItemDelegate>
#include <QTableWidget>

namespace {

// Marks an editor that holds the cell's text already (see setEditorData).
constexpr char kFilled[] = "kelvaryEditorFilled";

class EditableGridDelegate : public QStyledItemDelegate {
public:
    EditableGridDelegate(QTableWidget* grid, EditableGridHandlers handlers)
        : QStyledItemDelegate(grid), handlers_(std::move(handlers))
    {
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        // Returning no editor is what keeps the cell closed, whichever trigger asked for it.
        if (handlers_.editable && !handlers_.editable(index.column(), index.row()))
            return nullptr;
        auto* editor = new QLineEdit(parent);
        editor->setFrame(false);
        if (const int length = handlers_.maxLength ? handlers_.maxLength(index.column()) : 0; length > 0)
            editor->setMaxLength(length);
        const int column = index.column();
        const int row = index.row();
        // Column and row are those of the cell at opening. The textEdited signal stays silent on
        // setText, so filling the editor in setEditorData is not reported as typing.
        connect(editor, &QLineEdit::textEdited, this, [this, column, row](const QString& text) {
            if (handlers_.setEditText)
                handlers_.setEditText(column, row, text);
        });
        return editor;
    }

    // Only when the editor opens. A window may rewrite the cell while its
    // editor is open (a keystroke that repeats the last report is taken at
    // once); the user's typing must not be replaced under the caret then.
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        if (editor->property(kFilled).toBool())
            return;
        static_cast<QLineEdit*>(editor)->setText(index.data(Qt::EditRole).toString());
        editor->setProperty(kFilled, true);
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        const QString text = static_cast<QLineEdit*>(editor)->text();
        // The cell is written before the report: the other way round, this write would undo
        // whatever the window put into the cell in its handler.
        model->setData(index, text, Qt::EditRole);
        if (handlers_.setEditText)
            handlers_.setEditText(index.column(), index.row(), text);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* editor = qobject_cast<QLineEdit*>(watched);
        if (editor && event->type() == QEvent::KeyPress && filterKey(editor, static_cast<QKeyEvent*>(event)))
            return true;
        // The base class handles the rest, such as Tab, Escape and the loss of focus that commits
        // the text.
        return QStyledItemDelegate::eventFilter(watched, event);
    }

private:
    // True when the key is dealt with here and the editor must not see it.
    bool filterKey(QLineEdit* editor, const QKeyEvent* key)
    {
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // At once and swallowed: left to the editor, Enter would also
            // reach the dialog and press its default button.
            emit commitData(editor);
            // Follows the commit, which still needs the editor's text. NoHint keeps the view from
            // opening the next cell.
            emit closeEditor(editor, QAbstractItemDelegate::NoHint);
            return true;
        }
        const std::optional<QChar> typed = NumericRules::typedCharacter(key->key(), key->modifiers(), key->text());
        // Control characters such as Backspace (0x08) go straight to the editor, as do all keys
        // when the window has no key rule.
        if (!typed || typed->unicode() < 0x20 || !handlers_.keyPress)
            return false;
        const std::optional<QChar> insert = handlers_.keyPress(*typed);
        if (!insert)
            return true;
        // An unchanged character is left for the editor to type. A replaced one is inserted here
        // and its key swallowed: where the separator is ',', a typed '.' becomes ',' and must not
        // appear as well.
        if (*insert == *typed)
            return false;
        editor->insert(QString(*insert));
        return true;
    }

    EditableGridHandlers handlers_;
};

// Offers the grid's key presses to the window before the table acts on them; true from handle_
// ends the event there. handle_ is called without a test, so it must hold a function.
class GridKeys : public QObject {
public:
    GridKeys(QTableWidget* grid, std::function<bool(int key, const QString& text)> handle)
        : QObject(grid), handle_(std::move(handle))
    {
        grid->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
            return false;
        return handle_(key->key(), key->text());
    }

private:
    std::function<bool(int, const QString&)> handle_;
};

} // namespace

void filterGridKeys(QTableWidget* grid, std::function<bool(int key, const QString& text)> handle)
{
    new GridKeys(grid, std::move(handle));
}

void attachEditableGrid(QTableWidget* grid, EditableGridHandlers handlers)
{
    // The view does not take ownership of a delegate, so the grid is also passed as its parent.
    grid->setItemDelegate(new EditableGridDelegate(grid, std::move(handlers)));
    grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                          | QAbstractItemView::AnyKeyPressed);
}

std::optional<QChar> unsignedNumberKey(QChar key)
{
    // Fits EditableGridHandlers::keyPress as it is: '5' comes back unchanged, while '-' beeps and
    // returns nothing, which the delegate takes as a refusal.
    if (key == u'.' || key == u',')
        return NumericRules::separator();
    if ((key >= u'0' && key <= u'9') || key.unicode() < 0x20)
        return key;
    Beep(600, 100);
    return std::nullopt;
}
