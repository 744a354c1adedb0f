// The digigrams window: construction, fields, limits, language and colours.

#include "waveforms/TFormComtrade.h"

#include "waveforms/BackgroundBuild.h"

#include "app/SharedTexts.h"
#include "app/WindowTexts.h"
#include "common/IniFile.h"
#include "common/Numbers.h"
#include "device/DeviceState.h"
#include "widgets/EditableGrid.h"
#include "widgets/NumericField.h"
#include "app/TDFrameProgram.h"
#include "app/TFrameD.h"
#include "platform/Clock.h"
#include "waveforms/ComtradeTexts.h"
#include "waveforms/PlaybackSeries.h"
#include "waveforms/SampledPlayback.h"
#include "waveforms/WaveformChart.h"
#include "waveforms/WaveformConfigPage.h"

#include <QAction>
#include <QActionGroup>
#include <QByteArray>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QPen>
#include <QStyle>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>

// Builds the digigrams window and keeps its fields, limits, texts and colours in step. The
// constructor sets the channel defaults, builds the configuration, data and test pages, and then
// connects the fields and curves, which need those pages' widgets. In the per-channel arrays index
// 0 is voltage and index 1 current. An accepted field goes through FieldAccepted to
// ApplyDeviceLimits, which clips the series already built and shows series and fields again. The
// global pointer below names the window constructed last.
TFormComtrade* FormComtrade = nullptr;

namespace {

// The read-only fields of the COMTRADE panel with their captions and the
// [Digigrams] keys of those captions.
struct InfoField {
    // Object name of the edit. The label is found again by it, and a name starting with
    // LabeledEditDate gets a two-row layout.
    const char* name;
    // UTF-8 text the label is created with; LoadLanguage then looks up a translation under the key
    // below.
    const char* caption;
    const char* key;
};

// The order here is the order on the panel from top to bottom. buildComtradeInfo and LoadLanguage
// both walk this table, so an entry added here gets its field and its translated caption without
// further code.
constexpr InfoField InfoFields[] = {
    {"LabeledEditStationName", "Название станции", "StationName"},
    {"LabeledEditStationID", "ID", "StationID"},
    {"LabeledEditChannelsCount", "Каналов", "ChannelsCount"},
    {"LabeledEditCountA", "Аналоговых", "ChannelsCount_Analog"},
    {"LabeledEditCountD", "Дисктретных", "ChannelsCount_Binary"},
    {"LabeledEditFreq", "fnom, Гц", "Freq_Hz"},
    {"LabeledEditDisCount", "Кол. дискр.", "DisCount"},
    {"LabeledEditDate1", "Дата и время начала", "Date1"},
    {"LabeledEditDate2", "Дата и время срабатывания", "Date2"},
};

// Widths the grids lay their columns out in (their client width).
constexpr int RateGridClientWidth = 220;
constexpr int ScaleGridClientWidth = 230;

// Makes a grid without row numbers, each row one text line high plus 6 pixels. The parent owns it,
// so callers keep a bare pointer. The object name goes through Latin-1 and has to stay plain
// ASCII.
QTableWidget* plainGrid(QWidget* parent, const char* name, int rows, int columns)
{
    auto* grid = new QTableWidget(rows, columns, parent);
    grid->setObjectName(QString::fromLatin1(name));
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
    return grid;
}

// The grid shows its client width whole beside a vertical scroll bar.
void fitClientWidth(QTableWidget* grid, int clientWidth)
{
    // The bar's width comes from the widget style. For a client width of 220, a frame of 1 and a
    // bar of 16 pixels, the minimum is 220 + 2 + 16 = 238.
    const int scrollBar = grid->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    grid->setMinimumWidth(clientWidth + 2 * grid->frameWidth() + scrollBar);
}

} // namespace

// Delegates with the system clock, so both ways of construction run the same body below.
TFormComtrade::TFormComtrade(QWidget* parent) : TFormComtrade(systemClock(), parent) {}

