/*
 * Builds the widgets of a relay module's configuration and test pages from description_ and
 * fieldRules_, so that modules differ in their data and not in layout code. The page builders
 * create the groups and make each edit through addField under a fixed name, and that name is what
 * ties a field to its caption label, its table row and its numeric rules. The left side of the
 * test page follows the order of the description's table; the two-column fields are added after
 * everything else. Numeric rules are a separate pass: attachNumericFields looks the edits up by
 * name and skips those not found, so it has to run after the pages are built.
 */
#include "relays/RelayModuleTemplate.h"

// The template's widgets: both pages laid out as the module's description
// says, and the numeric fields with their rules attached.

#include "app/SharedTexts.h"
#include "app/StartButton.h"
#include "widgets/GridColumns.h"
#include "widgets/NumericField.h"
#include "widgets/SetupFileBox.h"
#include "platform/Sound.h"
#include "relays/RelayFieldRules.h"
#include "relays/RelayModuleTexts.h"

#include <QCheckBox>
#include <QComboBox>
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
#include <QSpinBox>
#include <QTableWidget>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// The repetitions field takes no decimal separator: "." and "," beep there.
class NoSeparatorFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Returning false lets an event go on to the edit; only a matching key press is swallowed.
        if (event->type() != QEvent::KeyPress)
            return false;
        const QString text = static_cast<QKeyEvent*>(event)->text();
        // The produced text is compared, not the key code, so the separator is caught from the
        // keypad and from any keyboard layout.
        if (text == QLatin1String(".") || text == QLatin1String(",")) {
            Beep(600, 100);
            return true;
        }
        return false;
    }
};

} // namespace

QLineEdit* RelayModuleTemplate::addField(QWidget* parent, const char* name, const QString& caption, int maxLength)
{
    return edits_.add(parent, name, caption, maxLength);
}

// A caption in the module's description wins over the shared one, and the first match in the list
// counts. Names are plain Latin-1, but the captions are UTF-8 and have to be converted as such.
QString RelayModuleTemplate::builtInCaption(const QString& field) const
{
    for (const auto& [name, caption] : description_.captions)
        if (field == QLatin1String(name))
            return QString::fromUtf8(caption);
    return RelayModuleTexts::builtInCaption(field);
}

QLabel* RelayModuleTemplate::addUnitLabel(QWidget* parent, const char* name, const QString& text)
{
    auto* unit = new QLabel(text, parent);
    unit->setObjectName(QString::fromLatin1(name));
    // The map is keyed by object name, so unit label names must differ within a module: a second
    // label of the same name would replace the first one's entry while both stay on the page.
    unitLabels_[unit->objectName()] = unit;
    return unit;
}

