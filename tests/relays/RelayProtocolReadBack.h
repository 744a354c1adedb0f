#pragma once

#include "app/SharedTexts.h"
#include "common/RtfReader.h"

#include "support/DeviceStateReset.h"
#include "support/WidgetApp.h"

#include <QByteArray>
#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

#include <gtest/gtest.h>

// A relay protocol as the report editor reads it back: its plain text and
// every table's cells row by row, non-breaking spaces given as blanks.
struct ReadBack {
    using Table = QList<QStringList>;
    QString text;
    QList<Table> tables;

    // The last table (a relay window's result grid): its size and last row.
    int rows() const { return tables.isEmpty() ? 0 : int(tables.last().size()); }
    int columns() const { return rows() == 0 ? 0 : int(tables.last().first().size()); }
    QStringList lastRow() const { return rows() == 0 ? QStringList() : tables.last().last(); }
};

inline ReadBack readBack(const QByteArray& rtf)
{
    QTextDocument document;
    EXPECT_TRUE(readRtf(rtf, &document));
    ReadBack back;
    const QString plain = document.toPlainText();
    back.text = QString(plain).replace(QChar(0x00A0), QLatin1Char(' '));
    for (QTextFrame* frame : document.rootFrame()->childFrames())
        if (auto* table = qobject_cast<QTextTable*>(frame)) {
            ReadBack::Table cells;
            for (int row = 0; row < table->rows(); ++row) {
                QStringList line;
                for (int col = 0; col < table->columns(); ++col) {
                    const QTextTableCell cell = table->cellAt(row, col);
                    line.append(plain.mid(cell.firstPosition(), cell.lastPosition() - cell.firstPosition())
                                    .replace(QChar(0x00A0), QLatin1Char(' ')));
                }
                cells.append(line);
            }
            back.tables.append(cells);
        }
    return back;
}

// A line as read back, written with '~' for its non-breaking spaces.
inline QString nb(const char* text)
{
    return QString::fromUtf8(text).replace(QLatin1Char('~'), QLatin1Char(' '));
}

// The relay protocols are written in a Russian locale with the built-in
// shared texts, on a device state of its own.
class RelayProtocolFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        widgetApplication();
        resetDeviceState();
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        sharedTexts().resetToBuiltIn();
    }
    void TearDown() override
    {
        QLocale::setDefault(QLocale::c());
        sharedTexts().resetToBuiltIn();
        resetDeviceState();
    }
};
