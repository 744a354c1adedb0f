// The harmonics window: construction, fields, component grids, limits,
// language and colours.

#include "waveforms/TFormHarmonic.h"

#include "widgets/PartwiseFill.h"

#include "app/SharedTexts.h"
#include "app/TXQ2FormMain.h"
#include "app/WindowTexts.h"
#include "common/IniFile.h"
#include "common/Numbers.h"
#include "common/OutputCodes.h"
#include "device/DeviceState.h"
#include "widgets/EditableGrid.h"
#include "widgets/NumericField.h"
#include "app/TDFrameProgram.h"
#include "app/TFrameD.h"
#include "platform/Clock.h"
#include "platform/Sound.h"
#include "waveforms/BackgroundBuild.h"
#include "waveforms/CellMarks.h"
#include "waveforms/FunctionCurve.h"
#include "waveforms/HarmonicFields.h"
#include "waveforms/SampledPlayback.h"
#include "waveforms/WaveformChart.h"
#include "waveforms/WaveformConfigPage.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QEventLoop>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QPen>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <tuple>

// Turns two lists of harmonic components, one per channel, into the waveforms that are charted and
// played. A field or grid edit changes the channel's stored numbers, then BuildChannelSeries
// copies them and synthesises the series, aside from the window's thread when the work is large.
// The hand-over replaces the channel's series, clears its result part and points the chart's
// curves at the new data. A visible component's curve appears only once it has an envelope, and
// these are made one after another. Grids are filled part by part from prepared texts, so a row
// edit first completes the fill under way.
TFormHarmonic* FormHarmonic = nullptr;

namespace {

// Column 0 holds the visibility mark; columns 1 to 4 hold A, N, Phi and k in that order. The value
// arrays in this code are therefore indexed by column - 1.
constexpr int GridColumns = 5;
constexpr int GridClientWidth = 300;
constexpr int GridLineWidth = 1;
// Components a grid shows whole before it scrolls.
constexpr int GridRowsShown = 4;
constexpr double Pi = 3.14159265358979323846;

// How a numeric field shows its value: decimals after rounding to
// `significant` significant digits.
struct FieldFormat {
    const char* name;
    int decimals;
    int significant;
    int maxChars;
};

// The channel fields; the maxima and ratios are the waveform windows' shared ones.
constexpr FieldFormat NumericFields[] = {
    {"LabeledEditU", 2, 5, 6},  {"LabeledEditI", 3, 5, 6},    {"LabeledEditUf", 2, 6, 7},
    {"LabeledEditIf", 2, 6, 7}, {"LabeledEditT", 2, 5, 6},    {"LabeledEditFazU", 2, 5, 6},
    {"LabeledEditFazI", 2, 5, 6},
};

// Null for a name outside the table. showField relies on this to leave an unknown field untouched.
const FieldFormat* fieldFormat(const QString& name)
{
    for (const FieldFormat& f : NumericFields)
        if (name == QLatin1String(f.name))
            return &f;
    return nullptr;
}

// Used for every component value, so a cell reads the same after a whole fill, a single edit or a
// refused edit.
QString cellNumber(double value)
{
    return FormatFixed(value, 5, 2);
}

// Takes the row counted from 1, as the handlers do, and subtracts one for the table widget. The
// widget gives null for a cell never filled, so an item is made on first use; the grid then owns
// it. The row must already exist in the grid.
QTableWidgetItem* cellItem(QTableWidget* grid, int column, int gridRow)
{
    QTableWidgetItem* item = grid->item(gridRow - 1, column);
    if (!item) {
        item = new QTableWidgetItem;
        grid->setItem(gridRow - 1, column, item);
    }
    return item;
}

// The formula every channel is the sum of, as the window shows it.
QPixmap formulaPicture()
{
    const QString text = QStringLiteral("a(t) = \u2211\u1d62\u208c\u2081\u207f \u221a2\u00b7A\u1d62\u00b7"
                                        "sin(2\u03c0\u00b7f\u00b7N\u1d62\u00b7t + \u03c6\u1d62)\u00b7"
                                        "e^(\u2212k\u1d62\u00b7t)");
    QFont font;
    font.setPointSize(11);
    font.setItalic(true);
    const QFontMetrics metrics(font);
    // Sized from the text's own metrics, so another font cannot clip the formula. With the text
    // centred, the extra 12 and 8 pixels leave 6 at each side and 4 above and below.
    QPixmap pixmap(metrics.horizontalAdvance(text) + 12, metrics.height() + 8);
    pixmap.fill(Qt::white);
    QPainter painter(&pixmap);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(pixmap.rect(), Qt::AlignCenter, text);
    return pixmap;
}

// LabeledEditT lies outside PanelLeft, so the panel's lock does not reach
// it: while the panel is disabled it takes no key, and a change of its text
// by any other way (a paste, a drop) is undone at once.
class TestTimeGuard : public QObject {
public:
    // The edit is the guard's parent and the filtered object, so the guard lives exactly as long
    // as the field and needs no owner elsewhere.
    TestTimeGuard(QLineEdit* edit, QWidget* panel, std::function<void()> restore)
        : QObject(edit), panel_(panel), restore_(std::move(restore))
    {
        edit->installEventFilter(this);
        connect(edit, &QLineEdit::textChanged, this, [this] {
            // restore_ sets the field's text, which emits textChanged again from inside this
            // handler. Without restoring_ that inner signal would start another restore.
            if (!panel_->isEnabled() && !restoring_) {
                restoring_ = true;
                restore_();
                restoring_ = false;
            }
        });
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Returning true swallows the event. Only key presses are stopped, so the field can still
        // be focused, selected and copied from with the mouse while the panel is locked.
        return event->type() == QEvent::KeyPress && !panel_->isEnabled();
    }

private:
    QWidget* panel_;
    std::function<void()> restore_;
    bool restoring_ = false;
};

} // namespace

