#include "app/TFormOptions.h"

#include <QColorDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>

TFormOptions* FormOptions = nullptr;

namespace {

struct ExtraColor {
    int value;  // 0x00BBGGRR
    const char* name;
};

constexpr ExtraColor extendedColors[] = {
    {0xC0DCC0, "Money Green"},
    {0xF0CAA6, "Sky Blue"},
    {0xF0FBFF, "Cream"},
    {0xA4A0A0, "Medium Gray"},
};

QIcon swatch(const QColor& color)
{
    QPixmap pixmap(16, 12);
    pixmap.fill(color.isValid() ? color : QColor(Qt::transparent));
    QPainter painter(&pixmap);
    painter.setPen(Qt::black);
    painter.drawRect(0, 0, pixmap.width() - 1, pixmap.height() - 1);
    return QIcon(pixmap);
}

} // namespace

ColorBox::ColorBox(Kind kind, const QString& name, QWidget* parent)
    : QComboBox(parent)
    , kind_(kind)
{
    setObjectName(name);
    if (kind_ == ExtendedColors) {
        customIndex_ = count();
        addItem(swatch(Qt::black), tr("Custom..."), QColor(Qt::black));
        defaultIndex_ = count();
        addItem(swatch(Qt::black), tr("Default"), QColor(Qt::black));
    }
    for (int i = 0; i < StandardColorCount; ++i)
        addItem(swatch(standardColor(i)), standardColorName(i), standardColor(i));
    if (kind_ == ExtendedColors) {
        for (const ExtraColor& extra : extendedColors) {
            const QColor color = colorFromStored(extra.value);
            addItem(swatch(color), QString::fromLatin1(extra.name), color);
        }
    }
    setCurrentIndex(kind_ == ExtendedColors ? defaultIndex_ : 0);
    lastIndex_ = currentIndex();
    connect(this, &QComboBox::activated, this, &ColorBox::onActivated);
}

QColor ColorBox::Selected() const
{
    return currentData().value<QColor>();
}

void ColorBox::setSelected(const QColor& color)
{
    const QColor wanted = color.toRgb();
    // Named entries first, so a listed colour shows its name.
    for (int i = 0; i < count(); ++i) {
        if (i != customIndex_ && i != defaultIndex_ && itemData(i).value<QColor>() == wanted) {
            setCurrentIndex(i);
            lastIndex_ = i;
            return;
        }
    }
    if (defaultIndex_ >= 0 && itemData(defaultIndex_).value<QColor>() == wanted) {
        setCurrentIndex(defaultIndex_);
    } else if (customIndex_ >= 0) {
        setSwatch(customIndex_, wanted);
        setCurrentIndex(customIndex_);
    }
    lastIndex_ = currentIndex();
}

void ColorBox::setDefaultColor(const QColor& color)
{
    if (defaultIndex_ >= 0)
        setSwatch(defaultIndex_, color.toRgb());
}

void ColorBox::setSwatch(int index, const QColor& color)
{
    setItemData(index, color);
    setItemIcon(index, swatch(color));
}

void ColorBox::onActivated(int index)
{
    if (index == customIndex_) {
        const QColor chosen = QColorDialog::getColor(itemData(index).value<QColor>(), this);
        if (!chosen.isValid()) {
            // Cancelled: the previous colour stays selected.
            setCurrentIndex(lastIndex_);
            return;
        }
        setSwatch(index, chosen.toRgb());
    }
    lastIndex_ = index;
    emit Select();
}

QStringList TFormOptions::chartColorsRecipients(ColorChange change)
{
    const QString manual = QStringLiteral("TByHandsMod");
    const QString timeRelay = QStringLiteral("TFormTimeRelay");
    const QString curPro = QStringLiteral("TFormCurPro");
    const QString harmonic = QStringLiteral("TFormHarmonic");
    const QString comtrade = QStringLiteral("TFormComtrade");
    const QString complex = QStringLiteral("TFormComplexMode");
    switch (change) {
    case ColorChange::All:
        return QStringList{manual, timeRelay} + ModuleRegistry::chartColorsOrder();
    case ColorChange::VectorU:
    case ColorChange::VectorI:
        return {manual, harmonic, comtrade, complex};
    case ColorChange::MainLine:
        return {curPro, comtrade};
    case ColorChange::ErrorLine:
        return {curPro, harmonic};
    case ColorChange::DInOff:
        return {timeRelay, curPro};
    case ColorChange::DInON:
        return {timeRelay};
    }
    return {};
}

