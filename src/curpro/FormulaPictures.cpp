/*
 * Draws the time formula of a characteristic type as a small image. formula builds a tree of
 * nested boxes, Typesetter::measure works out a box's extent from those of its parts, and
 * Typesetter::draw places the parts by the same extents. formulaPicture lowers the font size until
 * the measured tree fits the fixed picture, then draws it centred. Spacing is proportional to the
 * font size, so measure and draw have to keep using the same helpers, or boxes could overlap or
 * leave the picture.
 */
#include "curpro/FormulaPictures.h"

#include "curpro/CharRow.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <vector>

namespace {

// A formula as nested boxes: text, a row of boxes, a stacked fraction, a
// base with a subscript or a superscript, a box in parentheses.
struct Node {
    enum Kind { Text, Row, Fraction, Subscript, Superscript, Parens } kind = Text;
    QString text;
    // The order matters, as measure and draw index it: numerator then denominator, base then
    // script, a single content box for Parens. A Row takes any number of parts and a Text has
    // none.
    std::vector<Node> parts;
};

Node text(const QString& s) { return {Node::Text, s, {}}; }
Node row(std::vector<Node> parts) { return {Node::Row, {}, std::move(parts)}; }
Node fraction(Node numerator, Node denominator) { return {Node::Fraction, {}, {std::move(numerator), std::move(denominator)}}; }
Node subscript(const QString& base, const QString& script) { return {Node::Subscript, {}, {text(base), text(script)}}; }
Node superscript(Node base, const QString& script) { return {Node::Superscript, {}, {std::move(base), text(script)}}; }
Node parens(Node content) { return {Node::Parens, {}, {std::move(content)}}; }

const QString kMinus = QStringLiteral(" \u2212 ");
const QString kTimes = QStringLiteral("\u00B7");

Node setting(const char* quantity) { return subscript(QString::fromLatin1(quantity), QStringLiteral("уст")); }
Node ratio() { return fraction(text(QStringLiteral("I")), setting("I")); }
Node ratioToP() { return superscript(parens(ratio()), QStringLiteral("P")); }

Node formula(int type)
{
    switch (type) {
    // Reads t = Tуст − A·(I/Iуст − 1). With A = 0.5, a current of three times Iуст takes 1 s off
    // Tуст.
    case CharType::MrzsIII:
        return row({text(QStringLiteral("t = ")), setting("T"), text(kMinus + QStringLiteral("A") + kTimes),
                    parens(row({ratio(), text(kMinus + QStringLiteral("1"))}))});
    // Reads t = (A·Tуст + K1) / ((I/Iуст)^P − Q) + B·Tуст + K2; B and K2 stand outside the
    // fraction.
    case CharType::Inverse:
        return row({text(QStringLiteral("t = ")),
                    fraction(row({text(QStringLiteral("A") + kTimes), setting("T"), text(QStringLiteral(" + K1"))}),
                             row({ratioToP(), text(kMinus + QStringLiteral("Q"))})),
                    text(QStringLiteral(" + B") + kTimes), setting("T"), text(QStringLiteral(" + K2"))});
    // Reads t = A·Tуст·ln((I/Iуст)^P / ((I/Iуст)^P − Q)), with fractions inside a fraction.
    case CharType::I2T:
        return row({text(QStringLiteral("t = A") + kTimes), setting("T"), text(kTimes + QStringLiteral("ln")),
                    parens(fraction(ratioToP(), row({ratioToP(), text(kMinus + QStringLiteral("Q"))})))});
    default:
        return {};
    }
}

// Ascent is the height above the baseline and descent the depth below it, so boxes on one line
// combine by taking the larger of each.
struct Extent {
    qreal width = 0;
    qreal ascent = 0;
    qreal descent = 0;
};

// Lays a formula out and draws it with a serif font of one pixel size;
// scripts are smaller, fractions keep the size of their line.
class Typesetter {
public:
    // measure does not touch the painter, so a Typesetter without one can still measure; draw
    // dereferences it and needs one.
    explicit Typesetter(QPainter* painter = nullptr) : painter_(painter) {}

