#pragma once

#include <QFontMetrics>
#include <QString>

#include <array>
#include <cstdint>

// Widths of texts in one font for columns as wide as their widest text,
// measured only where the measure can matter. A text shaped and measured
// costs a layout of its own (some tens of microseconds, a buffer made and
// let go), and most texts of a long listing are well narrower than their
// column already, which the sum of their characters' advances, kept per
// character, tells at once.
class TextWidths {
public:
    explicit TextWidths(const QFontMetrics& metrics);

    // The width of text where it may be more than least; otherwise some
    // width not more than least.
    int widthIfOver(const QString& text, int least);

private:
    QFontMetrics metrics_;
    // The advances of the printable ASCII characters, -1 until measured.
    std::array<int16_t, 128> advances_;
};
