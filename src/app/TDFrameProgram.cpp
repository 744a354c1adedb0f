/*
 * Lets the engineer name, set and watch four discrete inputs and four discrete outputs. A handler
 * takes a value from a widget, stores it in the shared configuration, sends the command built from
 * that configuration where one is needed, and shows the stored value again. Every command goes
 * through send, which needs an open link, a ready device and no file load in progress. Keys and
 * loss of focus come in through the event filter, which finds the row by a property on the widget.
 * Output icons follow the shared device state, so a registry of frames is kept to redraw them
 * together.
 */
#include "app/TDFrameProgram.h"

#include "app/InputEvents.h"
#include "app/SharedTexts.h"
#include "app/TXQ2FormMain.h"
#include "common/IniFile.h"
#include "common/Numbers.h"
#include "common/RtfFrame.h"
#include "device/CommandSender.h"
#include "device/DeviceState.h"
#include "device/LinkSender.h"
#include "device/Protocol.h"
#include "app/TFrameD.h"
#include "platform/Sound.h"
#include "platform/Dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPixmap>
#include <QSignalBlocker>

#include <algorithm>
#include <cmath>

namespace {

// Holds the zero-based row on a watched widget. The event filter leaves widgets without it to the
// base class.
const char* const RowProperty = "row";
// Holds 1 or 0 for the on or off picture, so dInImage and dOutImage can answer without comparing
// pixmaps.
const char* const ImageProperty = "image";

// The single text form for times in the fields, so that a typed time is shown in the same way as a
// loaded one once it is accepted.
QString seconds(double value)
{
    return FormatFixed(value, 8, 4);
}

// Dot and comma both count whatever the locale, so a text that already holds either one is seen to
// have its separator.
bool isSeparator(QChar c, QChar localeSeparator)
{
    return c == QLatin1Char('.') || c == QLatin1Char(',') || c == localeSeparator;
}

} // namespace

// Only decides what a key would do and changes nothing; the caller acts on the answer. Drop
// ignores the key silently, while Refuse makes keyPress beep.
DiscreteKey discreteFieldKey(const DiscreteKeyInput& in)
{
    const QChar key = in.key;
    if (key == QLatin1Char('\r') || key == QLatin1Char('\n'))
        return DiscreteKey::Apply;

    // A line edit without a selection reports a start of -1. Start and end then both fall on the
    // cursor, so the tests below treat the caret as an empty range.
    const bool selected = in.selectionStart >= 0 && in.selectionLength > 0;
    const int start = selected ? in.selectionStart : in.cursor;
    const int end = selected ? in.selectionStart + in.selectionLength : in.cursor;
    const int signAt = in.text.indexOf(in.sign);
    int separatorAt = -1;
    for (int i = 0; i < in.text.size() && separatorAt < 0; ++i)
        if (isSeparator(in.text.at(i), in.separator))
            separatorAt = i;
    // With "12.5" and "2.5" selected, start is 1, end is 4 and the separator is at 2, so it is
    // covered and a new one may replace it. Without a separator the index is -1 and this stays
    // false.
    const bool coversSeparator = selected && start <= separatorAt && separatorAt < end;

    // In "№1" the sign is at 0: a caret at 0 drops the digit, a caret at 1 takes it. With the sign
    // itself selected, end is 1 and the digit replaces it.
    if (key >= QLatin1Char('0') && key <= QLatin1Char('9')) {
        // No digit in front of the sign: "2№1" would name nothing.
        if (signAt >= 0 && end <= signAt)
            return DiscreteKey::Drop;
        return DiscreteKey::Insert;
    }
    // An input number has no fraction, so a text with the sign takes a separator only when the
    // selection starts at the front and the sign goes with it.
    if (key == QLatin1Char('.') || key == QLatin1Char(',')) {
        if (signAt >= 0 && !(selected && start == 0))
            return DiscreteKey::Drop;
        if (separatorAt >= 0 && !coversSeparator)
            return DiscreteKey::Drop;
        return DiscreteKey::InsertSeparator;
    }
    // The sign may stand only at the front of a text without a separator. For "0.5" with the caret
    // at 0 it is dropped; with the whole text selected, end is 3, past the separator at 1, and the
    // sign replaces everything.
    if (key == in.sign) {
        if (!in.signAllowed)
            return DiscreteKey::Refuse;
        if (start != 0 || (signAt >= 0 && !selected))
            return DiscreteKey::Drop;
        if (separatorAt >= 0 && !(selected && end > separatorAt))
            return DiscreteKey::Drop;
        return DiscreteKey::Insert;
    }
    // Backspace, Delete and Ctrl combinations arrive as control codes and stay with the line edit.
    // Text pasted that way is judged only when the field is applied.
    if (key.unicode() < 0x20 || key.unicode() == 0x7F)
        return DiscreteKey::Pass;
    return DiscreteKey::Refuse;
}

// On unreadable text the result is false and the target stays untouched, so callers can fall back
// to the stored value.
bool parseDiscreteSeconds(const QString& text, double* seconds)
{
    double value = 0.0;
    if (!ReadNumber(text, &value))
        return false;
    // The limits come first, then rounding to four decimals: 1.23456 becomes 12345.6, then 12346,
    // then 1.2346. Stored times thus lie on one grid, which the exact comparisons on leaving a
    // field rely on.
    value = clampDiscreteSeconds(value);
    *seconds = std::round(value * 10000.0) / 10000.0;
    return true;
}

// One set of texts for all frames, built on first use. The caller gets a reference and may change
// it, as LoadLanguage does.
DFrameProgramTexts& dFrameProgramTexts()
{
    static DFrameProgramTexts texts;
    return texts;
}

