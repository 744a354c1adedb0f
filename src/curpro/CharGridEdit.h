#pragma once

#include "curpro/CharRow.h"

#include <QString>
#include <QStringList>

struct CurProParams;

// An edit of the pick-up current (column 2) or the time setting (column 3)
// of the characteristics grid, taken when its cell editor closed.
struct CharCellEdit {
    // The value went into the characteristic (the chart is redrawn).
    bool stored = false;
    // What the cell shows now.
    QString text;
};

// gridRow: 1-based, the characteristic gridRow - 1. pickUpTexts: column 2 of
// every data row as the grid shows it, for the neighbour clamps that keep the
// pick-up currents ascending. A text that is not a number, or a neighbour
// that is not, stores nothing and shows the stored value again.
CharCellEdit takeCharCellEdit(int column, int gridRow, const QString& text, const QStringList& pickUpTexts,
                              TCharList& list, const CurProParams& params);

// The cell texts of a characteristic as the grid shows them.
QString pickUpText(double current);
QString timeSettingText(double seconds);
