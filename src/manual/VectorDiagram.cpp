/*
 * Converts between mouse positions, slider positions, output codes and points on the polar
 * diagram, and paints that diagram and the DC bar chart. The conversions keep no state beyond the
 * width; a phase travels as a code together with an angle, because the code alone cannot tell a
 * turn from its negative counterpart. The drawing routines take a painter and a picture structure,
 * so the widget and the rendered images share them. A scale routine fills the whole square and
 * must run before the vectors or bars. The widget only reports clicks and menu choices through
 * signals, and its owner writes the results back into the picture.
 */
#include "manual/VectorDiagram.h"

#include "common/Numbers.h"
#include "common/OutputCodes.h"

#include <QActionGroup>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QPolygon>

#include <algorithm>
#include <cmath>

namespace {

constexpr double Pi = 3.14159265358979323846;
// The header's radius() and the literal 30 in DrawVectorScale repeat this margin, so all three
// have to change together or vectors will miss the drawn circle.
constexpr int Margin = 15;

int toInt(double x)
{
    return static_cast<int>(roundHalfAway(x));
}

QColor windowColor()
{
    return QApplication::palette().color(QPalette::Base);
}

// The x of each bar's middle (U, I).
void dcBarCentres(const QFontMetrics& fm, int W, const DcPicture& picture, int placement, const QString& suffix,
                  int xs[2])
{
    // The bars keep clear of the scale's labels: U of the voltage maximum's
    // text at the left edge, I of the current maximum's at the right.
    const int uText = fm.horizontalAdvance(FormatFixed(picture.dcMax[0], 15, 2));
    const int iText = fm.horizontalAdvance(FormatFixed(picture.dcMax[1], 15, 3));
    const int u = W / 4;
    const int i = W / 4 + W / 2;
    // For W = 300 the quarter points are 75 and 225 and W / 8 is 37. The left set then stands at
    // 38 + uText and 188, the right set at 112 and 262 - iText. Only the bar next to a label
    // column gives way by that column's width.
    if (!suffix.isEmpty() && placement == DcBarsLeft) {
        xs[0] = u - W / 8 + uText;
        xs[1] = i - W / 8;
    } else if (!suffix.isEmpty() && placement == DcBarsRight) {
        xs[0] = u + W / 8;
        xs[1] = i + W / 8 - iText;
    } else {
        xs[0] = u + uText / 2;
        xs[1] = i - iText / 2;
    }
}

} // namespace

// The smallest width is 32, which leaves a radius of 1, so fromMouse never divides by zero.
// Callers should use width(), as it can differ from the argument.
VectorDiagramMath::VectorDiagramMath(int width) : width_(std::max(width, 2 * Margin + 2)) {}

QPoint VectorDiagramMath::pointAt(QPoint c, double phi, double len)
{
    // Screen y grows downwards, so the angle is negated to turn counter-clockwise. From (150,
    // 150), phi = Pi / 2 and len = 100 give (150, 50).
    return {c.x() + toInt(std::cos(-phi) * len), c.y() + toInt(std::sin(-phi) * len)};
}

QPoint VectorDiagramMath::pointAt(double phi, double len) const
{
    return pointAt(centre(), phi, len);
}

VectorDiagramMath::MouseResult VectorDiagramMath::fromMouse(QPoint pos, double acFraction) const
{
    MouseResult result;
    const QPoint c = centre();
    const double dy = c.y() - pos.y();
    const double dx = pos.x() - c.x();
    // The centre has no direction, so phi and its code are left alone there and phaseSet tells the
    // caller to keep the old phase.
    if (pos != c) {
        result.phaseSet = true;
        result.phi = std::atan2(dy, dx);
        result.phaseCode = phaseCodeTruncated(result.phi);
    }
    const double fraction = std::clamp(acFraction, 0.0, 1.0);
    const double distance = std::sqrt(dy * dy + dx * dx);
    const int R = radius();
    double value = 0.0;
    // Inside the circle the end stays under the mouse and the amplitude grows with the distance.
    // From the circle outwards the end is pulled back onto it and the amplitude holds at the
    // channel's maximum. With R = 135 a distance of 134.5 already rounds to 135 and counts as
    // outside.
    if (roundHalfAway(distance) < R) {
        result.end = pos;
        value = distance / R * fraction * FullScaleCode;
    } else {
        result.end = pointAt(result.phi, R);
        value = fraction * FullScaleCode;
    }
    // Clamped while still 64 bits wide, so the cast to uint32_t cannot wrap.
    result.amplitudeCode = static_cast<uint32_t>(std::clamp<int64_t>(roundHalfAway(value), 0, 0xFFFFFFFFLL));
    return result;
}

