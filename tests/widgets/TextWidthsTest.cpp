// Texts measured for a column's width only where it matters: a text that may
// be wider than the width asked about is measured exactly, one that cannot
// gives a width not over it.

#include "widgets/TextWidths.h"

#include "support/WidgetApp.h"

#include <QApplication>
#include <QFontMetrics>

#include <gtest/gtest.h>

TEST(TextWidths, MeasuresExactlyWhereATextMayBeWider)
{
    widgetApplication();
    const QFontMetrics metrics(QApplication::font());
    TextWidths widths(metrics);
    for (const QString& text : {QStringLiteral("Channel 12345"), QStringLiteral("0.010000"), QStringLiteral("kV"),
                               QStringLiteral("AV Wa To"), QStringLiteral("Линия 1"), QString()}) {
        const int exact = metrics.horizontalAdvance(text);
        for (const int least : {0, exact / 2, exact - 1, exact, exact + 1, exact * 2 + 20}) {
            const int width = widths.widthIfOver(text, least);
            if (exact > least)
                EXPECT_EQ(width, exact) << text.toStdString() << " over " << least;
            else
                EXPECT_LE(width, least) << text.toStdString() << " under " << least;
        }
    }
}