TDFrameProgram* ManualProgramFrame = nullptr;

// A null configuration, state or run pointer selects the shared object of that kind. The objects
// are held by reference and must outlive the frame. A null sender is allowed: send then does
// nothing and returns false.
TDFrameProgram::TDFrameProgram(const DFrameProgramContext& context, QWidget* parent)
    : QFrame(parent)
    , config_(context.config ? *context.config : discreteConfig())
    , state_(context.state ? *context.state : deviceState())
    , run_(context.run ? *context.run : discreteRunState())
    , sender_(context.sender)
    , registry_(context.registry)
    , refreshAllDOutIcons_(context.refreshAllDOutIcons)
    , showError_(context.showError)
{
    setObjectName(QStringLiteral("DFrameProgram"));
    // Remembered only when the registry is the main window's own list, so the destructor can tell
    // whether that list still exists.
    if (XQ2FormMain && registry_ == &XQ2FormMain->DFrameProgramList)
        mainWindow_ = XQ2FormMain;
    // The widgets must exist before showConfig fills them and before the registry lets other
    // frames redraw this one.
    buildControls();
    // Every window's frame starts the shared configuration afresh; only a
    // setup file or the handlers change it afterwards.
    config_.reset();
    if (registry_)
        registry_->push_back(this);
    // Gives each icon a picture and its image property from the start. Both begin as off, whatever
    // the device state says, until a refresh draws the real one.
    for (Row& row : rows_) {
        setImage(row.ImageDIn, false);
        setImage(row.ImageDOut, false);
    }
    showConfig(config_.config());
}

TDFrameProgram::~TDFrameProgram()
{
    // The main window clears XQ2FormMain first thing when it goes, and its
    // list goes with it; a frame destroyed after that has nothing to leave.
    if (mainWindow_ && XQ2FormMain != mainWindow_)
        return;
    // A frame left in the list would be called through a dangling pointer the next time an output
    // is switched in another frame.
    if (registry_)
        registry_->erase(std::remove(registry_->begin(), registry_->end(), static_cast<DiscreteFrame*>(this)),
                         registry_->end());
}

// The widgets have this frame or its group boxes as parents, so Qt deletes them with it. Rows
// count from 0 in the code and from 1 in object names and captions.
void TDFrameProgram::buildControls()
{
    setMinimumSize(780, 150);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    GroupBoxDIn = new QGroupBox(QStringLiteral("Дискретные входы"), this);
    GroupBoxDIn->setObjectName(QStringLiteral("GroupBoxDIn"));
    GroupBoxDOut = new QGroupBox(QStringLiteral("Дискретные выходы"), this);
    GroupBoxDOut->setObjectName(QStringLiteral("GroupBoxDOut"));
    layout->addWidget(GroupBoxDIn);
    layout->addWidget(GroupBoxDOut);
    auto* inGrid = new QGridLayout(GroupBoxDIn);
    auto* outGrid = new QGridLayout(GroupBoxDOut);

    const QString headingTexts[6] = {QStringLiteral("Название"), QStringLiteral("Фиксация T"),
                                     QStringLiteral("Режим"),    QStringLiteral("Название"),
                                     QStringLiteral("Режим"),    QStringLiteral("Время")};
    for (int h = 0; h < 6; ++h)
        headings_[h] = new QLabel(headingTexts[h], this);
    inGrid->addWidget(headings_[0], 0, 1);
    inGrid->addWidget(headings_[1], 0, 3);
    inGrid->addWidget(headings_[2], 0, 4);
    outGrid->addWidget(headings_[3], 0, 1);
    outGrid->addWidget(headings_[4], 0, 2);
    outGrid->addWidget(headings_[5], 0, 3);

    auto name = [](QWidget* w, const char* base, int n) {
        w->setObjectName(QLatin1String(base) + QString::number(n));
    };
    // NoInsert and the missing completer keep the list to the enabled inputs: a typed time is
    // neither added on Enter nor completed to an item.
    auto editableList = [this](QComboBox* box, int row) {
        box->setEditable(true);
        box->setInsertPolicy(QComboBox::NoInsert);
        box->setCompleter(nullptr);
        box->setProperty(RowProperty, row);
        // Keys and focus changes go to the inner line edit, not to the box, so the row property
        // and the filter have to be on it.
        box->lineEdit()->setProperty(RowProperty, row);
        box->lineEdit()->setMaxLength(9);
        box->lineEdit()->installEventFilter(this);
        // Typing over a chosen item leaves no item chosen: the text is
        // judged again when it is applied.
        connect(box->lineEdit(), &QLineEdit::textEdited, this, [box](const QString& text) {
            if (box->currentIndex() < 0)
                return;
            // Setting the edit text moves the caret to the end. Without restoring it, typing in
            // the middle of a text would jump after the first character.
            const int cursor = box->lineEdit()->cursorPosition();
            clearSelection(box, text);
            box->lineEdit()->setCursorPosition(cursor);
        });
    };

    for (int r = 0; r < 4; ++r) {
        Row& row = rows_[r];
        const int n = r + 1;
        row.CheckBoxDIn = new QCheckBox(itemText(r), this);
        name(row.CheckBoxDIn, "CheckBoxDIn", n);
        // Connected to toggled, not clicked, because Update and LoadDiscreteSettings set the box
        // from code and count on the handler to bring the lists in step.
        connect(row.CheckBoxDIn, &QCheckBox::toggled, this, [this, r] { CheckBoxDIn1Click(r); });
        row.NameDIn = new QLineEdit(this);
        name(row.NameDIn, "NameDIn", n);
        row.ImageDIn = new QLabel(this);
        name(row.ImageDIn, "ImageDIn", n);
        row.ImageDIn->setToolTip(QStringLiteral("Состояние"));
        row.ImageDIn->setCursor(Qt::ForbiddenCursor);
        row.TimeDIn = new QComboBox(this);
        name(row.TimeDIn, "TimeDIn", n);
        editableList(row.TimeDIn, r);
        // The activated signal comes only from a choice by the user, so showing a configuration
        // never runs the select handlers.
        connect(row.TimeDIn, &QComboBox::activated, this, [this, r] { TimeDIn1Select(r); });
        row.ModeDIn = new QComboBox(this);
        name(row.ModeDIn, "ModeDIn", n);
        row.ModeDIn->addItems({QStringLiteral("Фиксация времени"), QStringLiteral("Остановка генерации"),
                               QStringLiteral("Запуск генерации")});
        connect(row.ModeDIn, &QComboBox::activated, this, [this, r] { ModeDIn1Select(r); });

        row.CheckBoxDOut = new QCheckBox(itemText(r), this);
        name(row.CheckBoxDOut, "CheckBoxDOut", n);
        // The output boxes serve as row labels: checked and disabled, they cannot be changed by
        // the user.
        row.CheckBoxDOut->setChecked(true);
        row.CheckBoxDOut->setEnabled(false);
        row.NameDOut = new QLineEdit(this);
        name(row.NameDOut, "NameDOut", n);
        row.ModeDOut = new QComboBox(this);
        name(row.ModeDOut, "ModeDOut", n);
        editableList(row.ModeDOut, r);
        connect(row.ModeDOut, &QComboBox::activated, this, [this, r] { ModeDOut1Select(r); });
        row.TimeDOut = new QLineEdit(this);
        name(row.TimeDOut, "TimeDOut", n);
        row.TimeDOut->setMaxLength(9);
        row.TimeDOut->setProperty(RowProperty, r);
        row.TimeDOut->installEventFilter(this);
        row.ImageDOut = new QLabel(this);
        name(row.ImageDOut, "ImageDOut", n);
        row.ImageDOut->setToolTip(QStringLiteral("Состояние"));
        row.ImageDOut->setCursor(Qt::PointingHandCursor);
        row.ImageDOut->setProperty(RowProperty, r);
        // A label has no click signal, so the event filter picks up its mouse presses.
        row.ImageDOut->installEventFilter(this);

        inGrid->addWidget(row.CheckBoxDIn, n, 0);
        inGrid->addWidget(row.NameDIn, n, 1);
        inGrid->addWidget(row.ImageDIn, n, 2);
        inGrid->addWidget(row.TimeDIn, n, 3);
        inGrid->addWidget(row.ModeDIn, n, 4);
        outGrid->addWidget(row.CheckBoxDOut, n, 0);
        outGrid->addWidget(row.NameDOut, n, 1);
        outGrid->addWidget(row.ModeDOut, n, 2);
        outGrid->addWidget(row.TimeDOut, n, 3);
        outGrid->addWidget(row.ImageDOut, n, 4);
    }
}

