/*
 * Shows a window of tick lists in which the operator chooses which protections, sensors and
 * channels of the test set to switch off. The masks pass between the lists and the shared
 * DeviceState as a TProtectionCommand, with ProtectionMaskChecks as the form the widgets
 * understand. On showing, the window asks the test set for its masks if the link is ready, and
 * otherwise displays the stored ones. Applying asks for confirmation, stores the new masks, sends
 * them if it can and closes. Sending needs attachLink to have been called first; the constructor
 * does so when the main form already exists.
 */
#include "service/TBlockZashitForm.h"

#include "app/DeviceReplies.h"
#include "app/TXQ2FormMain.h"
#include "app/WindowPlacement.h"
#include "common/DeviceRecords.h"
#include "common/IniFile.h"
#include "device/CommandSender.h"
#include "device/DeviceState.h"
#include "device/LinkSender.h"
#include "device/Protocol.h"
#include "device/ProtocolTexts.h"
#include "platform/Dialogs.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

TBlockZashitForm* BlockZashitForm = nullptr;

namespace {

// The order is part of the data: row i is paired with mark i of the same group in setChecks and
// readChecks, and with the language key ending in i. Reordering the texts alone would attach a
// caption to another protection.
const char* const ChannelItems[] = {"Закорачивание цепи напряжения", "Разрыв токовой цепи",
                                    "Перегрев канала напряжения", "Защита канала тока"};
const char* const DatchikiItems[] = {"Датчик отказа канала напряжения", "Датчик заземления", "Датчик выключения"};
const char* const BlockingItems[] = {"Канал напряжения", "Канал тока"};

// The captions hold Cyrillic and so are decoded as UTF-8, while the object names are plain ASCII.
// The parent owns the label.
QLabel* label(QWidget* parent, const char* name, const char* text)
{
    auto* l = new QLabel(QString::fromUtf8(text), parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

// N is deduced from the array, so the height follows the number of texts: with 4 items, rows of 18
// pixels and a frame of 1, it is 18 * 4 + 2 * 1 + 4 = 78.
template <size_t N>
QListWidget* checkList(QWidget* parent, const char* name, const char* const (&items)[N])
{
    auto* list = new QListWidget(parent);
    list->setObjectName(QString::fromLatin1(name));
    for (const char* text : items) {
        auto* item = new QListWidgetItem(QString::fromUtf8(text), list);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        // An item without a check state shows no check box, so the flag above is not enough by
        // itself.
        item->setCheckState(Qt::Unchecked);
    }
    // Every item visible without scrolling.
    list->setFixedHeight(list->sizeHintForRow(0) * int(N) + 2 * list->frameWidth() + 4);
    list->setMinimumWidth(320);
    return list;
}

// The marks array must hold at least as many entries as the list has rows; the row count sets how
// far it is read.
void setChecks(QListWidget* list, const bool* marks)
{
    for (int i = 0; i < list->count(); ++i)
        list->item(i)->setCheckState(marks[i] ? Qt::Checked : Qt::Unchecked);
}

void readChecks(const QListWidget* list, bool* marks)
{
    for (int i = 0; i < list->count(); ++i)
        marks[i] = list->item(i)->checkState() == Qt::Checked;
}

} // namespace

TBlockZashitForm::TBlockZashitForm(QWidget* parent) : QWidget(parent)
{
    BlockZashitForm = this;
    setObjectName(QStringLiteral("BlockZashitForm"));
    setWindowTitle(QStringLiteral("Блокировка защит прибора"));
    // The masks start cleared; the connect sequence then asks the test set
    // for its own.
    deviceState().setProtectionCommand(TProtectionCommand{});

    auto* top = new QVBoxLayout(this);
    StaticTextLP = label(this, "StaticTextLP",
                         "Работа при отключенных защитах может привести к выходу из строя оборудования!");
    QFont bold = StaticTextLP->font();
    bold.setBold(true);
    StaticTextLP->setFont(bold);
    StaticTextMark = label(this, "StaticTextMark", "Отметьте защиты, датчики и/или каналы, которые хотите отключить.");
    StaticTextMark->setFrameShape(QFrame::Panel);
    StaticTextMark->setFrameShadow(QFrame::Sunken);
    for (QLabel* text : {StaticTextLP, StaticTextMark}) {
        text->setAlignment(Qt::AlignCenter);
        text->setWordWrap(true);
        top->addWidget(text);
    }
    LabelChannels = label(this, "LabelChannels", "Защиты каналов:");
    CheckListBoxChannels = checkList(this, "CheckListBoxChannels", ChannelItems);
    LabelDatchiki = label(this, "LabelDatchiki", "Датчики:");
    CheckListBoxDatchiki = checkList(this, "CheckListBoxDatchiki", DatchikiItems);
    LabelBlocking = label(this, "LabelBlocking", "Блокировка каналов:");
    CheckListBoxBlocking = checkList(this, "CheckListBoxBlocking", BlockingItems);
    for (auto [caption, list] : {std::pair{LabelChannels, CheckListBoxChannels},
                                 std::pair{LabelDatchiki, CheckListBoxDatchiki},
                                 std::pair{LabelBlocking, CheckListBoxBlocking}}) {
        caption->setBuddy(list);
        top->addWidget(caption);
        top->addWidget(list);
        list->installEventFilter(this);
    }
    BitBtnBlockZ = new QPushButton(QStringLiteral("Применить"), this);
    BitBtnBlockZ->setObjectName(QStringLiteral("BitBtnBlockZ"));
    // Outside a QDialog this flag does not make Enter press the button; keyPressEvent does that.
    BitBtnBlockZ->setDefault(true);
    top->addWidget(BitBtnBlockZ, 0, Qt::AlignHCenter);
    connect(BitBtnBlockZ, &QPushButton::clicked, this, [this] { BitBtnBlockZClick(); });

    // The window keeps to the layout's size hint, so it follows longer or shorter translated texts
    // and the user cannot resize it.
    top->setSizeConstraint(QLayout::SetFixedSize);

    if (XQ2FormMain)
        attachLink(XQ2FormMain->link().sender());
}

TBlockZashitForm::~TBlockZashitForm()
{
    // Cleared only while it still points here, so destroying an older form does not wipe the
    // pointer to a newer one.
    if (BlockZashitForm == this)
        BlockZashitForm = nullptr;
}

void TBlockZashitForm::attachLink(CommandSender& sender)
{
    // Only the address is kept: the sender must outlive this form or be replaced by another call.
    sender_ = &sender;
}

void TBlockZashitForm::LoadLanguage(const IniFile& language)
{
    const QString section = QStringLiteral("ProtectionsLock");
    // The text now shown is handed over as the default for its key.
    auto read = [&](const QString& key, const QString& now) { return language.ReadString(section, key, now); };
    setWindowTitle(read(QStringLiteral("ProtectionsLockWin"), windowTitle()));
    StaticTextLP->setText(read(QStringLiteral("StaticTextAboutLP"), StaticTextLP->text()));
    StaticTextMark->setText(read(QStringLiteral("StaticTextMark"), StaticTextMark->text()));
    LabelChannels->setText(read(QStringLiteral("ChannelsProtections"), LabelChannels->text()));
    LabelDatchiki->setText(read(QStringLiteral("Detectors"), LabelDatchiki->text()));
    LabelBlocking->setText(read(QStringLiteral("ChannelsBlocking"), LabelBlocking->text()));
    // setText leaves an item's check mark as it is.
    auto items = [&](const QString& key, QListWidget* list) {
        // The row number is appended to the caption's key: ChannelsProtections names the label,
        // ChannelsProtections0 to ChannelsProtections3 its four items.
        for (int i = 0; i < list->count(); ++i)
            list->item(i)->setText(read(key + QString::number(i), list->item(i)->text()));
    };
    items(QStringLiteral("ChannelsProtections"), CheckListBoxChannels);
    items(QStringLiteral("Detectors"), CheckListBoxDatchiki);
    items(QStringLiteral("ChannelsBlocking"), CheckListBoxBlocking);
    BitBtnBlockZ->setText(language.ReadString(QStringLiteral("Strings"), QStringLiteral("Apply"), BitBtnBlockZ->text()));
    AreYouSure = read(QStringLiteral("AreYouSure"), AreYouSure);
}

// Overwrites the ticks in all three lists, including ones the user has set but not applied.
void TBlockZashitForm::ShowProtectionMasks(const ProtectionMaskChecks& checks)
{
    setChecks(CheckListBoxChannels, checks.Channels);
    setChecks(CheckListBoxDatchiki, checks.Datchiki);
    setChecks(CheckListBoxBlocking, checks.Blocking);
}

ProtectionMaskChecks TBlockZashitForm::checks() const
{
    ProtectionMaskChecks marks;
    readChecks(CheckListBoxChannels, marks.Channels);
    readChecks(CheckListBoxDatchiki, marks.Datchiki);
    readChecks(CheckListBoxBlocking, marks.Blocking);
    return marks;
}

bool TBlockZashitForm::canSend() const
{
    // The pointer is tested first, so callers may use sender_ without a check of their own once
    // this returns true.
    return sender_ && deviceState().linkReady();
}

void TBlockZashitForm::FormShow()
{
    if (!canSend()) {
        ShowProtectionMasks(protectionMaskChecks(deviceState().protectionCommand()));
        return;
    }
    // The test set's answer sets the marks; until it comes the lists stay
    // as they are.
    const uint8_t query = cmdQueryProtections;
    // A failed query is reported and changes no marks, so the lists may then differ from what the
    // test set holds.
    if (sender_->send(&query, 1) != FT_OK)
        dialogs().showError(this, QString(), writeErrorText(cmdQueryProtections));
}

void TBlockZashitForm::BitBtnBlockZClick()
{
    // Any answer but Yes leaves before anything is stored or sent, and the window stays open with
    // its ticks.
    if (dialogs().askYesNo(this, QCoreApplication::applicationName(), AreYouSure) != Dialogs::Answer::Yes)
        return;
    const TProtectionCommand command = protectionCommandOf(checks());
    // Stored first: a send that fails or cannot happen now leaves the masks
    // for the next connect (or Apply) to send.
    deviceState().setProtectionCommand(command);
    if (canSend()) {
        // Held in a local so that the pointer and the size passed to send describe one buffer that
        // lives through the call.
        const auto bytes = command.bytes();
        if (sender_->send(bytes.data(), bytes.size()) != FT_OK)
            dialogs().showMessage(this, writeErrorText(cmdSetProtections));
    }
    // Reached after a failed send or without a link too, since the masks are already stored by
    // then.
    close();
}

void TBlockZashitForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored. Handling them would move the window and could replace ticks not yet applied.
    if (event->spontaneous())
        return;
    centreOnScreen(*this);
    FormShow();
}

void TBlockZashitForm::keyPressEvent(QKeyEvent* event)
{
    // Apply is the window's default button.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Going through click() runs the same handler as the mouse, so the confirmation is still
        // asked.
        BitBtnBlockZ->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool TBlockZashitForm::eventFilter(QObject* watched, QEvent* event)
{
    auto* list = qobject_cast<QListWidget*>(watched);
    if (list && event->type() == QEvent::FocusIn) {
        // The entered list shows the focus on its first item...
        list->setCurrentRow(0);
    } else if (list && event->type() == QEvent::FocusOut) {
        // ...and the left one keeps no item highlighted.
        list->setCurrentRow(-1);
        list->clearSelection();
    }
    // The event is passed on rather than consumed, so the lists still do their own focus handling.
    return QWidget::eventFilter(watched, event);
}
