/*
 * Edits a characteristic's six coefficients in a dialog that works on a copy. The caller points
 * Row at the characteristic before showing; the show event then loads its coefficients into Values
 * and picks the formula picture. Keys and focus changes in the value cells pass through the event
 * filter, which hands them to the key and validate handlers, and these parse the text into Values
 * and rewrite the cell. The characteristic itself changes when OKBtnClick copies Values back.
 */
#include "curpro/TFormCurProDlg.h"

#include "common/IniFile.h"
#include "common/Numbers.h"
#include "curpro/FormulaPictures.h"
#include "widgets/NumericField.h"
#include "platform/Sound.h"

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

TFormCurProDlg* FormCurProDlg = nullptr;

namespace {

// Must equal the size of Values and the number of keys listed in the constructor, since the rows
// index both.
constexpr int kCoefficients = 6;
const QSize kPictureArea(226, 100);

QLabel* formulaLabel(QWidget* parent, const char* name, int type)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setFixedSize(kPictureArea);
    label->setAlignment(Qt::AlignCenter);
    label->setPixmap(QPixmap::fromImage(
        formulaPicture(type).scaled(kPictureArea, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    return label;
}

QString valueText(double value)
{
    return FormatFixed(value, 6, 5);
}

} // namespace

TFormCurProDlg::TFormCurProDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormCurProDlg"));
    setWindowTitle(QStringLiteral("Формула"));

    ValueListEditorK = new QTableWidget(kCoefficients, 2, this);
    ValueListEditorK->setObjectName(QStringLiteral("ValueListEditorK"));
    ValueListEditorK->setHorizontalHeaderLabels({QStringLiteral("Коэффициент"), QStringLiteral("Значение")});
    ValueListEditorK->verticalHeader()->hide();
    ValueListEditorK->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    ValueListEditorK->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ValueListEditorK->setSelectionMode(QAbstractItemView::NoSelection);
    const char* keys[kCoefficients] = {"A", "B", "P", "Q", "K1", "K2"};
    for (int i = 0; i < kCoefficients; ++i) {
        auto* key = new QTableWidgetItem(QString::fromLatin1(keys[i]));
        key->setFlags(Qt::ItemIsEnabled);
        ValueListEditorK->setItem(i, 0, key);
        // Always in edit mode, like the original list's value column.
        auto* edit = new QLineEdit;
        edit->setObjectName(QStringLiteral("ValueK%1").arg(i + 1));
        edit->setFrame(false);
        // The dialog sees the cell's keys and focus changes before the edit does, so it can
        // swallow or replace a character.
        edit->installEventFilter(this);
        ValueListEditorK->setCellWidget(i, 1, edit);
    }

    ImageF_MRZS_III = formulaLabel(this, "ImageF_MRZS_III", CharType::MrzsIII);
    ImageF_Main = formulaLabel(this, "ImageF_Main", CharType::Inverse);
    ImageF_I2T = formulaLabel(this, "ImageF_I2T", CharType::I2T);
    // The three pictures share one place; at most one shows.
    auto* pictures = new QWidget(this);
    pictures->setFixedSize(kPictureArea);
    // With no layout in the container, each label stays at its origin, so the equally sized labels
    // cover one another exactly.
    for (QLabel* label : {ImageF_MRZS_III, ImageF_Main, ImageF_I2T})
        label->setParent(pictures);

    OKBtn = new QPushButton(QStringLiteral("Применить"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Отмена"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    // Only closes: the coefficients stay as they were.
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pictures, 0, Qt::AlignHCenter);
    layout->addWidget(ValueListEditorK);
    layout->addLayout(buttons);
    resize(300, 400);

    FormCurProDlg = this;
}

TFormCurProDlg::~TFormCurProDlg()
{
    // A dialog created later has taken the pointer over, and destroying an older one must not
    // clear it.
    if (FormCurProDlg == this)
        FormCurProDlg = nullptr;
}

// Null for a row outside 1..6. The cast relies on the constructor having put a QLineEdit in column
// 1 of each row.
QLineEdit* TFormCurProDlg::valueEdit(int row) const
{
    if (row < 1 || row > kCoefficients)
        return nullptr;
    return static_cast<QLineEdit*>(ValueListEditorK->cellWidget(row - 1, 1));
}

// 0 means the object is no value cell, which is free for that use because the rows start at 1.
int TFormCurProDlg::rowOf(QObject* edit) const
{
    for (int row = 1; row <= kCoefficients; ++row)
        if (valueEdit(row) == edit)
            return row;
    return 0;
}

// setText also clears the edit's modified flag, so a cell shown here and left untouched is not
// parsed again and Values keeps its number rather than the formatted text's.
void TFormCurProDlg::showValue(int row)
{
    valueEdit(row)->setText(valueText(Values[static_cast<size_t>(row - 1)]));
}

void TFormCurProDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example on restoring a minimised
    // window; reloading then would discard the edits made so far.
    if (!event->spontaneous())
        FormShow();
}

void TFormCurProDlg::FormShow()
{
    ImageF_MRZS_III->hide();
    ImageF_Main->hide();
    ImageF_I2T->hide();
    if (!Row)
        return;
    switch (Row->Type) {
    case CharType::MrzsIII:
        ImageF_MRZS_III->show();
        break;
    case CharType::Inverse:
        ImageF_Main->show();
        break;
    case CharType::I2T:
        ImageF_I2T->show();
        break;
    // Other types show no picture, but their coefficients are still loaded below.
    default:
        break;
    }
    Values = Row->k;
    for (int row = 1; row <= kCoefficients; ++row)
        showValue(row);
}

// A text that does not parse leaves Values alone, and showValue puts the last accepted number
// back: with 0.14 stored, a rejected entry turns into 0.14 again.
void TFormCurProDlg::ValueListEditorKValidate(int row, const QString& text)
{
    if (row < 1 || row > kCoefficients)
        return;
    if (const std::optional<double> value = NumericRules::parse(text))
        Values[static_cast<size_t>(row - 1)] = *value;
    showValue(row);
}

QChar TFormCurProDlg::ValueListEditorKKeyPress(int row, QChar key)
{
    if (key == u' ' || key == u'\r' || key == u'\n') {
        // Takes the cell at once; a text that is no number stays as typed
        // until the cell is left.
        QLineEdit* edit = valueEdit(row);
        if (!edit)
            return {};
        if (const std::optional<double> value = NumericRules::parse(edit->text())) {
            Values[static_cast<size_t>(row - 1)] = *value;
            showValue(row);
        }
        // The null result makes the filter consume the key, so Enter takes the cell without also
        // pressing the default button.
        return {};
    }
    // Point and comma both give the separator in force, so either key of the keyboard works.
    if (key == u'.' || key == u',')
        return NumericRules::separator();
    // Codes below 0x20 are control characters such as Backspace, which the edit must still
    // receive. Letters are refused, the exponent's e included; a minus passes at any position and
    // is left for the parse to judge.
    if (key == u'-' || (key >= u'0' && key <= u'9') || key.unicode() < 0x20)
        return key;
    Beep(600, 100);
    return {};
}

// Copies Values as they stand without reading the cells; a typed text gets there earlier, through
// Enter, a space or the cell losing focus.
void TFormCurProDlg::OKBtnClick()
{
    if (Row)
        Row->k = Values;
    accept();
}

bool TFormCurProDlg::eventFilter(QObject* watched, QEvent* event)
{
    const int row = rowOf(watched);
    if (row == 0)
        return QDialog::eventFilter(watched, event);
    auto* edit = static_cast<QLineEdit*>(watched);
    if (event->type() == QEvent::FocusOut) {
        // Only leaving the cell for another control validates; a menu or
        // another window taking the activation leaves the edit as it is.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason && edit->isModified())
            ValueListEditorKValidate(row, edit->text());
        // The edit still has to process its own loss of focus, so the event is passed on.
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    const std::optional<QChar> typed = NumericRules::typedCharacter(key->key(), key->modifiers(), key->text());
    if (!typed)
        return false;
    const QChar insert = ValueListEditorKKeyPress(row, *typed);
    if (insert.isNull())
        return true;
    // An unchanged character goes to the edit as an ordinary key press. A replaced one is inserted
    // here and the event consumed: with a comma as separator, a typed point enters a comma, and
    // the point itself never arrives.
    if (insert == *typed)
        return false;
    edit->insert(QString(insert));
    return true;
}

// Each present text is handed over as the default for its key, so the captions set by the
// constructor serve where the language has none.
void TFormCurProDlg::LoadLanguage(const IniFile& language)
{
    const QString section = QStringLiteral("CurPro");
    setWindowTitle(language.ReadString(section, QStringLiteral("FormulaWin"), windowTitle()));
    OKBtn->setText(language.ReadString(section, QStringLiteral("Accept"), OKBtn->text()));
    CancelBtn->setText(language.ReadString(section, QStringLiteral("Cancel"), CancelBtn->text()));
    for (int column = 0; column < 2; ++column) {
        QTableWidgetItem* title = ValueListEditorK->horizontalHeaderItem(column);
        title->setText(language.ReadString(section, QStringLiteral("TitleCol_K_%1").arg(column), title->text()));
    }
}
