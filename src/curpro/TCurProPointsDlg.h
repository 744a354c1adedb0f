#pragma once

#include "app/ModuleWindow.h"
#include "common/GridEditCommit.h"
#include "curpro/CharRow.h"

#include <QDialog>
#include <QString>

#include <optional>
#include <vector>

class IniFile;
class QPushButton;
class QTableWidget;

// The point-table dialog ("Точки"): edits the points of a table
// characteristic (type 12) on a working copy.
//
// Rows in the handlers count the grid's title row, as the window does:
// row r (1..) is WorkPoints[r - 1] and the QTableWidget's row r - 1 (its
// header is no row). Column 0 is the current X, column 1 the time Y.
class TCurProPointsDlg : public QDialog, public ModuleWindow {
    Q_OBJECT
public:
    explicit TCurProPointsDlg(QWidget* parent = nullptr);
    ~TCurProPointsDlg() override;

    QString className() const override { return QStringLiteral("TCurProPointsDlg"); }
    QWidget* widget() override { return this; }
    // [CurPro] Points, Accept, Cancel, Add, Delete; the column titles from
    // the shared texts.
    void LoadLanguage(const IniFile& language) override;

    void FormShow();
    void ButtonAddClick();
    void ButtonDeleteClick();
    // Every report of the grid; only a repeated text is taken (GridEditCommit).
    void StringGridPointsSetEditText(int col, int row, const QString& text);
    // '.' and ',' become the locale's separator, digits and control keys
    // pass; any other key (the minus too) beeps and is refused.
    std::optional<QChar> StringGridPointsKeyPress(QChar key);
    void OKBtnClick();
    void CancelBtnClick();

    // The characteristic being edited, set before each showing; not owned.
    TCharRow* Row = nullptr;
    // The points being edited, in grid order.
    std::vector<TCharPoint> WorkPoints;
    // The window's limits the edits are held to (its Imax and Tmax), set
    // by the window before each showing.
    double WindowImax = 10;
    double WindowTmax = 200;

    QTableWidget* StringGridPoints;
    QPushButton* ButtonAdd;
    QPushButton* ButtonDelete;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;

protected:
    void showEvent(QShowEvent* event) override;
    // Escape presses the cancel button (a frame close only hides).
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Writes point row - 1 into grid row `row`.
    void showPoint(int row);
    void setCell(int col, int row, const QString& text);

    GridEditCommit editCommit_;
};

// The program's point-table dialog, while it exists.
extern TCurProPointsDlg* CurProPointsDlg;
