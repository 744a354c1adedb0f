#pragma once

// What a laid-out line edit or grid has room for, measured the way they
// draw.

#include <QHeaderView>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTableWidget>

// The width the edit draws its text in: its contents rect less the text
// margins and the edit's fixed 2 px a side, as QLineEdit paints.
inline int textRoom(const QLineEdit* edit)
{
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.rect = edit->rect();
    option.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
    const QRect contents = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
    const QMargins margins = edit->textMargins();
    return contents.width() - margins.left() - margins.right() - 2 * 2;
}

// The edit shows text whole: the text and the cursor after it fit.
inline bool showsWhole(const QLineEdit* edit, const QString& text)
{
    return textRoom(edit) >= edit->fontMetrics().horizontalAdvance(text) + 1;
}

// The data rows the grid shows whole without scrolling.
inline int wholeRowsShown(const QTableWidget* grid)
{
    const int room = grid->viewport()->height();
    int rows = 0;
    for (int row = 0; row < grid->rowCount(); ++row) {
        if (grid->rowViewportPosition(row) + grid->rowHeight(row) > room)
            break;
        ++rows;
    }
    return rows;
}