// The grid has two columns. On the left the general texts span rows 0 to 2 and the relay's
// description rows 3 and 4; on the right the AC maxima, DC maxima, ratios, connection and setup
// file boxes take rows 0 to 4, one each.
void RelayModuleTemplate::buildConfigPage()
{
    auto* grid = new QGridLayout(addConfigPage());

    auto textGroup = [&](const char* name, const QString& title,
                         const std::vector<std::pair<const char*, const char*>>& items) {
        auto* group = new QGroupBox(title, TabSheetConfig);
        group->setObjectName(QString::fromLatin1(name));
        auto* form = new QGridLayout(group);
        int row = 0;
        for (const auto& [field, text] : items) {
            // addField creates the edit together with its caption label but places neither, so
            // both are put into the grid here.
            QLineEdit* edit = addField(group, field, QString::fromUtf8(text), 0);
            form->addWidget(fieldLabel(edit->objectName()), row, 0);
            form->addWidget(edit, row++, 1);
        }
        return group;
    };
    grid->addWidget(textGroup("GroupBoxUstrojstvo", QStringLiteral("Общая информация"),
                              {{"LabeledEditStancia", "Станция / подстанция"},
                               {"LabeledEditPrisojedinenie", "Присоединение"},
                               {"LabeledEditUstrojstvo", "Устройство"},
                               {"LabeledEditProveriajushij", "Проверяющий"},
                               {"LabeledEditOrganizacia", "Организация"}}),
                    0, 0, 3, 1);
    grid->addWidget(textGroup("GroupBoxCharacteristics", QStringLiteral("Описание реле"),
                              {{"LabeledEdit_On_Scheme", "Обозначение на схеме"},
                               {"LabeledEdit_Place", "Место установки"},
                               {"LabeledEditNominal", "Номинальный параметр"},
                               {"LabeledEditRelayType", "Тип реле"}}),
                    3, 0, 2, 1);

    auto maxGroup = [&](const char* name, const QString& title, const char* first, const char* second) {
        auto* group = new QGroupBox(title, TabSheetConfig);
        group->setObjectName(QString::fromLatin1(name));
        auto* form = new QGridLayout(group);
        int row = 0;
        for (const char* f : {first, second}) {
            const RelayFieldRow* r = fieldRules_.row(QString::fromLatin1(f));
            // The edit is made even when the table has no row for it, with a length of 6, and then
            // hidden together with its label. Lookups by name thus still get a widget.
            QLineEdit* edit = addField(group, f, builtInCaption(QString::fromLatin1(f)), r ? r->maxLength : 6);
            form->addWidget(fieldLabel(edit->objectName()), row, 0);
            form->addWidget(edit, row++, 1);
            // A module whose table leaves a channel's maximum out has no
            // field for it (the bistable relay: the voltage's only).
            if (!r) {
                edit->hide();
                fieldLabel(edit->objectName())->hide();
            }
        }
        return group;
    };
    GroupBoxPeremennijTok =
        maxGroup("GroupBoxPeremennijTok", QStringLiteral("Переменный ток"), "LabeledEditUmaxAC", "LabeledEditImaxAC");
    grid->addWidget(GroupBoxPeremennijTok, 0, 1);
    QGroupBox* dcMaxima =
        maxGroup("GroupBoxPostojannijTok", QStringLiteral("Постоянный ток"), "LabeledEditUmaxDC", "LabeledEditImaxDC");
    grid->addWidget(dcMaxima, 1, 1);
    GroupBoxKoeffTrans =
        maxGroup("GroupBoxKoeffTrans", QStringLiteral("Коэф. трансформации"), "LabeledEditUtrans", "LabeledEditItrans");
    grid->addWidget(GroupBoxKoeffTrans, 2, 1);

    auto* connection = new QGroupBox(QStringLiteral("Присоединение реле"), TabSheetConfig);
    connection->setObjectName(QStringLiteral("GroupBoxConnection"));
    auto* cform = new QGridLayout(connection);
    ConnectionGrid = cform;
    LabelType1 = new QLabel(QStringLiteral("Характер тока"), connection);
    LabelType1->setObjectName(QStringLiteral("LabelType1"));
    ComboBoxACDC = new QComboBox(connection);
    ComboBoxACDC->setObjectName(QStringLiteral("ComboBoxACDC"));
    ComboBoxACDC->addItems({QStringLiteral("Постоянный"), QStringLiteral("Переменный")});
    // The order of the items matters: index 0 is DC and index 1 is AC, which is the starting
    // choice. The one-kind case further down sets the index by the same numbers.
    ComboBoxACDC->setCurrentIndex(1);
    auto* type2 = new QLabel(QString::fromUtf8(description_.relayKinds.label), connection);
    type2->setObjectName(QString::fromLatin1(description_.relayKinds.labelName));
    ComboBoxRelayType = new QComboBox(connection);
    ComboBoxRelayType->setObjectName(QStringLiteral("ComboBoxRelayType"));
    ComboBoxRelayType->addItems(description_.relayKinds.items);
    ComboBoxRelayType->setCurrentIndex(0);
    cform->addWidget(LabelType1, 0, 0);
    cform->addWidget(ComboBoxACDC, 0, 1);
    cform->addWidget(type2, 1, 0);
    cform->addWidget(ComboBoxRelayType, 1, 1);
    // The input selector is created only for a module that watches one input. Its items are
    // numbered from 1 while the index starts at 0, so input 3 is index 2.
    if (description_.watchesOneInput) {
        auto* din = new QLabel(QStringLiteral("Дискретный вход"), connection);
        din->setObjectName(QStringLiteral("LabelDIn"));
        ComboBoxDIn = new QComboBox(connection);
        ComboBoxDIn->setObjectName(QStringLiteral("ComboBoxDIn"));
        // Built in with a blank; a language switch writes sign and number together.
        for (int i = 1; i <= 4; ++i)
            ComboBoxDIn->addItem(QStringLiteral("№ ") + QString::number(i));
        ComboBoxDIn->setCurrentIndex(0);
        cform->addWidget(din, 2, 0);
        cform->addWidget(ComboBoxDIn, 2, 1);
        connect(ComboBoxDIn, qOverload<int>(&QComboBox::activated), this, [this] { ComboBoxDInSelect(); });
    }
    grid->addWidget(connection, 3, 1);
    // A module of one kind of current has no selector for it and no
    // maxima of the other kind (a DC-only one no ratios either).
    if (description_.oneCurrentKind()) {
        // A DC-only module loses the selector, the AC maxima and the ratios; an AC-only one loses
        // the selector and the DC maxima.
        std::vector<QWidget*> hidden{LabelType1, ComboBoxACDC};
        if (!description_.offersDc())
            hidden.push_back(dcMaxima);
        else
            hidden.insert(hidden.end(), {GroupBoxPeremennijTok, GroupBoxKoeffTrans});
        for (QWidget* w : hidden)
            w->hide();
        // The hidden selector still has to hold the one kind on offer. It was set to 1 above, so a
        // DC-only module would otherwise go on showing AC as its current index.
        ComboBoxACDC->setCurrentIndex(description_.offersDc() ? 0 : 1);
    }
    // With no items the box keeps index -1 in spite of the setCurrentIndex(0) above, so code that
    // reads the index must be ready for that.
    if (description_.relayKinds.items.isEmpty()) {
        type2->hide();
        ComboBoxRelayType->hide();
    }
    // QComboBox::activated comes only from the user's choice, so the setCurrentIndex calls above
    // do not run these handlers. Code that changes an index must do the follow-up work itself.
    connect(ComboBoxACDC, qOverload<int>(&QComboBox::activated), this, [this] { ComboBoxACDCSelect(); });
    connect(ComboBoxRelayType, qOverload<int>(&QComboBox::activated), this, [this] { ComboBoxRelayTypeSelect(); });

    const SetupFileBox files = buildSetupFileBox(TabSheetConfig, QString::fromUtf8(description_.defaultText), Qt::Horizontal,
                                                 [this] { ButtonLoadClick(); }, [this] { ButtonSaveClick(); });
    GroupBoxLoadSave = files.GroupBoxLoadSave;
    CheckBoxDef = files.CheckBoxDef;
    ButtonLoad = files.ButtonLoad;
    ButtonSave = files.ButtonSave;
    grid->addWidget(files.GroupBoxLoadSave, 4, 1);
}