QPoint VectorDiagramMath::endFromCodes(uint32_t amplitudeCode, double phi, double acFraction) const
{
    // Written as a negated comparison so that NaN also ends at the centre, along with zero and
    // negative fractions.
    if (!(acFraction > 0.0))
        return centre();
    // The product is formed in double, where a 32-bit code times the radius cannot overflow. For R
    // = 135, a fraction of 0.5 and a code of 2^30, the length is 67.5 and rounds to 68.
    const double len = static_cast<double>(roundHalfAway(amplitudeCode * static_cast<double>(radius())
                                                         / (acFraction * TwoPow32)));
    return pointAt(phi, len);
}

int VectorDiagramMath::amplitudeSliderMax(double acFraction)
{
    const double fraction = std::clamp(acFraction, 0.0, 1.0);
    // One slider position is worth four codes, hence the quarter; amplitudeFromSlider multiplies
    // by the same four. This keeps the range within an int.
    return static_cast<int>(truncToward(fraction * FullScaleCode * 0.25));
}

uint32_t VectorDiagramMath::amplitudeFromSlider(int position)
{
    // A negative position becomes 0 before the cast, which would otherwise turn it into a huge
    // code. The two lowest bits do not survive a round trip: code 7 becomes position 1 and returns
    // as 4.
    return static_cast<uint32_t>(std::max(position, 0)) * 4u;
}

VectorDiagramMath::Phase VectorDiagramMath::phaseFromSlider(int position)
{
    const int p = std::clamp(position, 0, SliderMax);
    Phase phase;
    // The slider covers two turns at eight codes a position, the upper half for positive angles
    // and the lower for negative ones. Position 805306367 lies 2^28 above the middle, giving code
    // 2^31 and phi = Pi.
    if (p > SliderMiddle) {
        phase.code = static_cast<uint32_t>(static_cast<uint64_t>(p - SliderMiddle) * 8u);
        // At SliderMax the product is exactly 2^32 and the code wraps to 0, so the full turn has
        // to be set by hand.
        phase.phi = p == SliderMax ? 2 * Pi : phase.code / TwoPow31 * Pi;
    } else {
        phase.code = static_cast<uint32_t>(static_cast<uint64_t>(p) * 8u);
        // Taking off a full turn makes position 0 equal -2 Pi, and the half ends just below zero.
        phase.phi = phase.code / TwoPow31 * Pi - 2 * Pi;
    }
    return phase;
}

int VectorDiagramMath::phaseToSlider(uint32_t code, double phi)
{
    // The sign of phi picks the half, since the same code serves an angle and that angle less a
    // turn. Code 3221225472 with a negative phi gives 402653184, which phaseFromSlider reads back
    // as -Pi / 2.
    if (phi >= 0.0) {
        // Code 0 means no turn or a full one; only phi tells them apart, and the full turn belongs
        // at the slider's end.
        if (code == 0 && phi > Pi)
            return SliderMax;
        return SliderMiddle + static_cast<int>(code / 8);
    }
    return static_cast<int>(code / 8);
}

uint32_t VectorDiagramMath::frequencyFromSlider(int position)
{
    // Each position is worth 0.4 of a code, and frequencyToSlider's 2.5 is the inverse: position
    // 10 gives code 4 and comes back as 10.
    return static_cast<uint32_t>(roundHalfAway(std::clamp(position, 0, SliderMax) * 0.4));
}

