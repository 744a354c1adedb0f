// The complex-mode window's mode grid: listing, adding, deleting, editing
// and reordering the program's regimes.

#include "waveforms/TFormComplexMode.h"

#include "app/SaveFailureBox.h"
#include "app/SharedTexts.h"
#include "common/FileRead.h"
#include "common/IniFile.h"
#include "common/Numbers.h"
#include "widgets/EditableGrid.h"
#include "widgets/NumericField.h"
#include "platform/Dialogs.h"
#include "platform/Sound.h"
#include "waveforms/CellMarks.h"
#include "waveforms/BackgroundBuild.h"
#include "waveforms/ModeListFile.h"
#include "waveforms/RegimeBuilds.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

constexpr int GridColumns = 8;
constexpr int FirstStopColumn = 4;
constexpr int GridClientWidth = 360;
constexpr int GridLineWidth = 1;
const QString RowMime = QStringLiteral("application/x-kelvary-mode-row");

QString timeCell(double seconds)
{
    return FormatFixed(seconds, 5, 4);
}

// The grid's mouse: a press remembers its point, a move past the drag
// distance with the left button held drags the row, and a drop from the
// grid itself moves the row there.
class GridDrag : public QObject {
public:
    GridDrag(TFormComplexMode& window, QTableWidget* grid) : QObject(grid), window_(window), grid_(grid)
    {
        grid->viewport()->installEventFilter(this);
        grid->viewport()->setAcceptDrops(true);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* e = static_cast<QMouseEvent*>(event);
            window_.StringGridModesMouseDown(e->position().toPoint());
            pressed_ = e->button() == Qt::LeftButton;
            return false;
        }
        case QEvent::MouseButtonRelease:
            pressed_ = false;
            return false;
        case QEvent::MouseMove: {
            auto* e = static_cast<QMouseEvent*>(event);
            if (!pressed_ || !(e->buttons() & Qt::LeftButton) ||
                (e->position().toPoint() - window_.PressPoint).manhattanLength() < QApplication::startDragDistance())
                return false;
            pressed_ = false;
            auto* drag = new QDrag(grid_);
            auto* data = new QMimeData;
            data->setData(RowMime, QByteArray());
            drag->setMimeData(data);
            drag->exec(Qt::MoveAction);
            return true;
        }
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* e = static_cast<QDragMoveEvent*>(event);
            if (e->mimeData()->hasFormat(RowMime) && window_.StringGridModesDragOver(e->source()))
                e->acceptProposedAction();
            else
                e->ignore();
            return true;
        }
        case QEvent::Drop: {
            auto* e = static_cast<QDropEvent*>(event);
            if (!e->mimeData()->hasFormat(RowMime) || !window_.StringGridModesDragOver(e->source()))
                return false;
            e->acceptProposedAction();
            window_.StringGridModesDragDrop(e->position().toPoint());
            return true;
        }
        default:
            return false;
        }
    }

private:
    TFormComplexMode& window_;
    QTableWidget* grid_;
    bool pressed_ = false;
};

} // namespace

void TFormComplexMode::buildModesGroup(QWidget* parent)
{
    GroupBoxModes = new QGroupBox(QStringLiteral("Режимы"), parent);
    GroupBoxModes->setObjectName(QStringLiteral("GroupBoxModes"));
    auto* layout = new QVBoxLayout(GroupBoxModes);
    auto* buttons = new QHBoxLayout;
    ButtonAddMode = new QPushButton(QStringLiteral("Добавить режим"), GroupBoxModes);
    ButtonAddMode->setObjectName(QStringLiteral("ButtonAddMode"));
    ButtonDeleteMode = new QPushButton(QStringLiteral("Удалить режим"), GroupBoxModes);
    ButtonDeleteMode->setObjectName(QStringLiteral("ButtonDeleteMode"));
    connect(ButtonAddMode, &QPushButton::clicked, this, [this] { ButtonAddModeClick(); });
    connect(ButtonDeleteMode, &QPushButton::clicked, this, [this] { ButtonDeleteModeClick(); });
    buttons->addWidget(ButtonAddMode);
    buttons->addWidget(ButtonDeleteMode);
    layout->addLayout(buttons);

    StringGridModes = new QTableWidget(1, GridColumns, GroupBoxModes);
    StringGridModes->setObjectName(QStringLiteral("StringGridModes"));
    StringGridModes->verticalHeader()->hide();
    StringGridModes->setSelectionMode(QAbstractItemView::SingleSelection);
    StringGridModes->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    StringGridModes->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StringGridModes->setMinimumWidth(GridClientWidth + 2 * StringGridModes->frameWidth() +
                                     StringGridModes->verticalScrollBar()->sizeHint().width());
    StringGridModes->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    StringGridModes->setDragDropMode(QAbstractItemView::NoDragDrop);
    layout->addWidget(StringGridModes, 1);
    for (int column = 0; column < GridColumns; ++column)
        StringGridModes->setHorizontalHeaderItem(column, new QTableWidgetItem);
    StringGridModes->horizontalHeaderItem(1)->setText(QStringLiteral("Имя"));
    StringGridModes->horizontalHeaderItem(2)->setText(QStringLiteral("Тип"));
    StringGridModes->horizontalHeaderItem(3)->setText(QStringLiteral("Время"));
    attachGrid();
}

