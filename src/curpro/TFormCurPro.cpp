/*
 * Builds and runs the window for testing a current protection. Edits flow from a text field
 * through FieldAccepted() into Params, and the fields are then rewritten from Params. The
 * characteristics live in CharList with a grid mirroring them row by row, and changes to them end
 * in DrawCharacteristic(), which recomputes the curves. Accepting the point settings turns
 * CharList and Params into TestPoints, shown in a second grid and on the chart. During a run the
 * Set... methods and ShowOutputState() carry the state into the button, progress bar and output
 * fields. Grid rows are counted from 1 in the helpers, while Qt counts data rows from 0.
 */
#include "curpro/TFormCurPro.h"

#include "app/InputEvents.h"
#include "app/PageGuard.h"
#include "app/SharedTexts.h"
#include "app/StartButton.h"
#include "app/TXQ2FormMain.h"
#include "app/WindowTexts.h"
#include "common/IniFile.h"
#include "common/Numbers.h"
#include "common/OutputCodes.h"
#include "curpro/CharGridEdit.h"
#include "curpro/CurProChart.h"
#include "curpro/TCurProPointsDlg.h"
#include "curpro/TFormCurProDlg.h"
#include "device/DeviceState.h"
#include "device/LinkSender.h"
#include "device/OutputUpdate.h"
#include "widgets/EditableGrid.h"
#include "widgets/GridColumns.h"
#include "widgets/NumericField.h"
#include "platform/Dialogs.h"
#include "platform/Sound.h"
#include "app/RelayUpdateSender.h"
#include "widgets/SetupFileBox.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

// Set by the constructor and cleared by the destructor, so it is null while no window exists and
// has to be tested before use.
TFormCurPro* FormCurPro = nullptr;

namespace {

// The grids' client width their columns are shared out from; the protocol's
// tables follow the same widths.
constexpr int GridClientWidth = 440;
// Counted once per column when the characteristics grid's widths are made to add up to
// GridClientWidth.
constexpr int GridLineWidth = 1;

// Takes Qt's own row number, from 0. A QTableWidget has no item in a cell until one is set, so a
// missing one is created here; setItem() hands it to the grid, which then owns it.
QTableWidgetItem* cellItem(QTableWidget* grid, int column, int row)
{
    QTableWidgetItem* item = grid->item(row, column);
    if (!item) {
        item = new QTableWidgetItem;
        grid->setItem(row, column, item);
    }
    return item;
}

// gridRow counts the title row as row 0, so the first data row is 1 and maps to Qt's row 0.
// Passing 0 would address row -1.
void setCell(QTableWidget* grid, int column, int gridRow, const QString& text)
{
    cellItem(grid, column, gridRow - 1)->setText(text);
}

// Rows are counted as in setCell(). Reading creates no item: a cell that was never written gives
// an empty string, the same as one that was blanked.
QString cellText(const QTableWidget* grid, int column, int gridRow)
{
    const QTableWidgetItem* item = grid->item(gridRow - 1, column);
    return item ? item->text() : QString();
}

// Put together from the shared texts at each call, so a caller has to set the axis title again
// after the language changes.
QString timeTitle()
{
    const SharedTexts& s = sharedTexts();
    return s.T + QStringLiteral(", ") + s.sec;
}

} // namespace

// Uses the system clock; the other constructor lets the caller supply the clock that the timers
// run on.
TFormCurPro::TFormCurPro(QWidget* parent) : TFormCurPro(systemClock(), parent) {}

// The order matters: Params gets its device limits first, then the pages create the fields, and
// only then can handlers be attached to the fields and values shown in them. Titles, headers and
// widths come last because they need the finished grids and chart.
TFormCurPro::TFormCurPro(Clock& clock, QWidget* parent) : SetupModuleWindow(clock, 8, parent)
{
    FormCurPro = this;
    setObjectName(QStringLiteral("FormCurPro"));
    TimerTstart = std::make_unique<ModuleTimer>(clock_);
    TimerTmax = std::make_unique<ModuleTimer>(clock_);
    TimerTpauza = std::make_unique<ModuleTimer>(clock_);
    // The callbacks capture this, and the timers are owned by the window through unique_ptr.
    TimerTstart->onTimer = [this] { TimerTstartTimer(); };
    TimerTmax->onTimer = [this] { TimerTmaxTimer(); };
    TimerTpauza->onTimer = [this] { TimerTpauzaTimer(); };
    // The run works on the shared output update and timing from the start; the link itself is
    // attached only when the main window already exists.
    RunUpdate = &outputUpdate();
    RunInputs = &discreteRunState().Timing;
    if (XQ2FormMain)
        attachLink(XQ2FormMain->link().sender(), outputUpdate(), discreteRunState().Timing);
    setWindowTitle(QStringLiteral("Токовая защита"));
    nameSetupDialogs(QStringLiteral("CurPro"));
    const CurProDeviceLimits device = deviceLimits();
    // The limits start at the device's full scale. This has to come before the first showField(),
    // which prints whatever Params holds.
    Params.AC_Umax = static_cast<float>(device.fullScaleU);
    Params.AC_Imax = static_cast<float>(device.fullScaleI);

    buildConfigPage();
    buildTestPage();

    // Covers the entries of the field table, so each of them needs an edit of the same name
    // created by one of the two build methods above.
    for (const CurProField& f : curProFields())
        attachNumeric(f.name);
    for (const char* name : {"LabeledEditUmaxAC", "LabeledEditImaxAC", "LabeledEditUtrans", "LabeledEditItrans"})
        showField(QString::fromLatin1(name));
    TabSheetPointsShow();
    TabSheetParamShow();
    // Zero means not running: it writes the zero readings and empties the progress bar without
    // touching the output block.
    ShowOutputState(0);
    showStartButton(BitBtnStart, false);
    // Preselects the first type so that the add button has a visible choice from the start.
    ListBoxCharType->setCurrentRow(0);
    writeGridHeaders();
    setGridWidths();
    ChartChar->setAxisTitles(timeTitle(), sharedTexts().I_A);

    guardMainPages();
    // Leaving a left tab is subject to PageControlMainChanging(). Arriving on the points or
    // parameters tab rewrites its fields from Params, so text that was typed but not accepted is
    // replaced by the value in force.
    guardPageChanges(PageControlLeft, [this] { return PageControlMainChanging(); }, [this](int index) {
        if (PageControlLeft->widget(index) == TabSheetPoints)
            TabSheetPointsShow();
        else if (PageControlLeft->widget(index) == TabSheetParam)
            TabSheetParamShow();
    });
    PageControlLeft->setCurrentIndex(0);
    resize(QSize(1100, 640).expandedTo(minimumSizeHint()));
}

