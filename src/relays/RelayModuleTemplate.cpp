/*
 * Keeps a relay window's selectors, numeric fields, captions and result grid in step with one
 * Settings object and with the limits of the test set. A selector change runs its select handler,
 * which settles combinations that cannot stand together and ends by filling the test page again. A
 * typed value goes from its edit through the field rules into Settings, and the fields it touches
 * are then written back from there. Start clears the grid through ClearResults, which also stores
 * the kinds, settings and marks in force. While the grid holds values, its titles follow that
 * stored copy and not the selectors.
 */
#include "relays/RelayModuleTemplate.h"

// The template's wiring: the window's widgets joined to its parts (the
// layout, the field rules, the run's commands, the texts and the setup
// files, each in a file of its own), the selectors, the window's rules and
// the result grid.

#include "app/InputEvents.h"
#include "app/SharedTexts.h"
#include "app/StartButton.h"
#include "app/TXQ2FormMain.h"
#include "common/Numbers.h"
#include "device/DeviceState.h"
#include "device/LinkSender.h"
#include "device/OutputUpdate.h"
#include "widgets/NumericField.h"
#include "widgets/SetupFileBox.h"
#include "platform/Clock.h"
#include "platform/ModuleTimer.h"
#include "platform/Sound.h"
#include "relays/RelayModuleTexts.h"
#include "relays/RelayProtocolParts.h"
#include "app/RelayUpdateSender.h"
#include "relays/SimpleRelaySetupFile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QResizeEvent>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStyle>
#include <QTableWidget>

#include <algorithm>

// The table is taken from description_, the window's own copy, so description_ has to stay
// declared before fieldRules_ in the class. The description's table pointer must not be null.
RelayModuleTemplate::RelayModuleTemplate(const RelayModuleDescription& description, Clock& clock, QWidget* parent)
    : SetupModuleWindow(clock, description.moduleNumber, parent), description_(description),
      fieldRules_(*description_.table)
{
    // The object name is the class name without its first character.
    setObjectName(className().mid(1));
    setWindowTitle(QString::fromUtf8(description.caption));
    Settings.resetSimple(currentDeviceLimits());
    if (description.savedModule)
        nameSetupDialogs(QString::fromLatin1(description.section), QString::fromUtf8(description.savedModule));

    TimerTest = std::make_unique<ModuleTimer>(clock_);
    TimerEtapy = std::make_unique<ModuleTimer>(clock_);
    // Both pointers are usable even in a window created without a main window. RunSender is not
    // set here, so it stays null until attachLink is called.
    RunUpdate = &outputUpdate();
    RunInputs = &discreteRunState().Timing;
    if (XQ2FormMain)
        attachLink(XQ2FormMain->link().sender(), outputUpdate(), discreteRunState().Timing);

    // The pages come first, because the steps after them work on widgets that are null until then,
    // BitBtnStart among them.
    buildConfigPage();
    buildTestPage();
    guardMainPages();
    attachNumericFields();
    showStartButton(BitBtnStart, false);
    // The window keeps one size, but never below what its pages need with
    // this machine's fonts: a squeezed page would make its selectors unreadable.
    setFixedSize(QSize(794, 427).expandedTo(minimumSizeHint()));
}

// The filters come off here because the child edits are deleted only later, by the QWidget base,
// when this class's members are already gone.
RelayModuleTemplate::~RelayModuleTemplate()
{
    // Fields losing the focus while the window goes away evaluate nothing.
    for (const auto& [name, edit] : edits_.fields())
        if (NumericField* numeric = NumericField::of(edit))
            edit->removeEventFilter(numeric);
}

QLineEdit* RelayModuleTemplate::field(const QString& name) const
{
    return edits_.field(name);
}

QLabel* RelayModuleTemplate::fieldLabel(const QString& name) const
{
    return edits_.label(name);
}

// Looks among the unit and second labels only, not among the captions of the fields, which
// fieldLabel finds. An unknown name gives null.
QLabel* RelayModuleTemplate::label(const QString& name) const
{
    const auto it = unitLabels_.find(name);
    return it == unitLabels_.end() ? nullptr : it->second;
}

QString RelayModuleTemplate::caption(const QString& name) const
{
    QLabel* l = fieldLabel(name);
    return l ? l->text() : QString();
}

// A name the window has no label for is passed over, so shared code can set captions of fields
// that only some modules have.
void RelayModuleTemplate::setCaption(const QString& name, const QString& text)
{
    if (QLabel* l = fieldLabel(name))
        l->setText(text);
}