// ---- list items -------------------------------------------------------

QString TDFrameProgram::itemText(int input) const
{
    return sharedTexts().Sharp + QString::number(input + 1);
}

// Items are found by the zero-based input kept as item data, so the search does not depend on the
// language. The result is -1 when the input is not in the list.
int TDFrameProgram::itemIndex(const QComboBox* box, int input)
{
    return box->findData(input);
}

// Returns the chosen input, or -1 when the field holds typed text instead of an item.
int TDFrameProgram::selectedInput(const QComboBox* box)
{
    const int index = box->currentIndex();
    return index < 0 ? -1 : box->itemData(index).toInt();
}

// Offers an input in a list without disturbing what the field shows. An input already in the list
// is left alone.
void TDFrameProgram::addItem(QComboBox* box, const QString& text, int input)
{
    if (itemIndex(box, input) >= 0)
        return;
    // Kept sorted; the item texts differ only in their number.
    int at = 0;
    // With inputs 0 and 3 in the list, input 2 stops at position 1 and goes between them.
    while (at < box->count() && box->itemData(at).toInt() < input)
        ++at;
    const QSignalBlocker blocker(box);
    const QString shown = box->currentText();
    const int selected = box->currentIndex();
    box->insertItem(at, text, input);
    // A combo box selects the first item put into an empty list on its own. That would overwrite a
    // typed time, so the earlier text is put back.
    if (selected < 0)
        clearSelection(box, shown);
}

// Keeps a typed text as it was. When the item to remove is the chosen one, the caller must clear
// the selection first, or the box moves on to a neighbouring item.
void TDFrameProgram::removeItem(QComboBox* box, int input)
{
    const int index = itemIndex(box, input);
    if (index < 0)
        return;
    const QSignalBlocker blocker(box);
    const QString shown = box->currentText();
    const int selected = box->currentIndex();
    box->removeItem(index);
    if (selected < 0)
        clearSelection(box, shown);
}

void TDFrameProgram::clearSelection(QComboBox* box, const QString& text)
{
    const QSignalBlocker blocker(box);
    // The index goes first: setting it to -1 empties the edit text, so a text set before it would
    // be lost.
    box->setCurrentIndex(-1);
    box->setEditText(text);
}

// An input of -1, or one missing from the list, leaves nothing chosen and the text empty;
// showDInRow then fills in the fixed time.
void TDFrameProgram::selectInput(QComboBox* box, int input)
{
    const QSignalBlocker blocker(box);
    box->setCurrentIndex(input < 0 ? -1 : itemIndex(box, input));
}

