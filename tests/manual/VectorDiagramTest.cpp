#include "manual/VectorDiagram.h"

#include "common/Numbers.h"
#include "device/DeviceState.h"
#include "manual/TByHandsMod.h"
#include "support/HangGuard.h"
#include "support/WidgetApp.h"

#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QImage>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPalette>
#include <QSlider>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

namespace {

constexpr double Pi = 3.14159265358979323846;
constexpr int Margin = 15;
using M = VectorDiagramMath;

TEST(VectorDiagramMath, MouseClicks)
{
    const M math(300); // centre (150, 150), R 135
    ASSERT_EQ(math.centre(), QPoint(150, 150));
    ASSERT_EQ(math.radius(), 135);
    struct Case {
        QPoint pos;
        double fraction;
        bool phaseSet;
        uint32_t phaseCode;
        uint32_t amplitude;
        QPoint end;
    };
    const Case cases[] = {
        // At the centre: phase kept, amplitude 0.
        {{150, 150}, 1.0, false, 0, 0u, {150, 150}},
        // Outside the circle: AC maximum, end on the circle at the click's angle.
        {{400, 150}, 1.0, true, 0, 4294967295u, {285, 150}},
        {{150, 0}, 1.0, true, 0x40000000u, 4294967295u, {150, 15}},
        {{150, 299}, 0.5, true, 0xC0000000u, 2147483648u, {150, 285}},
        {{0, 150}, 1.0, true, 0x80000000u, 4294967295u, {15, 150}},
        // Inside: the exact distance over R.
        {{150 + 54, 150}, 1.0, true, 0, static_cast<uint32_t>(std::llround(54.0 / 135 * 4294967295.0)), {204, 150}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.pos.x()) + "," + std::to_string(c.pos.y()));
        const M::MouseResult r = math.fromMouse(c.pos, c.fraction);
        EXPECT_EQ(r.phaseSet, c.phaseSet);
        if (c.phaseSet) {
            EXPECT_EQ(r.phaseCode, c.phaseCode);
        }
        EXPECT_EQ(r.amplitudeCode, c.amplitude);
        EXPECT_EQ(r.end, c.end);
    }
}

TEST(VectorDiagramMath, SliderMappings)
{
    // Phase: top 360, bottom -360, middle about 0.
    struct PhaseCase {
        int position;
        double degrees;
        uint32_t code;
    };
    const PhaseCase phases[] = {
        {M::SliderMax, 360.0, 0u},
        {0, -360.0, 0u},
        {M::SliderMiddle + 1, 8.0 / 2147483648.0 * 180.0, 8u},
        {M::SliderMiddle + 0x08000000, 90.0, 0x40000000u},
        {0x18000000, -90.0, 0xC0000000u},
    };
    for (const PhaseCase& c : phases) {
        SCOPED_TRACE(c.position);
        const M::Phase p = M::phaseFromSlider(c.position);
        EXPECT_EQ(p.code, c.code);
        EXPECT_NEAR(p.phi * 180.0 / Pi, c.degrees, 1e-9);
        EXPECT_EQ(M::phaseToSlider(p.code, p.phi), c.position);
    }
    EXPECT_EQ(FormatFixed(M::phaseFromSlider(M::SliderMiddle).phi * 180 / Pi, 5, 2), QStringLiteral("0.00"));

    // Frequency: top 1000 Hz, bottom 0.
    EXPECT_EQ(M::frequencyFromSlider(M::SliderMax), 429496729u);
    EXPECT_EQ(FormatFixed(429496729u * 10000.0 / 4294967296.0, 6, 2), QStringLiteral("1000.00"));
    EXPECT_EQ(M::frequencyFromSlider(0), 0u);
    EXPECT_EQ(M::frequencyToSlider(21474836), 53687090);

    // Amplitude: a quarter of the code.
    EXPECT_EQ(M::amplitudeSliderMax(1.0), 1073741823);
    EXPECT_EQ(M::amplitudeSliderMax(0.5), 536870911);
    EXPECT_EQ(M::amplitudeFromSlider(M::amplitudeToSlider(4000000003u)), 4000000000u);

    // Steps of 0 (or a damaged span) give no page: clicks do not move.
    EXPECT_EQ(M::pageSize(0.0, 300.0), 0);
    EXPECT_EQ(M::pageSize(1.0, 0.0), 0);
    EXPECT_EQ(M::pageSize(1.0, 720.0), 1491308);
    EXPECT_EQ(M::pageSize(300.0, 300.0), M::SliderMax);
}