void TFormComplexMode::attachGrid()
{
    QTableWidget* g = StringGridModes;
    EditableGridHandlers handlers;
    // The widget counts its data rows from 0; the handlers count the header as row 0.
    handlers.setEditText = [this](int column, int row, const QString& text) {
        StringGridModesSetEditText(column, row + 1, text);
    };
    handlers.keyPress = [this](QChar key) { return StringGridModesKeyPress(key); };
    handlers.editable = [this](int column, int row) { return StringGridModesSelectCell(column, row + 1); };
    // A name no longer than a mode list reads back.
    handlers.maxLength = [](int column) { return column == 1 ? ModeListLimits::NameLength : 0; };
    attachEditableGrid(g, handlers);
    connect(g, &QTableWidget::cellDoubleClicked, this, [this] { StringGridModesDblClick(); });
    filterGridKeys(g, [this, g](int key, const QString& text) {
        // The name takes every key.
        if (g->currentColumn() == 1)
            return false;
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
            StringGridModesDblClick();
            return key == Qt::Key_Space || g->currentColumn() >= FirstStopColumn;
        }
        const std::optional<QChar> typed = NumericRules::typedCharacter(key, Qt::NoModifier, text);
        if (!typed || typed->unicode() < 0x20)
            return false;
        // A refused key beeps here; a taken one opens the editor, which
        // judges it once more.
        return !StringGridModesKeyPress(*typed).has_value();
    });
    new GridDrag(*this, g);
}

void TFormComplexMode::writeGridHeaders()
{
    const QString sharp = sharedTexts().Sharp;
    StringGridModes->horizontalHeaderItem(0)->setText(sharp);
    for (int column = FirstStopColumn; column < GridColumns; ++column)
        StringGridModes->horizontalHeaderItem(column)->setText(sharp + QString::number(column - 3));
}

void TFormComplexMode::sizeGridColumns()
{
    const QFontMetrics metrics(StringGridModes->horizontalHeader()->font());
    int widths[GridColumns];
    for (int column = 0; column < GridColumns; ++column)
        widths[column] = metrics.horizontalAdvance(StringGridModes->horizontalHeaderItem(column)->text()) + 10;
    widths[2] = widths[2] * 3 / 2;
    widths[3] = widths[3] * 3 / 2;
    int others = 0;
    for (int column = 0; column < GridColumns; ++column)
        if (column != 1)
            others += widths[column] + GridLineWidth;
    widths[1] = std::max(GridClientWidth - others, widths[1]);
    for (int column = 0; column < GridColumns; ++column)
        StringGridModes->setColumnWidth(column, widths[column]);
}

int TFormComplexMode::gridRowCount() const
{
    return StringGridModes->rowCount() + 1;
}

QString TFormComplexMode::cellText(int column, int row) const
{
    if (row == 0) {
        const QTableWidgetItem* header = StringGridModes->horizontalHeaderItem(column);
        return header ? header->text() : QString();
    }
    const QTableWidgetItem* item = StringGridModes->item(row - 1, column);
    return item ? item->text() : QString();
}

int TFormComplexMode::gridRowAt(const QPoint& point) const
{
    if (point.y() < 0)
        return 0;
    const int row = StringGridModes->rowAt(point.y());
    return row < 0 ? -1 : row + 1;
}

namespace {

QTableWidgetItem* cellItem(QTableWidget* grid, int column, int gridRow)
{
    QTableWidgetItem* item = grid->item(gridRow - 1, column);
    if (!item) {
        item = new QTableWidgetItem;
        grid->setItem(gridRow - 1, column, item);
    }
    return item;
}

} // namespace