// ---- selectors and values from outside.

int RelayModuleTemplate::currentKind() const
{
    return RelayFields::clampCurrentKind(ComboBoxACDC->currentIndex());
}

// With an empty box the count is 0, so the upper bound is -1 and the outer max brings the result
// back to 0. With two kinds in the box the result is at most 1.
int RelayModuleTemplate::relayKind() const
{
    // A window without relay kinds counts as a voltage relay.
    return std::max(0, std::min(RelayFields::clampRelayKind(ComboBoxRelayType->currentIndex()),
                                ComboBoxRelayType->count() - 1));
}

// Each selector is bounded by itself, so DC with a frequency relay can still come out in a window
// offering both. The select handlers settle that pair, and their order matters:
// ComboBoxRelayTypeSelect run first makes it AC, ComboBoxACDCSelect run first makes it a voltage
// relay.
void RelayModuleTemplate::setKinds(int c, int r)
{
    const QSignalBlocker a(ComboBoxACDC);
    const QSignalBlocker b(ComboBoxRelayType);
    ComboBoxACDC->setCurrentIndex(!description_.offersAc()   ? 0
                                  : !description_.offersDc() ? 1
                                                             : RelayFields::clampCurrentKind(c));
    ComboBoxRelayType->setCurrentIndex(
        std::max(0, std::min(RelayFields::clampRelayKind(r), ComboBoxRelayType->count() - 1)));
}

void RelayModuleTemplate::setWatchedInput(int input)
{
    if (!ComboBoxDIn)
        return;
    input = RelayFields::clampWatchedInput(input);
    // With its signals blocked the box does not run its handler, so WatchedDIn has to be written
    // here as well.
    const QSignalBlocker blocker(ComboBoxDIn);
    ComboBoxDIn->setCurrentIndex(input);
    deviceState().WatchedDIn = input;
}

int RelayModuleTemplate::watchedInput() const
{
    // A module without the box leaves the watched input as it is.
    if (!ComboBoxDIn)
        return deviceState().WatchedDIn;
    return RelayFields::clampWatchedInput(ComboBoxDIn->currentIndex());
}

void RelayModuleTemplate::setRepetitions(int count)
{
    if (UpDownCount)
        UpDownCount->setValue(RelayFields::clampRepetitions(count));
}

// A module without the spin box counts as one repetition.
int RelayModuleTemplate::repetitions() const
{
    return UpDownCount ? RelayFields::clampRepetitions(UpDownCount->value()) : 1;
}

// The list gives null for a row it does not have, so a stage outside the list reads as not ticked.
bool RelayModuleTemplate::stageTicked(int stage) const
{
    if (!CheckListBoxEtap)
        return false;
    QListWidgetItem* item = CheckListBoxEtap->item(stage);
    return item && item->checkState() == Qt::Checked;
}

// Signals are not blocked here: a mark that changes still sends the list's itemChanged.
void RelayModuleTemplate::setStageTicked(int stage, bool ticked)
{
    if (!CheckListBoxEtap)
        return;
    if (QListWidgetItem* item = CheckListBoxEtap->item(stage))
        item->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
}

RelayDeviceLimits RelayModuleTemplate::currentDeviceLimits()
{
    const DeviceState& state = deviceState();
    RelayDeviceLimits limits;
    for (int q = 0; q < 2; ++q) {
        limits.fullScale[q] = state.FullScale[q];
        limits.dcRatio[q] = state.DcRatio[q];
    }
    limits.maxFrequency = state.MaxFrequency;
    return limits;
}

// Put together anew at each call from the selectors as they stand, so it must be taken again after
// a kind, a stage mark or the repetitions change.
RelayFieldContext RelayModuleTemplate::fieldContext() const
{
    RelayFieldContext context;
    context.c = currentKind();
    context.r = relayKind();
    context.device = currentDeviceLimits();
    context.stageTicked[0] = stageTicked(0);
    context.stageTicked[1] = stageTicked(1);
    context.count = repetitions();
    return context;
}

// ---- window rules.

void RelayModuleTemplate::FormCreate()
{
    // This filling cannot move into the constructor: it reaches gridHeader and ufCaption, which
    // are pure virtual here and exist only once the module's own class is constructed.
    TabSheetTestShow();
}

void RelayModuleTemplate::FormShow()
{
    // Without ComboBoxDIn, watchedInput returns the stored value itself, so this leaves it
    // unchanged.
    deviceState().WatchedDIn = watchedInput();
}

