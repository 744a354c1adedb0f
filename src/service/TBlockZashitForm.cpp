#include "service/TBlockZashitForm.h"

#include "common/IniFile.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>

TBlockZashitForm* BlockZashitForm = nullptr;

TBlockZashitForm::TBlockZashitForm(QWidget* parent) : QWidget(parent)
{
    BlockZashitForm = this;
    setObjectName(QStringLiteral("BlockZashitForm"));
    setWindowTitle(QStringLiteral("Блокировка защит прибора"));
}

TBlockZashitForm::~TBlockZashitForm()
{
    if (BlockZashitForm == this)
        BlockZashitForm = nullptr;
}

void TBlockZashitForm::LoadLanguage(const IniFile& language)
{
    setWindowTitle(language.ReadString(QStringLiteral("ProtectionsLock"), QStringLiteral("ProtectionsLockWin"),
                                       windowTitle()));
}

void TBlockZashitForm::ShowProtectionMasks(const ProtectionMaskChecks&) {}
void TBlockZashitForm::attachLink(CommandSender& sender) { sender_ = &sender; }
void TBlockZashitForm::FormShow() {}
void TBlockZashitForm::BitBtnBlockZClick() {}
ProtectionMaskChecks TBlockZashitForm::checks() const { return {}; }
void TBlockZashitForm::showEvent(QShowEvent* event) { QWidget::showEvent(event); }