TFormHarmonic::TFormHarmonic(QWidget* parent) : TFormHarmonic(systemClock(), parent) {}

TFormHarmonic::TFormHarmonic(Clock& clock, QWidget* parent) : SampledPlaybackWindow(clock, 10, parent)
{
    FormHarmonic = this;
    setObjectName(QStringLiteral("FormHarmonic"));
    setWindowTitle(QStringLiteral("Гармоники"));
    nameSetupDialogs(QStringLiteral("Harmonics"));

    // Set before the pages are built, because buildTestPage takes the progress bar's range from
    // it: 1.0 gives 0 to 1000.
    TestTime = 1.0;
    // With a time factor of 1 the step is 0.0001, so a test time of 1.0 makes about 10000 points.
    // RebuildForTimeFactor repeats this formula and must stay in step with it.
    Tick = 0.0001 * deviceState().TimeFactor.load();
    for (int c = 0; c < 2; ++c) {
        Amplitudes[c] = 0.0;
        Phases[c] = 0.0;
        Frequencies[c] = 50.0;
        Maxima[c] = static_cast<float>(OutputLimits::deviceMaximum(c));
        Ratios[c] = 1.0;
    }

    // Both pages come before the attaching of the fields below, which looks the edits up by name
    // and would find none of the channel fields earlier.
    buildConfigPage();
    buildTestPage();

    OutputLimits::attachFields(edits_, [this](const QString& name, bool enter) { FieldAccepted(name, enter); });
    for (const char* name : OutputLimits::FieldNames)
        showField(QString::fromLatin1(name));
    for (const FieldFormat& f : NumericFields) {
        const QString name = QString::fromLatin1(f.name);
        NumericField::Options options;
        options.decimals = f.decimals;
        options.significant = f.significant;
        // The name is captured by value, since the loop's string is gone by the time the field
        // reports an accepted text.
        NumericField::attach(field(name), options, [this, name](bool enter) { FieldAccepted(name, enter); });
        showField(name);
    }
    new TestTimeGuard(field(QStringLiteral("LabeledEditT")), PanelLeft,
                      [this] { showField(QStringLiteral("LabeledEditT")); });

    shownMark_ = checkBoxMark(true);
    hiddenMark_ = checkBoxMark(false);
    writeGridHeaders();
    // The loop variable refers to the pointer itself, so the array entries are set, not copies of
    // them. They must be in place before the first BuildChannelSeries below.
    for (BackgroundBuild*& build : builds_)
        build = addBuild();
    setupRead_ = addBuild();
    // An envelope changes only what a chart shows, never what is uploaded:
    // Load does not wait for it.
    for (BackgroundBuild*& build : envelopeBuilds_)
        build = new BackgroundBuild(this);
    // Curves 0 and 1 have to be added first: component i is addressed as curve 2 + i throughout,
    // and the hand-over of a build uses the first two without checking for null. It also cancels
    // the channel's envelope build, so those exist by now as well.
    for (int c = 0; c < 2; ++c) {
        addSetResultCurves(chart(c), c == 0 ? colorU_ : colorI_);
        // A thousand component curves are drawn off the window's thread.
        chart(c)->drawAsideFrom(2);
        BuildChannelSeries(c);
    }
    N1Click(0);

    showStartIdle();
    guardMainPages();
    resize(QSize(794, 510).expandedTo(minimumSizeHint()));

    attachPlayback();
}

TFormHarmonic::~TFormHarmonic()
{
    // A window made later has put itself into the global pointer; destroying the older one must
    // not clear that.
    if (FormHarmonic == this)
        FormHarmonic = nullptr;
}

void TFormHarmonic::buildConfigPage()
{
    auto* page = new QGridLayout(addConfigPage());

    PanelMaxs = new QWidget(TabSheetConfig);
    PanelMaxs->setObjectName(QStringLiteral("PanelMaxs"));
    GroupBoxUstrojstvo = buildConfigGroups(TabSheetConfig, "GroupBoxUstrojstvo");
    page->addWidget(GroupBoxUstrojstvo, 0, 0);
    auto* maxs = new QVBoxLayout(PanelMaxs);
    maxs->setContentsMargins(0, 0, 0, 0);
    stackConfigGroups(maxs);
    page->addWidget(PanelMaxs, 0, 1, 2, 1);

    DFrameProgram = new TDFrameProgram(mainWindowFrameContext(), TabSheetConfig);
    DFrameProgram->setObjectName(QStringLiteral("DFrameProgram"));
    page->addWidget(DFrameProgram, 1, 0);
    // The empty row 2 takes the spare height, which keeps the groups and the program frame
    // together at the top of the page.
    page->setRowStretch(2, 1);
}