void RelayModuleTemplate::ComboBoxDInSelect()
{
    if (!ComboBoxDIn)
        return;
    deviceState().WatchedDIn = watchedInput();
}

// The field named by ufFieldName changes its meaning with the relay: a voltage in V for a
// frequency relay, a frequency in Hz for the others. A frequency relay is held at AC with the
// current selector disabled; on leaving it the selector is enabled again and stays at AC until the
// user changes it.
void RelayModuleTemplate::ComboBoxRelayTypeSelect()
{
    const QString uf = ufFieldName();
    if (relayKind() == 2) {
        {
            // Blocked so that ComboBoxACDCSelect does not run in the middle of this handler.
            const QSignalBlocker blocker(ComboBoxACDC);
            ComboBoxACDC->setCurrentIndex(1);
        }
        setCaption(uf, ufCaption(true));
        if (QLineEdit* edit = field(uf))
            edit->setEnabled(true);
        if (Label_HzV) {
            Label_HzV->setText(sharedTexts().V);
            Label_HzV->setEnabled(true);
        }
        ComboBoxACDC->setEnabled(false);
        LabelType1->setEnabled(false);
        LabelCurType->setText(QStringLiteral("~"));
    } else {
        setCaption(uf, ufCaption(false));
        if (Label_HzV)
            Label_HzV->setText(sharedTexts().Hz);
        ComboBoxACDC->setEnabled(true);
        LabelType1->setEnabled(true);
    }
    showField(uf);
    TabSheetTestShow();
}

void RelayModuleTemplate::ComboBoxACDCSelect()
{
    const QString uf = ufFieldName();
    const bool ac = currentKind() == 1;
    // The current selector is disabled for a frequency relay, so the user cannot pick this pair
    // directly, but setKinds can leave it. DC wins here and the relay becomes a voltage relay.
    if (!ac && relayKind() == 2) {
        {
            const QSignalBlocker blocker(ComboBoxRelayType);
            ComboBoxRelayType->setCurrentIndex(0);
        }
        setCaption(uf, ufCaption(false));
        showField(uf);
        if (Label_HzV)
            Label_HzV->setText(sharedTexts().Hz);
        // A voltage relay chooses its kind of current again.
        ComboBoxACDC->setEnabled(true);
        LabelType1->setEnabled(true);
    }
    if (QLineEdit* edit = field(uf))
        edit->setEnabled(ac);
    if (Label_HzV)
        Label_HzV->setEnabled(ac);
    LabelCurType->setText(ac ? QStringLiteral("~") : QStringLiteral("="));
    // Has to follow the enabling above: while the set is synchronised, the filling disables the
    // frequency field of a voltage or current relay again.
    TabSheetTestShow();
}

// Must run before the first result of a run is written, or the new values would be shown under the
// kinds and settings of the run before. Two rows remain, the header and one empty row;
// SetTestGridCell adds the others as results arrive.
void RelayModuleTemplate::ClearResults()
{
    StringGridTests->setRowCount(2);
    for (int col = 0; col < StringGridTests->columnCount(); ++col)
        SetTestGridCell(col, 1, QString());
    measuredUnder_ = currentBasis();
    showGridHeader();
}

// A window without the stage list leaves stages empty, which stageTicked of the result reads as no
// stage ticked.
RelayResultBasis RelayModuleTemplate::currentBasis() const
{
    RelayResultBasis basis;
    basis.c = currentKind();
    basis.r = relayKind();
    basis.settings = Settings;
    for (int stage = 0; CheckListBoxEtap && stage < CheckListBoxEtap->count(); ++stage)
        basis.stages.push_back(stageTicked(stage));
    basis.nominal = CheckBoxNom && CheckBoxNom->isChecked();
    return basis;
}

bool RelayModuleTemplate::resultsHeld() const
{
    // Also what lets resultBasis dereference measuredUnder_: a true result means the copy exists.
    if (!measuredUnder_)
        return false;
    // The number column holds row numbers and names, not values.
    for (int row = 1; row < StringGridTests->rowCount(); ++row)
        for (int col = 1; col < StringGridTests->columnCount(); ++col)
            if (const QTableWidgetItem* cell = StringGridTests->item(row, col); cell && !cell->text().isEmpty())
                return true;
    return false;
}

RelayResultBasis RelayModuleTemplate::resultBasis() const
{
    return resultsHeld() ? *measuredUnder_ : currentBasis();
}

