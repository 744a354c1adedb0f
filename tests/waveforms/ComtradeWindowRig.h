#pragma once

// The digigrams window on its own, without a link, driven through its
// handlers; boxes, dialogs and beeps recorded.

#include "app/SharedTexts.h"
#include "device/DeviceState.h"
#include "platform/Sound.h"
#include "waveforms/ComtradeTexts.h"
#include "waveforms/TFormComtrade.h"

#include "support/DeviceStateReset.h"
#include "support/RecordingDialogs.h"
#include "support/WidgetApp.h"

#include <QLineEdit>
#include <QLocale>
#include <QStringList>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <memory>

class ComtradeWindow : public ::testing::Test {
protected:
    ComtradeWindow()
    {
        widgetApplication();
        QLocale::setDefault(QLocale::c());
        resetDeviceState();
        window = std::make_unique<TFormComtrade>();
    }
    ~ComtradeWindow() override
    {
        window.reset();
        sharedTexts().resetToBuiltIn();
        setComtradeTexts(ComtradeTexts());
        resetDeviceState();
        QLocale::setDefault(QLocale::system());
    }

    QLineEdit* edit(const char* name) const { return window->field(QString::fromLatin1(name)); }
    // Types a text and confirms it with Enter (enter) or by leaving the field.
    QString type(const char* name, const QString& text, bool enter = true)
    {
        edit(name)->setText(text);
        window->FieldAccepted(QString::fromLatin1(name), enter);
        return edit(name)->text();
    }
    static QStringList headers(const QTableWidget* grid)
    {
        QStringList out;
        for (int column = 0; column < grid->columnCount(); ++column)
            out << grid->horizontalHeaderItem(column)->text();
        return out;
    }

    SoundRecorder sounds;
    RecordingDialogs dialogs;
    std::unique_ptr<TFormComtrade> window;
};