TFormCurPro::~TFormCurPro()
{
    // The pointer is cleared only if it still refers to this window; a window created later has
    // put itself there and must stay reachable.
    if (FormCurPro == this)
        FormCurPro = nullptr;
}

// The name becomes the key by which field() and fieldLabel() find the edit and its caption later,
// so it has to be unique within the window.
QLineEdit* TFormCurPro::addEdit(QWidget* parent, const char* name, const QString& caption)
{
    return edits_.add(parent, name, caption, 0);
}

// Joins a field to its numeric input rules and to FieldAccepted(). The name must be one from the
// field table, since the number of decimals is read from its entry, and the edit must already
// exist.
void TFormCurPro::attachNumeric(const char* name)
{
    const CurProField* f = curProField(QString::fromLatin1(name));
    NumericField::Options options;
    // Only the angle may be negative; the other fields take no sign.
    options.signedField = QLatin1String(name) == QLatin1String("LabeledEditPhi");
    options.controlChars = true;
    options.decimals = f->decimals;
    options.significant = 5;
    const QString fieldName = QString::fromLatin1(name);
    // The lambda keeps its own QString copy of the name, because it runs long after this call has
    // returned.
    NumericField::attach(field(fieldName), options, [this, fieldName](bool enter) { FieldAccepted(fieldName, enter); });
}

// Lays out the configuration page as two columns: general information and the file box on the
// left, limits, ratios and the input choice on the right. It only creates widgets; values are
// filled in by the constructor.
void TFormCurPro::buildConfigPage()
{
    auto* grid = new QGridLayout(addConfigPage());

    // Creates a group box, stores it in the member passed by reference, and fills it with one
    // caption and edit per row. The captions are narrow string literals with Cyrillic text, hence
    // fromUtf8; the field names are plain Latin.
    auto formGroup = [this](QGroupBox*& group, const char* name, const QString& title,
                            const std::vector<std::pair<const char*, const char*>>& items) {
        group = new QGroupBox(title, TabSheetConfig);
        group->setObjectName(QString::fromLatin1(name));
        auto* form = new QGridLayout(group);
        int row = 0;
        for (const auto& [fieldName, text] : items) {
            QLineEdit* edit = addEdit(group, fieldName, QString::fromUtf8(text));
            form->addWidget(fieldLabel(edit->objectName()), row, 0);
            form->addWidget(edit, row++, 1);
        }
        return form;
    };
    formGroup(GroupBoxUstrojstvo, "GroupBoxUstrojstvo", QStringLiteral("Общая информация"),
              {{"LabeledEditOrganizacia", "Организация"},
               {"LabeledEditStancia", "Станция / подстанция"},
               {"LabeledEditPrisojedinenie", "Присоединение"},
               {"LabeledEditUstrojstvo", "Устройство"},
               {"LabeledEditProveriajushij", "Проверяющий"}});
    // Spans three rows so that the three small groups in the right column stand beside it.
    grid->addWidget(GroupBoxUstrojstvo, 0, 0, 3, 1);

    const SetupFileBox files = buildSetupFileBox(TabSheetConfig, QStringLiteral("По умолчанию"), Qt::Vertical,
                                                 [this] { ButtonLoadClick(); }, [this] { ButtonSaveClick(); });
    // The box is built by a shared helper, and its widgets are copied into members so the rest of
    // the class can reach them by name.
    GroupBoxLoadSave = files.GroupBoxLoadSave;
    CheckBoxDef = files.CheckBoxDef;
    ButtonLoad = files.ButtonLoad;
    ButtonSave = files.ButtonSave;
    grid->addWidget(GroupBoxLoadSave, 3, 0);

    formGroup(GroupBoxPeremennijTok, "GroupBoxPeremennijTok", QStringLiteral("Переменный ток"),
              {{"LabeledEditUmaxAC", "Umax, В:"}, {"LabeledEditImaxAC", "Imax, А:"}});
    grid->addWidget(GroupBoxPeremennijTok, 0, 1);
    formGroup(GroupBoxKoeffTrans, "GroupBoxKoeffTrans", QStringLiteral("Коэф. транс."),
              {{"LabeledEditUtrans", "U:"}, {"LabeledEditItrans", "I:"}});
    grid->addWidget(GroupBoxKoeffTrans, 1, 1);

    GroupBoxConnection = new QGroupBox(QStringLiteral("Присоединение"), TabSheetConfig);
    GroupBoxConnection->setObjectName(QStringLiteral("GroupBoxConnection"));
    auto* connection = new QGridLayout(GroupBoxConnection);
    LabelDIn = new QLabel(QStringLiteral("Дискретный вход"), GroupBoxConnection);
    LabelDIn->setObjectName(QStringLiteral("LabelDIn"));
    ComboBoxDIn = new QComboBox(GroupBoxConnection);
    ComboBoxDIn->setObjectName(QStringLiteral("ComboBoxDIn"));
    // The captions count from 1 while the index counts from 0; the index is what
    // ComboBoxDInSelect() passes on.
    for (int i = 1; i <= 4; ++i)
        ComboBoxDIn->addItem(QStringLiteral("№ ") + QString::number(i));
    ComboBoxDIn->setCurrentIndex(0);
    // activated() is emitted for a user's choice only, so the setCurrentIndex() above stores
    // nothing in the device state. FormShow() does that for the initial choice.
    connect(ComboBoxDIn, qOverload<int>(&QComboBox::activated), this, [this] { ComboBoxDInSelect(); });
    connection->addWidget(LabelDIn, 0, 0);
    connection->addWidget(ComboBoxDIn, 0, 1);
    grid->addWidget(GroupBoxConnection, 2, 1);
    grid->setRowStretch(4, 1);
}