// The order of building matters here: the table's fields come first, then the stage list, the
// right panel and at the end the two-column fields, which need the row counter the table loop
// leaves behind.
void RelayModuleTemplate::buildTestPage()
{
    auto* page = new QHBoxLayout(addTestPage());

    PanelLeft = new QWidget(TabSheetTest);
    PanelLeft->setObjectName(QStringLiteral("PanelLeft"));
    auto* left = new QVBoxLayout(PanelLeft);
    auto* settingsGroup = new QGroupBox(QStringLiteral("Уставки реле"), PanelLeft);
    settingsGroup->setObjectName(QStringLiteral("GroupBoxUstav"));
    auto* settingsGrid = new QGridLayout(settingsGroup);
    auto* paramsGroup = new QGroupBox(QStringLiteral("Параметры проверки"), PanelLeft);
    paramsGroup->setObjectName(QStringLiteral("GroupBoxParam"));
    auto* paramsGrid = new QGridLayout(paramsGroup);
    left->addWidget(settingsGroup);
    // ParametersRow is made only for modules that ask for it; it holds the parameters group in a
    // horizontal layout with room for a neighbour.
    if (description_.parametersShareRow) {
        ParametersRow = new QHBoxLayout;
        ParametersRow->addWidget(paramsGroup);
        left->addLayout(ParametersRow);
    } else {
        left->addWidget(paramsGroup);
    }

    // Finds the name of the label that stands beside a field, or null when the list has none,
    // which the callers use as their condition. The cast gives both return statements the same
    // type, as the lambda's deduced type requires.
    auto besides = [](const std::vector<std::pair<const char*, const char*>>& list, const QString& name) {
        for (const auto& [field, labelName] : list)
            if (name == QLatin1String(field))
                return labelName;
        return static_cast<const char*>(nullptr);
    };
    int settingsRow = 0;
    // The two-column ramps take the first row of the test parameters.
    int paramsRow = description_.rampColumns.empty() ? 0 : 1;
    // The order of the table is the order on the page. Configuration slots belong to the other
    // page, and rows marked placedByModule are left for the module to place, for which
    // addModuleField exists.
    for (const RelayFieldRow& row : *description_.table) {
        if (RelayFieldRules::isConfigurationSlot(row.slot) || row.placedByModule)
            continue;
        const QString name = QString::fromLatin1(row.name);
        const bool setting = RelayFieldRules::isSettingField(name);
        QGroupBox* group = setting ? settingsGroup : paramsGroup;
        QGridLayout* grid = setting ? settingsGrid : paramsGrid;
        // This is a reference, so advancing it below moves the counter of the chosen group only
        // and the two groups fill independently.
        int& line = setting ? settingsRow : paramsRow;
        QLineEdit* edit = addField(group, row.name, builtInCaption(name), row.maxLength);
        grid->addWidget(fieldLabel(name), line, 0);
        grid->addWidget(edit, line, 1);
        // The volt label, the seconds label, the hertz label and the repetitions spin box all go
        // into column 2. A field should therefore have just one of them, or they would lie on top
        // of each other.
        if (const char* unit = besides(description_.unitLabels, name)) {
            QLabel* l = addUnitLabel(group, unit, sharedTexts().V);
            grid->addWidget(l, line, 2);
        }
        if (const char* sec = besides(description_.secondLabels, name)) {
            QLabel* l = addUnitLabel(group, sec, sharedTexts().sec);
            grid->addWidget(l, line, 2);
        }
        if (row.slot == RelaySlot::UF) {
            Label_HzV = addUnitLabel(group, "Label_HzV", sharedTexts().Hz);
            grid->addWidget(Label_HzV, line, 2);
        }
        if (row.slot == RelaySlot::Count) {
            UpDownCount = new QSpinBox(group);
            UpDownCount->setObjectName(QStringLiteral("UpDownCount"));
            UpDownCount->setRange(1, 10);
            UpDownCount->setValue(1);
            // The text is set by hand because the spin box got its value before the connection
            // below was made. The connection runs one way, from the spin box to the edit.
            edit->setText(QStringLiteral("1"));
            // The handler finds the edit by name, so the table's Count row has to be called
            // LabeledEditCount.
            connect(UpDownCount, qOverload<int>(&QSpinBox::valueChanged), this,
                    [this](int v) { field(QStringLiteral("LabeledEditCount"))->setText(QString::number(v)); });
            grid->addWidget(UpDownCount, line, 2);
        }
        ++line;
        if (row.slot == RelaySlot::Nominal && fieldRules_.row(QStringLiteral("LabeledEditK_Tsr0"))) {
            CheckBoxNom = new QCheckBox(group);
            CheckBoxNom->setObjectName(QStringLiteral("CheckBoxNom"));
            grid->addWidget(CheckBoxNom, line++, 1);
            connect(CheckBoxNom, &QCheckBox::clicked, this, [this] { TabSheetTestShow(); });
        }
    }
    if (!description_.stages.isEmpty()) {
        auto* tested = new QLabel(QStringLiteral("Проверяемые характеристики:"), paramsGroup);
        tested->setObjectName(QStringLiteral("LabelTested"));
        paramsGrid->addWidget(tested, paramsRow++, 0, 1, 3);
        CheckListBoxEtap = new QListWidget(paramsGroup);
        CheckListBoxEtap->setObjectName(QStringLiteral("CheckListBoxEtap"));
        for (const QString& stage : description_.stages) {
            auto* item = new QListWidgetItem(stage, CheckListBoxEtap);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Checked);
        }
        // Connected after the list is filled, so checking the items above does not call the
        // handler for each stage. itemChanged also fires when an item's text changes, not just its
        // check mark.
        connect(CheckListBoxEtap, &QListWidget::itemChanged, this, [this] { CheckListBoxEtapClick(); });
        paramsGrid->addWidget(CheckListBoxEtap, paramsRow++, 0, 1, 3);
    }
    // A module without relay settings has no settings group.
    settingsGroup->setVisible(settingsRow > 0 || !description_.settingColumns.empty());
    page->addWidget(PanelLeft);

    PanelRight = new QWidget(TabSheetTest);
    PanelRight->setObjectName(QStringLiteral("PanelRight"));
    auto* right = new QVBoxLayout(PanelRight);
    LabelCurType = new QLabel(QStringLiteral("~"), PanelRight);
    LabelCurType->setObjectName(QStringLiteral("LabelCurType"));
    const int columns = description_.gridColumns;
    StringGridTests = new QTableWidget(2, columns, PanelRight);
    StringGridTests->setObjectName(QStringLiteral("StringGridTests"));
    StringGridTests->horizontalHeader()->hide();
    StringGridTests->verticalHeader()->hide();
    // The columns widen to their figures and a run may add rows and
    // columns: the grid scrolls both ways rather than hide its last ones.
    StringGridTests->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    StringGridTests->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    StringGridTests->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // QTableWidget gives a null item for a cell that was never set, so the starting cells all get
    // an empty one. Rows or columns added later need items of their own.
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < columns; ++col)
            StringGridTests->setItem(row, col, new QTableWidgetItem);
    StringGridTests->installEventFilter(this);
    BitBtnStart = new QPushButton(sharedTexts().Start, PanelRight);
    BitBtnStart->setObjectName(QStringLiteral("BitBtnStart"));
    // The callback is looked at on each click, so it may be set after the page is built; until
    // then a click does nothing.
    connect(BitBtnStart, &QPushButton::clicked, this, [this] {
        if (onStartClicked)
            onStartClicked();
    });
    ProgressBarTest = new QProgressBar(PanelRight);
    ProgressBarTest->setObjectName(QStringLiteral("ProgressBarTest"));
    ProgressBarTest->setRange(0, 600000);
    ProgressBarTest->setValue(0);
    auto* status = new QGridLayout;
    struct LiveField {
        const char* name;
        bool shown;
        QString caption;
    };
    // The voltage is shown for every module, while stage, current and phase depend on the
    // description. A field that is not shown is not created at all, so a lookup by its name has to
    // allow for null.
    const LiveField liveFields[] = {{"LabeledEditEtap", description_.liveValues.stage, QStringLiteral("Этап")},
                                    {"LabeledEditUreal", true, sharedTexts().U_V},
                                    {"LabeledEditIreal", description_.liveValues.current, sharedTexts().I_A},
                                    {"LabeledEditFreal", description_.liveValues.phase, sharedTexts().Faz_gradus}};
    for (const LiveField& live : liveFields) {
        if (!live.shown)
            continue;
        QLineEdit* edit = addField(PanelRight, live.name, live.caption, 0);
        edit->setReadOnly(true);
        // The count is read once because adding the label raises it, and label and edit must share
        // a row. An empty QGridLayout already reports one row, so the first field lands in row 1
        // and the second in row 2.
        const int row = status->rowCount();
        status->addWidget(fieldLabel(edit->objectName()), row, 0);
        status->addWidget(edit, row, 1);
    }
    right->addWidget(LabelCurType);
    LabelCurType->setVisible(!description_.oneCurrentKind());
    right->addWidget(StringGridTests);
    right->addLayout(status);
    right->addWidget(ProgressBarTest);
    right->addWidget(BitBtnStart);
    page->addWidget(PanelRight, 1);

    // Column proportions: the number column half as wide as the others.
    const int lineWidth = StringGridTests->showGrid() ? 1 : 0;
    // A grid that has not been laid out yet reports only a small default width, so a width of 100
    // or less is replaced by 440.
    const std::vector<int> widths = gridColumnWidths(StringGridTests->viewport()->width() > 100
                                                         ? StringGridTests->viewport()->width()
                                                         : 440,
                                                     columns, lineWidth);
    setGridColumnWidths(widths);
    StringGridTestsExit();

    // The two-column fields come last in the order of the window's widgets,
    // so the focus moves through the template's own fields first.
    layOutFieldColumns(settingsGroup, settingsGrid, settingsRow, description_.settingColumns);
    // The ramps need six grid columns where paramsGrid uses three, hence a nested grid in a box
    // spanning all three. It takes row 0, which paramsRow left free by starting at 1. The edits
    // are created under the group, and the nested layout moves them into the box.
    if (!description_.rampColumns.empty()) {
        auto* rampsBox = new QWidget(paramsGroup);
        auto* ramps = new QGridLayout(rampsBox);
        ramps->setContentsMargins(0, 0, 0, 0);
        layOutFieldColumns(paramsGroup, ramps, 0, description_.rampColumns);
        paramsGrid->addWidget(rampsBox, 0, 0, 1, 3);
    }
}

