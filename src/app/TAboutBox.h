#pragma once

#include "app/ModuleWindow.h"

#include <QDialog>

#include <cstdint>
#include <optional>

class QLabel;
class QPushButton;

// "О программе": the product, its version and the USB library's version.
class TAboutBox : public QDialog, public ModuleWindow {
    Q_OBJECT
public:
    // libraryVersion: the USB library's version number when it could be
    // asked for; without it the version label has no hint.
    explicit TAboutBox(std::optional<uint32_t> libraryVersion = std::nullopt, QWidget* parent = nullptr);
    ~TAboutBox() override;

    QString className() const override { return QStringLiteral("TAboutBox"); }
    QWidget* widget() override { return this; }
    void LoadLanguage(const IniFile& language) override;

    void OKButtonClick();

    // The words before the version number ([AboutBox] Version).
    QString VersionCaption = QStringLiteral("Версия:");

    QLabel* ProductName = nullptr;
    QLabel* Version = nullptr;
    QLabel* Copyright = nullptr;
    QLabel* Comments = nullptr;
    QPushButton* OKButton = nullptr;

private:
    void showVersion();
};

// "Library version: 010502": the version in upper-case hexadecimal, at
// least six digits.
QString libraryVersionHint(uint32_t version);

extern TAboutBox* AboutBox;