// Writes into cells that must already exist in row 0, since it creates none. Titles beyond the
// last column are dropped.
void RelayModuleTemplate::showGridHeader()
{
    const int r = resultBasis().r;
    const QStringList header = gridHeader(letterText(r), unitText(r));
    for (int col = 0; col < StringGridTests->columnCount() && col < header.size(); ++col)
        StringGridTests->item(0, col)->setText(header[col]);
}

QString RelayModuleTemplate::unitText(int r)
{
    return RelayProtocol::unitOf(sharedTexts(), r);
}

QString RelayModuleTemplate::letterText(int r)
{
    return RelayProtocol::letterOf(sharedTexts(), r);
}

QString RelayModuleTemplate::format(double value, int significant, int decimals) const
{
    return FormatFixed(value, significant, decimals);
}

// When the rules give no text the edit keeps what it shows, and a name without an edit is ignored.
void RelayModuleTemplate::showField(const QString& name, bool page)
{
    QLineEdit* edit = field(name);
    if (!edit)
        return;
    if (const std::optional<QString> text = fieldRules_.text(Settings, name, fieldContext(), page))
        edit->setText(*text);
}

void RelayModuleTemplate::showMaximaFields()
{
    for (const char* name : {"LabeledEditUmaxAC", "LabeledEditImaxAC", "LabeledEditUmaxDC", "LabeledEditImaxDC",
                             "LabeledEditUtrans", "LabeledEditItrans"})
        showField(QString::fromLatin1(name));
}

// Refills everything on the page that depends on the kind of relay, so it can be called again
// after any change of selector, limit or language. It reads Settings and the selectors and changes
// neither.
void RelayModuleTemplate::TabSheetTestShow()
{
    const SharedTexts& t = sharedTexts();
    const int r = relayKind();
    const QString unit = unitText();
    const QString L = letterText();

    for (const RelayFieldRow& row : *description_.table)
        if (RelayFieldRules::filledWithTestPage(row))
            showField(QString::fromLatin1(row.name), true);

    for (const auto& [field, unitName] : description_.unitLabels)
        if (QLabel* l = label(QString::fromLatin1(unitName)))
            l->setText(unit);
    for (const auto& [field, secName] : description_.secondLabels)
        if (QLabel* l = label(QString::fromLatin1(secName)))
            l->setText(t.sec);

    // The box's own caption is the relative one whatever its mark, while the captions of the two
    // ratio fields follow the mark.
    if (CheckBoxNom) {
        CheckBoxNom->setText(RelayModuleTexts::relativeCaption(L, true, t));
        const QString relative = RelayModuleTexts::relativeCaption(L, CheckBoxNom->isChecked(), t);
        setCaption(QStringLiteral("LabeledEditK_Tsr0"), relative);
        setCaption(QStringLiteral("LabeledEditK_Tvz0"), relative);
    }
    for (const auto& [name, text] : RelayModuleTexts::testPageCaptions(L, t))
        setCaption(name, text);

    const QString uf = ufFieldName();
    // Only takes editing away; giving it back is left to the select handlers. A frequency relay is
    // left out because its field holds a voltage, which the mains frequency does not decide.
    if (r < 2) {
        if (deviceState().SyncActive) {
            if (QLineEdit* edit = field(uf))
                edit->setEnabled(false);
            if (Label_HzV)
                Label_HzV->setEnabled(false);
        }
    }
    showField(uf);

    // The titles go by resultBasis, not by r: after a voltage run, choosing a current relay
    // changes the captions above but leaves the grid's titles until the next Start.
    showGridHeader();

    setCaption(QStringLiteral("LabeledEditUreal"), RelayModuleTexts::liveValueCaption(r, t));
}

// The settings are adapted first, because both fillings read them.
void RelayModuleTemplate::ApplyDeviceLimits()
{
    Settings.applyDeviceLimits(currentDeviceLimits());
    showMaximaFields();
    TabSheetTestShow();
}

void RelayModuleTemplate::StringGridTestsExit()
{
    StringGridTests->clearSelection();
    // Clearing the selection leaves the current cell in place, so it is dropped separately.
    StringGridTests->setCurrentItem(nullptr);
}

