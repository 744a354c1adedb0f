#include "service/TFormPass.h"

#include "common/IniFile.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

TFormPass* FormPass = nullptr;

TFormPass::TFormPass(QWidget* parent) : QWidget(parent)
{
    FormPass = this;
    setObjectName(QStringLiteral("FormPass"));
    setWindowTitle(QApplication::applicationName());
    LabelPass = new QLabel(QStringLiteral("Пароль:"), this);
    LabelPass->setObjectName(QStringLiteral("LabelPass"));
    ButtonOK = new QPushButton(QStringLiteral("Ввод"), this);
    ButtonOK->setObjectName(QStringLiteral("ButtonOK"));
    auto* row = new QHBoxLayout(this);
    row->addWidget(LabelPass);
    row->addWidget(ButtonOK);
}

TFormPass::~TFormPass()
{
    if (FormPass == this)
        FormPass = nullptr;
}

void TFormPass::LoadLanguage(const IniFile& language)
{
    const QString section = QStringLiteral("AdminFunc");
    LabelPass->setText(language.ReadString(section, QStringLiteral("Password"), LabelPass->text()));
    ButtonOK->setText(language.ReadString(section, QStringLiteral("Enter"), ButtonOK->text()));
}

void TFormPass::ShowServiceCommands(bool) {}
void TFormPass::attachLink(CommandSender& sender, UploadStarter startUpload)
{
    sender_ = &sender;
    startUpload_ = std::move(startUpload);
}
void TFormPass::ButtonOKClick() {}
void TFormPass::ButtonComClick() {}
void TFormPass::FormClose() {}
void TFormPass::closeEvent(QCloseEvent* event)
{
    FormClose();
    QWidget::closeEvent(event);
}
