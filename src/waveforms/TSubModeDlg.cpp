/*
 * Lets the user pick one of five generation regimes in a modal dialog and returns the choice as an
 * index. The button group holds the selection, with item indices as button ids: SetSubMode writes
 * it, ItemIndex reads it, and chooseSubMode does the one before the modal loop and the other after
 * it. The constructor publishes the dialog in SubModeDlg and the destructor withdraws it.
 */
#include "waveforms/TSubModeDlg.h"

#include "app/WindowPlacement.h"
#include "common/IniFile.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QVBoxLayout>

TSubModeDlg* SubModeDlg = nullptr;

namespace {

const char* const ItemTexts[TSubModeDlg::ItemCount] = {"AC", "DC", "AC+DC", "∆AC", "∆DC"};
// Two columns filled top to bottom: AC, DC, AC+DC beside ∆AC, ∆DC.
constexpr int RowsPerColumn = 3;

} // namespace

TSubModeDlg::TSubModeDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SubModeDlg"));
    setWindowTitle(QStringLiteral("Kelvary"));

    RadioGroupSubModes = new QGroupBox(QStringLiteral("Режимы генерации"), this);
    RadioGroupSubModes->setObjectName(QStringLiteral("RadioGroupSubModes"));
    items_ = new QButtonGroup(this);
    auto* grid = new QGridLayout(RadioGroupSubModes);
    for (int i = 0; i < ItemCount; ++i) {
        auto* item = new QRadioButton(QString::fromUtf8(ItemTexts[i]), RadioGroupSubModes);
        item->setObjectName(QStringLiteral("RadioGroupSubModesItem%1").arg(i));
        // The explicit id ties a button to its place in ItemTexts; without it Qt would assign
        // negative ids and lookups by index would fail.
        items_->addButton(item, i);
        // Item 2 lands in row 2, column 0; item 3 in row 0, column 1.
        grid->addWidget(item, i % RowsPerColumn, i / RowsPerColumn);
    }
    SetSubMode(0);

    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(RadioGroupSubModes);
    layout->addLayout(buttons);
    // A dialog border: the size does not change.
    setFixedSize(172, 138);

    SubModeDlg = this;
}

TSubModeDlg::~TSubModeDlg()
{
    // Another instance may have taken the pointer since; its entry must stay.
    if (SubModeDlg == this)
        SubModeDlg = nullptr;
}

void TSubModeDlg::SetSubMode(int index)
{
    if (QAbstractButton* item = items_->button(index)) {
        item->setChecked(true);
        return;
    }
    // An exclusive group never unchecks its last checked button by itself.
    items_->setExclusive(false);
    for (QAbstractButton* item : items_->buttons())
        item->setChecked(false);
    // Exclusive again, so the next click checks one item alone.
    items_->setExclusive(true);
}

int TSubModeDlg::ItemIndex() const
{
    return items_->checkedId();
}

std::optional<int> TSubModeDlg::chooseSubMode(int proposed)
{
    // Overwrites whatever the previous showing left selected, cancelled or not.
    SetSubMode(proposed);
    if (exec() != QDialog::Accepted)
        return std::nullopt;
    return ItemIndex();
}

void TSubModeDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, such as restoring a minimised window; the
    // dialog then keeps its position.
    if (event->spontaneous())
        return;
    centreOnScreen(*this);
    FormShow();
}

void TSubModeDlg::LoadLanguage(const IniFile& language)
{
    RadioGroupSubModes->setTitle(
        language.ReadString(QStringLiteral("ByHandsMode"), QStringLiteral("GenerationMode"), RadioGroupSubModes->title()));
    CancelBtn->setText(language.ReadString(QStringLiteral("CurPro"), QStringLiteral("Cancel"), CancelBtn->text()));
}