    Extent measure(const Node& node, qreal size) const
    {
        switch (node.kind) {
        case Node::Text: {
            // The font's own ascent and descent count, not those of the letters used, so texts of
            // one size are equally high.
            const QFontMetricsF metrics(font(size));
            return {metrics.horizontalAdvance(node.text), metrics.ascent(), metrics.descent()};
        }
        case Node::Row: {
            Extent e;
            for (const Node& part : node.parts) {
                const Extent p = measure(part, size);
                e.width += p.width;
                e.ascent = std::max(e.ascent, p.ascent);
                e.descent = std::max(e.descent, p.descent);
            }
            return e;
        }
        case Node::Fraction: {
            const Extent n = measure(node.parts[0], size);
            const Extent d = measure(node.parts[1], size);
            // The bar lies axis above the baseline, with a gap between it and each part. At size
            // 20 axis is 6 and gap 2.4, so two parts of ascent 18 and descent 4 give the fraction
            // an ascent of 30.4 and a descent of 18.4.
            return {std::max(n.width, d.width) + pad(size) * 2, axis(size) + gap(size) + n.descent + n.ascent,
                    std::max<qreal>(0, d.ascent + gap(size) + d.descent - axis(size))};
        }
        case Node::Subscript:
        case Node::Superscript: {
            const Extent b = measure(node.parts[0], size);
            const Extent s = measure(node.parts[1], scriptSize(size));
            const qreal shift = scriptShift(node, b, size);
            // A negative shift raises the script, so it adds to the ascent and takes from the
            // descent; the maxima keep the base's own extent where the script stays within it.
            return {b.width + s.width, std::max(b.ascent, s.ascent - shift), std::max(b.descent, s.descent + shift)};
        }
        case Node::Parens: {
            const Extent c = measure(node.parts[0], size);
            return {c.width + parenWidth(size) * 2, c.ascent + gap(size), c.descent + gap(size)};
        }
        }
        return {};
    }

    // origin: the left end of the box's baseline.
    void draw(const Node& node, qreal size, QPointF origin) const
    {
        switch (node.kind) {
        case Node::Text:
            painter_->setFont(font(size));
            painter_->drawText(origin, node.text);
            return;
        case Node::Row:
            for (const Node& part : node.parts) {
                draw(part, size, origin);
                // origin is this call's own copy, so moving it along the baseline does not disturb
                // the caller's position.
                origin.rx() += measure(part, size).width;
            }
            return;
        case Node::Fraction: {
            const Extent whole = measure(node, size);
            const Extent n = measure(node.parts[0], size);
            const Extent d = measure(node.parts[1], size);
            const qreal bar = origin.y() - axis(size);
            painter_->setPen(QPen(Qt::black, std::max<qreal>(1, size / 16)));
            painter_->drawLine(QPointF(origin.x() + pad(size) / 2, bar),
                               QPointF(origin.x() + whole.width - pad(size) / 2, bar));
            draw(node.parts[0], size,
                 QPointF(origin.x() + (whole.width - n.width) / 2, bar - gap(size) - n.descent));
            draw(node.parts[1], size,
                 QPointF(origin.x() + (whole.width - d.width) / 2, bar + gap(size) + d.ascent));
            return;
        }
        case Node::Subscript:
        case Node::Superscript: {
            const Extent b = measure(node.parts[0], size);
            draw(node.parts[0], size, origin);
            draw(node.parts[1], scriptSize(size),
                 QPointF(origin.x() + b.width, origin.y() + scriptShift(node, b, size)));
            return;
        }
        case Node::Parens: {
            const Extent c = measure(node.parts[0], size);
            const qreal top = origin.y() - c.ascent - gap(size);
            const qreal bottom = origin.y() + c.descent + gap(size);
            const qreal w = parenWidth(size);
            drawParen(origin.x() + w * 0.8, origin.x() + w * 0.2, top, bottom, size);
            draw(node.parts[0], size, QPointF(origin.x() + w, origin.y()));
            const qreal right = origin.x() + w + c.width;
            drawParen(right + w * 0.2, right + w * 0.8, top, bottom, size);
            return;
        }
        }
    }

private:
    static QFont font(qreal size)
    {
        QFont f(QStringLiteral("Times New Roman"));
        f.setStyleHint(QFont::Serif);
        // A font's pixel size has to be above 0. Scripts are rounded on their own: size 6 gives
        // 4.2, drawn at 4.
        f.setPixelSize(std::max(1, qRound(size)));
        return f;
    }
    static qreal scriptSize(qreal size) { return size * 0.7; }
    static qreal axis(qreal size) { return size * 0.3; }
    static qreal gap(qreal size) { return size * 0.12; }
    static qreal pad(qreal size) { return size * 0.15; }
    static qreal parenWidth(qreal size) { return size * 0.35; }
    // Down for a subscript, up (negative) for a superscript over the base's top.
    static qreal scriptShift(const Node& node, const Extent& base, qreal size)
    {
        // A superscript's baseline ends 0.35 of the size below the base's top, so a taller base
        // lifts it further. At size 20 and a base ascent of 30 the shift is -23, which is 7 pixels
        // below the top.
        return node.kind == Node::Subscript ? size * 0.25 : -(base.ascent - size * 0.35);
    }