// Typing an item's exact text counts as choosing it. Any other text stays unchosen, to be read as
// a number by the caller.
void TDFrameProgram::selectTypedItem(QComboBox* box)
{
    if (box->currentIndex() >= 0)
        return;
    const int index = box->findText(box->currentText(), Qt::MatchExactly);
    if (index >= 0) {
        const QSignalBlocker blocker(box);
        box->setCurrentIndex(index);
    }
}

// ---- showing the configuration ------------------------------------------

void TDFrameProgram::showDInRow(int i, const TDiscreteConfig& c)
{
    Row& row = rows_[i];
    selectInput(row.TimeDIn, c.DInReference[i]);
    // Reached without a reference input, and also when the referenced input is not in the list
    // because it is disabled.
    if (row.TimeDIn->currentIndex() < 0)
        clearSelection(row.TimeDIn, seconds(c.DInFixedTime[i]));
    const QSignalBlocker blocker(row.ModeDIn);
    row.ModeDIn->setCurrentIndex(c.DInMode[i]);
}

void TDFrameProgram::showDOutRow(int j, const TDiscreteConfig& c)
{
    Row& row = rows_[j];
    // The delay is shown first, and a tied input found in the list then takes its place. A link
    // from an input that is not listed leaves the delay visible.
    clearSelection(row.ModeDOut, seconds(c.DOutDelay[j]));
    for (int k = 0; k < ShownDiscreteChannels; ++k)
        if (c.DOutLinks[k][j] && itemIndex(row.ModeDOut, k) >= 0)
            selectInput(row.ModeDOut, k);
    row.TimeDOut->setText(seconds(c.DOutDuration[j]));
}

void TDFrameProgram::showConfig(const TDiscreteConfig& c)
{
    for (int r = 0; r < ShownDiscreteChannels; ++r) {
        showDInRow(r, c);
        showDOutRow(r, c);
    }
}

void TDFrameProgram::Update()
{
    // A copy, because each box that changes runs CheckBoxDIn1Click, which edits the shared
    // configuration while this loop still reads the enabled flags.
    const TDiscreteConfig before = config_.config();
    for (int k = 0; k < ShownDiscreteChannels; ++k)
        rows_[k].CheckBoxDIn->setChecked(before.DInEnabled[k]); // the enable handler follows a change
    // Read again instead of using the copy: disabling an input may have removed references and
    // links.
    showConfig(config_.config());
}

// ---- sending --------------------------------------------------------------

bool TDFrameProgram::linkReady() const
{
    return state_.LinkOpen && state_.DeviceReady;
}

// Returns true only when the bytes were handed over. A closed gate or an empty command is silent;
// only a failed write is reported to the user.
bool TDFrameProgram::send(const std::vector<uint8_t>& bytes)
{
    if (loading_ || !sender_ || bytes.empty() || !linkReady())
        return false;
    FtStatus status = FT_OK;
    // A LinkSender checks the link again at the moment of writing, so a link that closes after the
    // test above is not shown as an error. Other senders answer with a status alone.
    if (auto* link = dynamic_cast<LinkSender*>(sender_)) {
        const SendResult result = link->sendIfReady(bytes, state_);
        if (result.sent())
            return true;
        if (!result.failed())
            return false; // the link closed meanwhile: nothing to report
        status = result.status;
    } else {
        status = sender_->send(bytes.data(), bytes.size());
    }
    if (status == FT_OK)
        return true;
    // The first byte is the command code, which selects the message. The test for empty bytes at
    // the top makes this access valid.
    const QString text = writingFailedText(bytes[0]);
    // A supplied error callback takes the place of the dialog, so nothing waits for the user.
    if (showError_) {
        showError_(text);
        return false;
    }
    dialogs().showError(this, QString(), text);
    return false;
}

void TDFrameProgram::sendDOutLinks()
{
    send(config_.dOutLinksCommand());
}

void TDFrameProgram::SendDOutProgram()
{
    // The time factor is read when the program is sent, not when a time is typed.
    send(config_.dOutProgramCommand(state_.TimeFactor.load()));
}

void TDFrameProgram::SendDInStopMask()
{
    send(config_.dInStopMaskCommand());
}

void TDFrameProgram::SendDInStartMask()
{
    send(config_.dInStartMaskCommand());
}

// Brings the test set in line with the whole configuration: output states first, then links,
// program and both masks. Each send checks the link again, so a link lost midway simply ends the
// sending.
void TDFrameProgram::SendDiscreteConfig()
{
    if (!linkReady())
        return;
    std::array<bool, 8> states{};
    for (int j = 0; j < DiscreteChannels; ++j) {
        states[j] = state_.DOutState[j].load();
        // The reported states become the reference for RefreshDOutIcons, which then redraws only
        // outputs that differ from them.
        run_.DOutShownState[j] = states[j];
    }
    send(DiscreteConfig::dOutCommandFor(stateBits(states)));
    sendDOutLinks();
    SendDOutProgram();
    SendDInStopMask();
    SendDInStartMask();
}

// ---- handlers -------------------------------------------------------------

