#pragma once

#include <QWidget>

class QResizeEvent;

// The report views, one a protocol, stacked in one place, one shown at a
// time. A view given a document lays all of it out again (a table in one
// step: a quarter of a second for a thousand rows), so a tab switch shows
// another view, whose document keeps the layout it has, rather than giving
// one view another document. Every view has this widget's size: a view
// hidden while the window was resized lays its document out once at the
// new width when it is shown again.
class ReportPages : public QWidget {
public:
    explicit ReportPages(QWidget* parent = nullptr);

    // view (a child of this widget) is shown at this widget's size, and
    // every other view hidden.
    void showView(QWidget* view);
    // The layouts of this widget's window are applied now rather than at
    // the next turn of the event loop, so this widget has its final size:
    // a document given to a view just shown is laid out at its final width
    // only, not first at the size the view had while hidden.
    void settleSize();

protected:
    void resizeEvent(QResizeEvent* event) override;
};