// Builds the left side with its three tabs and the scale choice, and the right side with the start
// button, progress, output readings and chart. The tab pages are built first and keep their
// pointers, which the page-change handler compares against.
void TFormCurPro::buildTestPage()
{
    auto* layout = new QHBoxLayout(addTestPage());

    auto* left = new QVBoxLayout;
    PageControlLeft = new QTabWidget(TabSheetTest);
    PageControlLeft->setObjectName(QStringLiteral("PageControlLeft"));
    TabSheetParam = buildParamPage();
    PageControlLeft->addTab(TabSheetParam, QStringLiteral("Параметры"));
    TabSheetChars = buildCharsPage();
    PageControlLeft->addTab(TabSheetChars, QStringLiteral("Характеристики"));
    TabSheetPoints = buildPointsPage();
    PageControlLeft->addTab(TabSheetPoints, QStringLiteral("Точки"));
    left->addWidget(PageControlLeft, 1);

    RadioGroupAxis = new QGroupBox(QStringLiteral("Шкала"), TabSheetTest);
    RadioGroupAxis->setObjectName(QStringLiteral("RadioGroupAxis"));
    auto* axis = new QHBoxLayout(RadioGroupAxis);
    RadioAxisLog = new QRadioButton(QStringLiteral("Логарифмическая"), RadioGroupAxis);
    RadioAxisLog->setObjectName(QStringLiteral("RadioGroupAxis0"));
    RadioAxisLinear = new QRadioButton(QStringLiteral("Линейная"), RadioGroupAxis);
    RadioAxisLinear->setObjectName(QStringLiteral("RadioGroupAxis1"));
    RadioAxisLog->setChecked(true);
    axis->addWidget(RadioAxisLog);
    axis->addWidget(RadioAxisLinear);
    // clicked() comes from the user and not from setChecked(), so code that switches the scale has
    // to call RadioGroupAxisClick() itself, as setAxisItem() does.
    for (QRadioButton* button : {RadioAxisLog, RadioAxisLinear})
        connect(button, &QRadioButton::clicked, this, [this] { RadioGroupAxisClick(); });
    left->addWidget(RadioGroupAxis);
    layout->addLayout(left, 0);

    auto* right = new QVBoxLayout;
    auto* run = new QHBoxLayout;
    BitBtnStart = new QPushButton(sharedTexts().Start, TabSheetTest);
    BitBtnStart->setObjectName(QStringLiteral("BitBtnStart"));
    connect(BitBtnStart, &QPushButton::clicked, this, [this] { BitBtnStartClick(); });
    ProgressBarTest = new QProgressBar(TabSheetTest);
    ProgressBarTest->setObjectName(QStringLiteral("ProgressBarTest"));
    ProgressBarTest->setTextVisible(false);
    run->addWidget(BitBtnStart);
    run->addWidget(ProgressBarTest, 1);
    for (const auto& [name, caption] : {std::pair{"LabeledEditUreal", "U, В"}, std::pair{"LabeledEditIreal", "I, А"}}) {
        QLineEdit* edit = addEdit(TabSheetTest, name, QString::fromUtf8(caption));
        // These two edits show the output and take no input; ShowOutputState() is what writes
        // them.
        edit->setReadOnly(true);
        edit->setMaximumWidth(90);
        run->addWidget(fieldLabel(edit->objectName()));
        run->addWidget(edit);
    }
    right->addLayout(run);
    ChartChar = new CurProChart(TabSheetTest);
    ChartChar->setMinimumSize(460, 380);
    right->addWidget(ChartChar, 1);
    layout->addLayout(right, 1);
}

// Builds the parameters tab. The edits are created empty and get their text from
// TabSheetParamShow(), so a field added here has to be added to the list there as well.
QWidget* TFormCurPro::buildParamPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("TabSheetParam"));
    auto* layout = new QVBoxLayout(page);
    auto group = [&](QGroupBox*& box, const char* name, const QString& title,
                     const std::vector<std::pair<const char*, const char*>>& items) {
        box = new QGroupBox(title, page);
        box->setObjectName(QString::fromLatin1(name));
        auto* form = new QGridLayout(box);
        int row = 0;
        for (const auto& [fieldName, text] : items) {
            QLineEdit* edit = addEdit(box, fieldName, QString::fromUtf8(text));
            // Two fields share a grid row, each taking a caption column and an edit column. The
            // item with row 2 lands in grid row 1, columns 0 and 1; the item with row 3 lands in
            // grid row 1, columns 2 and 3.
            form->addWidget(fieldLabel(edit->objectName()), row / 2, (row % 2) * 2);
            form->addWidget(edit, row / 2, (row % 2) * 2 + 1);
            ++row;
        }
        layout->addWidget(box);
        return form;
    };
    group(GroupBoxDirection, "GroupBoxDirection", QStringLiteral("Напряжение"),
          {{"LabeledEditU", "U, В"}, {"LabeledEditPhi", "фU, °"}});
    group(GroupBoxStartPos, "GroupBoxStartPos", QStringLiteral("Доаварийный режим"),
          {{"LabeledEditIstart", "I, А"}, {"LabeledEditTstart", "T, с"}});
    QGridLayout* chyba = group(GroupBoxChyba, "GroupBoxChyba", QStringLiteral("Погрешность"),
                               {{"LabeledEditChybaI", "I, %"},
                                {"LabeledEditChybaT", "T, %"},
                                {"LabeledEditChybaIabs", "I, А"},
                                {"LabeledEditChybaTabs", "T, с"}});
    CheckBoxChyba = new QCheckBox(QStringLiteral("вкл."), GroupBoxChyba);
    CheckBoxChyba->setObjectName(QStringLiteral("CheckBoxChyba"));
    CheckBoxChyba->setChecked(true);
    connect(CheckBoxChyba, &QCheckBox::clicked, this, [this] { CheckBoxChybaClick(); });
    // The four error fields fill grid rows 0 and 1, so the check box goes to row 2. A fifth field
    // would collide with it.
    chyba->addWidget(CheckBoxChyba, 2, 0, 1, 2);
    auto* rest = new QGridLayout;
    int row = 0;
    for (const auto& [fieldName, text] : {std::pair{"LabeledEditPauza", "Пауза, с"}, std::pair{"LabeledEditF", "f, Гц"}}) {
        QLineEdit* edit = addEdit(page, fieldName, QString::fromUtf8(text));
        rest->addWidget(fieldLabel(edit->objectName()), row, 0);
        rest->addWidget(edit, row++, 1);
    }
    layout->addLayout(rest);
    layout->addStretch(1);
    return page;
}