void TDFrameProgram::CheckBoxDIn1Click(int k)
{
    const bool checked = rows_[k].CheckBoxDIn->isChecked();
    const QString item = itemText(k);
    // Enabling only offers the input in the lists and stores the flag; no command goes out. An
    // input is not offered as the time reference of its own row.
    if (checked) {
        for (int i = 0; i < ShownDiscreteChannels; ++i)
            if (i != k)
                addItem(rows_[i].TimeDIn, item, k);
        for (int j = 0; j < ShownDiscreteChannels; ++j)
            addItem(rows_[j].ModeDOut, item, k);
        config_.update([&](TDiscreteConfig& c) { c.DInEnabled[k] = true; });
        return;
    }

    // The changes are collected in a copy and stored in one step before the sends, since the
    // commands are built from the stored configuration.
    TDiscreteConfig c = config_.config();
    for (int i = 0; i < ShownDiscreteChannels; ++i) {
        if (i == k)
            continue;
        QComboBox* box = rows_[i].TimeDIn;
        // The field falls back to its stored time before the item goes, because removeItem expects
        // an item that is not chosen.
        if (selectedInput(box) == k) {
            clearSelection(box, seconds(c.DInFixedTime[i]));
            c.DInReference[i] = -1;
        }
        removeItem(box, k);
    }
    for (int j = 0; j < ShownDiscreteChannels; ++j) {
        QComboBox* box = rows_[j].ModeDOut;
        if (selectedInput(box) == k) {
            clearSelection(box, seconds(c.DOutDelay[j]));
            // While the output was tied, the input gave the first edge. Now the program must give
            // it again if there is a delay or a second edge: delay 0 with a second edge still
            // needs a first one, delay 0 without one needs none.
            c.DOutEdge1Enabled[j] = c.DOutDelay[j] != 0.0 || c.DOutEdge2Enabled[j];
        }
        removeItem(box, k);
    }
    for (int j = 0; j < ShownDiscreteChannels; ++j)
        c.DOutLinks[k][j] = false;
    c.DInEnabled[k] = false;
    config_.setConfig(c);
    sendDOutLinks();
    SendDOutProgram();
}

// The reference is only stored; no command follows. The fixed time stays in the configuration and
// is shown again if the referenced input is disabled.
void TDFrameProgram::TimeDIn1Select(int i)
{
    const int input = selectedInput(rows_[i].TimeDIn);
    if (input >= 0)
        config_.update([&](TDiscreteConfig& c) { c.DInReference[i] = input; });
}

// Used for Enter and for leaving the field. An item's text sets the reference, a number sets the
// fixed time and removes the reference.
void TDFrameProgram::applyTimeDIn(int i)
{
    QComboBox* box = rows_[i].TimeDIn;
    selectTypedItem(box);
    const int input = selectedInput(box);
    if (input >= 0) {
        config_.update([&](TDiscreteConfig& c) { c.DInReference[i] = input; });
        return;
    }
    double value = 0.0;
    if (parseDiscreteSeconds(box->currentText(), &value))
        config_.update([&](TDiscreteConfig& c) {
            c.DInReference[i] = -1;
            c.DInFixedTime[i] = value;
        });
    // Unreadable text also ends here and is replaced by the last stored value; an accepted number
    // appears in its limited and rounded form.
    showDInRow(i, config_.config());
}

// A chosen item was already stored by TimeDIn1Select, so only typed text is left to apply.
void TDFrameProgram::TimeDIn1Exit(int i)
{
    if (rows_[i].TimeDIn->currentIndex() < 0)
        applyTimeDIn(i);
}

// Choosing the present mode again sends nothing. A change sends both masks, because going from
// stopping to starting the generation concerns each of them.
void TDFrameProgram::ModeDIn1Select(int i)
{
    const int mode = rows_[i].ModeDIn->currentIndex();
    if (mode < 0 || mode > 2 || mode == config_.config().DInMode[i])
        return;
    config_.update([&](TDiscreteConfig& c) { c.DInMode[i] = mode; });
    SendDInStopMask();
    SendDInStartMask();
}

// Makes output j follow input m alone. Choosing input 2 for an output tied to input 0 clears the
// old link, sets the new one and sends the links; the program goes out only if its first edge was
// still on.
void TDFrameProgram::tieOutput(int j, int m)
{
    bool edge1 = false;
    bool tied = false;
    config_.update([&](TDiscreteConfig& c) {
        if (!c.DOutLinks[m][j]) {
            for (int k = 0; k < DiscreteChannels; ++k)
                c.DOutLinks[k][j] = false;
            c.DOutLinks[m][j] = true;
            tied = true;
        }
        edge1 = c.DOutEdge1Enabled[j];
        c.DOutEdge1Enabled[j] = false; // the tied input gives the first edge
    });
    // The sends wait until the update has finished, because the commands are read from the stored
    // configuration.
    if (tied)
        sendDOutLinks();
    if (edge1)
        SendDOutProgram();
}

void TDFrameProgram::ModeDOut1Select(int j)
{
    const int input = selectedInput(rows_[j].ModeDOut);
    if (input >= 0)
        tieOutput(j, input);
}

// Either ties the output to an input or gives it a delay of its own. The leaving flag separates
// moving out of the field from Enter, which sends the program even when the time is unchanged.
void TDFrameProgram::applyModeDOut(int j, bool leaving)
{
    QComboBox* box = rows_[j].ModeDOut;
    selectTypedItem(box);
    const int input = selectedInput(box);
    if (input >= 0) {
        tieOutput(j, input);
        return;
    }
    double value = 0.0;
    if (!parseDiscreteSeconds(box->currentText(), &value)) {
        showDOutRow(j, config_.config());
        return;
    }
    bool untied = false;
    bool changed = false;
    config_.update([&](TDiscreteConfig& c) {
        // A time in this field means the output no longer follows an input, so its links are
        // dropped even when the delay itself stays the same.
        for (int k = 0; k < ShownDiscreteChannels; ++k) {
            untied = untied || c.DOutLinks[k][j];
            c.DOutLinks[k][j] = false;
        }
        // Merely passing through the field is no edit and must not send the program again.
        if (leaving && value == c.DOutDelay[j])
            return;
        changed = true;
        c.DOutDelay[j] = value;
        c.DOutEdge1Enabled[j] = value != 0.0 || c.DOutEdge2Enabled[j];
    });
    if (untied)
        sendDOutLinks();
    if (changed)
        SendDOutProgram();
    showDOutRow(j, config_.config());
}