TFormComtrade::TFormComtrade(Clock& clock, QWidget* parent) : SampledPlaybackWindow(clock, 12, parent)
{
    // Set before any page is built, so code that runs during construction already finds the window
    // through the pointer.
    FormComtrade = this;
    setObjectName(QStringLiteral("FormComtrade"));
    setWindowTitle(QStringLiteral("Цифрограммы"));
    nameSetupDialogs(QStringLiteral("Digigrams"));

    // The device's time factor scales the tick: a factor of 1 gives 1e-4, a factor of 2 gives
    // 2e-4. It is read once here, so a later change of the factor does not alter Tick by itself.
    Tick = 1e-4 * deviceState().TimeFactor.load();
    for (int c = 0; c < 2; ++c) {
        // Each channel starts at the full limit of the device; the skew, scale and ratio below
        // start at values that change nothing.
        Maximum[c] = static_cast<float>(OutputLimits::deviceMaximum(c));
        Skew[c] = 0.0;
        Scale[c] = 1.0;
        // -1 cannot be mistaken for an index, so neither channel starts out with one chosen.
        ChNumber[c] = -1;
        Ratio[c] = 1.0;
    }

    // A recording being read is read on when the window closes: the setup
    // it belongs to is the window's already. Its bars are on the pages.
    readBuild_ = addBuild(false);
    // readBuild_ has to exist by now, because the configuration page and the data page each attach
    // a progress bar to it.
    buildConfigPage();
    buildDataPage();
    buildTestPage();
    // The loop variable is a reference to the pointer: a copy would receive the new build and
    // leave the array element unset.
    for (BackgroundBuild*& build : builds_)
        build = addBuild();
    padBuild_ = addBuild();

    // The edits are registered in edits_ while the pages are built, so the handlers can be
    // attached no earlier than this. Each accepted field reaches FieldAccepted by its name.
    OutputLimits::attachFields(edits_, [this](const QString& name, bool enter) { FieldAccepted(name, enter); });
    // Puts the defaults set above into the fields, which the page building left without these
    // values.
    for (const char* name : OutputLimits::FieldNames)
        showField(QString::fromLatin1(name));

    // Gives the voltage and current charts their set and result curves before the series are shown
    // in them.
    for (int c = 0; c < 2; ++c)
        addSetResultCurves(chart(c), c == 0 ? colorU_ : colorI_);
    showSeries();
    // Starts in the set view. Going through the click handler keeps viewItem_, the radio buttons
    // and the charts in agreement.
    RadioGroupShowClick(0);

    showStartIdle();
    guardMainPages();
    PageControlChannels->setCurrentIndex(0);
    // The layout may need more than 794 by 510, for instance with a large font. expandedTo takes
    // the larger of each dimension: a minimum of 820 by 480 gives 820 by 510.
    resize(QSize(794, 510).expandedTo(minimumSizeHint()));

    attachPlayback();
}

TFormComtrade::~TFormComtrade()
{
    letCellsGo();
    // A window constructed later has taken the pointer over; destroying this one must then leave
    // it alone.
    if (FormComtrade == this)
        FormComtrade = nullptr;
}

// ---- pages.

void TFormComtrade::buildConfigPage()
{
    // The grid has the general group over the discrete program in column 0, the limits in column 1
    // and the COMTRADE panel in column 2, the last two spanning both rows.
    auto* page = new QGridLayout(addConfigPage());

    GroupBoxInfo = buildConfigGroups(TabSheetConfig, "GroupBoxInfo");
    page->addWidget(GroupBoxInfo, 0, 0);
    auto* limits = new QVBoxLayout;
    stackConfigGroups(limits);
    page->addLayout(limits, 0, 1, 2, 1);
    page->addWidget(buildComtradeInfo(), 0, 2, 2, 1);

    DFrameProgram = new TDFrameProgram(mainWindowFrameContext(), TabSheetConfig);
    DFrameProgram->setObjectName(QStringLiteral("DFrameProgram"));
    page->addWidget(DFrameProgram, 1, 0);
    // Row 2 is empty and takes the spare height, so the groups stay together at the top when the
    // window grows.
    page->setRowStretch(2, 1);
}