void TFormHarmonic::buildTestPage()
{
    auto* layout = new QHBoxLayout(addTestPage());

    auto* left = new QVBoxLayout;
    FrameD = new TFrameD(TabSheetTest);
    FrameD->setObjectName(QStringLiteral("FrameD"));
    left->addWidget(FrameD);
    // Made before buildChannelGroup runs, since both groups take it as their parent. Disabling
    // this one widget thus locks both channels' grids, buttons and fields.
    PanelLeft = new QWidget(TabSheetTest);
    PanelLeft->setObjectName(QStringLiteral("PanelLeft"));
    auto* panel = new QVBoxLayout(PanelLeft);
    panel->setContentsMargins(0, 0, 0, 0);
    panel->addWidget(buildChannelGroup(0), 1);
    panel->addWidget(buildChannelGroup(1), 1);
    left->addWidget(PanelLeft, 1);
    layout->addLayout(left, 0);

    auto* right = new QVBoxLayout;
    ChartU = new WaveformChart(TabSheetTest);
    ChartU->setObjectName(QStringLiteral("ChartU"));
    ChartI = new WaveformChart(TabSheetTest);
    ChartI->setObjectName(QStringLiteral("ChartI"));
    PopupMenuRez = new QMenu(this);
    PopupMenuRez->setObjectName(QStringLiteral("PopupMenuRez"));
    N1 = PopupMenuRez->addAction(QStringLiteral("Заданная гармоника"));
    N1->setObjectName(QStringLiteral("N1"));
    N2 = PopupMenuRez->addAction(QStringLiteral("Результат проверки"));
    N2->setObjectName(QStringLiteral("N2"));
    // An action group is exclusive by default, so checking one view unchecks the other. The slots
    // hang on triggered, which setChecked does not emit, so N1Click can check an action without
    // calling itself.
    auto* views = new QActionGroup(PopupMenuRez);
    for (QAction* action : {N1, N2}) {
        action->setCheckable(true);
        views->addAction(action);
    }
    N1->setChecked(true);
    connect(N1, &QAction::triggered, this, [this] { N1Click(0); });
    connect(N2, &QAction::triggered, this, [this] { N1Click(1); });
    PopupMenuRez->addSeparator();
    for (WaveformChart* c : {ChartU, ChartI}) {
        c->setMinimumSize(380, 170);
        c->setContextMenuPolicy(Qt::CustomContextMenu);
        // The menu's last entry shows the whole of the chart it was opened on.
        connect(c, &QWidget::customContextMenuRequested, this, [this, c](const QPoint& at) {
            // One menu serves both charts, so the other chart's entry, left from an earlier
            // opening, is taken out first. Otherwise the menu would offer to show the whole of a
            // chart that was not clicked.
            PopupMenuRez->removeAction(chart(c == ChartU ? 1 : 0)->showAllAction());
            PopupMenuRez->addAction(c->showAllAction());
            PopupMenuRez->popup(c->mapToGlobal(at));
        });
        right->addWidget(c, 1);
    }
    ChartU->setAxisTitles(sharedTexts().U_V, waveformTimeTitle());
    ChartI->setAxisTitles(sharedTexts().I_A, waveformTimeTitle());

    auto* bottom = new QHBoxLayout;
    ImageFormula = new QLabel(TabSheetTest);
    ImageFormula->setObjectName(QStringLiteral("ImageFormula"));
    ImageFormula->setPixmap(formulaPicture());
    bottom->addWidget(ImageFormula);
    // Room for the longest time, "1000.00".
    QLineEdit* time = edits_.add(TabSheetTest, "LabeledEditT", waveformTimeTitle(), 7);
    time->setMinimumWidth(lineEditWidthFor(time, QStringLiteral("1000.00")));
    time->setMaximumWidth(std::max(70, time->minimumWidth()));
    bottom->addWidget(fieldLabel(time->objectName()));
    bottom->addWidget(time);
    bottom->addStretch(1);
    right->addLayout(bottom);

    right->addLayout(buildRunRow(TabSheetTest));
    // The bar counts thousandths of the test time, which is why the constructor sets TestTime
    // before building this page.
    ProgressBarTest->setRange(0, int(TestTime * 1000));
    layout->addLayout(right, 1);
}