void TDFrameProgram::ModeDOut1Exit(int j)
{
    if (rows_[j].ModeDOut->currentIndex() < 0)
        applyModeDOut(j, true);
}

// The duration decides the second edge: anything above zero turns it on, zero turns it off. As in
// applyModeDOut, only Enter sends an unchanged value.
void TDFrameProgram::applyTimeDOut(int j, bool leaving)
{
    double value = 0.0;
    bool changed = false;
    if (parseDiscreteSeconds(rows_[j].TimeDOut->text(), &value))
        config_.update([&](TDiscreteConfig& c) {
            if (leaving && value == c.DOutDuration[j])
                return;
            changed = true;
            c.DOutDuration[j] = value;
            c.DOutEdge2Enabled[j] = value != 0.0;
            // Without a delay the first edge goes with the second: a duration of 0.5 turns both
            // on, 0 turns both off. With a delay of 0.2 the first edge is left as it was.
            if (c.DOutDelay[j] == 0.0)
                c.DOutEdge1Enabled[j] = c.DOutEdge2Enabled[j];
        });
    if (changed)
        SendDOutProgram();
    rows_[j].TimeDOut->setText(seconds(config_.config().DOutDuration[j]));
}

void TDFrameProgram::TimeDOut1Exit(int j)
{
    applyTimeDOut(j, true);
}

// Collects the field's present text, caret and selection for discreteFieldKey, so it has to run
// before the line edit handles the key.
DiscreteKey TDFrameProgram::keyPress(QLineEdit* edit, bool signAllowed, QChar key)
{
    DiscreteKeyInput input;
    input.key = key;
    input.text = edit->text();
    input.cursor = edit->cursorPosition();
    input.selectionStart = edit->selectionStart();
    input.selectionLength = int(edit->selectedText().size());
    input.signAllowed = signAllowed;
    input.sign = sharedTexts().NumberSignChar;
    input.separator = QLocale().decimalPoint().at(0);
    const DiscreteKey action = discreteFieldKey(input);
    if (action == DiscreteKey::Refuse)
        Beep(600, 100);
    return action;
}

// Enter is applied here, and the action is returned so that the event filter knows whether the
// line edit may still see the key.
DiscreteKey TDFrameProgram::TimeDIn1KeyPress(int i, QChar key)
{
    const DiscreteKey action = keyPress(rows_[i].TimeDIn->lineEdit(), true, key);
    if (action == DiscreteKey::Apply)
        applyTimeDIn(i);
    return action;
}

DiscreteKey TDFrameProgram::ModeDOut1KeyPress(int j, QChar key)
{
    const DiscreteKey action = keyPress(rows_[j].ModeDOut->lineEdit(), true, key);
    if (action == DiscreteKey::Apply)
        applyModeDOut(j, false);
    return action;
}

DiscreteKey TDFrameProgram::TimeDOut1KeyPress(int j, QChar key)
{
    // A duration cannot name an input, so the number sign is refused with a beep in this field.
    const DiscreteKey action = keyPress(rows_[j].TimeDOut, false, key);
    if (action == DiscreteKey::Apply)
        applyTimeDOut(j, false);
    return action;
}

void TDFrameProgram::ImageDOut1Click(int j)
{
    if (!linkReady()) {
        // No test set to ask: the state is switched here and every frame shows it.
        run_.DOutShownState[j] = state_.DOutState[j];
        // The line above saved the old state as the shown one. The flip makes the two differ, and
        // that difference is what makes RefreshDOutIcons redraw the icon.
        state_.DOutState[j] = !state_.DOutState[j];
        // The callback comes first, then the registered frames, and a frame with neither redraws
        // only itself.
        if (refreshAllDOutIcons_)
            refreshAllDOutIcons_();
        else if (registry_)
            for (DiscreteFrame* frame : *registry_)
                frame->RefreshDOutIcons();
        else
            RefreshDOutIcons();
        return;
    }
    // The icon waits for the test set's report of the new states.
    rows_[j].ImageDOut->setEnabled(false);
    // The command carries the output states together, so the present ones are gathered and only
    // this one is flipped. The device state itself is not changed here; that is left to the
    // report.
    std::array<bool, 8> states{};
    for (int i = 0; i < DiscreteChannels; ++i) {
        states[i] = state_.DOutState[i].load();
        run_.DOutShownState[i] = states[i];
    }
    states[j] = !states[j];
    // No report answers a command that never left: the icon must not stay dead.
    if (!send(DiscreteConfig::dOutCommandFor(stateBits(states))))
        rows_[j].ImageDOut->setEnabled(true);
}

// ---- icons ----------------------------------------------------------------

void TDFrameProgram::setImage(QLabel* icon, bool on)
{
    icon->setPixmap(contactIcon(on));
    icon->setProperty(ImageProperty, on ? 1 : 0);
}

int TDFrameProgram::dInImage(int row) const
{
    return rows_.at(row).ImageDIn->property(ImageProperty).toInt();
}

int TDFrameProgram::dOutImage(int row) const
{
    return rows_.at(row).ImageDOut->property(ImageProperty).toInt();
}

void TDFrameProgram::RefreshDOutIcons()
{
    for (int j = 0; j < ShownDiscreteChannels; ++j) {
        // As in the indicator frame: every report, and the redraw after the
        // link closed, gives each waiting icon back.
        rows_[j].ImageDOut->setEnabled(true);
        const bool on = state_.DOutState[j];
        // The shown state is not updated here: other frames may compare against the same value
        // afterwards, and would skip their redraw if this frame had already changed it.
        if (on == run_.DOutShownState[j])
            continue;
        setImage(rows_[j].ImageDOut, on);
        // Draws at once instead of waiting for the next pass of the event loop.
        rows_[j].ImageDOut->repaint();
    }
}