// Builds the COMTRADE panel from top to bottom: the open button, the read's progress bar, the
// read-only fields, the rate grid and the note. The group box is owned by TabSheetConfig; the
// caller only places it in a layout.
QGroupBox* TFormComtrade::buildComtradeInfo()
{
    GroupBoxComtradeInfo = new QGroupBox(QStringLiteral("Файл конфигурации"), TabSheetConfig);
    GroupBoxComtradeInfo->setObjectName(QStringLiteral("GroupBoxComtradeInfo"));
    auto* form = new QGridLayout(GroupBoxComtradeInfo);
    BitBtnOpenComtrade = new QPushButton(QStringLiteral("Comtrade-файл"), GroupBoxComtradeInfo);
    BitBtnOpenComtrade->setObjectName(QStringLiteral("BitBtnOpenComtrade"));
    connect(BitBtnOpenComtrade, &QPushButton::clicked, this, [this] { BitBtnOpenComtradeClick(); });
    form->addWidget(BitBtnOpenComtrade, 0, 0, 1, 2);
    // A long read shows how far it has come under the button that asks for it.
    ProgressBarRead = addBuildBar(readBuild_, GroupBoxComtradeInfo, QStringLiteral("ProgressBarRead"));
    form->addWidget(ProgressBarRead, 1, 0, 1, 2);
    // Rows 0 and 1 are the button and the bar. Seven fields take one row each (2 to 8) and the two
    // time stamps two each (9 to 12), which puts the rate grid in row 13 and the note in row 14.
    int row = 2;
    for (const InfoField& f : InfoFields) {
        QLineEdit* edit = edits_.add(GroupBoxComtradeInfo, f.name, QString::fromUtf8(f.caption), 0);
        edit->setReadOnly(true);
        // A text longer than the field shows from its start, and whole in
        // the tooltip.
        connect(edit, &QLineEdit::textChanged, edit, [edit](const QString& text) {
            edit->setToolTip(text);
            edit->setCursorPosition(0);
        });
        QLabel* label = fieldLabel(edit->objectName());
        if (QByteArray(f.name).startsWith("LabeledEditDate")) {
            // A time stamp under its label, across the panel, shown whole.
            edit->setMinimumWidth(lineEditWidthFor(edit, QStringLiteral("00/00/0000,00:00:00.000000")));
            form->addWidget(label, row++, 0, 1, 2);
            form->addWidget(edit, row++, 0, 1, 2);
        } else {
            // The zeros serve for measuring only and set no limit on the text; a longer one is cut
            // at the right and readable in the tooltip.
            edit->setMinimumWidth(lineEditWidthFor(edit, QStringLiteral("0000000000000000")));
            form->addWidget(label, row, 0);
            form->addWidget(edit, row++, 1);
        }
    }
    StringGridFdiscr = plainGrid(GroupBoxComtradeInfo, "StringGridFdiscr", 1, 2);
    StringGridFdiscr->setHorizontalHeaderLabels({QStringLiteral("Частота, Гц"), QStringLiteral("№ п.в.")});
    StringGridFdiscr->setEditTriggers(QAbstractItemView::NoEditTriggers);
    fitClientWidth(StringGridFdiscr, RateGridClientWidth);
    // Each column gets 220 / 2 - 1 = 109 pixels, which leaves one pixel per column of the client
    // width.
    for (int column = 0; column < 2; ++column)
        StringGridFdiscr->setColumnWidth(column, int(std::lround(RateGridClientWidth / 2.0 - 1)));
    form->addWidget(StringGridFdiscr, row, 0, 1, 2);
    // The rate grid's row takes all spare height of the panel. The increment comes after the
    // stretch is set, so the note lands in the next row.
    form->setRowStretch(row++, 1);
    LabelComtradeNote = new QLabel(GroupBoxComtradeInfo);
    LabelComtradeNote->setObjectName(QStringLiteral("LabelComtradeNote"));
    LabelComtradeNote->setWordWrap(true);
    form->addWidget(LabelComtradeNote, row, 0, 1, 2);
    return GroupBoxComtradeInfo;
}