// Takes the text into Settings, then applies its effects, and writes fields back last so that they
// show the values after those effects. Read-only fields are never evaluated.
void RelayModuleTemplate::FieldExit(const QString& name)
{
    QLineEdit* edit = field(name);
    if (!edit || edit->isReadOnly())
        return;
    const std::optional<RelayFieldRules::Accepted> accepted =
        fieldRules_.accept(Settings, name, edit->text(), fieldContext());
    if (!accepted)
        return;
    // The spin box is set before any field is shown again, because fieldContext reads the
    // repetitions from it.
    if (accepted->repetitions && accepted->result.stored)
        setRepetitions(int(accepted->result.value));
    if (accepted->deviceLimits)
        ApplyDeviceLimits();
    for (const QString& shown : accepted->shown)
        showField(shown);
}

namespace {

// A cell's text margins and grid line, as the style draws them.
constexpr int GridCellPadding = 12;

} // namespace

// Grows the grid as needed: with 2 rows, a text for row 4 adds rows 2 to 4 and gives each a cell
// in every column. A negative position or a column beyond the last is ignored.
void RelayModuleTemplate::SetTestGridCell(int column, int row, const QString& text)
{
    if (column < 0 || column >= StringGridTests->columnCount() || row < 0)
        return;
    if (row >= StringGridTests->rowCount()) {
        const int old = StringGridTests->rowCount();
        StringGridTests->setRowCount(row + 1);
        for (int r = old; r <= row; ++r)
            for (int c = 0; c < StringGridTests->columnCount(); ++c)
                StringGridTests->setItem(r, c, new QTableWidgetItem);
    }
    // Columns added after the rows (the hold relay's windings) have no
    // cells in them yet.
    QTableWidgetItem* cell = StringGridTests->item(row, column);
    if (!cell) {
        // The table owns the cell once setItem has taken it.
        cell = new QTableWidgetItem;
        StringGridTests->setItem(row, column, cell);
    }
    cell->setText(text);
    // A column widens to its longest text ("Средн." in the number column, a
    // header in a larger font); the protocol keeps the grid's proportions.
    const int room = textRoom(text);
    // Only ever widens: a shorter text written later, or ClearResults, does not bring the column
    // back.
    if (room > StringGridTests->columnWidth(column))
        StringGridTests->setColumnWidth(column, room);
}

// Measured in the grid's own font: a text 40 pixels wide needs 52.
int RelayModuleTemplate::textRoom(const QString& text) const
{
    return StringGridTests->fontMetrics().horizontalAdvance(text) + GridCellPadding;
}

// The widths are a copy, raised where a title or value needs more: a share of 60 with a 70 pixel
// text becomes 82. Passing false keeps the widths the protocol follows.
void RelayModuleTemplate::setScreenColumnWidths(std::vector<int> widths)
{
    for (int col = 0; col < StringGridTests->columnCount() && col < int(widths.size()); ++col)
        for (int row = 0; row < StringGridTests->rowCount(); ++row)
            if (const QTableWidgetItem* cell = StringGridTests->item(row, col))
                widths[size_t(col)] = std::max(widths[size_t(col)], textRoom(cell->text()));
    setGridColumnWidths(widths, false);
}

// Room for the scroll bar is taken off whether or not it is showing, so the columns still fit when
// it appears. With a frame of 1 and a bar of 17, a grid 600 wide leaves 581; the result is never
// below 100.
int RelayModuleTemplate::gridClientWidth(int gridWidth) const
{
    const int client = gridWidth - 2 * StringGridTests->frameWidth()
                       - StringGridTests->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    return std::max(client, 100);
}

// Once the output has stopped, the progress bar and the live value go back to zero, the latter in
// the decimals of the kind of relay selected now.
void RelayModuleTemplate::ShowOutputState(uint8_t running)
{
    if (running)
        return; // the live value is the module's
    ProgressBarTest->setValue(0);
    showLiveValue(relayKind(), 0.0);
}

// The decimals come from r + 2, so 2 for a voltage and 3 for a current. A frequency would get 4
// that way, hence its own branch with 2 decimals and 6 significant digits. The window must have
// the field LabeledEditUreal.
void RelayModuleTemplate::showLiveValue(int r, double value)
{
    field(QStringLiteral("LabeledEditUreal"))->setText(r == 2 ? format(value, 6, 2) : format(value, 5, r + 2));
}

// Only watches the grid: the event is not consumed here, so the grid still handles its own focus
// and resize.
bool RelayModuleTemplate::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == StringGridTests && event->type() == QEvent::FocusOut)
        StringGridTestsExit();
    // The grid's width is known once its page is laid out.
    if (watched == StringGridTests && event->type() == QEvent::Resize)
        layOutGridColumns(static_cast<QResizeEvent*>(event)->size().width());
    return QWidget::eventFilter(watched, event);
}
