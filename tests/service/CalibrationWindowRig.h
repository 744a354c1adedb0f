#pragma once

#include "ServiceWindowRig.h"
#include "service/TFormCalibr.h"
#include "support/HangGuard.h"

#include <QLineEdit>
#include <QTest>

// The calibration window at work: registered as the program registers it,
// connected to the virtual test set on the virtual clock, writing through
// the link's sender. The window edits the program-wide calibration state,
// so the link runs on the program's own state too.
class CalibrationWindowRig : public ServiceWindowRig<TFormCalibr> {
protected:
    QLineEdit* edit(const char* name) const
    {
        QLineEdit* e = window->field(QString::fromLatin1(name));
        EXPECT_NE(e, nullptr) << name;
        return e;
    }
    // Typed and taken with Enter.
    void type(const char* name, const QString& text)
    {
        QLineEdit* e = edit(name);
        e->setFocus();
        e->selectAll();
        QTest::keyClicks(e, text);
        QTest::keyClick(e, Qt::Key_Return);
    }
    // Typed, then the field is left.
    void typeAndLeave(const char* name, const QString& text)
    {
        // Focus moves only inside the active window.
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), HangGuardMs));
        QLineEdit* e = edit(name);
        e->setFocus();
        e->selectAll();
        QTest::keyClicks(e, text);
        edit(name == QLatin1String("LabeledEditAutor") ? "LabeledEditKUa" : "LabeledEditAutor")->setFocus();
    }
    // A delay cell typed and its editor closed (row 0 is output 1).
    void typeCell(int column, int row, const QString& text)
    {
        window->StringGridDOutSetEditText(column, row, text);
        window->StringGridDOutSetEditText(column, row, text);
    }
    QString text(const char* name) const { return window->field(QString::fromLatin1(name))->text(); }
};