// Builds the page with the recording's chart above and the analog and digital channel tabs below.
// Both halves have stretch 1 and share the height, while the chart keeps at least 180 pixels.
void TFormComtrade::buildDataPage()
{
    TabSheetData = new QWidget;
    TabSheetData->setObjectName(QStringLiteral("TabSheetData"));
    PageControlMain->addTab(TabSheetData, QStringLiteral("Данные"));
    auto* layout = new QVBoxLayout(TabSheetData);

    ChartComtrade = new WaveformChart(TabSheetData);
    ChartComtrade->setObjectName(QStringLiteral("ChartComtrade"));
    ChartComtrade->setMinimumHeight(180);
    ChartComtrade->setAxisTitles(QString(), waveformTimeTitle());
    // And over the chart that is to show it.
    ProgressBarDataRead = addBuildBar(readBuild_, TabSheetData, QStringLiteral("ProgressBarDataRead"));
    layout->addWidget(ProgressBarDataRead);
    layout->addWidget(ChartComtrade, 1);

    PageControlChannels = new QTabWidget(TabSheetData);
    PageControlChannels->setObjectName(QStringLiteral("PageControlChannels"));
    TabSheetA = new QWidget;
    TabSheetA->setObjectName(QStringLiteral("TabSheetA"));
    TabSheetD = new QWidget;
    TabSheetD->setObjectName(QStringLiteral("TabSheetD"));
    PageControlChannels->addTab(TabSheetA, QStringLiteral("Аналоговые каналы"));
    PageControlChannels->addTab(TabSheetD, QStringLiteral("Дискретные каналы"));
    layout->addWidget(PageControlChannels, 1);

    // One menu serves both channel grids. It belongs to the window, and the grids' handlers read
    // this member at the moment the menu is asked for.
    PopupMenuWINDOS = new QMenu(this);
    PopupMenuWINDOS->setObjectName(QStringLiteral("PopupMenuWINDOS"));
    ANSI_menu = PopupMenuWINDOS->addAction(QStringLiteral("ANSI"));
    ANSI_menu->setObjectName(QStringLiteral("ANSI_menu"));
    OEM_menu = PopupMenuWINDOS->addAction(QStringLiteral("OEM"));
    OEM_menu->setObjectName(QStringLiteral("OEM_menu"));
    // An action group is exclusive by default, so checking one code page unchecks the other.
    auto* pages = new QActionGroup(PopupMenuWINDOS);
    for (QAction* item : {ANSI_menu, OEM_menu}) {
        item->setCheckable(true);
        pages->addAction(item);
    }
    ANSI_menu->setChecked(true);
    // triggered is emitted for the user's choice and not by setChecked, so code can move the check
    // mark without running these handlers.
    connect(ANSI_menu, &QAction::triggered, this, [this] { ANSI_menuClick(); });
    connect(OEM_menu, &QAction::triggered, this, [this] { OEM_menuClick(); });

    auto* analog = new QVBoxLayout(TabSheetA);
    // The 0 is the tag the grid's handlers pass on to tell the analog grid from the digital one,
    // which has 1.
    StringGridChannelsA = buildChannelGrid(TabSheetA, "StringGridChannelsA", 0,
                                           {QStringLiteral("№"), QStringLiteral("Канал"), QStringLiteral("Фаза"),
                                            QStringLiteral("Цепь / Компонент"), QStringLiteral("Ед."),
                                            QStringLiteral("Множитель"), QStringLiteral("Смещение"),
                                            QStringLiteral("Сдвиг, мкс"), QStringLiteral("Min"), QStringLiteral("Max")});
    analog->addWidget(StringGridChannelsA, 1);
    auto* choose = new QHBoxLayout;
    ButtonU = new QPushButton(QStringLiteral("Выбрать канал напряжения"), TabSheetA);
    ButtonU->setObjectName(QStringLiteral("ButtonU"));
    ButtonI = new QPushButton(QStringLiteral("Выбрать канал тока"), TabSheetA);
    ButtonI->setObjectName(QStringLiteral("ButtonI"));
    // One handler serves both buttons and gets the channel index: 0 for voltage, 1 for current.
    connect(ButtonU, &QPushButton::clicked, this, [this] { ButtonUClick(0); });
    connect(ButtonI, &QPushButton::clicked, this, [this] { ButtonUClick(1); });
    choose->addWidget(ButtonU);
    choose->addWidget(ButtonI);
    choose->addStretch(1);
    analog->addLayout(choose);

    auto* digital = new QVBoxLayout(TabSheetD);
    StringGridChannelsD = buildChannelGrid(TabSheetD, "StringGridChannelsD", 1,
                                           {QStringLiteral("№"), QStringLiteral("Канал"),
                                            QStringLiteral("Норм. состояние")});
    digital->addWidget(StringGridChannelsD, 1);

    // At creation column 1 takes whatever the others leave.
    for (QTableWidget* grid : {StringGridChannelsA, StringGridChannelsD}) {
        // Sums the widths of all columns but column 1, each with its grid line.
        int others = 0;
        for (int column = 0; column < grid->columnCount(); ++column)
            if (column != 1)
                others += grid->columnWidth(column) + GridLineWidth;
        // If the others take 300 of a client width of 500, column 1 gets 200. When the others
        // leave less than its caption needs, it keeps the caption's width and the grid scrolls
        // sideways.
        grid->setColumnWidth(1, std::max(ChannelGridClientWidth - others, grid->columnWidth(1)));
    }
}