// Each cell takes three grid columns: label, edit and unit. With firstLine 4, the second cell of
// the second line goes to row 5, columns 3, 4 and 5. A cell without a field leaves its place
// empty.
void RelayModuleTemplate::layOutFieldColumns(QWidget* group, QGridLayout* grid, int firstLine,
                                             const RelayModuleDescription::FieldColumns& columns)
{
    for (size_t line = 0; line < columns.size(); ++line)
        for (int column = 0; column < 2; ++column) {
            const RelayModuleDescription::FieldCell& cell = columns[line][size_t(column)];
            if (!cell.field)
                continue;
            const RelayFieldRow* row = fieldRules_.row(QString::fromLatin1(cell.field));
            QLineEdit* edit = addField(group, cell.field, QString(), row ? row->maxLength : 0);
            const int at = firstLine + int(line);
            grid->addWidget(fieldLabel(edit->objectName()), at, column * 3);
            grid->addWidget(edit, at, column * 3 + 1);
            // The unit follows from the label's name: a name that begins with "Label_s_" gets
            // seconds, any other gets volts.
            const bool seconds = QByteArray(cell.unitLabel).startsWith("Label_s_");
            grid->addWidget(addUnitLabel(group, cell.unitLabel, seconds ? sharedTexts().sec : sharedTexts().V), at,
                            column * 3 + 2);
        }
}