QWidget* TFormHarmonic::buildChannelGroup(int channel)
{
    const bool u = channel == 0;
    // A reference to the member pointer, as with the grid and the buttons below: assigning through
    // it fills the member of the channel asked for, so one body builds both groups.
    QGroupBox*& group = u ? GroupBoxU : GroupBoxI;
    group = new QGroupBox(u ? QStringLiteral("Напряжение") : QStringLiteral("Ток"), PanelLeft);
    group->setObjectName(u ? QStringLiteral("GroupBoxU") : QStringLiteral("GroupBoxI"));
    auto* layout = new QGridLayout(group);

    QTableWidget*& grid = u ? StringGridHarmU : StringGridHarmI;
    grid = new QTableWidget(1, GridColumns, group);
    grid->setObjectName(u ? QStringLiteral("StringGridHarmU") : QStringLiteral("StringGridHarmI"));
    grid->verticalHeader()->hide();
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->setMinimumWidth(GridClientWidth + 2 * grid->frameWidth() + grid->verticalScrollBar()->sizeHint().width());
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
    // The minimum height is the header, four rows of the default height and the frame on both
    // sides. The row height is set on the line before and has to be known here.
    grid->setMinimumHeight(grid->horizontalHeader()->sizeHint().height()
                           + GridRowsShown * grid->verticalHeader()->defaultSectionSize() + 2 * grid->frameWidth());
    // Column 0 half as wide as the others: W / 9 and 2 W / 9 less the grid line.
    const int narrow = int(std::lround(GridClientWidth / 9.0 - GridLineWidth));
    // Worked through for 300 pixels: the narrow column is 33.33 - 1, rounded to 32, and each wide
    // one 66.67 - 1, rounded to 66. Together 32 + 4 * 66 = 296, which fits the width without
    // horizontal scrolling.
    const int wide = int(std::lround(2.0 * GridClientWidth / 9.0 - GridLineWidth));
    grid->setColumnWidth(0, narrow);
    for (int column = 1; column < GridColumns; ++column)
        grid->setColumnWidth(column, wide);
    layout->addWidget(grid, 0, 0, 1, 4);
    // Only after the grid member is assigned and named, because attachGrid finds the grid again
    // through the channel number.
    attachGrid(channel);

    QPushButton*& add = u ? ButtonAddHarmU : ButtonAddHarmI;
    QPushButton*& remove = u ? ButtonDeleteHarmU : ButtonDeleteHarmI;
    add = new QPushButton(QStringLiteral("Добавить"), group);
    add->setObjectName(u ? QStringLiteral("ButtonAddHarmU") : QStringLiteral("ButtonAddHarmI"));
    remove = new QPushButton(QStringLiteral("Удалить"), group);
    remove->setObjectName(u ? QStringLiteral("ButtonDeleteHarmU") : QStringLiteral("ButtonDeleteHarmI"));
    connect(add, &QPushButton::clicked, this, [this, channel] { ButtonAddHarmUClick(channel); });
    connect(remove, &QPushButton::clicked, this, [this, channel] { ButtonDeleteHarmUClick(channel); });
    layout->addWidget(add, 1, 0);
    layout->addWidget(remove, 1, 1);

    const SharedTexts& s = sharedTexts();
    const char* amplitude = u ? "LabeledEditU" : "LabeledEditI";
    const char* frequency = u ? "LabeledEditUf" : "LabeledEditIf";
    const char* phase = u ? "LabeledEditFazU" : "LabeledEditFazI";
    auto* values = new QHBoxLayout;
    for (const auto& [name, caption, maxChars] :
         {std::tuple{amplitude, u ? s.U_V : s.I_A, 7}, std::tuple{frequency, s.f_Hz, 7},
          std::tuple{phase, s.Faz_gradus, 6}}) {
        QLineEdit* edit = edits_.add(group, name, caption, maxChars);
        // Room for the longest amplitude with a ratio of 10: "3000.00" V, "400.000" A.
        edit->setMinimumWidth(lineEditWidthFor(edit, QStringLiteral("3000.00")));
        edit->setMaximumWidth(std::max(70, edit->minimumWidth()));
        values->addWidget(fieldLabel(edit->objectName()));
        values->addWidget(edit);
    }
    // The channel's phase is kept for the setup file only: nothing shows it.
    field(QString::fromLatin1(phase))->hide();
    // The hidden field and its label still exist, as showField and LoadLanguage look them up by
    // name.
    fieldLabel(QString::fromLatin1(phase))->hide();
    values->addStretch(1);
    layout->addLayout(values, 2, 0, 1, 4);
    return group;
}

void TFormHarmonic::attachGrid(int channel)
{
    QTableWidget* g = grid(channel);
    EditableGridHandlers handlers;
    // The grid counts its data rows from 0; the handlers count the header as row 0.
    handlers.setEditText = [this, channel](int column, int row, const QString& text) {
        // The + 1 turns the table's row into the handler's: the first component is row 0 in the
        // widget and row 1 here, and it is list[0] again inside the handler.
        StringGridHarmUSetEditText(channel, column, row + 1, text);
    };
    handlers.keyPress = [this, channel](QChar key) { return StringGridHarmUKeyPress(channel, key); };
    handlers.editable = [this, channel](int column, int row) {
        return StringGridHarmUSelectCell(channel, column, row + 1);
    };
    attachEditableGrid(g, handlers);
    connect(g, &QTableWidget::cellDoubleClicked, this, [this, channel] { StringGridHarmUDblClick(channel); });
    // The filter returns true for a key that must not go on to the grid. Space never goes on;
    // Enter goes on from a value column but is used up in column 0, where it toggles the curve.
    filterGridKeys(g, [this, channel, g](int key, const QString& text) {
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
            if (g->currentColumn() == 0)
                ToggleVisibility(channel, g->currentRow() + 1);
            return key == Qt::Key_Space || g->currentColumn() == 0;
        }
        // Keys that type nothing, such as the arrows, and control characters are let through, so
        // moving about the grid keeps working.
        const std::optional<QChar> typed = NumericRules::typedCharacter(key, Qt::NoModifier, text);
        if (!typed || typed->unicode() < 0x20)
            return false;
        // A refused key beeps here; a taken one opens the editor, which
        // judges it once more.
        return !StringGridHarmUKeyPress(channel, *typed).has_value();
    });
}

// ---- fields.

void TFormHarmonic::showField(const QString& name)
{
    QLineEdit* edit = field(name);
    if (!edit)
        return;
    // The maxima and ratios are tried first; a true result means the name was one of them and is
    // already shown.
    if (OutputLimits::showField(edits_, name, Maxima, Ratios))
        return;
    const FieldFormat* f = fieldFormat(name);
    if (!f)
        return;
    double value = 0.0;
    // Two tests are needed to recognise channel 0: "LabeledEditU" and "LabeledEditUf" contain
    // "EditU", while "LabeledEditFazU" does not and is caught by its last letter. The test time
    // field also gets a channel number here, but its value does not use it.
    const int c = (name.endsWith(QLatin1Char('U')) || name.contains(QLatin1String("EditU"))) ? 0 : 1;
    if (name == QLatin1String("LabeledEditU") || name == QLatin1String("LabeledEditI"))
        value = Amplitudes[c];
    else if (name == QLatin1String("LabeledEditUf") || name == QLatin1String("LabeledEditIf"))
        value = Frequencies[c];
    else if (name == QLatin1String("LabeledEditFazU") || name == QLatin1String("LabeledEditFazI"))
        value = Phases[c] * 180.0 / Pi;
    else if (name == QLatin1String("LabeledEditT"))
        value = TestTime;
    edit->setText(FormatFixed(value, f->significant, f->decimals));
}