TEST(VectorDiagramMath, EndPointFromCodes)
{
    const M math(300);
    EXPECT_EQ(math.endFromCodes(0xFFFFFFFFu, 0.0, 1.0), QPoint(285, 150));
    EXPECT_EQ(math.endFromCodes(0x80000000u, Pi / 2, 1.0), QPoint(150, 150 - 68));
    EXPECT_EQ(math.endFromCodes(0x80000000u, Pi / 2, 0.5), QPoint(150, 15));
    EXPECT_EQ(math.endFromCodes(12345u, 1.0, 0.0), math.centre());
}

// ---- the drawings, rendered into images

constexpr int W = 300;
const QColor Red(255, 0, 0);
const QColor Blue(0, 0, 255);
const QColor Grey(128, 128, 128);
const QColor Silver(192, 192, 192);

// Antialiased lines and text blend their colour into the background; a
// pixel counts as drawn in a pure colour when that channel leads clearly.
bool reddish(QRgb p) { return qRed(p) > 150 && qGreen(p) < 110 && qBlue(p) < 110; }
bool bluish(QRgb p) { return qBlue(p) > 150 && qRed(p) < 110 && qGreen(p) < 110; }

int countIn(const QImage& image, QRect area, const std::function<bool(QRgb)>& is)
{
    int n = 0;
    area = area.intersected(image.rect());
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += is(image.pixel(x, y)) ? 1 : 0;
    return n;
}

// Whether the colour is found within one pixel of p (the exact pixel of a
// non-antialiased circle or slanted line depends on the rasteriser).
bool colourNear(const QImage& image, QPoint p, const QColor& colour)
{
    return countIn(image, QRect(p - QPoint(1, 1), QSize(3, 3)), [&](QRgb c) { return c == colour.rgb(); }) > 0;
}

class DiagramDrawing : public ::testing::Test {
protected:
    void SetUp() override
    {
        widgetApplication();
        font = QApplication::font();
        base = QApplication::palette().color(QPalette::Base).rgb();
    }

    // An image painted the way the protocol and the ramp page paint,
    // with the painter's font known to the test.
    QImage paint(const std::function<void(QPainter&)>& draw)
    {
        QImage image(W, W, QImage::Format_RGB32);
        image.fill(Qt::black); // anything the drawing leaves shows
        QPainter painter(&image);
        painter.setFont(font);
        draw(painter);
        return image;
    }
    QFont font;
    QRgb base = 0;
};

TEST_F(DiagramDrawing, VectorScale)
{
    const QImage image = paint([](QPainter& p) { DrawVectorScale(p, W); });
    // Filled with the window colour; the corners hold nothing else.
    for (const QPoint corner : {QPoint(0, 0), QPoint(W - 1, 0), QPoint(0, W - 1), QPoint(W - 1, W - 1)})
        EXPECT_EQ(image.pixel(corner), base);
    // The grey axes from 15 to W - 15 through the centre.
    for (int t = Margin; t <= W - Margin; t += 5) {
        EXPECT_EQ(image.pixel(t, W / 2), Grey.rgb()) << "x " << t;
        EXPECT_EQ(image.pixel(W / 2, t), Grey.rgb()) << "y " << t;
    }
    // The grey outer circle (R 135), the silver circles of 2R/3 and R/3 and
    // the silver diameters at 30 and 150 degrees, met at 45 degrees (circles)
    // and at R/2 (diameters).
    const VectorDiagramMath math(W);
    const double q = Pi / 4;
    EXPECT_TRUE(colourNear(image, math.pointAt(q, 135 - 0.5), Grey));
    EXPECT_TRUE(colourNear(image, math.pointAt(q + Pi, 135 - 0.5), Grey));
    EXPECT_TRUE(colourNear(image, math.pointAt(q, 90 - 0.5), Silver));
    EXPECT_TRUE(colourNear(image, math.pointAt(-q, 45 - 0.5), Silver));
    EXPECT_TRUE(colourNear(image, math.pointAt(Pi / 6, 67), Silver));
    EXPECT_TRUE(colourNear(image, math.pointAt(Pi / 6 + Pi, 67), Silver));
    EXPECT_TRUE(colourNear(image, math.pointAt(5 * Pi / 6, 67), Silver));
    // Nothing at 45 degrees between the circles: no diameter there.
    EXPECT_EQ(image.pixel(math.pointAt(q, 112)), base);
    // The four angle labels in grey, each at its edge.
    const int h = QFontMetrics(font).height();
    auto greyText = [](QRgb c) { return qRed(c) == qGreen(c) && qGreen(c) == qBlue(c) && qRed(c) < 200; };
    EXPECT_GT(countIn(image, QRect(W - 20, W / 2 - h / 2, 20, h), greyText), 10);          // 0°
    EXPECT_GT(countIn(image, QRect(W / 2 - 20, 0, 40, Margin - 1), greyText), 10);         // 90°
    EXPECT_GT(countIn(image, QRect(W / 2 - 25, W - Margin + 1, 50, Margin - 1), greyText), 10); // -90°
    EXPECT_GT(countIn(image, QRect(0, W / 2 - h / 2, Margin - 1, h), greyText), 10);       // 180°
}