int VectorDiagramMath::frequencyToSlider(uint32_t code)
{
    // The cap is applied in 64 bits, because a large code times 2.5 does not fit an int.
    return static_cast<int>(std::min<int64_t>(truncToward(code * 2.5), SliderMax));
}

int VectorDiagramMath::pageSize(double step, double span, int sliderMax)
{
    if (!(span > 0.0) || !std::isfinite(step) || step <= 0.0)
        return 0;
    // A step of 0.5 in a span of 100 on a 1000-position slider gives 5. A step wider than the span
    // stops at sliderMax.
    return static_cast<int>(std::clamp<int64_t>(roundHalfAway(step * sliderMax / span), 0, sliderMax));
}

void DrawVectorScale(QPainter& painter, int W)
{
    painter.save();
    painter.fillRect(QRect(0, 0, W, W), windowColor());
    painter.setBrush(Qt::NoBrush);
    const QColor grey(128, 128, 128);
    const QColor silver(192, 192, 192);
    painter.setPen(QPen(grey, 1));
    painter.drawEllipse(QRect(QPoint(Margin, Margin), QPoint(W - Margin - 1, W - Margin - 1)));
    painter.setPen(QPen(silver, 1));
    // For W = 300 the insets are 60 and 105, so the circles have radii of 90 and 45, two thirds
    // and one third of the outer 135.
    for (const int inset : {(W - 30) / 6 + Margin, (W - 30) / 3 + Margin})
        painter.drawEllipse(QRect(QPoint(inset, inset), QPoint(W - inset - 1, W - inset - 1)));
    const QPoint c(W / 2, W / 2);
    const double len = (W - 30) / 2;
    // Each line is a whole diameter, so five of them from 30 to 150 degrees cover every direction
    // but the horizontal.
    for (int k = 1; k <= 5; ++k) {
        const double phi = k * 30.0 / 180.0 * Pi;
        painter.drawLine(VectorDiagramMath::pointAt(c, phi, len), VectorDiagramMath::pointAt(c, phi + Pi, len));
    }
    // The grey axes come after the silver lines so that the vertical one covers the 90 degree
    // diameter.
    painter.setPen(QPen(grey, 1));
    painter.drawLine(Margin, W / 2, W - Margin, W / 2);
    painter.drawLine(W / 2, Margin, W / 2, W - Margin);
    const QFontMetrics fm(painter.font());
    const int h = fm.height();
    const QString zero = QStringLiteral("0°");
    painter.drawText(QRect(W - fm.horizontalAdvance(zero), W / 2 - h / 2, fm.horizontalAdvance(zero), h),
                     Qt::AlignLeft | Qt::AlignTop, zero);
    // Centred by the width of "90" alone, which puts the digits on the axis and lets the degree
    // sign hang to the right.
    painter.drawText(QRect(W / 2 - fm.horizontalAdvance(QStringLiteral("90")) / 2, 0, W, h), Qt::AlignLeft | Qt::AlignTop,
                     QStringLiteral("90°"));
    const QString minus90 = QStringLiteral("-90°");
    painter.drawText(QRect(W / 2 - fm.horizontalAdvance(minus90) / 2, W - h, W, h), Qt::AlignLeft | Qt::AlignTop,
                     minus90);
    painter.drawText(QRect(0, W / 2 - h / 2, W, h), Qt::AlignLeft | Qt::AlignTop, QStringLiteral("180°"));
    painter.restore();
}