void TFormHarmonic::FieldAccepted(const QString& name, bool enter)
{
    QLineEdit* edit = field(name);
    if (!edit)
        return;
    // A text that is no number changes nothing: the field is written again from the stored value
    // and no build starts.
    const std::optional<double> parsed = NumericRules::parse(edit->text());
    if (!parsed) {
        showField(name);
        return;
    }
    const double value = *parsed;
    const int c = name.contains(QLatin1String("EditU")) ? 0 : 1;
    if (OutputLimits::shownValue(name, Maxima, Ratios)) {
        if (OutputLimits::accept(name, value, Maxima, Ratios))
            ApplyDeviceLimits();
    } else if (name == QLatin1String("LabeledEditU") || name == QLatin1String("LabeledEditI")) {
        // The ceiling is the channel's maximum times its ratio, so a maximum of 100 with a ratio
        // of 2 allows an amplitude of 200. ApplyDeviceLimits and the synthesis use the same
        // product.
        const double limited = HarmonicFields::amplitude(value, double(Maxima[c]) * Ratios[c]);
        // An unchanged value starts a build only when enter is set. Each finished build clears the
        // channel's result part, so accepting a field without a change and without enter keeps the
        // result on the chart.
        if (enter || limited != Amplitudes[c]) {
            Amplitudes[c] = limited;
            BuildChannelSeries(c);
        }
    } else if (name == QLatin1String("LabeledEditUf") || name == QLatin1String("LabeledEditIf")) {
        const double limited = HarmonicFields::frequency(value, double(deviceState().MaxFrequency.load()));
        if (enter || limited != Frequencies[c]) {
            Frequencies[c] = limited;
            BuildChannelSeries(c);
        }
    } else if (name == QLatin1String("LabeledEditT")) {
        const double limited = HarmonicFields::testTime(value);
        // The test time field lies outside PanelLeft, so the panel's state is asked here too;
        // while it is disabled the stored time stays. Both channels share the time, hence two
        // builds.
        if (PanelLeft->isEnabled() && (enter || limited != TestTime)) {
            TestTime = limited;
            BuildChannelSeries(0);
            BuildChannelSeries(1);
        }
    }
    // Written back in every case, so the field shows the value stored, after limiting, and not the
    // text typed.
    showField(name);
}

void TFormHarmonic::ApplyDeviceLimits()
{
    // The maxima are held to the device first, because the amplitude limits below are computed
    // from them.
    OutputLimits::holdToDevice(Maxima);
    for (int c = 0; c < 2; ++c) {
        const double limit = double(Maxima[c]) * Ratios[c];
        // An amplitude is only ever lowered here, never raised. With a maximum of 100 and a ratio
        // of 2, 250 becomes 200 and the channel is built again, while 150 stays and costs no
        // build.
        if (limit < Amplitudes[c]) {
            Amplitudes[c] = limit;
            BuildChannelSeries(c);
        }
    }
    for (const char* name : {"LabeledEditUmaxAC", "LabeledEditImaxAC", "LabeledEditUtrans", "LabeledEditItrans",
                             "LabeledEditU", "LabeledEditI"})
        showField(QString::fromLatin1(name));
}

void TFormHarmonic::OnMainsFrequency(uint32_t code, bool synchronised)
{
    // The lock follows the synchronised flag even when the code is zero; a zero code carries no
    // frequency, so the stored ones are then kept.
    for (const char* name : {"LabeledEditUf", "LabeledEditIf"})
        field(QString::fromLatin1(name))->setEnabled(!synchronised);
    if (code == 0)
        return;
    const double f = frequencyValue(code, deviceState().TimeFactor);
    // Both channels take the same frequency, whatever was set in each before.
    for (int c = 0; c < 2; ++c) {
        Frequencies[c] = f;
        BuildChannelSeries(c);
    }
    showField(QStringLiteral("LabeledEditUf"));
    showField(QStringLiteral("LabeledEditIf"));
}

void TFormHarmonic::RebuildForTimeFactor()
{
    // The step is updated before the builds, which copy it as they start. TestTime is unchanged,
    // so a larger factor gives a coarser step and fewer points.
    Tick = 0.0001 * deviceState().TimeFactor.load();
    BuildChannelSeries(0);
    BuildChannelSeries(1);
}

// ---- synthesis and the charts.

void TFormHarmonic::BuildChannelSeries(int channel)
{
    if (channel < 0 || channel > 1)
        return;
    // Everything the synthesis needs is copied here, on the window's thread. The build may run on
    // another one while the user goes on editing the same lists and fields, so it must not read
    // the window's members.
    HarmonicChannel data;
    data.Amplitude = Amplitudes[channel];
    data.Frequency = Frequencies[channel];
    data.Limit = double(Maxima[channel]) * Ratios[channel];
    data.Harmonics = Harmonics[channel];
    const double testTime = TestTime, tick = Tick;
    // The cost is counted as points times components, with one added so that a channel without
    // components still counts its points: about 10000 points and 3 components make 40000. It is
    // computed before the call below, which moves data away.
    const double work = double(setPointCount(testTime, tick)) * double(data.Harmonics.size() + 1);
    builds_[channel]->start<ChannelSeries>(
        BackgroundBuild::whereFor(work),
        [data = std::move(data), testTime, tick](BuildProgress& progress) {
            progress.setTotal(setPointCount(testTime, tick));
            return synthesizeChannel(data, testTime, tick, TimeSteps::Accumulated, &progress);
        },
        [this, channel](ChannelSeries& built) {
            // The waveform shown until now is let go on another thread: the
            // chart's curves hold it until they take the new one.
            auto shown = std::make_shared<ChannelSeries>(std::move(series_[channel]));
            // An envelope still being made belongs to a component of the series now being
            // replaced, so it is dropped before the new series goes in.
            envelopeBuilds_[channel]->cancel();
            series_[channel] = std::move(built);
            // The played part belonged to the old waveform. Zero points give the result curve an
            // empty prefix until a new result is shown.
            resultPoints_[channel] = 0;
            showChannelCurves(channel);
            builds_[channel]->release(std::move(shown));
        });
}