// U at 0 degrees carries its label above its end; I at -90 degrees below;
// a vector whose end is the centre leaves no trace and no label.
TEST_F(DiagramDrawing, VectorsAndTheirLabels)
{
    const int h = QFontMetrics(font).height();
    VectorPicture picture;
    picture.color[0] = Red;
    picture.color[1] = Blue;
    picture.end[0] = QPoint(250, 150);
    picture.phi[0] = 0.0;
    picture.end[1] = QPoint(150, 250);
    picture.phi[1] = -Pi / 2;
    const QImage both = paint([&](QPainter& p) {
        DrawVectorScale(p, W);
        DrawVectors(p, W, picture);
    });
    EXPECT_EQ(both.pixel(200, 150), Red.rgb());  // the line, pen width 2
    EXPECT_EQ(both.pixel(150, 200), Blue.rgb());
    EXPECT_GT(countIn(both, QRect(240, 146, 10, 9), reddish), 20); // the filled arrow head
    EXPECT_GT(countIn(both, QRect(250, 150 - h, 20, h), reddish), 5);   // "U" above
    EXPECT_EQ(countIn(both, QRect(251, 153, 30, h), reddish), 0);
    EXPECT_GT(countIn(both, QRect(150, 250, 20, h), bluish), 5);        // "I" below
    EXPECT_EQ(countIn(both, QRect(152, 250 - h, 30, h - 12), bluish), 0);

    // The suffix follows each label: the label grows to the right.
    const QImage suffixed = paint([&](QPainter& p) {
        DrawVectorScale(p, W);
        DrawVectors(p, W, picture, QStringLiteral("нач"));
    });
    const int uWidth = QFontMetrics(font).horizontalAdvance(QStringLiteral("U"));
    EXPECT_EQ(countIn(both, QRect(252 + uWidth, 150 - h, 40, h - 2), reddish), 0);
    EXPECT_GT(countIn(suffixed, QRect(252 + uWidth, 150 - h, 40, h - 2), reddish), 5);

    // U of zero length: no line, no head, no label; I as before.
    picture.end[0] = QPoint(150, 150);
    const QImage zero = paint([&](QPainter& p) {
        DrawVectorScale(p, W);
        DrawVectors(p, W, picture);
    });
    EXPECT_EQ(countIn(zero, zero.rect(), reddish), 0);
    EXPECT_GT(countIn(zero, QRect(150, 250, 20, h), bluish), 5);
    // With both at the centre the picture is the scale alone.
    picture.end[1] = QPoint(150, 150);
    EXPECT_EQ(RenderVectorImage(W, picture), RenderVectorImage(W, VectorPicture{{QPoint(150, 150), QPoint(150, 150)}}));
    EXPECT_EQ(countIn(RenderVectorImage(W, picture), QRect(0, 0, W, W), bluish), 0);
}

TEST_F(DiagramDrawing, DcScale)
{
    const double dcMax[2] = {420.0, 56.0};
    const QImage image = paint([&](QPainter& p) { DrawDcScale(p, W, dcMax); });
    // Nineteen silver lines at W r / 20 across the square; the grey zero
    // line and the grey vertical line through the middle.
    for (int r = 1; r <= 19; ++r) {
        if (r == 10)
            continue;
        EXPECT_EQ(image.pixel(W / 2 - 40, W * r / 20), Silver.rgb()) << r;
        EXPECT_EQ(image.pixel(W / 2 + 40, W * r / 20), Silver.rgb()) << r;
        EXPECT_EQ(image.pixel(W / 2 + 40, W * r / 20 + 3), base) << r;
    }
    EXPECT_EQ(image.pixel(W / 2 + 40, W / 2), Grey.rgb());
    for (int y = 0; y < W; y += 7)
        EXPECT_EQ(image.pixel(W / 2, y), Grey.rgb()) << y;
    // The zero line stops short of the labels at both edges.
    const QFontMetrics fm(font);
    EXPECT_EQ(image.pixel(fm.horizontalAdvance(QStringLiteral("0.00")) + 2, W / 2), Grey.rgb());
    EXPECT_NE(image.pixel(fm.horizontalAdvance(QStringLiteral("0.00")), W / 2), Grey.rgb());
    // The labels: "378.00" (0.9 of 420) at the left of the first line,
    // "50.400" at the right; "-378.00" at the left of the last.
    const int h = fm.height();
    auto ink = [](QRgb c) { return qRed(c) < 200; };
    EXPECT_GT(countIn(image, QRect(0, W / 20 - h / 2, fm.horizontalAdvance(QStringLiteral("378.00")), h), ink), 10);
    EXPECT_GT(countIn(image, QRect(W - fm.horizontalAdvance(QStringLiteral("50.400")), W / 20 - h / 2, 40, h), ink), 10);
    EXPECT_GT(countIn(image, QRect(0, W * 19 / 20 - h / 2, fm.horizontalAdvance(QStringLiteral("-378.00")), h), ink), 10);
}

