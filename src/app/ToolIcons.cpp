/*
 * Builds an icon with its own disabled pictures: toolIcon takes the source's normal picture at
 * each size and stores it unchanged for the enabled modes and greyed by faint for the disabled
 * one.
 */
#include "app/ToolIcons.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>

namespace {

// Grey at a third of the picture's opacity.
QPixmap faint(const QPixmap& pixmap)
{
    // This format holds colours not multiplied by alpha, so grey and opacity can be set
    // independently.
    QImage grey = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < grey.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(grey.scanLine(y));
        for (int x = 0; x < grey.width(); ++x) {
            // Maps brightness 0..255 to 96..223, so even black turns mid-grey.
            const int level = 96 + qGray(line[x]) / 2;
            line[x] = qRgba(level, level, level, qAlpha(line[x]) / 3);
        }
    }
    QPixmap result = QPixmap::fromImage(grey);
    result.setDevicePixelRatio(pixmap.devicePixelRatio());
    return result;
}

} // namespace

QIcon toolIcon(const QIcon& source)
{
    QIcon icon;
    for (const int side : {16, 22, 24, 32}) {
        const QPixmap normal = source.pixmap(side, side, QIcon::Normal, QIcon::Off);
        if (normal.isNull())
            continue;
        icon.addPixmap(normal, QIcon::Normal, QIcon::Off);
        icon.addPixmap(normal, QIcon::Active, QIcon::Off);
        icon.addPixmap(faint(normal), QIcon::Disabled, QIcon::Off);
    }
    return icon;
}
