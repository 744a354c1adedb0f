#pragma once

#include "app/ModuleWindow.h"

#include <QDialog>
#include <QString>

#include <optional>

class IniFile;
class QButtonGroup;
class QGroupBox;
class QPushButton;

// The generation sub-mode dialog: asks which regime a manual-control setup
// added to the complex-mode program by hand becomes, proposing the mode
// manual control was in. One instance for the program's whole run.
class TSubModeDlg : public QDialog, public ModuleWindow {
    Q_OBJECT
public:
    // The items of RadioGroupSubModes, in order.
    static constexpr int ItemCount = 5;

    explicit TSubModeDlg(QWidget* parent = nullptr);
    ~TSubModeDlg() override;

    QString className() const override { return QStringLiteral("TSubModeDlg"); }
    QWidget* widget() override { return this; }
    // [ByHandsMode] GenerationMode for the group's caption and [CurPro]
    // Cancel for CancelBtn, each keeping its text where the key is missing;
    // OKBtn stays "OK".
    void LoadLanguage(const IniFile& language) override;

    // Selects item index (0 "AC" .. 4 "∆DC"); any other index leaves none
    // selected.
    void SetSubMode(int index);
    // The selected item; -1 when none is.
    int ItemIndex() const;
    // Nothing to prepare: the dialog shows what SetSubMode proposed.
    void FormShow() {}

    // Proposes item `proposed` and shows the dialog modally. The item
    // selected when it closes with OK (-1 for none), nullopt when it closes
    // any other way (Cancel, Escape, the close box).
    std::optional<int> chooseSubMode(int proposed);

    QGroupBox* RadioGroupSubModes;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QButtonGroup* items_;
};

// The program's sub-mode dialog, while it exists.
extern TSubModeDlg* SubModeDlg;
