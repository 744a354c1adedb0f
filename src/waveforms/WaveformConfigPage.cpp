// The configuration page, field limits, texts and curve pairs that the
// sampled-waveform windows share.

#include "waveforms/WaveformConfigPage.h"

#include "app/SharedTexts.h"
#include "common/IniFile.h"
#include "common/Numbers.h"
#include "device/DeviceState.h"
#include "widgets/LabeledEdits.h"
#include "widgets/NumericField.h"
#include "waveforms/WaveformChart.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPen>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {

// Lays out one group, a row per item in list order: label in column 0, edit in column 1. Each item
// pairs an object name with its caption. The edit is registered in edits under that name, and
// every later step (label, showField, takeField, attachFields) finds it by the name alone.
QGroupBox* formGroup(QWidget* parent, LabeledEdits& edits, const char* name, const QString& title,
                     const std::vector<std::pair<const char*, const char*>>& items, int maxChars)
{
    auto* group = new QGroupBox(title, parent);
    group->setObjectName(QString::fromLatin1(name));
    auto* form = new QGridLayout(group);
    int row = 0;
    for (const auto& [fieldName, text] : items) {
        QLineEdit* edit = edits.add(group, fieldName, QString::fromUtf8(text), maxChars);
        form->addWidget(edits.label(edit->objectName()), row, 0);
        // The row advances only here, after the label has taken its place in the same row.
        form->addWidget(edit, row++, 1);
    }
    return group;
}

// Channel 0 for the U fields, 1 for the I fields.
int channelOf(const QString& name)
{
    // Any name but the two U names gives 1, foreign names included, so the result means something
    // only once isMaximum or isRatio has accepted the name.
    return name == QLatin1String("LabeledEditUmaxAC") || name == QLatin1String("LabeledEditUtrans") ? 0 : 1;
}

bool isMaximum(const QString& name)
{
    return name == QLatin1String("LabeledEditUmaxAC") || name == QLatin1String("LabeledEditImaxAC");
}

bool isRatio(const QString& name)
{
    return name == QLatin1String("LabeledEditUtrans") || name == QLatin1String("LabeledEditItrans");
}

double roundTo(double value, int decimals)
{
    // For example 57.738 at 2 decimals: scaled to 5773.8, rounded to 5774, divided back to 57.74.
    const double scale = std::pow(10.0, decimals);
    return std::round(value * scale) / scale; // half away from zero
}

} // namespace

// The groups get a parent but no layout position. Only the header group's name varies between
// windows; the field names are fixed, because OutputLimits looks the maxima and ratio fields up by
// them in edits.
WaveformConfigGroups buildWaveformConfigGroups(QWidget* parent, LabeledEdits& edits, const char* headerName,
                                               std::function<void()> load, std::function<void()> save)
{
    WaveformConfigGroups groups;
    groups.header = formGroup(parent, edits, headerName, QStringLiteral("Общая информация"),
                              {{"LabeledEditOrganizacia", "Организация"},
                               {"LabeledEditStancia", "Станция / подстанция"},
                               {"LabeledEditPrisojedinenie", "Присоединение"},
                               {"LabeledEditUstrojstvo", "Устройство"},
                               {"LabeledEditProveriajushij", "Проверяющий"}},
                              0);
    groups.files = buildSetupFileBox(parent, QStringLiteral("По умолчанию"), Qt::Vertical, std::move(load),
                                     std::move(save));
    groups.maxima = formGroup(parent, edits, "GroupBoxPeremennijTok", QStringLiteral("Переменный ток"),
                              {{"LabeledEditUmaxAC", "Umax, В:"}, {"LabeledEditImaxAC", "Imax, А:"}}, 6);
    groups.ratios = formGroup(parent, edits, "GroupBoxKoeffTrans", QStringLiteral("Коэф. транс."),
                              {{"LabeledEditUtrans", "U:"}, {"LabeledEditItrans", "I:"}}, 6);
    return groups;
}