// The widths are applied in either case, but remembered only when protocol is set. Surplus widths
// are ignored, and columns beyond the list keep the width they have.
void RelayModuleTemplate::setGridColumnWidths(const std::vector<int>& widths, bool protocol)
{
    if (protocol)
        protocolColumnWidths_ = widths;
    for (int col = 0; col < StringGridTests->columnCount() && col < int(widths.size()); ++col)
        StringGridTests->setColumnWidth(col, widths[size_t(col)]);
}

// Makes a field that the module places itself. The caption label is hidden, since it is in no
// layout here. The numeric rules are attached at once if the table has the field, which works only
// after addField because attachNumericField finds the edit by name.
QLineEdit* RelayModuleTemplate::addModuleField(QWidget* parent, const char* name)
{
    const RelayFieldRow* row = fieldRules_.row(QString::fromLatin1(name));
    QLineEdit* edit = addField(parent, name, QString(), row ? row->maxLength : 0);
    if (QLabel* caption = fieldLabel(edit->objectName()))
        caption->hide();
    if (row)
        attachNumericField(*row);
    return edit;
}

// For numeric fields whose rules are given by the caller and not by a table row; it is also the
// way to get a signed field.
QLineEdit* RelayModuleTemplate::addNumericField(QWidget* parent, const char* name, const QString& caption,
                                                int maxLength, int decimals, int significant, bool signedField)
{
    QLineEdit* edit = addField(parent, name, caption, maxLength);
    attachNumeric(edit, decimals, significant, signedField);
    return edit;
}