void TFormComplexMode::fillGridRow(int row)
{
    const TRegime* regime = Regimes.RegimeAt(row - 1);
    if (!regime || row > StringGridModes->rowCount())
        return;
    QTableWidget* g = StringGridModes;
    // Only what changed is set: a program retimed changes its times alone,
    // and every cell set is a redraw of the grid.
    const auto put = [g, row](int column, const QString& text) {
        QTableWidgetItem* item = cellItem(g, column, row);
        if (item->text() != text)
            item->setText(text);
    };
    put(0, QString::number(row));
    put(1, regime->Name);
    put(2, typeName(regime->Type));
    put(3, timeCell(regime->Duration()));
    for (int column = FirstStopColumn; column < GridColumns; ++column) {
        QTableWidgetItem* item = cellItem(g, column, row);
        const bool stops = regime->StopsOn(column - FirstStopColumn);
        if (item->data(Qt::UserRole) != QVariant(stops) || item->data(Qt::DecorationRole).isNull()) {
            item->setData(Qt::UserRole, stops);
            item->setData(Qt::DecorationRole, stopMarks_[stops ? 1 : 0]);
        }
    }
}

void TFormComplexMode::renumberRows()
{
    for (int row = 1; row <= StringGridModes->rowCount(); ++row)
        cellItem(StringGridModes, 0, row)->setText(QString::number(row));
}

void TFormComplexMode::refreshGrid()
{
    // With no regime the grid keeps one empty row.
    StringGridModes->setRowCount(std::max(1, Regimes.Count()));
    if (Regimes.Count() == 0) {
        for (int column = 0; column < GridColumns; ++column)
            delete StringGridModes->takeItem(0, column);
    }
    // Hundreds of rows of eight cells: the view hears of them once, not of
    // every cell.
    {
        const QSignalBlocker quiet(StringGridModes->model());
        for (int row = 1; row <= Regimes.Count(); ++row)
            fillGridRow(row);
    }
    if (Regimes.Count() > 0) {
        QAbstractItemModel* model = StringGridModes->model();
        emit model->dataChanged(model->index(0, 0), model->index(Regimes.Count() - 1, GridColumns - 1));
    }
    StringGridModes->viewport()->update();
}

// ---- adding and deleting.

void TFormComplexMode::ButtonAddModeClick()
{
    Dialogs::FileRequest request;
    request.objectName = QStringLiteral("OpenDialogINImode");
    request.title = OpenModeDialogTitle;
    request.filter = IniDialogFilter;
    const QString path = dialogs().openFileName(this, request);
    if (!path.isEmpty())
        AddModeFromFile(path);
}

void TFormComplexMode::AddModeFromFile(const QString& path)
{
    // Regimes join in the order they were added: the list's buttons are off
    // while one is built, and a caller that adds meanwhile waits for it.
    addModeBuild_->waitForIdle();
    // A longer program could be saved but not loaded back whole.
    if (Regimes.Count() >= ModeListLimits::Modes) {
        dialogs().showError(this, QCoreApplication::applicationName(),
                            TooManyText.arg(ModeListLimits::Modes), QStringLiteral("TooManyModesBox"));
        return;
    }
    auto file = std::make_unique<IniFile>();
    // A file that cannot be read (a FIFO, a folder, no permission) is
    // named with the reason, not taken for one without a regime.
    if (ReadFailure failure; !file->loadFromFile(path, &failure)) {
        dialogs().showError(this, QCoreApplication::applicationName(), openFailureText(path, failure.text),
                            QStringLiteral("ModeFileErrorBox"));
        return;
    }
    if (!TRegime::BuildsAside(*file)) {
        auto regime = std::make_unique<TRegime>(*this);
        regime->LoadFromSetup(std::move(file), 0);
        addBuiltMode(std::move(regime));
        return;
    }
    // A waveform or a recording is built as a mode list's are, off the
    // window's thread unless it is a moment's work; the list waits for it.
    const double work = TRegime::BuildWork(*file, std::nullopt, Tick);
    auto aside = std::make_shared<RegimesAside>(RegimeHostCopy(*this));
    auto regime = std::make_unique<TRegime>(aside->nextHost());
    regime->SetupFile = std::move(file);
    aside->add(std::move(regime), [](TRegime& r) { r.LoadFromSetup(std::move(r.SetupFile), 0); });
    addModeBuild_->start<std::shared_ptr<RegimesAside>>(
        BackgroundBuild::whereFor(work),
        [aside](BuildProgress& progress) {
            buildRegimesAside(*aside, progress);
            return aside;
        },
        [this](std::shared_ptr<RegimesAside>& built) {
            built->hosts[0]->tellTo(*this);
            std::unique_ptr<TRegime> added = std::move(built->regimes[0]);
            added->Rehost(*this);
            addBuiltMode(std::move(added));
        });
}