void DrawVectors(QPainter& painter, int W, const VectorPicture& picture, const QString& suffix)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QPoint c(W / 2, W / 2);
    const QFontMetrics fm(painter.font());
    static const QString names[2] = {QStringLiteral("U"), QStringLiteral("I")};
    for (int ch = 0; ch < 2; ++ch) {
        const QPoint end = picture.end[ch];
        if (end == c)
            continue;
        const QColor color = picture.color[ch];
        // The head and the label's side follow phi while the line follows end, so whoever fills
        // the picture must keep the two in agreement.
        const double phi = picture.phi[ch];
        painter.setPen(QPen(color, 2));
        painter.setBrush(color);
        painter.drawLine(c, end);
        // The arrow head in the vector's own frame, turned by -phi.
        const double cs = std::cos(-phi);
        const double sn = std::sin(-phi);
        // The tip (0, 0) lands on the vector's end, with the other corners 10 back and 4 to either
        // side. For phi = Pi / 2 the corner (-10, -4) moves to (-4, 10) from the end, which is
        // below it on the screen.
        QPolygon head;
        for (const QPointF& p : {QPointF(-10, -4), QPointF(-10, 4), QPointF(0, 0)})
            head << QPoint(end.x() + static_cast<int>(p.x() * cs - p.y() * sn),
                           end.y() + static_cast<int>(p.x() * sn + p.y() * cs));
        painter.setPen(QPen(color, 1));
        painter.drawPolygon(head);
        // Angles run from -2 Pi to 2 Pi, so the upper half of the diagram is also reached at or
        // below -Pi. The label goes on the outer side, away from the line.
        const bool above = (phi >= 0.0 && phi <= Pi) || phi <= -Pi || phi >= 2 * Pi;
        const int top = above ? end.y() - fm.height() : end.y();
        const QString label = names[ch] + suffix;
        painter.drawText(QRect(end.x(), top, fm.horizontalAdvance(label) + 2, fm.height()),
                         Qt::AlignLeft | Qt::AlignTop, label);
    }
    painter.restore();
}

void DrawDcScale(QPainter& painter, int W, const double dcMax[2])
{
    painter.save();
    painter.fillRect(QRect(0, 0, W, W), windowColor());
    const QColor silver(192, 192, 192);
    const QColor grey(128, 128, 128);
    painter.setPen(QPen(silver, 1));
    const QFontMetrics fm(painter.font());
    const int h = fm.height();
    // The lines run from +90% to -90% of the maximum with zero at r = 10. For a maximum of 420 and
    // W = 300, r = 5 is labelled 210.00 at y = 75.
    for (int r = 1; r <= 19; ++r) {
        const int y = W * r / 20;
        painter.drawLine(0, y, W, y);
        const QString u = FormatFixed(dcMax[0] * (1.0 - 0.1 * r), 15, 2);
        const QString i = FormatFixed(dcMax[1] * (1.0 - 0.1 * r), 15, 3);
        painter.drawText(QRect(0, y - h / 2, W, h), Qt::AlignLeft | Qt::AlignTop, u);
        painter.drawText(QRect(0, y - h / 2, W, h), Qt::AlignRight | Qt::AlignTop, i);
    }
    painter.setPen(QPen(grey, 1));
    // The grey zero line starts and ends clear of the zero labels at the two edges.
    painter.drawLine(fm.horizontalAdvance(QStringLiteral("0.00")) + 2, W / 2,
                     W - fm.horizontalAdvance(QStringLiteral("0.000")) - 2, W / 2);
    painter.drawLine(W / 2, 0, W / 2, W);
    painter.restore();
}

void DrawDcBars(QPainter& painter, int W, const DcPicture& picture, int placement, const QString& suffix)
{
    painter.save();
    const QFontMetrics fm(painter.font());
    const int cy = W / 2;
    int xs[2];
    dcBarCentres(fm, W, picture, placement, suffix, xs);
    static const QString names[2] = {QStringLiteral("U"), QStringLiteral("I")};
    for (int ch = 0; ch < 2; ++ch) {
        const double max = picture.dcMax[ch];
        // A maximum of zero or less gives an empty bar instead of a division by zero.
        const double share = max > 0.0 ? picture.value[ch] / max : 0.0;
        const int y = cy - static_cast<int>(roundHalfAway(share * cy));
        const int x = xs[ch];
        painter.setPen(picture.color[ch]);
        painter.setBrush(picture.color[ch]);
        // Ordering y and cy keeps the rectangle upright for negative values, whose bars hang below
        // the middle.
        painter.drawRect(QRect(QPoint(x - 20, std::min(y, cy)), QPoint(x + 20, std::max(y, cy))));
        const int height = std::abs(cy - y);
        // An empty bar gets no label, nor does one so tall that the text beyond its end would not
        // fit inside the square.
        if (height > 0 && height + fm.height() < cy) {
            const int top = y < cy ? y - fm.height() : y;
            painter.drawText(QRect(x - W / 4, top, W / 2, fm.height()), Qt::AlignHCenter | Qt::AlignTop,
                             names[ch] + suffix);
        }
    }
    painter.restore();
}

