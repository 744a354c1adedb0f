#pragma once

#include "app/ModuleWindow.h"
#include "curpro/CharRow.h"

#include <QChar>
#include <QDialog>
#include <QString>

#include <array>

class IniFile;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

// The coefficient dialog ("Формула"): edits A, B, P, Q, K1, K2 of a
// characteristic of type 9, 10 or 11 on a copy and shows the type's formula.
// The value rows are numbered 1..6 in the handlers (row r is coefficient
// r - 1), as the list's title row is row 0.
class TFormCurProDlg : public QDialog, public ModuleWindow {
    Q_OBJECT
public:
    explicit TFormCurProDlg(QWidget* parent = nullptr);
    ~TFormCurProDlg() override;

    QString className() const override { return QStringLiteral("TFormCurProDlg"); }
    QWidget* widget() override { return this; }
    // [CurPro] FormulaWin, Accept, Cancel, TitleCol_K_0, TitleCol_K_1.
    void LoadLanguage(const IniFile& language) override;

    void FormShow();
    // The user left an edited value cell.
    void ValueListEditorKValidate(int row, const QString& text);
    // A key typed into the value cell of a row: the character the cell
    // takes, or a null QChar when the key is swallowed. Enter (and a space)
    // takes the cell at once.
    QChar ValueListEditorKKeyPress(int row, QChar key);
    void OKBtnClick();

    // The editor of a value row (1..6).
    QLineEdit* valueEdit(int row) const;

    // The characteristic being edited, set before each showing; not owned.
    TCharRow* Row = nullptr;
    // The working copy of the coefficients, A, B, P, Q, K1, K2.
    std::array<double, 6> Values{};

    QTableWidget* ValueListEditorK;
    QLabel* ImageF_MRZS_III;
    QLabel* ImageF_Main;
    QLabel* ImageF_I2T;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showValue(int row);
    int rowOf(QObject* edit) const;
};

// The program's coefficient dialog, while it exists.
extern TFormCurProDlg* FormCurProDlg;