// Makes a channel list in which a row is picked as a whole, one at a time. A double click, Space
// or Enter goes to handlers shared by both lists, with the tag saying which list it was. The grid
// starts with one row.
QTableWidget* TFormComtrade::buildChannelGrid(QWidget* parent, const char* name, int tag, const QStringList& headers)
{
    QTableWidget* grid = plainGrid(parent, name, 1, int(headers.size()));
    grid->setHorizontalHeaderLabels(headers);
    // With editing off, a double click or a key press opens no cell editor and is left to the
    // handlers below.
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    fitClientWidth(grid, ChannelGridClientWidth);
    // Each column is made as wide as its caption plus 10 pixels; buildDataPage widens column 1
    // afterwards.
    for (int column = 0; column < grid->columnCount(); ++column)
        grid->setColumnWidth(column, grid->fontMetrics().horizontalAdvance(headers[column]) + 10);
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    // For a scrolling view the position arrives in viewport coordinates. Mapping it from the grid
    // itself would shift the menu by the height of the header.
    connect(grid, &QWidget::customContextMenuRequested, this,
            [this, grid](const QPoint& at) { PopupMenuWINDOS->popup(grid->viewport()->mapToGlobal(at)); });
    connect(grid, &QTableWidget::cellDoubleClicked, this, [this, tag] { StringGridChannelsADblClick(tag); });
    // Returning true takes the key from the grid; false leaves it to the grid, so the arrow keys
    // still move the selection.
    filterGridKeys(grid, [this, tag](int key, const QString&) {
        if (key != Qt::Key_Space && key != Qt::Key_Return && key != Qt::Key_Enter)
            return false;
        // The main Enter key and the keypad's both arrive as a carriage return, so the handler has
        // two characters to tell apart.
        StringGridChannelsAKeyPress(tag, key == Qt::Key_Space ? QChar(u' ') : QChar(u'\r'));
        return true;
    });
    return grid;
}