void TDFrameProgram::RefreshDInIcons()
{
    for (int i = 0; i < ShownDiscreteChannels; ++i)
        RefreshDInIcon(i);
}

void TDFrameProgram::RefreshDInIcon(int input)
{
    // An input outside the rows shown has no icon here and is ignored.
    if (input < 0 || input >= ShownDiscreteChannels)
        return;
    setImage(rows_[input].ImageDIn, state_.DInState[input]);
    rows_[input].ImageDIn->repaint();
}

// Draws the icons from the device state without comparing it with the shown one, and leaves a
// waiting output icon disabled.
void TDFrameProgram::RefreshIcons()
{
    for (int r = 0; r < ShownDiscreteChannels; ++r) {
        setImage(rows_[r].ImageDOut, state_.DOutState[r]);
        setImage(rows_[r].ImageDIn, state_.DInState[r]);
    }
}

// ---- events ---------------------------------------------------------------

bool TDFrameProgram::eventFilter(QObject* watched, QEvent* event)
{
    const QVariant rowValue = watched->property(RowProperty);
    if (!rowValue.isValid())
        return QFrame::eventFilter(watched, event);
    const int r = rowValue.toInt();
    Row& row = rows_[r];

    if (watched == row.ImageDOut) {
        // A disabled icon is still waiting for a report, so a second press must not send another
        // command.
        if (event->type() == QEvent::MouseButtonPress && row.ImageDOut->isEnabled()) {
            ImageDOut1Click(r);
            return true;
        }
        return QFrame::eventFilter(watched, event);
    }

    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (!edit)
        return QFrame::eventFilter(watched, event);
    const bool timeDIn = edit == row.TimeDIn->lineEdit();
    const bool modeDOut = edit == row.ModeDOut->lineEdit();

    if (event->type() == QEvent::FocusOut) {
        // Opening the list is no leaving of the field.
        if (static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) {
            if (timeDIn)
                TimeDIn1Exit(r);
            else if (modeDOut)
                ModeDOut1Exit(r);
            else
                TimeDOut1Exit(r);
        }
        // Loss of focus is always passed on, since the line edit needs it for its own state.
        return QFrame::eventFilter(watched, event);
    }
    if (event->type() != QEvent::KeyPress)
        return QFrame::eventFilter(watched, event);
    const QString text = static_cast<QKeyEvent*>(event)->text();
    if (text.isEmpty())
        return QFrame::eventFilter(watched, event); // caret keys and the like
    const QChar key = text.at(0);
    const DiscreteKey action = timeDIn    ? TimeDIn1KeyPress(r, key)
                               : modeDOut ? ModeDOut1KeyPress(r, key)
                                          : TimeDOut1KeyPress(r, key);
    switch (action) {
    case DiscreteKey::Insert:
    case DiscreteKey::Pass:
        // False hands the key to the line edit, which inserts or handles it as usual.
        return false;
    case DiscreteKey::InsertSeparator: {
        // Whichever of dot and comma was pressed, the locale's own decimal point goes in: "."
        // gives "1,5" where the comma is used.
        edit->insert(QLocale().decimalPoint());
        // insert() is not a user edit for textEdited; the list must still
        // forget its chosen item.
        auto* box = timeDIn ? row.TimeDIn : modeDOut ? row.ModeDOut : nullptr;
        if (box && box->currentIndex() >= 0) {
            const int cursor = edit->cursorPosition();
            clearSelection(box, edit->text());
            edit->setCursorPosition(cursor);
        }
        return true;
    }
    case DiscreteKey::Apply:
    case DiscreteKey::Drop:
    case DiscreteKey::Refuse:
        // The key goes no further. This includes Enter, which has already been applied and must
        // not reach the combo box.
        return true;
    }
    return true;
}

// ---- files, language, protocol ----------------------------------------------

DiscreteNames TDFrameProgram::names() const
{
    DiscreteNames result;
    for (int r = 0; r < ShownDiscreteChannels; ++r) {
        result.DIn[r] = rows_[r].NameDIn->text();
        result.DOut[r] = rows_[r].NameDOut->text();
    }
    return result;
}

// The check boxes go first, as their handlers fill the lists; the configuration from the file
// follows, then the fields, and the commands come last.
void TDFrameProgram::LoadDiscreteSettings(const IniFile& ini)
{
    const DiscreteSection section = readDiscreteSection(ini, config_.config());
    // The enable handlers bring the lists in step; what they would send
    // goes out whole below, once the file is applied.
    loading_ = true;
    for (int r = 0; r < ShownDiscreteChannels; ++r) {
        rows_[r].NameDIn->setText(section.names.DIn[r]);
        rows_[r].NameDOut->setText(section.names.DOut[r]);
        rows_[r].CheckBoxDIn->setChecked(section.config.DInEnabled[r]);
    }
    loading_ = false;
    // Read once, so that all rows are handled alike even if the link changes during the loop.
    const bool ready = linkReady();
    for (int i = 0; i < ShownDiscreteChannels; ++i) {
        if (ready) {
            // The outputs keep the states the test set reported.
            run_.DOutShownState[i] = state_.DOutState[i];
        } else {
            // Without a test set there is no reported state to respect, so the states from the
            // file are taken over and drawn.
            state_.DOutState[i] = section.DOut[i];
            setImage(rows_[i].ImageDOut, section.DOut[i]);
        }
    }
    // Stored only now, because the handlers above edited the configuration as the boxes changed.
    // The lists already hold the enabled inputs, so showConfig can select them.
    config_.setConfig(section.config);
    showConfig(section.config);
    SendDiscreteConfig();
}

