/*
 * Edits the points of one characteristic's table on a working copy. FormShow copies the points of
 * Row into WorkPoints and fills the grid, the buttons and cell edits change WorkPoints and the
 * grid together, and only OKBtnClick moves the result back into Row. Row therefore has to be set
 * before the dialog is shown; while it is null the grid is empty and adding, deleting and editing
 * change nothing. The methods count grid rows from 1, so row n is WorkPoints[n - 1] and table row
 * n - 1.
 */
#include "curpro/TCurProPointsDlg.h"

#include "app/SharedTexts.h"
#include "common/IniFile.h"
#include "common/Numbers.h"
#include "widgets/EditableGrid.h"
#include "widgets/NumericField.h"
#include "platform/Sound.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

// The dialog constructed last; null before the first one and after that one is destroyed.
TCurProPointsDlg* CurProPointsDlg = nullptr;

namespace {

QString currentText(double x) { return FormatFixed(x, 5, 3); }
QString timeText(double y) { return FormatFixed(y, 6, 4); }

QPushButton* button(QWidget* parent, const char* name, const QString& caption)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

} // namespace

TCurProPointsDlg::TCurProPointsDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CurProPointsDlg"));
    setWindowTitle(QStringLiteral("Точки"));

    StringGridPoints = new QTableWidget(1, 2, this);
    StringGridPoints->setObjectName(QStringLiteral("StringGridPoints"));
    StringGridPoints->setHorizontalHeaderLabels({QStringLiteral("I, А"), QStringLiteral("T, с")});
    StringGridPoints->verticalHeader()->hide();
    StringGridPoints->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    StringGridPoints->setSelectionMode(QAbstractItemView::SingleSelection);
    EditableGridHandlers handlers;
    // The handler's row counts from 0 without the header, the method's from 1, hence the + 1.
    handlers.setEditText = [this](int col, int row, const QString& text) {
        StringGridPointsSetEditText(col, row + 1, text);
    };
    handlers.keyPress = [this](QChar key) { return StringGridPointsKeyPress(key); };
    attachEditableGrid(StringGridPoints, std::move(handlers));

    ButtonAdd = button(this, "ButtonAdd", QStringLiteral("Добавить"));
    ButtonDelete = button(this, "ButtonDelete", QStringLiteral("Удалить"));
    OKBtn = button(this, "OKBtn", QStringLiteral("Применить"));
    OKBtn->setDefault(true);
    CancelBtn = button(this, "CancelBtn", QStringLiteral("Отмена"));
    connect(ButtonAdd, &QPushButton::clicked, this, [this] { ButtonAddClick(); });
    connect(ButtonDelete, &QPushButton::clicked, this, [this] { ButtonDeleteClick(); });
    connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { CancelBtnClick(); });

    auto* edits = new QHBoxLayout;
    edits->addWidget(ButtonAdd);
    edits->addWidget(ButtonDelete);
    edits->addStretch();
    auto* closing = new QHBoxLayout;
    closing->addStretch();
    closing->addWidget(OKBtn);
    closing->addWidget(CancelBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(StringGridPoints);
    layout->addLayout(edits);
    layout->addLayout(closing);
    resize(300, 360);

    CurProPointsDlg = this;
}

TCurProPointsDlg::~TCurProPointsDlg()
{
    // An older dialog going away must not clear the pointer to a newer one.
    if (CurProPointsDlg == this)
        CurProPointsDlg = nullptr;
}

void TCurProPointsDlg::setCell(int col, int row, const QString& text)
{
    QTableWidgetItem* item = StringGridPoints->item(row - 1, col);
    // A table widget's cell has no item until one is set, as in rows just added by setRowCount.
    if (!item) {
        item = new QTableWidgetItem;
        StringGridPoints->setItem(row - 1, col, item);
    }
    item->setText(text);
}

void TCurProPointsDlg::showPoint(int row)
{
    const TCharPoint& p = WorkPoints[static_cast<size_t>(row - 1)];
    setCell(0, row, currentText(p.X));
    setCell(1, row, timeText(p.Y));
}

void TCurProPointsDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for instance when a minimised window is
    // restored. Reloading then would throw away the edits made so far.
    if (!event->spontaneous())
        FormShow();
}

