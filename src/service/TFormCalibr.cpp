/*
 * Builds the calibration window and carries edits from its widgets into Fields, and from there to
 * the running test output. The map rows_ ties each numeric edit to a calibration row and channel,
 * which lets acceptField and stepField serve them all: they change Fields, rewrite the edit from
 * it and hand the resulting CalibrUpdate to sendFor. Output delays take their own path through the
 * grid's edit handler. Modified notes changes made while the window is visible and the test set
 * ready, and FormCloseQuery uses it to decide whether to offer saving. The sender, output update
 * and clock come from attachLink.
 */
#include "service/TFormCalibr.h"

#include "app/DeviceReplies.h"
#include "app/ModuleClose.h"
#include "app/SharedTexts.h"
#include "app/StartButton.h"
#include "app/TXQ2FormMain.h"
#include "common/CodePages.h"
#include "common/GridEditCommit.h"
#include "device/CalibrationDecode.h"
#include "device/DeviceState.h"
#include "device/LinkSender.h"
#include "device/OutputUpdate.h"
#include "device/Protocol.h"
#include "widgets/EditableGrid.h"
#include "widgets/NumericField.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/ModuleTimer.h"
#include "service/UpDown.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>

TFormCalibr* FormCalibr = nullptr;

namespace {

// How long the start button waits for the test set to report the start or
// the stop before it is given back.
constexpr uint32_t AnswerMs = 2000;

// Only characters that both the test set's code page (866, as typed) and
// the record's (1251) hold stay in the executor's name, so the name shown
// is the name stored.
QString executorText(const QString& typed)
{
    // Each character is converted to both code pages and back, and stays only if it survives both
    // trips. A Cyrillic letter does; the euro sign is in 1251 but not in 866, so it is dropped.
    QString out;
    for (const QChar c : typed) {
        const QString one(c);
        // The isPrint test comes on top of the round trips, because control characters such as a
        // tab would survive those unchanged.
        if (c.isPrint() && fromCp866(toCp866(one)) == one && fromCp1251(toCp1251(one)) == one)
            out += c;
    }
    return out;
}

} // namespace