void TFormComplexMode::addBuiltMode(std::unique_ptr<TRegime> regime)
{
    if (regime->Type == 0) {
        dialogs().showError(this, QCoreApplication::applicationName(), WrongTypeText,
                            QStringLiteral("WrongTypeBox"));
        return;
    }
    const bool stale = regime->Type == regimeSampled && !regime->IsBuiltFor(regime->RequestedTime);
    const int index = Regimes.AddRegime(std::move(regime));
    // The first regime takes the empty row; each further one a new last row.
    StringGridModes->setRowCount(index + 1);
    fillGridRow(index + 1);
    StringGridModes->viewport()->update();
    // The tick or the limits changed while it was built.
    if (stale)
        retimeAllRegimes();
}

void TFormComplexMode::ButtonDeleteModeClick()
{
    const int row = StringGridModes->currentRow() + 1;
    const int index = row - 1;
    if (index >= 0 && index < Regimes.Count())
        Regimes.DeleteRegime(index);
    if (StringGridModes->rowCount() < 2) {
        for (int column = 0; column < GridColumns; ++column)
            delete StringGridModes->takeItem(0, column);
    } else if (row >= 1) {
        // Without a current row there is nothing to take away: the header
        // is no row of the program.
        StringGridModes->removeRow(row - 1);
        renumberRows();
    }
    StringGridModes->viewport()->update();
}

// ---- editing.

bool TFormComplexMode::StringGridModesSelectCell(int column, int) const
{
    return column == 1 || column == 3;
}

void TFormComplexMode::StringGridModesSetEditText(int column, int row, const QString& text)
{
    if (!lastEditText_.take(text))
        return;
    TRegime* regime = Regimes.RegimeAt(row - 1);
    if (!regime)
        return;
    if (column == 1) {
        regime->Name = text.left(ModeListLimits::NameLength);
        return;
    }
    if (column != 3)
        return;
    // A time the regime refuses ("-", a huge one) leaves it as it was.
    if (const std::optional<double> seconds = NumericRules::parse(text); seconds && *seconds != regime->Duration()) {
        if (regime->SetupFile && TRegime::BuildsAside(*regime->SetupFile) && TRegime::acceptsTime(*seconds)) {
            // A waveform is built for its new time as every retiming builds
            // one: off the window's thread when that takes more than a moment
            // (the regime may be another object afterwards).
            regime->RequestedTime = *seconds;
            retimeAllRegimes();
        } else {
            Regimes.SetTime(row - 1, *seconds);
        }
    }
    // A waveform still being built shows the time it is built for.
    const TRegime* now = Regimes.RegimeAt(row - 1);
    const bool building = now->SetupFile && TRegime::BuildsAside(*now->SetupFile) && !now->IsBuiltFor(now->RequestedTime);
    cellItem(StringGridModes, 3, row)->setText(timeCell(building ? now->RequestedTime : Regimes.GetTime(row - 1)));
}

std::optional<QChar> TFormComplexMode::StringGridModesKeyPress(QChar key)
{
    if (StringGridModes->currentColumn() == 1)
        return key;
    if (key == u'\r' || key == u' ') {
        StringGridModesDblClick();
        if (key == u' ')
            return std::nullopt;
        return key;
    }
    if (key == u'.' || key == u',')
        return NumericRules::separator();
    if (key == u'-' || (key >= u'0' && key <= u'9') || key.unicode() < 0x20)
        return key;
    Beep(600, 100);
    return std::nullopt;
}

void TFormComplexMode::StringGridModesDblClick()
{
    const int row = StringGridModes->currentRow() + 1;
    const int column = StringGridModes->currentColumn();
    TRegime* regime = Regimes.RegimeAt(row - 1);
    if (row < 1 || column < FirstStopColumn || !regime)
        return;
    const int input = column - FirstStopColumn;
    regime->SetStopInput(input, !regime->StopsOn(input));
    fillGridRow(row);
}

// ---- reordering.

void TFormComplexMode::StringGridModesMouseDown(const QPoint& point)
{
    PressPoint = point;
}

bool TFormComplexMode::StringGridModesDragOver(const QObject* source) const
{
    return source == StringGridModes;
}

void TFormComplexMode::StringGridModesDragDrop(const QPoint& point)
{
    DropPoint = point;
    const int source = gridRowAt(QPoint(point.x(), PressPoint.y()));
    const int target = gridRowAt(point);
    if (source < 1 || target < 1 || source > Regimes.Count() || target > Regimes.Count())
        return;
    Regimes.MoveRegime(source - 1, target - 1);
    refreshGrid();
    StringGridModes->setCurrentCell(target - 1, StringGridModes->currentColumn());
}