// Builds the characteristics tab: the grid mirroring CharList, its three buttons, and the list of
// types to add from.
QWidget* TFormCurPro::buildCharsPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("TabSheetChars"));
    auto* layout = new QVBoxLayout(page);
    // The grid has one row even with no characteristics. That blank row is reused by the first one
    // added and is left behind when the last one is deleted.
    StringGridCharType = new QTableWidget(1, 4, page);
    StringGridCharType->setObjectName(QStringLiteral("StringGridCharType"));
    StringGridCharType->verticalHeader()->hide();
    StringGridCharType->setSelectionMode(QAbstractItemView::SingleSelection);
    EditableGridHandlers handlers;
    // The grid counts data rows from 0; the characteristics are numbered from 1.
    handlers.setEditText = [this](int column, int row, const QString& text) {
        StringGridCharTypeSetEditText(column, row + 1, text);
    };
    handlers.keyPress = unsignedNumberKey;
    // Number and caption (columns 0 and 1) are derived and stay read-only; the current and time
    // settings (columns 2 and 3) can be typed.
    handlers.editable = [](int column, int) { return column == 2 || column == 3; };
    attachEditableGrid(StringGridCharType, handlers);
    layout->addWidget(StringGridCharType, 1);

    auto* buttons = new QHBoxLayout;
    // Creates one button and ties it to a member function. The handler pointer is captured by
    // value because the click comes after this method has returned.
    auto button = [&](QPushButton*& b, const char* name, const QString& text, void (TFormCurPro::*handler)()) {
        b = new QPushButton(text, page);
        b->setObjectName(QString::fromLatin1(name));
        connect(b, &QPushButton::clicked, this, [this, handler] { (this->*handler)(); });
        buttons->addWidget(b);
    };
    button(ButtonAddChar, "ButtonAddChar", QStringLiteral("Добавить"), &TFormCurPro::ButtonAddCharClick);
    button(ButtonDelete, "ButtonDelete", QStringLiteral("Удалить"), &TFormCurPro::ButtonDeleteClick);
    button(ButtonChange, "ButtonChange", QStringLiteral("Изменить"), &TFormCurPro::ButtonChangeClick);
    layout->addLayout(buttons);

    ListBoxCharType = new QListWidget(page);
    ListBoxCharType->setObjectName(QStringLiteral("ListBoxCharType"));
    // The order of the captions carries meaning: a list index is used as the characteristic's type
    // when adding, and a type as the list index when its caption is looked up.
    ListBoxCharType->addItems(characteristicCaptions());
    connect(ListBoxCharType, &QListWidget::itemDoubleClicked, this, [this] { ButtonAddCharClick(); });
    // Enter in the list adds as the button does.
    ListBoxCharType->installEventFilter(this);
    layout->addWidget(ListBoxCharType, 1);
    return page;
}

// Builds the points tab: a read-only grid of test points above the panel with the range fields.
// PanelLeft groups the fields and the accept button so that SetPanelEnabled() can switch them
// together.
QWidget* TFormCurPro::buildPointsPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("TabSheetPoints"));
    auto* layout = new QVBoxLayout(page);
    StringGridPoints = new QTableWidget(1, 6, page);
    StringGridPoints->setObjectName(QStringLiteral("StringGridPoints"));
    StringGridPoints->verticalHeader()->hide();
    StringGridPoints->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGridPoints->setSelectionBehavior(QAbstractItemView::SelectRows);
    layout->addWidget(StringGridPoints, 1);

    PanelLeft = new QWidget(page);
    PanelLeft->setObjectName(QStringLiteral("PanelLeft"));
    auto* panel = new QGridLayout(PanelLeft);
    panel->setContentsMargins(0, 0, 0, 0);
    int row = 0;
    for (const auto& [fieldName, text] : {std::pair{"LabeledEditImin", "Imin, А"}, std::pair{"LabeledEditImax", "Imax, А"},
                                          std::pair{"LabeledEditIdelta", "Шаг, А"}, std::pair{"LabeledEditTmax", "Tmax, с"}}) {
        QLineEdit* edit = addEdit(PanelLeft, fieldName, QString::fromUtf8(text));
        panel->addWidget(fieldLabel(edit->objectName()), row / 2, (row % 2) * 2);
        panel->addWidget(edit, row / 2, (row % 2) * 2 + 1);
        ++row;
    }
    ButtonAccept = new QPushButton(QStringLiteral("Применить"), PanelLeft);
    ButtonAccept->setObjectName(QStringLiteral("ButtonAccept"));
    connect(ButtonAccept, &QPushButton::clicked, this, [this] { ButtonAcceptClick(); });
    // The four fields take two grid rows of four columns, so the button goes below them in row 2
    // across the full width.
    panel->addWidget(ButtonAccept, 2, 0, 1, 4);
    layout->addWidget(PanelLeft);
    return page;
}

// Sees the list's key presses before the list does. Both the main Enter and the keypad's are
// taken, and returning true stops the list from handling the key as well; other events pass on.
bool TFormCurPro::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ListBoxCharType && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            ButtonAddCharClick();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---- parameters.

CurProDeviceLimits TFormCurPro::deviceLimits() const
{
    // Index 0 is voltage and index 1 current, the same order ShowOutputState() uses. The values
    // are read from the device state at each call, so a change of device limits is picked up by
    // the next caller.
    const DeviceState& st = deviceState();
    return {double(st.FullScale[0].load()), double(st.FullScale[1].load()), double(st.MaxFrequency.load())};
}

// Writes the accepted value from Params into the field, with the decimals of its table entry. A
// name that has no table entry or no edit is ignored.
void TFormCurPro::showField(const QString& name)
{
    const CurProField* f = curProField(name);
    if (QLineEdit* edit = field(name); f && edit)
        edit->setText(FormatFixed(curProFieldValue(*f, Params), 5, f->decimals));
}