void TCurProPointsDlg::FormShow()
{
    WorkPoints.clear();
    if (!Row) {
        StringGridPoints->setRowCount(0);
        return;
    }
    // A copy, so that cancelling leaves the points of Row as they were. An empty table is offered
    // one point at the characteristic's own current and time, which is stored only if accepted.
    WorkPoints = Row->Points;
    if (WorkPoints.empty())
        WorkPoints.push_back({Row->I, Row->T});
    StringGridPoints->setRowCount(static_cast<int>(WorkPoints.size()));
    for (int row = 1; row <= static_cast<int>(WorkPoints.size()); ++row)
        showPoint(row);
    StringGridPoints->setCurrentCell(0, 0);
}

void TCurProPointsDlg::ButtonAddClick()
{
    if (!Row)
        return;
    // The new point starts at the lower limits that StringGridPointsSetEditText applies, and goes
    // to the end whatever row is current.
    WorkPoints.push_back({Row->I, Row->T});
    StringGridPoints->setRowCount(static_cast<int>(WorkPoints.size()));
    showPoint(static_cast<int>(WorkPoints.size()));
}

void TCurProPointsDlg::ButtonDeleteClick()
{
    if (!Row)
        return;
    if (WorkPoints.size() <= 1) {
        // The table keeps one point: the only one is reset, not removed.
        WorkPoints.assign(1, {Row->I, Row->T});
        StringGridPoints->setRowCount(1);
        showPoint(1);
        return;
    }
    const int row = StringGridPoints->currentRow() + 1;
    // currentRow is -1 when no cell is current, which gives row 0 and deletes nothing.
    if (row < 1 || row > static_cast<int>(WorkPoints.size()))
        return;
    // The point and its grid row go together; otherwise later edits would reach the wrong point.
    WorkPoints.erase(WorkPoints.begin() + (row - 1));
    StringGridPoints->removeRow(row - 1);
}

void TCurProPointsDlg::StringGridPointsSetEditText(int col, int row, const QString& text)
{
    if (!editCommit_.take(text))
        return;
    // This has to come before the code below, which indexes WorkPoints by row and reads the limits
    // from Row.
    if (!Row || row < 1 || row > static_cast<int>(WorkPoints.size())) {
        Beep(100, 100);
        return;
    }
    TCharPoint& point = WorkPoints[static_cast<size_t>(row - 1)];
    const std::optional<double> parsed = NumericRules::parse(text);
    if (!parsed) {
        Beep(100, 100);
        // The cell shows the point again, so what is shown is what Accept stores.
        showPoint(row);
        return;
    }
    double value = *parsed;
    if (col == 0) {
        if (value > WindowImax)
            value = WindowImax;
        else if (value < Row->I)
            value = Row->I;
        point.X = value;
        setCell(0, row, currentText(point.X));
    } else {
        if (value > WindowTmax)
            value = WindowTmax;
        else if (value < Row->T)
            value = Row->T;
        point.Y = value;
        setCell(1, row, timeText(point.Y));
    }
}

std::optional<QChar> TCurProPointsDlg::StringGridPointsKeyPress(QChar key)
{
    return unsignedNumberKey(key);
}

void TCurProPointsDlg::OKBtnClick()
{
    // The points replace the old table in the order shown; they are not sorted by current. The
    // clear below gives the moved-from list a definite empty state.
    if (Row)
        Row->Points = std::move(WorkPoints);
    WorkPoints.clear();
    accept();
}

void TCurProPointsDlg::CancelBtnClick()
{
    WorkPoints.clear();
    reject();
}

void TCurProPointsDlg::keyPressEvent(QKeyEvent* event)
{
    // QDialog would answer Escape by calling reject directly; going through the button runs
    // CancelBtnClick, which also drops the working copy.
    if (event->matches(QKeySequence::Cancel)) {
        CancelBtn->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Each text is its own default, so a key absent from the language file leaves the present caption.
// The column headers come from sharedTexts instead, as it stands at the time of the call.
void TCurProPointsDlg::LoadLanguage(const IniFile& language)
{
    const QString section = QStringLiteral("CurPro");
    setWindowTitle(language.ReadString(section, QStringLiteral("Points"), windowTitle()));
    OKBtn->setText(language.ReadString(section, QStringLiteral("Accept"), OKBtn->text()));
    CancelBtn->setText(language.ReadString(section, QStringLiteral("Cancel"), CancelBtn->text()));
    ButtonAdd->setText(language.ReadString(section, QStringLiteral("Add"), ButtonAdd->text()));
    ButtonDelete->setText(language.ReadString(section, QStringLiteral("Delete"), ButtonDelete->text()));
    const SharedTexts& texts = sharedTexts();
    StringGridPoints->setHorizontalHeaderLabels({texts.I_A, texts.T + QStringLiteral(", ") + texts.sec});
}