void TFormHarmonic::showChannelCurves(int channel)
{
    WaveformChart* c = chart(channel);
    const ChannelSeries& s = series_[channel];
    c->curve(0)->setSource(s.setSource());
    // The result curve has no data of its own: it is the first resultPoints_ points of the set
    // series.
    c->curve(1)->setSource(s.prefixSource(resultPoints_[channel]));
    // The component curves there are take the new sources; only the
    // difference in their number is added or removed.
    const int wanted = 2 + int(s.components.size());
    // Going from 5 components to 3, wanted is 5: curves 0 to 4 stay and take new sources, curves 5
    // and 6 are removed. Curves that are still needed are added in the loop below.
    c->removeCurvesFrom(wanted);
    for (size_t i = 0; i < s.components.size(); ++i) {
        EnvelopeCurve* curve = c->curve(2 + int(i));
        if (curve)
            curve->setSource(s.components[i]);
        else
            curve = c->addCurve(s.components[i], componentColor_);
        curve->setVisible(false);
        showComponentCurve(channel, i);
    }
    c->showAll();
    buildMissingEnvelope(channel);
}

namespace {

// Whether a chart can read the curve's ranges without first going over
// all its points.
bool rangesAtOnce(const CurveSource& source)
{
    // A source that is not a FunctionCurve counts as ready; a FunctionCurve is ready once it
    // carries an envelope.
    const auto* function = dynamic_cast<const FunctionCurve*>(&source);
    return !function || function->hasEnvelope();
}

} // namespace

void TFormHarmonic::showComponentCurve(int channel, size_t index)
{
    const ChannelSeries& s = series_[channel];
    const std::vector<THarmonic>& list = Harmonics[channel];
    EnvelopeCurve* curve = chart(channel)->curve(2 + int(index));
    if (!curve || index >= s.components.size())
        return;
    // The list may already have been edited while the series of the build before is still on the
    // chart, so the index is checked against the list as well as against the components. A
    // component without a ready envelope stays hidden even if marked visible.
    curve->setVisible(index < list.size() && list[index].Visible && rangesAtOnce(*s.components[index]));
}

void TFormHarmonic::buildMissingEnvelope(int channel)
{
    BackgroundBuild* build = envelopeBuilds_[channel];
    const std::vector<THarmonic>& list = Harmonics[channel];
    // At most one envelope per channel is under way: the loop ends as soon as the build is busy,
    // and the hand-over calls this method again for the next. Hidden components are skipped, so no
    // time goes into curves nobody sees.
    for (size_t i = 0; i < series_[channel].components.size() && i < list.size() && !build->busy(); ++i) {
        auto curve = std::dynamic_pointer_cast<const FunctionCurve>(series_[channel].components[i]);
        if (!list[i].Visible || !curve || curve->hasEnvelope())
            continue;
        build->start<std::shared_ptr<const FunctionCurve>>(
            BackgroundBuild::whereFor(double(curve->size())),
            [curve](BuildProgress& progress) { return curve->withEnvelope(curve->makeEnvelope(&progress)); },
            [this, channel, i, curve](std::shared_ptr<const FunctionCurve>& made) {
                // The same values, now with their envelope.
                ChannelSeries& s = series_[channel];
                // Comparing the pointers shows whether the component is still the one the envelope
                // was made from. After a new synthesis the same index holds another curve, and the
                // late result is ignored.
                if (i >= s.components.size() || s.components[i] != curve)
                    return;
                s.components[i] = made;
                if (EnvelopeCurve* shown = chart(channel)->curve(2 + int(i)))
                    shown->setSource(made);
                showComponentCurve(channel, i);
                // Shown now: the axes take it in as a new build's would.
                chart(channel)->showAll();
                // The next one, once this hand-over has ended.
                QMetaObject::invokeMethod(this, [this, channel] { buildMissingEnvelope(channel); }, Qt::QueuedConnection);
            });
    }
}

void TFormHarmonic::N1Click(int tag)
{
    // Any tag other than 1 means the set view, so viewTag_ holds only 0 or 1.
    viewTag_ = tag == 1 ? 1 : 0;
    (viewTag_ == 0 ? N1 : N2)->setChecked(true);
    showSetOrResult({ChartU, ChartI}, viewTag_);
}

void TFormHarmonic::ApplyChartColors(const ChartColors& colors)
{
    colorU_ = colors.VectorU;
    colorI_ = colors.VectorI;
    // Kept as a member because showChannelCurves adds component curves later and needs the colour
    // then; the loop below recolours those that already exist, from position 2 on.
    componentColor_ = colors.CurveResult;
    for (int c = 0; c < 2; ++c) {
        WaveformChart* ch = chart(c);
        colourSetResultCurves(ch, c == 0 ? colorU_ : colorI_);
        for (int position = 2; position < ch->curveCount(); ++position)
            ch->curve(position)->setPen(QPen(componentColor_));
        ch->replot();
    }
    FrameD->ApplyChartColors(colors);
}

// ---- the component grids.

void TFormHarmonic::writeGridHeaders()
{
    // The unit comes from the shared texts, so LoadLanguage writes the headers again.
    const QString k = QStringLiteral("k, 1/") + sharedTexts().sec;
    for (QTableWidget* g : {StringGridHarmU, StringGridHarmI})
        g->setHorizontalHeaderLabels({QString(), QStringLiteral("A, %"), QStringLiteral("N"),
                                      QStringLiteral("Phi, °"), k});
}