// The enabled flags come from this frame's own boxes and the output states from the device state;
// the remaining settings come from the shared configuration.
void TDFrameProgram::SaveDiscreteSettings(IniFile& ini) const
{
    TDiscreteConfig c = config_.config();
    std::array<bool, 4> dOut{};
    for (int r = 0; r < ShownDiscreteChannels; ++r) {
        c.DInEnabled[r] = rows_[r].CheckBoxDIn->isChecked();
        dOut[r] = state_.DOutState[r];
    }
    writeDiscreteSection(ini, c, names(), dOut);
}

// Each read passes the present text as its default, so a key missing from the language file leaves
// that text unchanged.
void TDFrameProgram::LoadLanguage(const IniFile& language)
{
    const QString section = QStringLiteral("ByHandsMode");
    auto read = [&](const QString& sec, const char* key, const QString& current) {
        return language.ReadString(sec, QLatin1String(key), current);
    };
    GroupBoxDIn->setTitle(read(section, "DIn", GroupBoxDIn->title()));
    GroupBoxDOut->setTitle(read(section, "DOut", GroupBoxDOut->title()));
    const QString names = read(section, "NamesD", headings_[0]->text());
    headings_[0]->setText(names);
    headings_[3]->setText(names);
    headings_[1]->setText(read(section, "Time-stamping", headings_[1]->text()));
    headings_[5]->setText(read(section, "Time", headings_[5]->text()));
    const QString regime = read(section, "Regime", headings_[2]->text());
    headings_[2]->setText(regime);
    headings_[4]->setText(regime);
    // Modes 0 to 2 use the keys Regime_1 to Regime_3. Only the item texts change, so the chosen
    // mode stays chosen.
    for (int m = 0; m < 3; ++m) {
        const QString key = QStringLiteral("Regime_") + QString::number(m + 1);
        const QString text = language.ReadString(section, key, rows_[0].ModeDIn->itemText(m));
        for (Row& row : rows_)
            row.ModeDIn->setItemText(m, text);
    }
    const QString outHint = read(section, "DOut_Hint", rows_[0].ImageDOut->toolTip());
    const QString inHint = read(section, "DIn_Hint", rows_[0].ImageDIn->toolTip());

    // These texts are shared, so loading a language in one frame also changes the protocol
    // headings written by the others.
    DFrameProgramTexts& texts = dFrameProgramTexts();
    const QString protocol = QStringLiteral("Protocol");
    texts.DInNames = read(protocol, "DInNames", texts.DInNames);
    texts.DOutNames = read(protocol, "DOutNames", texts.DOutNames);
    texts.Time = read(protocol, "Time", texts.Time);

    const QString sign = sharedTexts().Sharp;
    for (int r = 0; r < ShownDiscreteChannels; ++r) {
        Row& row = rows_[r];
        row.ImageDOut->setToolTip(outHint);
        row.ImageDIn->setToolTip(inHint);
        row.CheckBoxDIn->setText(itemText(r));
        row.CheckBoxDOut->setText(itemText(r));
        for (QComboBox* box : {row.TimeDIn, row.ModeDOut}) {
            const QSignalBlocker blocker(box);
            const int selected = box->currentIndex();
            const QString shown = box->currentText();
            // The first character is exchanged and the number kept, so the sign must be one
            // character long. The item data stays, and with it the link to the input.
            for (int i = 0; i < box->count(); ++i)
                box->setItemText(i, sign + box->itemText(i).mid(1));
            if (selected < 0)
                clearSelection(box, shown);
        }
    }
}

void TDFrameProgram::WriteProtocolTable(QByteArray& protocol) const
{
    // Running right edges, not widths: the second column spans 500 to 2500. There must be one edge
    // for each of the six cells in a row.
    static const QList<int> rightEdges = {500, 2500, 3000, 4000, 6000, 6500};
    const DFrameProgramTexts& texts = dFrameProgramTexts();
    // A state in bold, "+" when on and the em dash when off; the dash is
    // written as any other text, so readers that ignore the code page see it.
    auto state = [](bool on) { return RtfFrame::boldRun(on ? QStringLiteral("+") : QString(QChar(0x2014))); };

    RtfFrame table;
    table.tableStart();
    table.row(rightEdges,
              {RtfFrame::cellText(sharedTexts().Sharp), RtfFrame::cellText(texts.DInNames), QByteArray(),
               RtfFrame::cellText(texts.Time), RtfFrame::cellText(texts.DOutNames), QByteArray()},
              true);
    // An input and the output of the same number share a line. The time comes from the run's
    // timing, not from the fixed time set in the configuration.
    for (int r = 0; r < ShownDiscreteChannels; ++r)
        table.row(rightEdges, {QByteArray::number(r + 1), RtfFrame::cellText(rows_[r].NameDIn->text()),
                               state(state_.DInState[r]), RtfFrame::cellNumber(run_.Timing.DInTime[r], 15, 4),
                               RtfFrame::cellText(rows_[r].NameDOut->text()), state(state_.DOutState[r])});
    table.tableEnd("}\\pard");
    protocol += table.bytes();
}

// Without a main window the context stays empty, and a frame built from it uses the shared
// objects, sends nothing and joins no registry. Otherwise it holds pointers into the main window
// and must not be used to send or redraw after that window is gone.
DFrameProgramContext mainWindowFrameContext()
{
    DFrameProgramContext context;
    if (TXQ2FormMain* main = XQ2FormMain) {
        context.sender = &main->link().sender();
        context.registry = &main->DFrameProgramList;
        context.refreshAllDOutIcons = [main] { main->RefreshAllDOutIcons(); };
    }
    return context;
}