QImage RenderVectorImage(int width, const VectorPicture& picture)
{
    // A new QImage has undefined pixels; the scale's background fill covers them all, and would
    // wipe the vectors if it came second.
    QImage image(width, width, QImage::Format_RGB32);
    QPainter painter(&image);
    DrawVectorScale(painter, width);
    DrawVectors(painter, width, picture);
    return image;
}

QImage RenderDcImage(int width, const DcPicture& picture)
{
    QImage image(width, width, QImage::Format_RGB32);
    QPainter painter(&image);
    DrawDcScale(painter, width, picture.dcMax);
    DrawDcBars(painter, width, picture);
    return image;
}

VectorDiagramBox::VectorDiagramBox(int width, QWidget* parent) : QWidget(parent), math_(width)
{
    setObjectName(QStringLiteral("PaintBoxVD"));
    // Takes the size from math_, which may have raised the width, so the widget and the geometry
    // agree.
    setFixedSize(math_.width(), math_.width());
    setCursor(Qt::CrossCursor);
    // A vector ending at the centre is skipped by DrawVectors, so the diagram starts out empty.
    for (auto& end : picture_.end)
        end = math_.centre();

    VectorPMenu = new QMenu(this);
    VectorPMenu->setObjectName(QStringLiteral("VectorPMenu"));
    // An action group is exclusive by default, so checking one entry unchecks the other.
    auto* group = new QActionGroup(VectorPMenu);
    PMV_U = VectorPMenu->addAction(QStringLiteral("U"));
    PMV_U->setObjectName(QStringLiteral("PMV_U"));
    PMV_I = VectorPMenu->addAction(QStringLiteral("I"));
    PMV_I->setObjectName(QStringLiteral("PMV_I"));
    int tag = 0;
    for (QAction* item : {PMV_U, PMV_I}) {
        item->setCheckable(true);
        item->setData(tag);
        group->addAction(item);
        // The tag is captured by value, as the variable changes on the next pass and is gone once
        // the constructor returns.
        connect(item, &QAction::triggered, this, [this, tag] { emit vectorChosen(tag); });
        ++tag;
    }
    // setChecked does not emit triggered, so this first choice sends no vectorChosen.
    PMV_U->setChecked(true);

    imageFon_ = QImage(math_.width(), math_.width(), QImage::Format_RGB32);
    QPainter painter(&imageFon_);
    painter.setFont(font());
    DrawVectorScale(painter, math_.width());
}

// Nothing here notices a change made through picture(); the owner has to call update() to have it
// shown.
void VectorDiagramBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawImage(0, 0, imageFon_);
    DrawVectors(painter, math_.width(), picture_);
}

void VectorDiagramBox::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        emit leftButtonAt(event->position().toPoint());
}

void VectorDiagramBox::mouseMoveEvent(QMouseEvent* event)
{
    // Move events carry no single button, so the held ones are tested through buttons().
    if (event->buttons() & Qt::LeftButton)
        emit leftButtonAt(event->position().toPoint());
}

void VectorDiagramBox::contextMenuEvent(QContextMenuEvent* event)
{
    // popup returns at once, and the choice arrives later through vectorChosen.
    VectorPMenu->popup(event->globalPos());
}