void TFormHarmonic::fillGridRow(int channel, int row)
{
    // The parts of a running fill write texts prepared when it started. One that came after this
    // edit would put the old values back over the row.
    completeGridFill(channel);
    QTableWidget* g = grid(channel);
    const std::vector<THarmonic>& list = Harmonics[channel];
    if (row < 1 || row > g->rowCount() || size_t(row) > list.size())
        return;
    const THarmonic& h = list[size_t(row - 1)];
    const double values[4] = {h.A, h.N, h.Phi, h.k};
    for (int column = 1; column < GridColumns; ++column)
        cellItem(g, column, row)->setText(cellNumber(values[column - 1]));
    cellItem(g, 0, row)->setData(Qt::DecorationRole, h.Visible ? shownMark_ : hiddenMark_);
}

std::vector<TFormHarmonic::CellTexts> TFormHarmonic::cellTexts(const std::vector<THarmonic>& components)
{
    // Works only from the components passed in. Each entry keeps the order A, N, Phi, k, which
    // fillGridRows matches to columns 1 to 4.
    std::vector<CellTexts> texts;
    texts.reserve(components.size());
    for (const THarmonic& h : components)
        texts.push_back({cellNumber(h.A), cellNumber(h.N), cellNumber(h.Phi), cellNumber(h.k)});
    return texts;
}

void TFormHarmonic::fillGrid(int channel, std::vector<CellTexts> texts)
{
    // One empty row stands for a channel without components.
    QTableWidget* g = grid(channel);
    const std::vector<THarmonic>& list = Harmonics[channel];
    // A row needs both its component, for the mark, and its prepared texts, so the shorter of the
    // two lists sets the number of rows.
    const int rows = int(std::min(list.size(), texts.size()));
    // The earlier fill is stopped before the rows and gridTexts_ are replaced, since its remaining
    // parts would index into both.
    gridFills_[channel].stop();
    g->clearContents();
    g->setRowCount(std::max(rows, 1));
    texts.resize(size_t(rows));
    // Kept in a member because later parts read it after this method has returned; the last step
    // of the fill empties it again.
    gridTexts_[channel] = std::move(texts);
    // The first rows, those the grid shows, at once.
    gridFills_[channel].start(
        size_t(rows), [this, channel](size_t from, size_t to) { fillGridRows(channel, int(from), int(to)); },
        [this, channel] { gridTexts_[channel] = {}; });
}

void TFormHarmonic::fillGridRows(int channel, int from, int to)
{
    QTableWidget* g = grid(channel);
    const std::vector<THarmonic>& list = Harmonics[channel];
    const std::vector<CellTexts>& texts = gridTexts_[channel];
    // Rows here count from 0, unlike in fillGridRow. The end is held to the grid and the list as
    // they are now, which may be shorter than when the fill was started.
    to = std::min({to, g->rowCount(), int(list.size())});
    ::fillGridRows(g, from, to, [&](int row) {
        auto* mark = new QTableWidgetItem;
        mark->setData(Qt::DecorationRole, list[size_t(row)].Visible ? shownMark_ : hiddenMark_);
        g->setItem(row, 0, mark);
        for (int column = 1; column < GridColumns; ++column)
            g->setItem(row, column, new QTableWidgetItem(texts[size_t(row)][size_t(column - 1)]));
    });
}

void TFormHarmonic::completeGridFill(int channel)
{
    // The row edits call this first: the remaining parts go by row number and by texts an edit
    // does not update, so adding, deleting or changing a row under them would misplace or
    // overwrite cells.
    gridFills_[channel].complete();
}

