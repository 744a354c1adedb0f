/*
 * Paints the mark with antialiased strokes on a transparent ground, so the cell's own background
 * shows around it.
 */
#include "waveforms/CellMarks.h"

#include <QColor>
#include <QPainter>
#include <QPen>

QPixmap checkBoxMark(bool set)
{
    QPixmap pixmap(14, 14);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 1.2));
    // From 1.5 to 12.5 on both axes, which leaves equal margins in the 14-pixel pixmap.
    painter.drawRect(QRectF(1.5, 1.5, 11, 11));
    painter.setPen(QPen(set ? QColor(0, 110, 0) : QColor(170, 0, 0), 2));
    if (set) {
        painter.drawLine(QPointF(4, 7), QPointF(6.5, 10));
        painter.drawLine(QPointF(6.5, 10), QPointF(11, 4));
    } else {
        painter.drawLine(QPointF(4, 4), QPointF(10, 10));
        painter.drawLine(QPointF(10, 4), QPointF(4, 10));
    }
    return pixmap;
}