// Handles a finished edit. Text that isn't a number changes nothing in Params, and showField()
// then puts the previous value back; a parsed value is judged by acceptCurProField(), and the
// field shows what Params holds afterwards.
void TFormCurPro::FieldAccepted(const QString& name, bool enter)
{
    const CurProField* f = curProField(name);
    if (!f)
        return;
    const auto value = NumericRules::parse(field(name)->text());
    if (value) {
        const CurProFieldResult result = acceptCurProField(*f, *value, enter, Params, deviceLimits());
        // A change that affects the limits may alter other fields too. ApplyDeviceLimits()
        // rewrites the configuration, points and parameters fields, this one included, so a
        // separate showField() isn't needed.
        if (result.applyLimits) {
            ApplyDeviceLimits();
            return;
        }
    }
    showField(name);
}

// Params is adjusted first and the fields are rewritten after it; the other way round they would
// show the values from before the limits were applied.
void TFormCurPro::ApplyDeviceLimits()
{
    applyCurProDeviceLimits(Params, deviceLimits());
    for (const char* name : {"LabeledEditUmaxAC", "LabeledEditImaxAC", "LabeledEditUtrans", "LabeledEditItrans"})
        showField(QString::fromLatin1(name));
    TabSheetPointsShow();
    TabSheetParamShow();
}

void TFormCurPro::TabSheetPointsShow()
{
    // These are the fields of PanelLeft, refreshed as a set when the tab opens and when the limits
    // change.
    for (const char* name : {"LabeledEditImin", "LabeledEditImax", "LabeledEditIdelta", "LabeledEditTmax"})
        showField(QString::fromLatin1(name));
}

void TFormCurPro::TabSheetParamShow()
{
    for (const char* name : {"LabeledEditPhi", "LabeledEditU", "LabeledEditIstart", "LabeledEditF", "LabeledEditTstart",
                             "LabeledEditPauza", "LabeledEditChybaI", "LabeledEditChybaT", "LabeledEditChybaIabs",
                             "LabeledEditChybaTabs"})
        showField(QString::fromLatin1(name));
}

void TFormCurPro::OnMainsFrequency(uint32_t code, bool synchronised)
{
    QLineEdit* f = field(QStringLiteral("LabeledEditF"));
    // A code of zero carries no frequency, so the last value stays in Params and in the field. The
    // field's enabled state is still updated below.
    if (code != 0) {
        Params.f = frequencyValue(code, deviceState().TimeFactor);
        f->setText(FormatFixed(Params.f, 6, 2));
    }
    // While synchronised the frequency can't be typed in, as it comes from the reports.
    f->setEnabled(!synchronised);
}

// Shows the voltage and current being put out. When nothing runs it shows zeros, empties the
// progress bar and returns before reading the output block.
void TFormCurPro::ShowOutputState(uint8_t running)
{
    QLineEdit* u = field(QStringLiteral("LabeledEditUreal"));
    QLineEdit* i = field(QStringLiteral("LabeledEditIreal"));
    if (!running) {
        ProgressBarTest->setValue(0);
        u->setText(FormatFixed(0, 5, 2));
        i->setText(FormatFixed(0, 5, 3));
        return;
    }
    const DeviceState& st = deviceState();
    // Both readings are computed from this one local block, so they belong to the same output
    // state.
    const TOutputBlock block = RunUpdate->outputBlock();
    // The amplitude code is a fraction of 4294967295, the largest 32-bit value, scaled by full
    // scale and kU and divided by the amplitude coefficient. With full scale 100, kU 1,
    // coefficient 1 and code 2147483648, the result is about 50.00.
    const double uValue = st.FullScale[0] * Params.kU * block.Amplitude[0] / (st.AmplitudeCoef[0] * 4294967295.0);
    const double iValue = st.FullScale[1] * Params.kI * block.Amplitude[1] / (st.AmplitudeCoef[1] * 4294967295.0);
    u->setText(FormatFixed(uValue, 5, 2));
    i->setText(FormatFixed(iValue, 5, 3));
}

// ---- the run as the link reports it.

void TFormCurPro::SetStartButton(const QString&, bool running)
{
    // The first argument is ignored: whatever button is named, BitBtnStart is the one shown as
    // running or stopped.
    showStartButton(BitBtnStart, running);
}

void TFormCurPro::SetStartEnabled(bool enabled)
{
    BitBtnStart->setEnabled(enabled);
}

void TFormCurPro::SetPanelEnabled(const QString& panel, bool enabled)
{
    // Any other panel name is ignored.
    if (panel == QLatin1String("PanelLeft"))
        PanelLeft->setEnabled(enabled);
}

void TFormCurPro::SetProgressPosition(int position)
{
    // QProgressBar ignores a value outside its range, which would leave the bar where it was.
    // Clamping moves it to the nearest end instead.
    ProgressBarTest->setValue(std::clamp(position, ProgressBarTest->minimum(), ProgressBarTest->maximum()));
}

void TFormCurPro::SetProgressToMaximum()
{
    ProgressBarTest->setValue(ProgressBarTest->maximum());
}

// ---- window.

void TFormCurPro::FormShow()
{
    // Stores the input shown in the combo box as the watched one, since merely showing the window
    // emits no activated().
    ComboBoxDInSelect();
}

void TFormCurPro::ComboBoxDInSelect()
{
    // Stored from 0: the entry numbered 3 is written as 2.
    deviceState().WatchedDIn = ComboBoxDIn->currentIndex();
}

// The colour for an inactive input goes to the chart and is also kept, while the one for an active
// input is only kept here. The chart is repainted once, after the colours are set.
void TFormCurPro::ApplyChartColors(const ChartColors& colors)
{
    ChartChar->setColors(colors.CurveSet, colors.CurveResult, colors.DInOff);
    dInOff_ = colors.DInOff;
    dInOn_ = colors.DInOn;
    ChartChar->replot();
}

void TFormCurPro::CheckBoxChybaClick()
{
    // Only the visibility of the band changes; the curves are not recomputed.
    ChartChar->setBandVisible(CheckBoxChyba->isChecked());
    ChartChar->replot();
}

// ---- characteristics.

double TFormCurPro::TripTime(const TCharRow& row, double current) const
{
    // Params.Tmax is passed along as the window's time limit, so the result depends on the current
    // setting as well as on the row.
    return tripTime(row, current, Params.Tmax);
}

double TFormCurPro::MaxAllowedTime(double current) const
{
    // Takes the whole list and not a single row: the bound at a given current comes from all
    // characteristics together with Params.
    return maxAllowedTime(CharList, Params, current);
}