    // A bracket from (end, top) bulging out to `bulge` and back to (end, bottom).
    void drawParen(qreal end, qreal bulge, qreal top, qreal bottom, qreal size) const
    {
        QPainterPath path(QPointF(end, top));
        // The control point lies beyond bulge because the curve goes only halfway towards it. At
        // size 20 the left bracket ends at 5.6 from the box's edge, bulge is 1.4 and the control
        // point 0.14, so the curve's middle comes to 2.87, within the 7 pixels reserved.
        path.quadTo(QPointF(bulge - (end - bulge) * 0.3, (top + bottom) / 2), QPointF(end, bottom));
        painter_->setPen(QPen(Qt::black, std::max<qreal>(1, size / 14)));
        painter_->setBrush(Qt::NoBrush);
        painter_->drawPath(path);
    }

    QPainter* painter_;
};

} // namespace

// An empty size tells formulaPicture that there is nothing to draw. A type given a size here needs
// a case in formula too, or its picture would be plain white.
QSize formulaPictureSize(int type)
{
    switch (type) {
    case CharType::MrzsIII:
        return {164, 57};
    case CharType::Inverse:
        return {219, 80};
    case CharType::I2T:
        return {187, 106};
    default:
        return {};
    }
}

QImage formulaPicture(int type)
{
    const QSize size = formulaPictureSize(type);
    if (size.isEmpty())
        return {};
    QImage image(size, QImage::Format_RGB888);
    // A new QImage has undefined pixels, and the drawing covers only part of them.
    image.fill(Qt::white);

    // The largest type that leaves a small margin on every side.
    const Node f = formula(type);
    const Typesetter measurer;
    constexpr qreal margin = 4;
    qreal fontSize = 22;
    Extent e = measurer.measure(f, fontSize);
    // The size falls from 22 in steps of 0.5 and stops at 6 even if the formula is still too
    // large. For the 164 x 57 picture the box has to come within 156 x 49.
    while (fontSize > 6
           && (e.width > size.width() - 2 * margin || e.ascent + e.descent > size.height() - 2 * margin)) {
        fontSize -= 0.5;
        e = measurer.measure(f, fontSize);
    }

    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(Qt::black);
    const Typesetter typesetter(&painter);
    // draw takes the baseline, not the top edge, hence the added ascent: in a height of 57, ascent
    // 30 and descent 15 leave 6 above, and the baseline is at 36.
    typesetter.draw(f, fontSize,
                    QPointF((size.width() - e.width) / 2, (size.height() - e.ascent - e.descent) / 2 + e.ascent));
    return image;
}