TFormOptions::TFormOptions(OptionsFile& options, ModuleRegistry& registry, QWidget* parent)
    : QDialog(parent)
    , options_(options)
    , registry_(registry)
{
    setObjectName(QStringLiteral("FormOptions"));
    setWindowTitle(QStringLiteral("Настройки"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);

    ColorBoxU = new ColorBox(ColorBox::StandardColors, QStringLiteral("ColorBoxU"));
    ColorBoxU->Tag = 0;
    ColorBoxI = new ColorBox(ColorBox::StandardColors, QStringLiteral("ColorBoxI"));
    ColorBoxI->Tag = 1;
    ColorBoxDInON = new ColorBox(ColorBox::StandardColors, QStringLiteral("ColorBoxDInON"));
    ColorBoxDInOff = new ColorBox(ColorBox::StandardColors, QStringLiteral("ColorBoxDInOff"));
    ColorBoxMainLine = new ColorBox(ColorBox::ExtendedColors, QStringLiteral("ColorBoxMainLine"));
    ColorBoxErrorLine = new ColorBox(ColorBox::ExtendedColors, QStringLiteral("ColorBoxErrorLine"));
    ColorBoxU->setCurrentIndex(DefaultColorIndexU);
    ColorBoxI->setCurrentIndex(DefaultColorIndexI);
    ColorBoxDInON->setCurrentIndex(DefaultColorIndexDInON);
    ColorBoxDInOff->setCurrentIndex(DefaultColorIndexDInOff);

    auto label = [](const QString& name, const QString& text) {
        auto* l = new QLabel(text);
        l->setObjectName(name);
        return l;
    };
    auto group = [this](const QString& name, const QString& title) {
        auto* g = new QGroupBox(title, this);
        g->setObjectName(name);
        return g;
    };

    GroupBoxVectors = group(QStringLiteral("GroupBoxVectors"), QStringLiteral("Цвета векторов"));
    auto* vectors = new QFormLayout(GroupBoxVectors);
    vectors->addRow(label(QStringLiteral("LabelU"), QStringLiteral("U:")), ColorBoxU);
    vectors->addRow(label(QStringLiteral("LabelI"), QStringLiteral("I:")), ColorBoxI);

    GroupBoxContacts = group(QStringLiteral("GroupBoxContacts"), QStringLiteral("Состояния контактов"));
    auto* contacts = new QFormLayout(GroupBoxContacts);
    contacts->addRow(label(QStringLiteral("LabelDInON"), QStringLiteral("+")), ColorBoxDInON);
    contacts->addRow(label(QStringLiteral("LabelDInOff"), QStringLiteral("—")), ColorBoxDInOff);

    GroupBoxLines = group(QStringLiteral("GroupBoxLines"), QStringLiteral("Цвета графиков"));
    auto* lines = new QFormLayout(GroupBoxLines);
    LabelMainLine = label(QStringLiteral("LabelMainLine"), QStringLiteral("Основная линия:"));
    LabelErrorLine = label(QStringLiteral("LabelErrorLine"), QStringLiteral("Линии погрешности:"));
    lines->addRow(LabelMainLine, ColorBoxMainLine);
    lines->addRow(LabelErrorLine, ColorBoxErrorLine);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(GroupBoxVectors);
    layout->addWidget(GroupBoxContacts);
    layout->addWidget(GroupBoxLines);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(ColorBoxU, &ColorBox::Select, this, [this] { ColorBoxUSelect(ColorBoxU); });
    connect(ColorBoxI, &ColorBox::Select, this, [this] { ColorBoxUSelect(ColorBoxI); });
    connect(ColorBoxMainLine, &ColorBox::Select, this, &TFormOptions::ColorBoxMainLineSelect);
    connect(ColorBoxErrorLine, &ColorBox::Select, this, &TFormOptions::ColorBoxErrorLineSelect);
    connect(ColorBoxDInOff, &ColorBox::Select, this, &TFormOptions::ColorBoxDInOffSelect);
    connect(ColorBoxDInON, &ColorBox::Select, this, &TFormOptions::ColorBoxDInONSelect);

    FormOptions = this;
    FormCreate();
}

TFormOptions::~TFormOptions()
{
    if (FormOptions == this)
        FormOptions = nullptr;
}

void TFormOptions::FormCreate()
{
    // The current-protection chart's own line colours are the defaults of
    // the two line colours.
    const QColor mainDefault = colorFromStored(DefaultMainLineColorValue);
    const QColor errorDefault = colorFromStored(DefaultErrorLineColorValue);
    ColorBoxMainLine->setDefaultColor(mainDefault);
    ColorBoxMainLine->setSelected(mainDefault);
    ColorBoxErrorLine->setDefaultColor(errorDefault);
    ColorBoxErrorLine->setSelected(errorDefault);

    ColorBoxU->setCurrentIndex(options_.colorIndex(OptionsKeys::ColorBoxU, ColorBoxU->currentIndex()));
    ColorBoxI->setCurrentIndex(options_.colorIndex(OptionsKeys::ColorBoxI, ColorBoxI->currentIndex()));
    ColorBoxMainLine->setSelected(options_.color(OptionsKeys::ColorBoxMainLine, mainDefault));
    ColorBoxErrorLine->setSelected(options_.color(OptionsKeys::ColorBoxErrorLine, errorDefault));
    ColorBoxDInON->setCurrentIndex(options_.colorIndex(OptionsKeys::ColorBoxDInON, ColorBoxDInON->currentIndex()));
    ColorBoxDInOff->setCurrentIndex(options_.colorIndex(OptionsKeys::ColorBoxDInOff, ColorBoxDInOff->currentIndex()));

    applyChartColors(ColorChange::All);
}

ChartColors TFormOptions::chartColors() const
{
    ChartColors colors;
    colors.VectorU = ColorBoxU->Selected();
    colors.VectorI = ColorBoxI->Selected();
    colors.CurveSet = ColorBoxMainLine->Selected();
    colors.CurveResult = ColorBoxErrorLine->Selected();
    colors.DInOn = ColorBoxDInON->Selected();
    colors.DInOff = ColorBoxDInOff->Selected();
    return colors;
}

void TFormOptions::applyChartColors(ColorChange change)
{
    const ChartColors colors = chartColors();
    registry_.broadcast(chartColorsRecipients(change), [&colors](ModuleWindow& w) { w.ApplyChartColors(colors); });
}

// The windows hear of a colour before it is stored. A failed store is not
// reported: the colour is in use for this run either way.
void TFormOptions::ColorBoxUSelect(ColorBox* sender)
{
    applyChartColors(sender->Tag == 0 ? ColorChange::VectorU : ColorChange::VectorI);
    options_.setColorIndex(sender->objectName(), sender->currentIndex());
}

void TFormOptions::ColorBoxMainLineSelect()
{
    applyChartColors(ColorChange::MainLine);
    options_.setColor(OptionsKeys::ColorBoxMainLine, ColorBoxMainLine->Selected());
}

void TFormOptions::ColorBoxErrorLineSelect()
{
    applyChartColors(ColorChange::ErrorLine);
    options_.setColor(OptionsKeys::ColorBoxErrorLine, ColorBoxErrorLine->Selected());
}

void TFormOptions::ColorBoxDInOffSelect()
{
    applyChartColors(ColorChange::DInOff);
    options_.setColorIndex(OptionsKeys::ColorBoxDInOff, ColorBoxDInOff->currentIndex());
}

void TFormOptions::ColorBoxDInONSelect()
{
    applyChartColors(ColorChange::DInON);
    options_.setColorIndex(OptionsKeys::ColorBoxDInON, ColorBoxDInON->currentIndex());
}

void TFormOptions::LoadLanguage(const IniFile& language)
{
    const QString section = QStringLiteral("SettingWin");
    setWindowTitle(language.ReadString(section, QStringLiteral("SettingWin"), windowTitle()));
    GroupBoxVectors->setTitle(language.ReadString(section, QStringLiteral("VectorsColors"), GroupBoxVectors->title()));
    GroupBoxContacts->setTitle(language.ReadString(section, QStringLiteral("ContactsBox"), GroupBoxContacts->title()));
    GroupBoxLines->setTitle(language.ReadString(section, QStringLiteral("LinesColorsBox"), GroupBoxLines->title()));
    LabelMainLine->setText(language.ReadString(section, QStringLiteral("MainLineColor"), LabelMainLine->text()));
    LabelErrorLine->setText(language.ReadString(section, QStringLiteral("ErrorLineColor"), LabelErrorLine->text()));
}
