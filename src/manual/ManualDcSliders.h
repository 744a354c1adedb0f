#pragma once

#include "manual/VectorDiagram.h"

#include <QColor>
#include <QString>

#include <optional>

class ManualLimits;

// The two DC sliders of the vector page without their widgets. A slider's
// position is in hundredths of a volt (U) or thousandths of an ampere (I)
// and upside down (value = -position / scale); its range follows the DC
// maximum, its step is typed in the step field.
class ManualDcSliders {
public:
    explicit ManualDcSliders(const ManualLimits& limits) : limits_(limits) {}

    // The range plus and minus this limit: as the maxima stand (start-up, a
    // test set's limits), and just after the engineer typed a new maximum.
    int limit(int ch) const;
    int limitAfterTyping(int ch) const;

    // The value field's text at a position.
    static QString valueText(int ch, int position);
    // A typed value: the position it moves the slider to and the text the
    // field shows; nothing when the text does not parse.
    struct Typed {
        int position = 0;
        QString text;
    };
    std::optional<Typed> acceptValue(int ch, const QString& typed) const;
    // A value read from a setup file, held within the maximum: its position.
    int positionOf(int ch, double value) const;
    // A typed step in slider positions; nothing when refused (not a number,
    // negative, above half the maximum).
    std::optional<int> acceptStep(int ch, const QString& typed) const;
    // The step field's text for the slider's step.
    static QString stepText(int ch, int step);

    // The DC output at these positions as the diagram draws it.
    DcPicture picture(const int position[2], const QColor colors[2]) const;

private:
    const ManualLimits& limits_;
};