// Builds the test page with the controls in a narrow left column and the two charts over the run
// row on the right. The right column has all the stretch, so extra window width goes to the
// charts.
void TFormComtrade::buildTestPage()
{
    auto* layout = new QHBoxLayout(addTestPage());

    auto* left = new QVBoxLayout;
    FrameD = new TFrameD(TabSheetTest);
    FrameD->setObjectName(QStringLiteral("FrameD"));
    left->addWidget(FrameD);
    PanelLeft = new QWidget(TabSheetTest);
    PanelLeft->setObjectName(QStringLiteral("PanelLeft"));
    auto* panel = new QVBoxLayout(PanelLeft);
    panel->setContentsMargins(0, 0, 0, 0);
    StringGridAC = plainGrid(PanelLeft, "StringGridAC", 2, 3);
    StringGridAC->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StringGridAC->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StringGridAC->setMinimumWidth(ScaleGridClientWidth + 2 * StringGridAC->frameWidth());
    // The height is fitted to the header, two rows and the frame, since the scroll bars are off
    // and could not reach a hidden row. With a header of 24, rows of 22 and a frame of 1 it is 24
    // + 44 + 2 = 70.
    StringGridAC->setFixedHeight(StringGridAC->horizontalHeader()->sizeHint().height()
                                 + 2 * StringGridAC->verticalHeader()->defaultSectionSize()
                                 + 2 * StringGridAC->frameWidth());
    StringGridAC->setHorizontalHeaderLabels({QString(), QStringLiteral("Масштаб"), QStringLiteral("Сдвиг, с")});
    attachScaleGrid();
    panel->addWidget(StringGridAC);
    ButtonNone = new QPushButton(QStringLiteral("Сбросить каналы"), PanelLeft);
    ButtonNone->setObjectName(QStringLiteral("ButtonNone"));
    connect(ButtonNone, &QPushButton::clicked, this, [this] { ButtonNoneClick(); });
    panel->addWidget(ButtonNone);
    left->addWidget(PanelLeft);
    // RadioGroupShowClick sets the two radio buttons kept here, so it must not be called before
    // this page is built.
    const SetResultChoice choice = buildSetResultChoice(TabSheetTest, [this](int item) { RadioGroupShowClick(item); });
    RadioGroupShow = choice.group;
    RadioShowSet = choice.set;
    RadioShowResult = choice.result;
    left->addWidget(RadioGroupShow);
    left->addStretch(1);
    layout->addLayout(left, 0);

    auto* right = new QVBoxLayout;
    ChartU = new WaveformChart(TabSheetTest);
    ChartU->setObjectName(QStringLiteral("ChartU"));
    ChartU->setTitle(QStringLiteral("Канал напряжения"));
    ChartU->setAxisTitles(sharedTexts().U_V, waveformTimeTitle());
    ChartI = new WaveformChart(TabSheetTest);
    ChartI->setObjectName(QStringLiteral("ChartI"));
    ChartI->setTitle(QStringLiteral("Канал тока"));
    ChartI->setAxisTitles(sharedTexts().I_A, waveformTimeTitle());
    for (WaveformChart* c : {ChartU, ChartI}) {
        c->setMinimumSize(380, 170);
        right->addWidget(c, 1);
    }

    right->addLayout(buildRunRow(TabSheetTest));
    layout->addLayout(right, 1);
}