// The pages are built before the edits are filled, because the filling loop runs over rows_, which
// addRow populates. Its setText calls fire textChanged, but the window is not yet visible, so
// LabeledEditNUaChange ignores them.
TFormCalibr::TFormCalibr(QWidget* parent)
    : QWidget(parent), Fields(deviceState()), gridCommit_(std::make_unique<GridEditCommit>())
{
    FormCalibr = this;
    setObjectName(QStringLiteral("FormCalibr"));
    setWindowTitle(QStringLiteral("Калибровка"));

    auto* top = new QVBoxLayout(this);

    GroupBoxAutor = new QGroupBox(QStringLiteral("Проверка выполнена"), this);
    GroupBoxAutor->setObjectName(QStringLiteral("GroupBoxAutor"));
    auto* autor = new QGridLayout(GroupBoxAutor);
    // The length limit is the record's own, so a name that fits the field also fits the record.
    LabeledEditAutor_ = edits_.add(GroupBoxAutor, "LabeledEditAutor", QStringLiteral("Исполнитель"),
                                   TCalibrationRecord::ExecutorMaxLength);
    QLineEdit* date = edits_.add(GroupBoxAutor, "LabeledEditData", QStringLiteral("Дата"), 0);
    date->setReadOnly(true);
    autor->addWidget(fieldLabel(QStringLiteral("LabeledEditAutor")), 0, 0);
    autor->addWidget(LabeledEditAutor_, 1, 0);
    autor->addWidget(fieldLabel(QStringLiteral("LabeledEditData")), 0, 1);
    autor->addWidget(date, 1, 1);
    auto button = [this](const char* name, const char* caption) {
        auto* b = new QPushButton(QString::fromUtf8(caption), GroupBoxAutor);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    BitBtnSave = button("BitBtnSave", "Сохранить");
    BitBtnLoad = button("BitBtnLoad", "Загрузить");
    BitBtnZavodKalibr = button("BitBtnZavodKalibr", "Заводские");
    autor->addWidget(BitBtnSave, 1, 2);
    autor->addWidget(BitBtnLoad, 1, 3);
    autor->addWidget(BitBtnZavodKalibr, 1, 4);
    connect(BitBtnSave, &QPushButton::clicked, this, [this] { BitBtnSaveClick(); });
    connect(BitBtnLoad, &QPushButton::clicked, this, [this] { BitBtnLoadClick(); });
    connect(BitBtnZavodKalibr, &QPushButton::clicked, this, [this] { BitBtnZavodKalibrClick(); });
    // Qt emits textEdited for the user's edits only, not for setText, so the correction below does
    // not call this handler again.
    connect(LabeledEditAutor_, &QLineEdit::textEdited, this, [this](const QString& typed) {
        const QString kept = executorText(typed);
        if (kept != typed) {
            // The caret is worked out before setText, which moves it to the end. If the third
            // character typed is refused, the caret goes from 3 to 2 and typing continues where it
            // was; qMax covers a result below zero.
            const int caret = LabeledEditAutor_->cursorPosition() - (typed.size() - kept.size());
            LabeledEditAutor_->setText(kept);
            LabeledEditAutor_->setCursorPosition(qMax(0, caret));
        }
    });
    // Unlike textEdited, textChanged also fires when the program sets the text, so
    // LabeledEditNUaChange has to sort out which changes count.
    connect(LabeledEditAutor_, &QLineEdit::textChanged, this, [this] { LabeledEditNUaChange(); });
    top->addWidget(GroupBoxAutor);

    PageControlMain = new QTabWidget(this);
    PageControlMain->setObjectName(QStringLiteral("PageControlMain"));
    TabSheetChannels = new QWidget;
    TabSheetChannels->setObjectName(QStringLiteral("TabSheetChannels"));
    TabSheetDOut = new QWidget;
    TabSheetDOut->setObjectName(QStringLiteral("TabSheetDOut"));
    PageControlMain->addTab(TabSheetChannels, QStringLiteral("Каналы"));
    PageControlMain->addTab(TabSheetDOut, QStringLiteral("Дискретные выходы"));
    top->addWidget(PageControlMain);
    buildChannelsPage();
    buildDelayGrid();

    PageControlMain->setCurrentIndex(0);
    for (const auto& [edit, place] : rows_)
        edit->setText(Fields.text(place.row, place.ch));
    showDate();
    showStartButton(BitBtnStart, false);
    Modified = false;

    // The watch is created here on the system clock so that it exists even when no link is
    // attached; attachLink replaces it with one on the clock it is given.
    answerWatch_ = std::make_unique<ModuleTimer>(systemClock(), AnswerMs);
    answerWatch_->onTimer = [this] { answerTimer(); };
    if (XQ2FormMain)
        attachLink(XQ2FormMain->link().sender(), outputUpdate(), systemClock());
    adjustSize();
}

TFormCalibr::~TFormCalibr()
{
    if (FormCalibr == this)
        FormCalibr = nullptr;
}

void TFormCalibr::attachLink(CommandSender& sender, OutputUpdate& update, Clock& clock)
{
    sender_ = &sender;
    clock_ = &clock;
    output_.setSender(&sender);
    output_.setUpdate(update);
    // The timer is tied to its clock and has to be made anew, which loses its handler and its
    // state. A wait already under way is remembered here and switched on again below, or the start
    // button would not be given back.
    const bool watching = answerWatch_ && answerWatch_->enabled();
    answerWatch_ = std::make_unique<ModuleTimer>(clock, AnswerMs);
    answerWatch_->onTimer = [this] { answerTimer(); };
    answerWatch_->setEnabled(watching);
}

UpDown* TFormCalibr::stepper(const QString& name) const
{
    const auto it = steppers_.find(name);
    // A null result is a normal answer: the layout code asks for a stepper for each field,
    // including the step-size fields that have none.
    return it == steppers_.end() ? nullptr : it->second;
}

QLineEdit* TFormCalibr::addRow(QWidget* parent, const char* name, const QString& caption, CalibrRow row, int ch,
                               const char* stepperName)
{
    // The row's format supplies the length, sign and decimals, so what may be typed follows the
    // same table as CalibrationFields.
    const CalibrFormat format = CalibrationFields::format(row, ch);
    QLineEdit* edit = edits_.add(parent, name, caption, format.maxLength);
    // Both acceptField and stepField look the edit up here and do nothing for one that is not
    // registered.
    rows_[edit] = RowField{row, ch};
    NumericField::Options options;
    options.signedField = format.signedField;
    options.decimals = format.decimals;
    options.significant = format.significant;
    // The flag tells Enter (true) from leaving the field (false), which CalibrationFields treats
    // through separate calls.
    NumericField::attach(edit, options, [this, edit](bool enter) { acceptField(edit, enter); });
    // Fields that hold a step size pass a null stepperName and get no arrows.
    if (stepperName) {
        auto* updown = new UpDown(parent);
        updown->setObjectName(QString::fromLatin1(stepperName));
        updown->onStep = [this, edit](int direction) { stepField(edit, direction); };
        // The object name is the key because the page layout finds the stepper by a name derived
        // from its field's.
        steppers_[updown->objectName()] = updown;
    }
    return edit;
}

void TFormCalibr::buildChannelsPage()
{
    auto* page = new QGridLayout(TabSheetChannels);
    auto group = [this](const char* name, const char* caption) {
        auto* g = new QGroupBox(QString::fromUtf8(caption), TabSheetChannels);
        g->setObjectName(QString::fromLatin1(name));
        new QGridLayout(g);
        return g;
    };
    // A field's caption above it, its stepper (if any) beside it.
    auto place = [this](QGroupBox* box, QLineEdit* edit, int row, int column) {
        // The cast relies on the group helper above, which gives each box a QGridLayout.
        auto* grid = static_cast<QGridLayout*>(box->layout());
        // A field takes two grid rows and two columns. Position (1, 1) puts the caption in grid
        // row 2 across columns 2 and 3, the edit at (3, 2) and the arrows at (3, 3).
        grid->addWidget(fieldLabel(edit->objectName()), row * 2, column * 2, 1, 2);
        grid->addWidget(edit, row * 2 + 1, column * 2);
        QString name = edit->objectName();
        // LabeledEditKUa becomes UpDownKUa, which is found; LabeledEditShagUk becomes
        // UpDownShagUk, which is not registered, so that cell stays empty. A stepper whose name
        // breaks this pairing would be created but not placed in the grid.
        name.replace(QStringLiteral("LabeledEdit"), QStringLiteral("UpDown"));
        if (UpDown* updown = stepper(name))
            grid->addWidget(updown, row * 2 + 1, column * 2 + 1);
    };

    const QString phase = QStringLiteral("Поправка ф, °");
    const QString phaseStep = QStringLiteral("Шаг ф, °");
    GroupBoxKU = group("GroupBoxKU", "Калибровка канала напряжения");
    // The addRow call is an argument, so it finishes before place starts and the stepper is
    // already registered when place looks for it. Channel 0 is the voltage and channel 1 the
    // current in these rows.
    place(GroupBoxKU, addRow(GroupBoxKU, "LabeledEditKUa", QStringLiteral("Коэффициент U"), CalibrRow::Coef, 0, "UpDownKUa"), 0, 0);
    place(GroupBoxKU, addRow(GroupBoxKU, "LabeledEditShagUk", QStringLiteral("Шаг коэф. U"), CalibrRow::CoefStep, 0, nullptr), 0, 1);
    place(GroupBoxKU, addRow(GroupBoxKU, "LabeledEditPfazAu", phase, CalibrRow::Phase, 0, "UpDownPfazAu"), 1, 0);
    place(GroupBoxKU, addRow(GroupBoxKU, "LabeledEditShagFazUK", phaseStep, CalibrRow::PhaseStep, 0, nullptr), 1, 1);

    GroupBoxKI = group("GroupBoxKI", "Калибровка канала тока");
    place(GroupBoxKI, addRow(GroupBoxKI, "LabeledEditKIa", QStringLiteral("Коэффициент I"), CalibrRow::Coef, 1, "UpDownKIa"), 0, 0);
    place(GroupBoxKI, addRow(GroupBoxKI, "LabeledEditShagIk", QStringLiteral("Шаг коэф. I"), CalibrRow::CoefStep, 1, nullptr), 0, 1);
    place(GroupBoxKI, addRow(GroupBoxKI, "LabeledEditPfazAi", phase, CalibrRow::Phase, 1, "UpDownPfazAi"), 1, 0);
    place(GroupBoxKI, addRow(GroupBoxKI, "LabeledEditShagFazIK", phaseStep, CalibrRow::PhaseStep, 1, nullptr), 1, 1);

    GroupBoxKF = group("GroupBoxKF", "Калибровка частоты");
    // There is one frequency factor for both channels, so its rows use channel 0 only; the same
    // holds for the generated frequency below.
    place(GroupBoxKF, addRow(GroupBoxKF, "LabeledEditKf", QStringLiteral("Коэффициент f"), CalibrRow::TimeFactor, 0, "UpDownKf"), 0, 0);
    place(GroupBoxKF, addRow(GroupBoxKF, "LabeledEditShagF", QStringLiteral("Шаг коэф. f"), CalibrRow::TimeFactorStep, 0, nullptr), 0, 1);

    GroupBoxNoliaUI = group("GroupBoxNoliaUI", "Смещение нуля");
    place(GroupBoxNoliaUI, addRow(GroupBoxNoliaUI, "LabeledEditNUa", QStringLiteral("U, В"), CalibrRow::Zero, 0, "UpDownNUa"), 0, 0);
    place(GroupBoxNoliaUI, addRow(GroupBoxNoliaUI, "LabeledEditShagU", QStringLiteral("Шаг U, В"), CalibrRow::ZeroStep, 0, nullptr), 0, 1);
    place(GroupBoxNoliaUI, addRow(GroupBoxNoliaUI, "LabeledEditNIa", QStringLiteral("I, A"), CalibrRow::Zero, 1, "UpDownNIa"), 1, 0);
    place(GroupBoxNoliaUI, addRow(GroupBoxNoliaUI, "LabeledEditShagI", QStringLiteral("Шаг I, A"), CalibrRow::ZeroStep, 1, nullptr), 1, 1);

    GroupBoxUI = group("GroupBoxUI", "Генерация");
    place(GroupBoxUI, addRow(GroupBoxUI, "LabeledEditUa", QStringLiteral("U, В"), CalibrRow::Test, 0, "UpDownUa"), 0, 0);
    place(GroupBoxUI, addRow(GroupBoxUI, "LabeledEditShagUzmin", QStringLiteral("Шаг U, В"), CalibrRow::TestStep, 0, nullptr), 0, 1);
    place(GroupBoxUI, addRow(GroupBoxUI, "LabeledEditIa", QStringLiteral("I, A"), CalibrRow::Test, 1, "UpDownIa"), 1, 0);
    place(GroupBoxUI, addRow(GroupBoxUI, "LabeledEditShagIzmin", QStringLiteral("Шаг I, A"), CalibrRow::TestStep, 1, nullptr), 1, 1);
    place(GroupBoxUI, addRow(GroupBoxUI, "LabeledEditF", QStringLiteral("f, Гц"), CalibrRow::Frequency, 0, "UpDownF"), 2, 0);
    place(GroupBoxUI, addRow(GroupBoxUI, "LabeledEditShagFgener", QStringLiteral("Шаг f, Гц"), CalibrRow::FrequencyStep, 0, nullptr), 2, 1);
    BitBtnStart = new QPushButton(GroupBoxUI);
    BitBtnStart->setObjectName(QStringLiteral("BitBtnStart"));
    // Three field rows fill grid rows 0 to 5, so row 6 is the first free one; the button spans the
    // four columns of two fields.
    static_cast<QGridLayout*>(GroupBoxUI->layout())->addWidget(BitBtnStart, 6, 0, 1, 4);
    connect(BitBtnStart, &QPushButton::clicked, this, [this] { BitBtnStartClick(); });

    page->addWidget(GroupBoxKU, 0, 0);
    page->addWidget(GroupBoxKI, 0, 1);
    page->addWidget(GroupBoxKF, 1, 0);
    page->addWidget(GroupBoxNoliaUI, 1, 1);
    // The generation group spans both rows of the page, beside the four calibration groups.
    page->addWidget(GroupBoxUI, 0, 2, 2, 1);

    // The fields whose change is a change of the calibration itself.
    for (const char* name : {"LabeledEditKf", "LabeledEditKUa", "LabeledEditKIa", "LabeledEditPfazAu",
                             "LabeledEditPfazAi", "LabeledEditNUa", "LabeledEditNIa"})
        connect(field(QString::fromLatin1(name)), &QLineEdit::textChanged, this, [this] { LabeledEditNUaChange(); });
}

void TFormCalibr::buildDelayGrid()
{
    // One row for each of the four outputs; column 0 holds the output number, columns 1 and 2 the
    // two delays.
    StringGridDOut = new QTableWidget(4, 3, TabSheetDOut);
    StringGridDOut->setObjectName(QStringLiteral("StringGridDOut"));
    StringGridDOut->verticalHeader()->hide();
    StringGridDOut->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StringGridDOut->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StringGridDOut->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    for (int column = 0; column < 3; ++column)
        StringGridDOut->setHorizontalHeaderItem(column, new QTableWidgetItem);
    for (int output = 0; output < 4; ++output) {
        auto* number = new QTableWidgetItem(QString::number(output + 1));
        // The number column is fixed, as the heading row is.
        number->setFlags(Qt::ItemIsEnabled);
        StringGridDOut->setItem(output, 0, number);
        for (int column = 1; column < 3; ++column)
            StringGridDOut->setItem(output, column, new QTableWidgetItem(Fields.delayText(column, output)));
    }
    // The heading items must already exist, as writeDelayHeader sets their text without testing
    // for null.
    writeDelayHeader(sharedTexts().Sharp);

    EditableGridHandlers handlers;
    handlers.setEditText = [this](int column, int row, const QString& text) {
        StringGridDOutSetEditText(column, row, text);
    };
    // Keys are filtered as for an unsigned number, while the finished text is still judged by
    // setDelay.
    handlers.keyPress = [](QChar key) { return unsignedNumberKey(key); };
    handlers.editable = [](int column, int) { return column > 0; };
    attachEditableGrid(StringGridDOut, handlers);

    auto* layout = new QVBoxLayout(TabSheetDOut);
    layout->addWidget(StringGridDOut);
    // The height is the heading, four default rows and 4 pixels more, so the whole table shows
    // without the scroll bars switched off above.
    StringGridDOut->setFixedSize(300, StringGridDOut->horizontalHeader()->sizeHint().height()
                                          + 4 * StringGridDOut->verticalHeader()->defaultSectionSize() + 4);
    // This has to follow setFixedSize, because the column width is computed from the table's
    // width.
    sizeDelayColumns();
}

void TFormCalibr::writeDelayHeader(const QString& sharp)
{
    StringGridDOut->horizontalHeaderItem(0)->setText(sharp);
    StringGridDOut->horizontalHeaderItem(1)->setText(Sr_ms);
    StringGridDOut->horizontalHeaderItem(2)->setText(Vz_ms);
}

void TFormCalibr::sizeDelayColumns()
{
    // The frame is taken off both sides once the viewport has a width; otherwise the full width is
    // used.
    const int client = StringGridDOut->viewport()->width() > 0 ? StringGridDOut->width() - 2 * StringGridDOut->frameWidth()
                                                                : StringGridDOut->width();
    const int line = StringGridDOut->showGrid() ? 1 : 0;
    // Each column gets a third of the width less its grid line. At 300 pixels with a frame of 1,
    // that is 298 / 3 - 1 = 98.33, rounded to 98.
    const int width = int(std::lround(double(client) / 3.0 - line));
    for (int column = 0; column < 3; ++column)
        StringGridDOut->setColumnWidth(column, width);
}

void TFormCalibr::StringGridDOutSetEditText(int column, int row, const QString& text)
{
    // The call to take stands first so that it sees each reported text, even one for a cell that
    // is then refused. The bounds keep setDelay and item within the two delay columns and four
    // outputs.
    if (!gridCommit_->take(text) || column < 1 || column > 2 || row < 0 || row > 3)
        return;
    // A text that does not parse brings the stored delay back.
    Fields.setDelay(column, row, text);
    // The cell is rewritten from Fields and not from the typed text, so it shows the delay as
    // stored and formatted.
    StringGridDOut->item(row, column)->setText(Fields.delayText(column, row));
}

void TFormCalibr::acceptField(QLineEdit* edit, bool enter)
{
    const auto it = rows_.find(edit);
    if (it == rows_.end())
        return;
    const RowField place = it->second;
    const QString typed = edit->text();
    // The text is read before showRow overwrites it. Fields decides what is stored and says which
    // kind of output update, if any, the change calls for.
    const CalibrUpdate update = enter ? Fields.enter(place.row, place.ch, typed) : Fields.leave(place.row, place.ch, typed);
    // The field is rewritten before anything is sent, so it shows the stored value whatever
    // becomes of the write.
    showRow(place.row, place.ch);
    sendFor(update);
}

void TFormCalibr::stepField(QLineEdit* edit, int direction)
{
    const auto it = rows_.find(edit);
    if (it == rows_.end())
        return;
    const RowField place = it->second;
    const double before = Fields.value(place.row, place.ch);
    // No text is passed, so the step starts from the value in Fields and not from what the edit
    // happens to show.
    const CalibrUpdate update = Fields.step(place.row, place.ch, direction);
    // An exact comparison is enough, since a value that was not changed compares equal to itself.
    // A step with no effect then neither rewrites the field nor sends an update.
    if (Fields.value(place.row, place.ch) == before)
        return;
    showRow(place.row, place.ch);
    sendFor(update);
}

void TFormCalibr::sendFor(CalibrUpdate update)
{
    // Kind 0 is the AC update and 1 the DC update; with any other CalibrUpdate nothing is sent.
    if (update == CalibrUpdate::Ac)
        SendAmplitudeUpdate(0);
    else if (update == CalibrUpdate::Dc)
        SendAmplitudeUpdate(1);
}

void TFormCalibr::showRow(CalibrRow row, int ch)
{
    // The map is keyed by edit, so finding the edit for a row and channel means walking it. A
    // changed text fires textChanged, which is how an arrow step on a coefficient also reaches
    // LabeledEditNUaChange.
    for (const auto& [edit, place] : rows_)
        if (place.row == row && place.ch == ch)
            edit->setText(Fields.text(row, ch));
}

void TFormCalibr::LabeledEditNUaChange()
{
    if (showingStored_)
        return;
    // Texts filled in before the window is visible, or while the test set is not ready, are not
    // counted as edits to save.
    if (isVisible() && deviceState().DeviceReady)
        Modified = true;
}

void TFormCalibr::showDate()
{
    field(QStringLiteral("LabeledEditData"))->setText(calibrationDateText(deviceState().CalibrationDate));
}

void TFormCalibr::showWriteError(const QString& text)
{
    // The main window's error box is preferred; the window's own dialog serves when there is no
    // main window.
    if (XQ2FormMain) {
        XQ2FormMain->showErrorBox(text);
        return;
    }
    dialogs().showError(this, QString(), text, QStringLiteral("WriteErrorBox"));
}

// ---- showing and closing

void TFormCalibr::FormShow()
{
    // Zero offsets edited and not saved are dropped at every showing.
    Fields.resetZeroToStored();
    // Qt already reports the window as visible while it handles the show event, so without this
    // flag putting the stored offsets back could set Modified and bring up the save question for
    // no edit.
    showingStored_ = true;
    showRow(CalibrRow::Zero, 0);
    showRow(CalibrRow::Zero, 1);
    // The flag has to be lowered again at once, or later edits would go unnoticed and the window
    // would close without asking.
    showingStored_ = false;
}

bool TFormCalibr::FormCloseQuery()
{
    // With no test set ready the record can be neither written nor read, so the window may close
    // without a question, even with Modified set.
    if (!deviceState().DeviceReady)
        return true;
    // A run of this module, number 2, is dealt with before the save question, so a refusal there
    // leaves Modified and the edits as they are.
    if (!mayCloseDuringRun(this, moduleRunActive(2)))
        return false;
    if (!Modified)
        return true;
    switch (dialogs().askYesNoCancel(this, QCoreApplication::applicationName(), AskToSaveCalibr)) {
    case Dialogs::Answer::Cancel:
        return false;
    case Dialogs::Answer::Yes:
        // A record that did not go out stays unsaved, and so does the window.
        if (!WriteCalibration(cmdCalibration))
            return false;
        break;
    case Dialogs::Answer::No:
        // The test set's record comes back and undoes the edits; until the
        // request has gone out they are still in force.
        if (!BitBtnLoadClick())
            return false;
        break;
    }
    // Reached only after the record was written or the request to read it back went out; Cancel
    // and a failed send return earlier and keep the mark for the next attempt.
    Modified = false;
    return true;
}

void TFormCalibr::FormClose()
{
    giveModuleMenusBack();
}

void TFormCalibr::showEvent(QShowEvent* event)
{
    // The zero offsets are put back before the base class handles the event.
    FormShow();
    QWidget::showEvent(event);
}

void TFormCalibr::closeEvent(QCloseEvent* event)
{
    // FormCloseQuery is evaluated as an argument, so its questions are answered before
    // takeModuleClose begins; FormClose is handed over as a callback and not called here.
    takeModuleClose(event, FormCloseQuery(), [this] { FormClose(); });
}