struct BarCase {
    const char* what;
    int placement;
    const char* suffix;
    // The bars' middles from the Part's rule, with the widths of the
    // maxima's texts "420.00" (u) and "56.000" (i) in the painter's font.
    std::function<int(int u, int i)> uX;
    std::function<int(int u, int i)> iX;
};

// U at +half its maximum stands up from the zero line with its label on
// top; I at -half hangs down with its label beneath; where each bar stands
// depends on the placement only when there is a suffix.
TEST_F(DiagramDrawing, DcBarsStandWhereTheirPlacementPutsThem)
{
    const BarCase cases[] = {
        {"centred", DcBarsCentred, "", [](int u, int) { return W / 4 + u / 2; },
         [](int, int i) { return W / 4 + W / 2 - i / 2; }},
        {"left without a suffix", DcBarsLeft, "", [](int u, int) { return W / 4 + u / 2; },
         [](int, int i) { return W / 4 + W / 2 - i / 2; }},
        {"left", DcBarsLeft, "нач", [](int u, int) { return W / 4 - W / 8 + u; },
         [](int, int) { return W / 4 + W / 2 - W / 8; }},
        {"right", DcBarsRight, "кон", [](int, int) { return W / 4 + W / 8; },
         [](int, int i) { return W / 4 + W / 2 + W / 8 - i; }},
    };
    DcPicture picture;
    picture.color[0] = Red;
    picture.color[1] = Blue;
    picture.value[0] = 210.0;
    picture.value[1] = -28.0;
    const QFontMetrics fm(font);
    const int u = fm.horizontalAdvance(QStringLiteral("420.00"));
    const int i = fm.horizontalAdvance(QStringLiteral("56.000"));
    const int h = fm.height();
    for (const BarCase& c : cases) {
        SCOPED_TRACE(c.what);
        const QString suffix = QString::fromUtf8(c.suffix);
        const QImage image = paint([&](QPainter& p) {
            DrawDcScale(p, W, picture.dcMax);
            DrawDcBars(p, W, picture, c.placement, suffix);
        });
        const int ux = c.uX(u, i);
        const int ix = c.iX(u, i);
        // U from y 75 to the zero line, 40 pixels wide around ux.
        EXPECT_EQ(image.pixel(ux, 76), Red.rgb());
        EXPECT_EQ(image.pixel(ux - 19, 149), Red.rgb());
        EXPECT_EQ(image.pixel(ux + 19, 100), Red.rgb());
        EXPECT_NE(image.pixel(ux - 22, 100), Red.rgb());
        EXPECT_NE(image.pixel(ux + 22, 100), Red.rgb());
        EXPECT_NE(image.pixel(ux, 160), Red.rgb());
        // I from the zero line down to y 225 around ix.
        EXPECT_EQ(image.pixel(ix, 224), Blue.rgb());
        EXPECT_EQ(image.pixel(ix + 19, 151), Blue.rgb());
        EXPECT_NE(image.pixel(ix + 22, 200), Blue.rgb());
        EXPECT_NE(image.pixel(ix, 140), Blue.rgb());
        // The labels: "U"/"I" and the suffix, centred on the bar.
        const int uLabel = fm.horizontalAdvance(QStringLiteral("U") + suffix);
        EXPECT_GT(countIn(image, QRect(ux - uLabel / 2 - 1, 75 - h, uLabel + 2, h), reddish), 5);
        EXPECT_EQ(countIn(image, QRect(ux - uLabel / 2 - 12, 75 - h, 10, h), reddish), 0);
        const int iLabel = fm.horizontalAdvance(QStringLiteral("I") + suffix);
        EXPECT_GT(countIn(image, QRect(ix - iLabel / 2 - 1, 226, iLabel + 2, h), bluish), 3);
    }
}