namespace OutputLimits {

std::optional<int> decimals(const QString& name)
{
    // Tested before the general case: isMaximum is true for this field too and would give it 3
    // decimals.
    if (name == QLatin1String("LabeledEditUmaxAC"))
        return 2;
    if (isMaximum(name) || isRatio(name))
        return 3;
    return std::nullopt;
}

double deviceMaximum(int channel)
{
    // Read anew on each call and never kept, so the limit follows the device state of the moment.
    const DeviceState& st = deviceState();
    return double(st.FullScale[channel].load()) * double(st.DcRatio[channel].load());
}

std::optional<double> shownValue(const QString& name, const float maxima[2], const double ratios[2])
{
    if (isMaximum(name))
        return double(maxima[channelOf(name)]);
    if (isRatio(name))
        return ratios[channelOf(name)];
    return std::nullopt;
}

bool accept(const QString& name, double value, float maxima[2], double ratios[2])
{
    const int c = channelOf(name);
    if (isMaximum(name)) {
        // Both tests look at the number as typed, before the cap and the rounding. With 250 stored
        // and a device maximum of 250, typing 250 changes nothing, while typing 300 stores 250
        // again and still returns true.
        const double minimum = c == 0 ? 0.01 : 0.001;
        if (value < minimum || value == double(maxima[c]))
            return false;
        // The cap comes first, then the rounding to the decimals the field shows, then the
        // narrowing to float. Below the device maximum, 57.738 is stored as 57.74 for U and as
        // 57.738 for I.
        maxima[c] = float(roundTo(std::min(value, deviceMaximum(c)), c == 0 ? 2 : 3));
        return true;
    }
    if (isRatio(name)) {
        const double minimum = c == 0 ? 0.1 : 0.05;
        // Unlike a maximum, a ratio out of range is pulled to the nearest end instead of refused,
        // and it is not rounded: for I, 12 gives 10, while 0.03 or a negative number gives 0.05.
        ratios[c] = value > 10.0 ? 10.0 : (value <= minimum ? minimum : value);
        return true;
    }
    return false;
}

bool showField(const LabeledEdits& edits, const QString& name, const float maxima[2], const double ratios[2])
{
    QLineEdit* edit = edits.field(name);
    // A name that has a value here also has decimals, since both functions go by isMaximum and
    // isRatio. The check on value therefore covers the dereference of decimals below.
    const std::optional<double> value = shownValue(name, maxima, ratios);
    if (!edit || !value)
        return false;
    edit->setText(FormatFixed(*value, 5, *decimals(name)));
    return true;
}

bool takeField(const LabeledEdits& edits, const QString& name, float maxima[2], double ratios[2])
{
    QLineEdit* edit = edits.field(name);
    if (!edit)
        return false;
    const std::optional<double> value = NumericRules::parse(edit->text());
    // Text that is no number never reaches accept, so the stored values stay as they are.
    const bool due = value && accept(name, *value, maxima, ratios);
    // Written back whatever the outcome, so refused text does not stay in the field: 0.005 typed
    // for Umax is below 0.01 and gives way to the stored maximum, and 12 typed for a ratio turns
    // into 10.
    showField(edits, name, maxima, ratios);
    return due;
}

// Only ever lowers a maximum. With 300 and 40 stored and a device giving 250 and 50, the result is
// 250 and 40; the second does not rise to 50. The fields are not rewritten here, so the caller
// shows them again with showField.
void holdToDevice(float maxima[2])
{
    for (int c = 0; c < 2; ++c) {
        const double device = deviceMaximum(c);
        if (device < double(maxima[c]))
            maxima[c] = float(device);
    }
}

// The four fields must be in edits already, so this goes after buildWaveformConfigGroups.
void attachFields(const LabeledEdits& edits, const std::function<void(const QString&, bool)>& accepted)
{
    for (const char* fieldName : FieldNames) {
        const QString name = QString::fromLatin1(fieldName);
        NumericField::Options options;
        options.decimals = *decimals(name);
        options.significant = 5;
        // The callback keeps its own copies of accepted and name, because it runs long after this
        // loop and the caller's argument are gone.
        NumericField::attach(edits.field(name), options, [accepted, name](bool enter) { accepted(name, enter); });
    }
}

} // namespace OutputLimits

// Expects a chart without curves: the order of the two calls is what makes the set curve position
// 0 and the result curve position 1, which the functions below rely on. Both start without a
// source and so hold no points.
void addSetResultCurves(WaveformChart* chart, const QColor& color)
{
    chart->addCurve(nullptr, color);
    chart->addCurve(nullptr, color);
}

// Both curves must exist, as curve() gives nullptr for an empty position. Setting a pen does not
// redraw the chart; that is left to the caller.
void colourSetResultCurves(WaveformChart* chart, const QColor& color)
{
    chart->curve(0)->setPen(QPen(color));
    chart->curve(1)->setPen(QPen(color));
}