// Fills the scale grid and makes it editable. Row 0 is voltage and row 1 current; column 0 holds
// the name, column 1 the scale and column 2 the skew.
void TFormComtrade::attachScaleGrid()
{
    QTableWidget* g = StringGridAC;
    const SharedTexts& s = sharedTexts();
    for (int row = 0; row < 2; ++row) {
        auto* header = new QTableWidgetItem(row == 0 ? s.U : s.I);
        // Enabled alone, without the selectable and editable flags, keeps the name cell from being
        // selected or typed into.
        header->setFlags(Qt::ItemIsEnabled);
        g->setItem(row, 0, header);
        // showScaleCell counts the header as row 0, hence the + 1: table row 0 is its row 1.
        showScaleCell(1, row + 1);
        showScaleCell(2, row + 1);
    }
    // Column 0 three times its first cell's text; the value columns share the rest.
    const int first = 3 * g->fontMetrics().horizontalAdvance(s.U);
    // With a first column of 30 and grid lines of 1 pixel this is (230 - 30 - 3) / 2 = 98; the
    // division drops the odd pixel, so the columns never exceed the client width.
    const int value = (ScaleGridClientWidth - first - 3 * GridLineWidth) / 2;
    g->setColumnWidth(0, first);
    g->setColumnWidth(1, value);
    g->setColumnWidth(2, value);

    EditableGridHandlers handlers;
    // The grid counts its data rows from 0; the handlers count the header as row 0.
    handlers.setEditText = [this](int column, int row, const QString& text) {
        StringGridACSetEditText(column, row + 1, text);
    };
    // The rules for a character depend on the column it is typed in. An empty result means the key
    // is refused, which is also how the filter below reads it.
    handlers.keyPress = [this, g](QChar key) { return StringGridACKeyPress(g->currentColumn(), key); };
    handlers.editable = [](int column, int) { return column >= 1; };
    attachEditableGrid(g, handlers);
    filterGridKeys(g, [this, g](int key, const QString& text) {
        const std::optional<QChar> typed = NumericRules::typedCharacter(key, Qt::NoModifier, text);
        // Keys without a character, and control characters such as Tab or Escape, stay with the
        // grid for moving about; they are not judged as input.
        if (!typed || typed->unicode() < 0x20)
            return false;
        // A refused key beeps here; a taken one opens the editor, which
        // judges it once more.
        return !StringGridACKeyPress(g->currentColumn(), *typed).has_value();
    });
}

// ---- fields.

void TFormComtrade::showField(const QString& name)
{
    OutputLimits::showField(edits_, name, Maximum, Ratio);
}

// Enter and leaving the field are treated alike, so the flag is unused. The limits are applied
// again only when takeField returns true; otherwise the series stay untouched.
void TFormComtrade::FieldAccepted(const QString& name, bool)
{
    if (OutputLimits::takeField(edits_, name, Maximum, Ratio))
        ApplyDeviceLimits();
}

// Brings the maxima within the device's limits and carries the result through to the series and
// the fields. The maxima are held first, so the fields at the end show the values in force and not
// the ones typed.
void TFormComtrade::ApplyDeviceLimits()
{
    OutputLimits::holdToDevice(Maximum);
    // A channel without set points has nothing to clip and is passed over.
    for (int c = 0; c < 2; ++c) {
        // Held to the new limit as they are; a rebuild would read the recording again.
        if (built_[c].setPoints() > 0)
            built_[c] = clippedSeries(built_[c], outputLimit(c));
    }
    // The charts are brought up to date once, after both channels have been clipped.
    showSeries();
    for (const char* name : OutputLimits::FieldNames)
        showField(QString::fromLatin1(name));
}

// ---- window.

void TFormComtrade::RadioGroupShowClick(int item)
{
    // Everything but 1 falls back to the set view: 0, 2 and -1 all give 0, so viewItem_ is always
    // 0 or 1.
    viewItem_ = item == 1 ? 1 : 0;
    (viewItem_ == 0 ? RadioShowSet : RadioShowResult)->setChecked(true);
    showSetOrResult({ChartU, ChartI}, viewItem_);
}

// Stores the colours in the window as well as applying them, then recolours the curves that exist
// now. Changing a pen draws nothing by itself, so each chart is replotted.
void TFormComtrade::ApplyChartColors(const ChartColors& colors)
{
    colorU_ = colors.VectorU;
    colorI_ = colors.VectorI;
    mainLineColor_ = colors.CurveSet;
    for (int c = 0; c < 2; ++c) {
        colourSetResultCurves(chart(c), c == 0 ? colorU_ : colorI_);
        chart(c)->replot();
    }
    // Works for whatever number of curves the recording's chart has at the moment, including none.
    for (int i = 0; i < ChartComtrade->curveCount(); ++i)
        ChartComtrade->curve(i)->setPen(QPen(mainLineColor_));
    ChartComtrade->replot();
    FrameD->ApplyChartColors(colors);
}

// ---- texts.

