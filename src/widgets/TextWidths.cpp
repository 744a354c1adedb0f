#include "widgets/TextWidths.h"

TextWidths::TextWidths(const QFontMetrics& metrics) : metrics_(metrics)
{
    advances_.fill(-1);
}

int TextWidths::widthIfOver(const QString& text, int least)
{
    int sum = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u >= 0x7F)
            return metrics_.horizontalAdvance(text);
        int16_t& advance = advances_[u];
        if (advance < 0)
            advance = int16_t(metrics_.horizontalAdvance(c));
        sum += advance;
    }
    // Shaped, a text of these characters is as wide as the sum of their
    // advances give or take its kerning, a pixel or two: well under least,
    // it is under least.
    if (sum + sum / 8 + 2 <= least)
        return sum;
    return metrics_.horizontalAdvance(text);
}