double TFormCurPro::MinAllowedTime(double current) const
{
    return minAllowedTime(CharList, Params, current);
}

// Rows count from 1, as in cellText(); an unwritten cell reads as an empty string.
QString TFormCurPro::charCell(int column, int row) const
{
    return cellText(StringGridCharType, column, row);
}

QString TFormCurPro::pointCell(int column, int row) const
{
    return cellText(StringGridPoints, column, row);
}

// Rewrites one grid row from CharList. Row r shows CharList[r - 1], so r must lie between 1 and
// the list's size and the grid must already have that row.
void TFormCurPro::fillCharGridRow(int row)
{
    const TCharRow& c = CharList[size_t(row - 1)];
    setCell(StringGridCharType, 0, row, QString::number(row));
    const QListWidgetItem* caption = ListBoxCharType->item(c.Type);
    // A type without an entry in the list box gets an empty caption.
    setCell(StringGridCharType, 1, row, caption ? caption->text() : QString());
    setCell(StringGridCharType, 2, row, pickUpText(c.I));
    setCell(StringGridCharType, 3, row, timeSettingText(c.T));
}

// Adds a characteristic of the selected type, opens its dialog and redraws. The grid row is filled
// before the dialog so that the new entry is visible behind it.
void TFormCurPro::ButtonAddCharClick()
{
    // With nothing selected currentRow() is -1, which is treated as the first type.
    const int type = std::max(ListBoxCharType->currentRow(), 0);
    TCharRow row = newCharacteristic(type, CharList);
    // Tested before push_back(), while the list still tells whether the blank row is free. The
    // first characteristic goes into that row; with two present, the grid grows from 2 to 3 rows
    // and the new one fills row 3.
    if (!CharList.empty())
        StringGridCharType->setRowCount(StringGridCharType->rowCount() + 1);
    CharList.push_back(std::move(row));
    fillCharGridRow(StringGridCharType->rowCount());
    StringGridCharType->setCurrentCell(StringGridCharType->rowCount() - 1, 1);
    // Whatever the dialog's answer, the characteristic stays as the dialog leaves it.
    editInDialog(CharList.back());
    // Filled a second time because the dialog edits the characteristic itself through a pointer,
    // and its settings may differ from those shown before.
    fillCharGridRow(StringGridCharType->rowCount());
    DrawCharacteristic();
}

// Gives the characteristic under the cursor, or null if the list has none at that index; no
// current row counts as the first. The pointer leads into the CharList vector, so it must not be
// kept across an addition or a deletion.
TCharRow* TFormCurPro::currentCharacteristic()
{
    const int index = std::max(StringGridCharType->currentRow(), 0);
    return index < int(CharList.size()) ? &CharList[size_t(index)] : nullptr;
}

// Removes the current characteristic from the list and the grid together, keeping row r equal to
// CharList[r - 1].
void TFormCurPro::ButtonDeleteClick()
{
    const int index = std::max(StringGridCharType->currentRow(), 0);
    // The grid's blank row can be current while the list is empty, hence the check before erasing.
    if (index < int(CharList.size()))
        CharList.erase(CharList.begin() + index);
    // The last row is blanked instead of removed, so the grid keeps the row that the next addition
    // relies on.
    if (StringGridCharType->rowCount() < 2) {
        for (int column = 0; column < StringGridCharType->columnCount(); ++column)
            setCell(StringGridCharType, column, 1, QString());
    } else {
        StringGridCharType->removeRow(index);
        // Rows below the deleted one moved up and still carry their old numbers. Deleting row 2 of
        // 1, 2, 3 leaves 1, 3, which becomes 1, 2.
        for (int row = 1; row <= StringGridCharType->rowCount(); ++row)
            setCell(StringGridCharType, 0, row, QString::number(row));
    }
    DrawCharacteristic();
}

// Opens the dialog that fits the type and lets it edit the row in place. The result says whether
// the type has a dialog at all, not how the user answered. exec() returns only when the dialog
// closes, and the row must not move in memory until then.
bool TFormCurPro::editInDialog(TCharRow& row)
{
    // Relies on the order of the CharType enumerators: a type inserted between MrzsIII and I2T
    // would be sent to this dialog as well.
    if (row.Type >= CharType::MrzsIII && row.Type <= CharType::I2T) {
        if (FormCurProDlg) {
            FormCurProDlg->Row = &row;
            FormCurProDlg->exec();
        }
        return true;
    }
    if (row.Type == CharType::Table) {
        if (CurProPointsDlg) {
            CurProPointsDlg->Row = &row;
            // Set again before each showing because the user may have changed Imax or Tmax since
            // the last one.
            CurProPointsDlg->WindowImax = Params.Imax;
            CurProPointsDlg->WindowTmax = Params.Tmax;
            CurProPointsDlg->exec();
        }
        return true;
    }
    return false;
}

void TFormCurPro::ButtonChangeClick()
{
    TCharRow* row = CharList.empty() ? nullptr : currentCharacteristic();
    // Beeps both when there is nothing to change and when the type has no dialog; its settings are
    // then edited in the grid cells only.
    if (!row || !editInDialog(*row)) {
        Beep(100, 100);
        return;
    }
    DrawCharacteristic();
}

// Takes a typed current or time setting. Reports that charGridCommit_ does not accept, and those
// for other columns, change nothing. take() stands first so that it sees each report, whatever the
// column.
void TFormCurPro::StringGridCharTypeSetEditText(int column, int row, const QString& text)
{
    if (!charGridCommit_.take(text) || (column != 2 && column != 3))
        return;
    // The current settings are collected as the grid shows them, one text per row, and handed over
    // with the edit.
    QStringList pickUps;
    for (int r = 1; r <= StringGridCharType->rowCount(); ++r)
        pickUps << charCell(2, r);
    const CharCellEdit edit = takeCharCellEdit(column, row, text, pickUps, CharList, Params);
    // The cell gets the text that came back, which need not be what was typed. The chart is
    // redrawn only if the edit was stored in CharList.
    setCell(StringGridCharType, column, row, edit.text);
    if (edit.stored)
        DrawCharacteristic();
}

// ---- test points and chart.