void TFormHarmonic::waitForBuilds()
{
    // The loop below processes all events, user input included, so other handlers can run inside
    // this call and the window's state may differ when it returns.
    SampledPlaybackWindow::waitForBuilds();
    // The parts are queued one after the other, which wakes the wait.
    while (gridsFilling())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

bool TFormHarmonic::StringGridHarmUSelectCell(int channel, int column, int) const
{
    // Column 0 is a mark, not a text, and the single row of a channel without components stands
    // for nothing that could be edited.
    return column >= 1 && column <= 4 && !Harmonics[channel & 1].empty();
}

void TFormHarmonic::StringGridHarmUSetEditText(int channel, int column, int row, const QString& text)
{
    if (!lastEditText_.take(text))
        return;
    channel &= 1;
    std::vector<THarmonic>& list = Harmonics[channel];
    // The row is checked against the list, not the grid: an empty channel still shows one row, for
    // which there is no component.
    if (column < 1 || column > 4 || row < 1 || size_t(row) > list.size())
        return;
    completeGridFill(channel);
    THarmonic& h = list[size_t(row - 1)];
    // Pointers into the component in column order, so one index both stores the value and reads it
    // back for the cell.
    double* values[4] = {&h.A, &h.N, &h.Phi, &h.k};
    // Only what the fields would take: a pasted "1e20" keeps the value.
    if (const std::optional<double> value = HarmonicFields::componentCell(text)) {
        *values[column - 1] = *value;
        BuildChannelSeries(channel);
    }
    // Run for a refused text too, which puts the stored value back into the cell in the grid's
    // usual format.
    cellItem(grid(channel), column, row)->setText(cellNumber(*values[column - 1]));
}

std::optional<QChar> TFormHarmonic::StringGridHarmUKeyPress(int channel, QChar key)
{
    // Either decimal sign is accepted and replaced by the separator the number rules use.
    if (key == u'.' || key == u',')
        return NumericRules::separator();
    // Carriage return is left out of the control characters because it has its own handling below;
    // the others, such as backspace, pass unchanged.
    if (key == u'-' || (key >= u'0' && key <= u'9') || (key.unicode() < 0x20 && key != u'\r'))
        return key;
    QTableWidget* g = grid(channel & 1);
    if (key == u' ' || key == u'\r') {
        if (g->currentColumn() == 0)
            ToggleVisibility(channel & 1, g->currentRow() + 1);
        // Space is never typed into a cell, toggled or not, whereas Enter is returned so that it
        // can still end the editing.
        if (key == u' ')
            return std::nullopt;
        return key;
    }
    Beep(600, 100);
    return std::nullopt;
}

void TFormHarmonic::StringGridHarmUDblClick(int channel)
{
    QTableWidget* g = grid(channel & 1);
    // Goes by the current cell. Without one the column is -1, so nothing is toggled.
    if (g->currentColumn() == 0)
        ToggleVisibility(channel & 1, g->currentRow() + 1);
}

void TFormHarmonic::ToggleVisibility(int channel, int row)
{
    channel &= 1;
    std::vector<THarmonic>& list = Harmonics[channel];
    if (row < 1 || size_t(row) > list.size())
        return;
    // The flag is flipped before the row and the curve are refreshed, as both read it from the
    // list. The waveform is the sum of all components, shown or not, so no synthesis is needed.
    list[size_t(row - 1)].Visible = !list[size_t(row - 1)].Visible;
    fillGridRow(channel, row);
    // Only this curve's visibility changes; a component shown for the first
    // time since the synthesis shows once its envelope is made. The axes
    // span what is shown now, as after a new build: a curve shown into the
    // axes of what was shown before would be drawn clipped.
    showComponentCurve(channel, size_t(row - 1));
    chart(channel)->showAll();
    buildMissingEnvelope(channel);
}

void TFormHarmonic::ButtonAddHarmUClick(int channel)
{
    channel &= 1;
    completeGridFill(channel);
    QTableWidget* g = grid(channel);
    std::vector<THarmonic>& list = Harmonics[channel];
    // Tested before the component is added: an empty channel already shows one blank row, which
    // the first component takes. With 3 components the grid grows from 3 rows to 4.
    if (!list.empty())
        g->setRowCount(g->rowCount() + 1);
    list.push_back(THarmonic{});
    // The new component must be in the list by now, since fillGridRow ignores a row beyond the
    // list's size. The last grid row is the new one.
    fillGridRow(channel, g->rowCount());
    BuildChannelSeries(channel);
}

void TFormHarmonic::ButtonDeleteHarmUClick(int channel)
{
    channel &= 1;
    completeGridFill(channel);
    QTableWidget* g = grid(channel);
    std::vector<THarmonic>& list = Harmonics[channel];
    // With no current cell the row is -1, and the first component is the one deleted.
    const int index = std::max(g->currentRow(), 0);
    if (size_t(index) < list.size())
        list.erase(list.begin() + index);
    // The last row is blanked, not removed, so the grid keeps the one empty row that stands for a
    // channel without components.
    if (g->rowCount() < 2) {
        for (int column = 0; column < GridColumns; ++column) {
            if (QTableWidgetItem* item = g->item(0, column)) {
                item->setText(QString());
                item->setData(Qt::DecorationRole, QVariant());
            }
        }
    } else {
        g->removeRow(index);
        for (int row = 1; row <= g->rowCount(); ++row)
            cellItem(g, 0, row)->setText(QString::number(row));
    }
    BuildChannelSeries(channel);
}

// ---- texts.

void TFormHarmonic::LoadLanguage(const IniFile& language)
{
    // The shared texts must already be in the new language when this is called: it reads them but
    // does not load them. Field labels, grid headers and axis titles that carry units are all
    // written again from them.
    const SharedTexts& s = sharedTexts();
    const WindowTexts texts(language);
    texts.title("Harmonics", "HarmonicsWin", this);
    loadBuildTexts(texts);
    loadConfigPageTexts(texts, GroupBoxUstrojstvo);
    texts.group("Harmonics", "U_text", GroupBoxU);
    texts.group("Harmonics", "I_text", GroupBoxI);
    for (QPushButton* b : {ButtonAddHarmU, ButtonAddHarmI})
        texts.button("CurPro", "Add", b);
    for (QPushButton* b : {ButtonDeleteHarmU, ButtonDeleteHarmI})
        texts.button("CurPro", "Delete", b);
    // The menu's items are the harmonics window's own words; the
    // complex-mode section's keys name the other waveform windows' view
    // items ("Заданное", "Результат").
    texts.action("Harmonics", "Displaying1", N1);
    texts.action("Harmonics", "Displaying2", N2);

    playback_->ShowButtonTexts();
    fieldLabel(QStringLiteral("LabeledEditU"))->setText(s.U_V);
    fieldLabel(QStringLiteral("LabeledEditI"))->setText(s.I_A);
    for (const char* name : {"LabeledEditUf", "LabeledEditIf"})
        fieldLabel(QString::fromLatin1(name))->setText(s.f_Hz);
    for (const char* name : {"LabeledEditFazU", "LabeledEditFazI"})
        fieldLabel(QString::fromLatin1(name))->setText(s.Faz_gradus);
    fieldLabel(QStringLiteral("LabeledEditT"))->setText(waveformTimeTitle());
    writeGridHeaders();
    ChartU->setAxisTitles(s.U_V, waveformTimeTitle());
    ChartI->setAxisTitles(s.I_A, waveformTimeTitle());
    loadChartTexts(language, {ChartU, ChartI});
    ChartU->replot();
    ChartI->replot();
    DFrameProgram->LoadLanguage(language);
    FrameD->LoadLanguage(language);
}