// A bar without height, or too tall to leave room for its label, has none.
TEST_F(DiagramDrawing, DcBarLabelsOnlyWhereTheyFit)
{
    DcPicture picture;
    picture.color[0] = Red;
    picture.color[1] = Blue;
    picture.value[0] = 0.0;
    picture.value[1] = 56.0; // the whole half: the label would leave the square
    const QImage image = paint([&](QPainter& p) {
        DrawDcScale(p, W, picture.dcMax);
        DrawDcBars(p, W, picture);
    });
    EXPECT_EQ(countIn(image, QRect(0, 0, W, W / 2 - 2), reddish), 0);
    EXPECT_EQ(countIn(image, QRect(0, W / 2 + 2, W, W / 2 - 2), reddish), 0);
    const int ix = W / 4 + W / 2 - QFontMetrics(font).horizontalAdvance(QStringLiteral("56.000")) / 2;
    EXPECT_EQ(image.pixel(ix, 1), Blue.rgb());
    EXPECT_EQ(countIn(image, QRect(ix + 22, 0, W - ix - 22, W / 2 - 2), bluish), 0);
    EXPECT_EQ(countIn(image, QRect(0, 0, ix - 22, W / 2 - 2), bluish), 0);
}

// ---- the vector slider of the manual-control window

class VectorSlider : public ::testing::Test {
protected:
    void SetUp() override
    {
        widgetApplication();
        QLocale::setDefault(QLocale::c());
        DeviceState& s = deviceState();
        s.FullScale[0] = 300;
        s.FullScale[1] = 40;
        s.GenerationState = genIdle;
        s.ActiveTestMode = 0;
        s.SyncActive = false;
        window = std::make_unique<TByHandsMod>();
        window->PageControlMain->setCurrentWidget(window->TabSheetVectorDia);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get(), HangGuardMs));
        // The slider shows phases: their range does not depend on the limits.
        window->ComboBoxCurV->setCurrentIndex(1);
        window->ComboBoxCurVSelect();
    }
    void TearDown() override
    {
        window.reset();
        QLocale::setDefault(QLocale::system());
    }

    QSlider* slider() const { return window->TrackBarVector; }
    QString phase() const { return window->EditRight->text(); }
    // A click in the groove, at a fraction of the slider's width.
    void clickAt(double fraction)
    {
        QTest::mouseClick(slider(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(int(slider()->width() * fraction), slider()->height() / 2));
    }

    std::unique_ptr<TByHandsMod> window;
};

TEST_F(VectorSlider, EachClickBesideTheThumbMovesOneStep)
{
    QLineEdit* step = window->field(QStringLiteral("LabeledEditShag"));
    step->setText(QStringLiteral("10"));
    QTest::keyClick(step, Qt::Key_Return);
    ASSERT_EQ(phase(), QStringLiteral("0.00"));

    clickAt(0.9);
    EXPECT_EQ(phase(), QStringLiteral("10.00"));
    clickAt(0.9);
    EXPECT_EQ(phase(), QStringLiteral("20.00"));
    EXPECT_EQ(window->field(QStringLiteral("LabeledEditFazU"))->text(), QStringLiteral("20.00"));
    clickAt(0.1);
    clickAt(0.1);
    clickAt(0.1);
    EXPECT_EQ(phase(), QStringLiteral("-10.00"));
}

TEST_F(VectorSlider, WithoutAStepOnlyDraggingMovesIt)
{
    ASSERT_EQ(slider()->pageStep(), 0);
    const int middle = slider()->value();
    clickAt(0.9);
    clickAt(0.1);
    EXPECT_EQ(slider()->value(), middle);
    EXPECT_EQ(phase(), QStringLiteral("0.00"));

    // The thumb stands in the middle (0 degrees): dragged to the right.
    const QPoint thumb(slider()->width() / 2, slider()->height() / 2);
    QTest::mousePress(slider(), Qt::LeftButton, Qt::NoModifier, thumb);
    QTest::mouseMove(slider(), thumb + QPoint(slider()->width() / 4, 0));
    QTest::mouseRelease(slider(), Qt::LeftButton, Qt::NoModifier, thumb + QPoint(slider()->width() / 4, 0));
    EXPECT_GT(slider()->value(), middle);
    double degrees = 0.0;
    ASSERT_TRUE(ReadNumber(phase(), &degrees));
    EXPECT_GT(degrees, 100.0);
}

} // namespace