void TFormCurPro::ButtonAcceptClick()
{
    // Checked before anything is replaced: if the settings can't be walked, the previous points,
    // measurements and curves stay as they are.
    if (!envelopeWalkable(CharList, Params))
        return;
    const CurProTestPoints made = makeTestPoints(CharList, Params);
    TestPoints = made.points;
    // The measured points belong to the old set of test points, so they go before the new set is
    // shown.
    ChartChar->clearMeasuredPoints();
    showTestPoints();
    DrawCharacteristic();
    // A walk that ended at a limit still yields its points, and they are already in place when the
    // message appears. The two messages tell the cap on the number of points from the bound on the
    // search.
    if (made.walk.end == EnvelopeWalk::End::PointCap)
        dialogs().showInfo(this, QCoreApplication::applicationName(),
                           PointsCapped.arg(EnvelopeLimits::TestPoints), QStringLiteral("PointsCappedBox"));
    else if (made.walk.end == EnvelopeWalk::End::SearchBound)
        dialogs().showInfo(this, QCoreApplication::applicationName(), SearchBounded,
                           QStringLiteral("SearchBoundedBox"));
}

// Fills the points grid and the chart from TestPoints. Clearing first also empties column 3, which
// this method does not write, so no result of an earlier set remains there.
void TFormCurPro::showTestPoints()
{
    StringGridPoints->clearContents();
    // At least one row is kept, so an empty set shows a single blank row.
    StringGridPoints->setRowCount(std::max<int>(int(TestPoints.size()), 1));
    QVector<double> x, y;
    for (size_t n = 0; n < TestPoints.size(); ++n) {
        const CurProTestPoint& p = TestPoints[n];
        const int row = int(n) + 1;
        setCell(StringGridPoints, 0, row, QString::number(row));
        setCell(StringGridPoints, 1, row, FormatFixed(p.I, 5, 3));
        setCell(StringGridPoints, 2, row, FormatFixed(p.T, 6, 4));
        setCell(StringGridPoints, 4, row, FormatFixed(p.Tmin, 6, 4));
        setCell(StringGridPoints, 5, row, FormatFixed(p.Tmax, 6, 4));
        x << p.I;
        y << p.T;
    }
    ChartChar->setTestPoints(x, y);
}

// Recomputes ranges and curves from CharList and Params, then repaints. Callers have to update
// both before calling.
void TFormCurPro::DrawCharacteristic()
{
    ChartChar->setBandVisible(CheckBoxChyba->isChecked());
    // Without a positive step and a range wider than zero there are no currents to compute at. The
    // chart then keeps its earlier curves and only the band's visibility takes effect. Imin 5 with
    // Imax 5 ends here.
    if (!(Params.Idelta > 0 && Params.Imax > Params.Imin)) {
        ChartChar->replot();
        return;
    }
    // The ranges are set before the curves, and the single replot() at the end shows both
    // together.
    applyChartRanges();
    makeChartCurves(CharList, Params, chartCurves_);
    ChartChar->setCurves(chartCurves_.x, chartCurves_.line, chartCurves_.upper, chartCurves_.lower);
    ChartChar->replot();
}

void TFormCurPro::applyChartRanges()
{
    // Starts from the minima last accepted, which remain in use on the linear scale or when there
    // are no characteristics. Only a logarithmic axis with characteristics gets its minima
    // computed anew.
    double timeMin = timeMinimum_, currentMin = currentMinimum_;
    if (axisItem() == 0 && !CharList.empty()) {
        const LogAxisMinima minima = logAxisMinima(CharList, Params);
        timeMin = minima.time;
        currentMin = minima.current;
    }
    // A range the chart refuses (a maximum below its minimum) leaves the axes as they were.
    if (ChartChar->setRanges(timeMin, Params.Tmax, currentMin, Params.Imax)) {
        timeMinimum_ = timeMin;
        currentMinimum_ = currentMin;
    }
}

// 0 is the logarithmic scale and 1 the linear one, matching the numbers at the end of the radio
// buttons' object names.
int TFormCurPro::axisItem() const
{
    return RadioAxisLinear->isChecked() ? 1 : 0;
}

void TFormCurPro::setAxisItem(int item)
{
    (item == 1 ? RadioAxisLinear : RadioAxisLog)->setChecked(true);
    // Called directly because setChecked() emits no clicked(). Any item other than 1 selects the
    // logarithmic scale.
    RadioGroupAxisClick();
}

// Switches the scale and sets fresh minima for it. They are remembered only after the chart has
// accepted them, so applyChartRanges() goes on from values known to work.
void TFormCurPro::RadioGroupAxisClick()
{
    const bool logarithmic = axisItem() == 0;
    // A logarithmic axis can't begin at zero, so it starts from 1 until characteristics provide
    // better minima; the linear axis begins at 0.
    double timeMin = logarithmic ? 1 : 0, currentMin = logarithmic ? 1 : 0;
    if (logarithmic && !CharList.empty()) {
        const LogAxisMinima minima = logAxisMinima(CharList, Params);
        timeMin = minima.time;
        currentMin = minima.current;
    }
    if (!ChartChar->setScale(logarithmic, timeMin, Params.Tmax, currentMin, Params.Imax)) {
        Beep(100, 100);
        return;
    }
    timeMinimum_ = timeMin;
    currentMinimum_ = currentMin;
    ChartChar->replot();
}

// ---- texts.

void TFormCurPro::writeGridHeaders()
{
    const SharedTexts& s = sharedTexts();
    const QString comma = QStringLiteral(", ");
    StringGridCharType->setHorizontalHeaderLabels(
        {s.Sharp, charHeaders_[0], charHeaders_[1], charHeaders_[2]});
    // The last heading is copied from the caption of the Tmax field, so that caption has to be
    // translated before this runs.
    StringGridPoints->setHorizontalHeaderLabels({s.Sharp, s.I_A, s.T + s.nom + comma + s.sec,
                                                 s.T + s.sr + comma + s.sec, s.T + minWord_ + comma + s.sec,
                                                 fieldLabel(QStringLiteral("LabeledEditTmax"))->text()});
}