void TFormComtrade::LoadLanguage(const IniFile& language)
{
    const SharedTexts& s = sharedTexts();
    const WindowTexts texts(language);
    // Passes the present text along as the fallback for a key that is not found.
    auto digigrams = [&](const char* key, const QString& current) { return texts.read("Digigrams", key, current); };
    auto header = [&](QTableWidget* grid, int column, const char* key) {
        // The column needs a header item already; setHorizontalHeaderLabels created them when the
        // pages were built.
        QTableWidgetItem* item = grid->horizontalHeaderItem(column);
        item->setText(digigrams(key, item->text()));
    };

    texts.title("Digigrams", "DigigramsWin", this);
    loadBuildTexts(texts);
    loadConfigPageTexts(texts, GroupBoxInfo);
    OpenComtradeDialogTitle = digigrams("OpenComtradeDialog", OpenComtradeDialogTitle);
    ComtradeDialogFilter = texts.read("Digigramss", "ComtradeDialogFilter", ComtradeDialogFilter);
    texts.group("Digigrams", "ConfigurationInfo", GroupBoxComtradeInfo);
    for (const InfoField& f : InfoFields)
        texts.label("Digigrams", f.key, fieldLabel(QString::fromLatin1(f.name)));
    header(StringGridFdiscr, 0, "sssssn");
    header(StringGridFdiscr, 1, "endsampn");
    texts.button("Digigrams", "OpenComtrade", BitBtnOpenComtrade);
    texts.page("Digigrams", "Data", PageControlMain, TabSheetData);
    texts.page("Digigrams", "A_Channels", PageControlChannels, TabSheetA);
    texts.page("Digigrams", "D_Channels", PageControlChannels, TabSheetD);
    texts.button("Digigrams", "UnSet", ButtonNone);
    texts.button("Digigrams", "SetU", ButtonU);
    texts.button("Digigrams", "SetI", ButtonI);
    // The keys are numbered by column, A_Channels_Col0 to A_Channels_Col9 for the ten columns. The
    // temporary byte array lives until the call to header returns, so the pointer into it stays
    // valid that long.
    for (int column = 0; column < StringGridChannelsA->columnCount(); ++column)
        header(StringGridChannelsA, column, QStringLiteral("A_Channels_Col%1").arg(column).toLatin1().constData());
    // The digital list follows the same scheme with D_Channels_Col0 to D_Channels_Col2.
    for (int column = 0; column < StringGridChannelsD->columnCount(); ++column)
        header(StringGridChannelsD, column, QStringLiteral("D_Channels_Col%1").arg(column).toLatin1().constData());
    header(StringGridAC, 1, "Scale");
    header(StringGridAC, 2, "Skew_s");
    ChartU->setTitle(digigrams("ChannelU", ChartU->title()));
    ChartI->setTitle(digigrams("ChannelI", ChartI->title()));
    loadComtradeTexts(language);
    // Follows loadComtradeTexts so that the note is shown again from the texts just loaded.
    showComtradeNote();
    loadSetResultChoiceTexts(language, {RadioGroupShow, RadioShowSet, RadioShowResult});

    playback_->ShowButtonTexts();
    // These two cells were created by attachScaleGrid, so only their text is replaced and their
    // flags stay.
    StringGridAC->item(0, 0)->setText(s.U);
    StringGridAC->item(1, 0)->setText(s.I);
    ChartU->setAxisTitles(s.U_V, waveformTimeTitle());
    ChartI->setAxisTitles(s.I_A, waveformTimeTitle());
    ChartComtrade->xAxis->setLabel(waveformTimeTitle());
    ChartComtrade->setTitle(QString());
    loadChartTexts(language, {ChartU, ChartI, ChartComtrade});
    // Replotting waits until titles, axis labels and chart texts are all set, so each chart is
    // drawn here with the complete new texts.
    for (WaveformChart* c : {ChartU, ChartI, ChartComtrade})
        c->replot();
    // The two embedded frames look up their own texts in the same language file.
    DFrameProgram->LoadLanguage(language);
    FrameD->LoadLanguage(language);
}
