#pragma once

#include "app/ModuleStandIn.h"
#include "app/TXQ2FormMain.h"

#include <QString>

// The module and service windows that are not built yet, each a stand-in
// under its own class name, module number and global pointer (set while
// the window exists). A built window replaces its line here.

class TFormAUX : public ModuleStandIn {
    Q_OBJECT
public:
    explicit TFormAUX(QWidget* parent = nullptr);
    ~TFormAUX() override;

    // The caption, the two auxiliary-supply texts and the protocols' label
    // ([AUX_DC] AUX_DC_Off, AUX_DC_now, AUX_for_protocol), each with the
    // text in force as default; then status panel 4 shows the supply in the
    // new language.
    void LoadLanguage(const IniFile& language) override;

    // The label every protocol prints before the auxiliary-supply voltage
    // belongs to the protocol writers; the program points the window at it.
    // Without one the window leaves protocols alone.
};
extern TFormAUX* FormAUX;

class TBlockZashitForm : public ModuleStandIn {
    Q_OBJECT
public:
    explicit TBlockZashitForm(QWidget* parent = nullptr);
    ~TBlockZashitForm() override;
};
extern TBlockZashitForm* BlockZashitForm;

class TFormPass : public ModuleStandIn {
    Q_OBJECT
public:
    explicit TFormPass(QWidget* parent = nullptr);
    ~TFormPass() override;

    // [AdminFunc] Password and Enter for the password label and its
    // button; the caption stays the application title in every language.
    void LoadLanguage(const IniFile& language) override;

    QLabel* LabelPass = nullptr;
    QPushButton* ButtonOK = nullptr;
};
extern TFormPass* FormPass;