// Sets the column widths of both grids from one division of GridClientWidth, so that corresponding
// columns in the two are equally wide.
void TFormCurPro::setGridWidths()
{
    // Wide enough for the shared-out columns beside a vertical scroll bar,
    // so no column is cut and the protocol's tables match the screen.
    for (QTableWidget* grid : {StringGridCharType, StringGridPoints}) {
        grid->setMinimumWidth(GridClientWidth + 2 * grid->frameWidth()
                              + grid->verticalScrollBar()->sizeHint().width());
        grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
    }
    const std::vector<int> points = gridColumnWidths(GridClientWidth, 6, GridLineWidth);
    for (int column = 0; column < 6; ++column)
        StringGridPoints->setColumnWidth(column, points[size_t(column)]);
    // The caption column takes what the other three columns and three line widths leave. With
    // widths 40, 80 and 80 it would get 440 - 200 - 3 = 237.
    const int rest = GridClientWidth - points[0] - points[1] - points[2] - 3 * GridLineWidth;
    const int chars[4] = {points[0], rest, points[1], points[2]};
    for (int column = 0; column < 4; ++column)
        StringGridCharType->setColumnWidth(column, chars[column]);
}

// Replaces the window's texts while keeping its data and state. Order counts where one text is
// copied into another: type captions come before the grid rows, and field captions and column
// titles before writeGridHeaders().
void TFormCurPro::LoadLanguage(const IniFile& language)
{
    const SharedTexts& s = sharedTexts();
    const WindowTexts texts(language);
    auto caption = [&](const char* section, const char* key, const char* name) {
        texts.label(section, key, fieldLabel(QString::fromLatin1(name)));
    };

    texts.title("CurPro", "CurProWin", this);
    // The caption depends on whether a run is active, so a language change during a run keeps the
    // button in its running form.
    showStartButton(BitBtnStart, ownRunActive());
    loadConfigPageTexts(texts, GroupBoxUstrojstvo);
    texts.group("CurPro", "Connection", GroupBoxConnection);
    texts.label("SimpleRelays", "DIn", LabelDIn);
    // Only the texts change, so the chosen input remains selected.
    for (int i = 0; i < ComboBoxDIn->count(); ++i)
        ComboBoxDIn->setItemText(i, s.Sharp + QString::number(i + 1));
    texts.page("CurPro", "Parameters", PageControlLeft, TabSheetParam);
    texts.page("CurPro", "Points", PageControlLeft, TabSheetPoints);
    texts.page("CurPro", "Characteristics", PageControlLeft, TabSheetChars);
    texts.group("CurPro", "Scale", RadioGroupAxis);
    texts.button("CurPro", "Scale0", RadioAxisLog);
    texts.button("CurPro", "Scale1", RadioAxisLinear);
    for (int i = 0; i < ListBoxCharType->count(); ++i) {
        const QByteArray key = "Characteristic" + QByteArray::number(i);
        ListBoxCharType->item(i)->setText(texts.read("CurPro", key.constData(), ListBoxCharType->item(i)->text()));
    }
    // The caption column holds copies of the list box texts and must be filled again after they
    // change. Both bounds are needed: an empty list still has one grid row, for which there is no
    // characteristic.
    for (int row = 1; row <= int(CharList.size()) && row <= StringGridCharType->rowCount(); ++row)
        fillCharGridRow(row);
    texts.button("CurPro", "Add", ButtonAddChar);
    texts.button("CurPro", "Delete", ButtonDelete);
    texts.button("CurPro", "Accept", ButtonAccept);
    texts.button("CurPro", "Change", ButtonChange);
    texts.group("CurPro", "Voltage", GroupBoxDirection);
    texts.group("CurPro", "Pre-Avaria", GroupBoxStartPos);
    texts.group("CurPro", "Chyba", GroupBoxChyba);
    caption("PowerRelay", "Pause_s", "LabeledEditPauza");
    const QString comma = QStringLiteral(", ");
    fieldLabel(QStringLiteral("LabeledEditF"))->setText(s.f_Hz);
    for (const char* name : {"LabeledEditIstart", "LabeledEditIreal", "LabeledEditChybaIabs"})
        fieldLabel(QString::fromLatin1(name))->setText(s.I_A);
    for (const char* name : {"LabeledEditU", "LabeledEditUreal"})
        fieldLabel(QString::fromLatin1(name))->setText(s.U_V);
    for (const char* name : {"LabeledEditTstart", "LabeledEditChybaTabs"})
        fieldLabel(QString::fromLatin1(name))->setText(s.T + comma + s.sec);
    fieldLabel(QStringLiteral("LabeledEditChybaI"))->setText(s.I + QStringLiteral(", %"));
    fieldLabel(QStringLiteral("LabeledEditChybaT"))->setText(s.T + QStringLiteral(", %"));
    caption("Protocol", "Faz_gradus", "LabeledEditPhi");
    texts.button("CurPro", "ON", CheckBoxChyba);
    caption("CurPro", "Imin_A", "LabeledEditImin");
    caption("CurPro", "Imax_A", "LabeledEditImax");
    caption("CurPro", "Step_A", "LabeledEditIdelta");
    caption("CurPro", "Tmax_s", "LabeledEditTmax");
    // These titles are kept in members, since writeGridHeaders() builds the whole header line from
    // them.
    charHeaders_[0] = texts.read("CurPro", "Characteristic", charHeaders_[0]);
    charHeaders_[1] = texts.read("CurPro", "Iust_A", charHeaders_[1]);
    charHeaders_[2] = texts.read("CurPro", "Tust_s", charHeaders_[2]);
    PointsCapped = texts.read("CurPro", "PointsCapped", PointsCapped);
    SearchBounded = texts.read("CurPro", "SearchBounded", SearchBounded);
    CurrentBeyondTestSet = texts.read("CurPro", "CurrentBeyondTestSet", CurrentBeyondTestSet);
    VoltageBeyondTestSet = texts.read("CurPro", "VoltageBeyondTestSet", VoltageBeyondTestSet);
    writeGridHeaders();
    // The chart holds its own copy of the axis titles, so they are set again and painted.
    ChartChar->setAxisTitles(timeTitle(), s.I_A);
    ChartChar->replot();
    // The two dialogs are separate windows that may not exist; those that do are translated along
    // with this one.
    if (FormCurProDlg)
        FormCurProDlg->LoadLanguage(language);
    if (CurProPointsDlg)
        CurProPointsDlg->LoadLanguage(language);
}
