#pragma once

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QWidget>

#include <cstdint>

class QAction;
class QMenu;
class QPainter;

// The geometry of the polar diagram and the mappings between the mouse, the
// vector slider and the output codes. Plain, so every mapping is checked
// without a screen. The diagram is a square of width W: centre (W/2, W/2),
// the circle of radius R = W/2 - 15 stands for the channel's AC maximum.
class VectorDiagramMath {
public:
    static constexpr int SliderMax = 1073741823; // 2^30 - 1
    static constexpr int SliderMiddle = 536870911;

    explicit VectorDiagramMath(int width = 300);

    int width() const { return width_; }
    QPoint centre() const { return {width_ / 2, width_ / 2}; }
    int radius() const { return width_ / 2 - 15; }

    // The point at phase phi (radians, counter-clockwise) and length len.
    QPoint pointAt(double phi, double len) const;
    static QPoint pointAt(QPoint centre, double phi, double len);

    // A left-button press or drag at pos, for a channel whose AC maximum is
    // acFraction of its full scale.
    struct MouseResult {
        bool phaseSet = false; // false at the centre: the phase stays
        double phi = 0.0;
        uint32_t phaseCode = 0;
        uint32_t amplitudeCode = 0;
        QPoint end;
    };
    MouseResult fromMouse(QPoint pos, double acFraction) const;

    // The end point of a vector recomputed from its amplitude code.
    QPoint endFromCodes(uint32_t amplitudeCode, double phi, double acFraction) const;

    // The vector slider, by the quantity it shows.
    static int amplitudeSliderMax(double acFraction);
    static int amplitudeToSlider(uint32_t code) { return static_cast<int>(code / 4); }
    static uint32_t amplitudeFromSlider(int position);
    struct Phase {
        uint32_t code = 0;
        double phi = 0.0;
    };
    static Phase phaseFromSlider(int position);
    static int phaseToSlider(uint32_t code, double phi);
    static uint32_t frequencyFromSlider(int position);
    static int frequencyToSlider(uint32_t code);
    // Slider positions per step: rounded(step x sliderMax / span); 0 for an
    // empty span, so a damaged maximum never reaches the division.
    static int pageSize(double step, double span, int sliderMax = SliderMax);

private:
    int width_;
};

// What the diagrams draw, shared by the screen and the protocol picture.
struct VectorPicture {
    QPoint end[2];
    double phi[2] = {0.0, 0.0};
    QColor color[2] = {QColor(128, 0, 0), QColor(0, 0, 128)};
};

struct DcPicture {
    double dcMax[2] = {420.0, 56.0};
    double value[2] = {0.0, 0.0};
    QColor color[2] = {QColor(128, 0, 0), QColor(0, 0, 128)};
};

// The drawing routines, each onto the painter given (screen, image or
// protocol picture); width is the side of the square.
void DrawVectorScale(QPainter& painter, int width);
// A vector whose end is the centre is not drawn and has no label. suffix
// follows each label ("U" + suffix), so two sets of vectors on one picture
// tell apart.
void DrawVectors(QPainter& painter, int width, const VectorPicture& picture, const QString& suffix = QString());
void DrawDcScale(QPainter& painter, int width, const double dcMax[2]);
// Where a set of DC bars stands when it carries a suffix, so that two sets
// fit side by side on one picture: centred, or both bars W/8 to the left
// or to the right. Without a suffix the bars stand centred.
enum DcBarPlacement : int { DcBarsCentred = 0, DcBarsLeft = 1, DcBarsRight = 2 };
void DrawDcBars(QPainter& painter, int width, const DcPicture& picture, int placement = DcBarsCentred,
                const QString& suffix = QString());
// The protocol's pictures: the scale with the vectors, the DC scale with the bars.
QImage RenderVectorImage(int width, const VectorPicture& picture);
QImage RenderDcImage(int width, const DcPicture& picture);

// The paint box of the diagram: the scale buffered in an image beneath the
// vectors, a cross cursor, the left button setting the selected vector and
// the context menu choosing it.
class VectorDiagramBox : public QWidget {
    Q_OBJECT
public:
    explicit VectorDiagramBox(int width, QWidget* parent = nullptr);

    const VectorDiagramMath& math() const { return math_; }
    VectorPicture& picture() { return picture_; }
    const QImage& scaleImage() const { return imageFon_; }

    QMenu* VectorPMenu = nullptr;
    QAction* PMV_U = nullptr;
    QAction* PMV_I = nullptr;

signals:
    // The left button pressed or dragged at pos (PaintBoxVDMouseDown/Move).
    void leftButtonAt(QPoint pos);
    // A context-menu item chosen: its Tag (0 U, 1 I).
    void vectorChosen(int tag);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    VectorDiagramMath math_;
    VectorPicture picture_;
    QImage imageFon_;
};