// Any item other than 0 or 1 hides both curves, and the axes then fall back to the ranges of an
// empty chart.
void showSetOrResult(std::initializer_list<WaveformChart*> charts, int item)
{
    for (WaveformChart* c : charts) {
        c->curve(0)->setVisible(item == 0);
        c->curve(1)->setVisible(item == 1);
        // Comes after both visibility changes, because showAll spans only the curves shown at that
        // moment. It also redraws, so no separate replot is needed.
        c->showAll();
    }
}

void loadChartTexts(const IniFile& language, std::initializer_list<WaveformChart*> charts)
{
    for (WaveformChart* c : charts) {
        QAction* showAll = c->showAllAction();
        // The present text serves as the default, so it has to be set before the language file is
        // read.
        showAll->setText(language.ReadString(QStringLiteral("Strings"), QStringLiteral("ShowAll"), showAll->text()));
    }
}

int lineEditWidthFor(const QLineEdit* edit, const QString& text)
{
    // As QLineEdit::sizeHint measures its own sample text: the text and
    // the cursor's pixel after it, the edit's fixed inner margin of 2 px a
    // side, its text margins, then the style's frame around that.
    const QMargins margins = edit->textMargins();
    // A text 60 px wide without text margins gives 60 + 1 + 4 = 65, before the style adds its
    // frame.
    const int inner = edit->fontMetrics().horizontalAdvance(text) + 1 + 2 * 2 + margins.left() + margins.right();
    QStyleOptionFrame option;
    option.initFrom(edit);
    // An edit without a frame reports a width of 0, so the style reserves no room for one.
    option.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
    return edit->style()
        ->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(inner, edit->fontMetrics().height()), edit)
        .width();
}

QString waveformTimeTitle()
{
    const SharedTexts& s = sharedTexts();
    return s.T + QStringLiteral(", ") + s.sec;
}

WaveformRunRow buildWaveformRunRow(QWidget* page)
{
    WaveformRunRow row;
    // Has no parent until the window adds it to a layout of its own; the bar and the buttons
    // belong to page from the start.
    row.layout = new QHBoxLayout;
    row.progress = new QProgressBar(page);
    row.progress->setObjectName(QStringLiteral("ProgressBarTest"));
    row.progress->setTextVisible(false);
    row.progress->setRange(0, 1);
    row.progress->setValue(0);
    row.load = new QPushButton(sharedTexts().UpLoad, page);
    row.load->setObjectName(QStringLiteral("BitBtnLoad"));
    row.start = new QPushButton(sharedTexts().Start, page);
    row.start->setObjectName(QStringLiteral("BitBtnStart"));
    // The stretch of 1 gives the bar all the spare width, and the buttons keep their own size.
    row.layout->addWidget(row.progress, 1);
    row.layout->addWidget(row.load);
    row.layout->addWidget(row.start);
    return row;
}

// Neither button is checked here, so the window sets the first choice itself. Radio buttons with
// the same parent exclude each other, which is why both are children of the group box.
SetResultChoice buildSetResultChoice(QWidget* page, const std::function<void(int)>& shown)
{
    SetResultChoice choice;
    choice.group = new QGroupBox(QStringLiteral("Отображать"), page);
    choice.group->setObjectName(QStringLiteral("RadioGroupShow"));
    auto* items = new QVBoxLayout(choice.group);
    choice.set = new QRadioButton(QStringLiteral("Заданное"), choice.group);
    choice.set->setObjectName(QStringLiteral("RadioShowSet"));
    choice.result = new QRadioButton(QStringLiteral("Результат"), choice.group);
    choice.result->setObjectName(QStringLiteral("RadioShowResult"));
    // The clicked signal is not sent by setChecked, so a window can preset the choice without
    // running shown. A click on the button already checked does call shown again.
    QObject::connect(choice.set, &QRadioButton::clicked, choice.group, [shown] { shown(0); });
    QObject::connect(choice.result, &QRadioButton::clicked, choice.group, [shown] { shown(1); });
    items->addWidget(choice.set);
    items->addWidget(choice.result);
    return choice;
}

void loadSetResultChoiceTexts(const IniFile& language, const SetResultChoice& choice)
{
    // The section is fixed, so all windows with this choice read the same three keys.
    const QString section = QStringLiteral("ComplexMode");
    choice.group->setTitle(language.ReadString(section, QStringLiteral("Displaying"), choice.group->title()));
    choice.set->setText(language.ReadString(section, QStringLiteral("Displaying1"), choice.set->text()));
    choice.result->setText(language.ReadString(section, QStringLiteral("Displaying2"), choice.result->text()));
}