void RelayModuleTemplate::attachNumeric(QLineEdit* edit, int decimals, int significant, bool signedField)
{
    NumericField::Options options;
    options.signedField = signedField;
    options.controlChars = description_.controlChars;
    options.decimals = decimals;
    options.significant = significant;
    // The callback keeps the name and not the pointer, since FieldAccepted works by field name.
    const QString name = edit->objectName();
    NumericField::attach(edit, options, [this, name](bool enter) { FieldAccepted(name, enter); });
}

void RelayModuleTemplate::attachNumericFields()
{
    for (const RelayFieldRow& row : *description_.table)
        attachNumericField(row);
}

void RelayModuleTemplate::attachNumericField(const RelayFieldRow& row)
{
    QLineEdit* edit = field(QString::fromLatin1(row.name));
    if (!edit)
        return;
    // A negative number of decimals in the table stands for the default of 2, while 0 is kept and
    // means none. Fields from the table are never signed.
    attachNumeric(edit, row.decimals < 0 ? 2 : row.decimals, row.significant, false);
    // The edit owns the filter, so both go together. Qt runs the filter installed last first, so
    // this one sees a key before any filter put on the edit earlier.
    if (row.slot == RelaySlot::Count)
        edit->installEventFilter(new NoSeparatorFilter(edit));
}

// The leading :: is needed: without it the name would resolve to this method, which would call
// itself without end.
std::vector<int> RelayModuleTemplate::gridColumnWidths(int clientWidth, int columns, int lineWidth)
{
    return ::gridColumnWidths(clientWidth, columns, lineWidth);
}
