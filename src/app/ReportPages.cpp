/*
 * Keeps child views at this widget's full size and shows one of them, moving keyboard focus along
 * with the switch.
 */
#include "app/ReportPages.h"

#include <QApplication>
#include <QLayout>
#include <QList>
#include <QResizeEvent>

ReportPages::ReportPages(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ReportPages"));
}

void ReportPages::showView(QWidget* view)
{
    if (view->geometry() != rect())
        view->setGeometry(rect());
    // Read before anything is hidden, since hiding the focused view makes Qt move the focus
    // elsewhere.
    const QWidget* focused = QApplication::focusWidget();
    const bool hadFocus = focused && isAncestorOf(focused);
    view->show();
    // Direct children only: a view's own inner widgets must stay as they are.
    for (QWidget* other : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (other != view)
            other->hide();
    if (hadFocus)
        view->setFocus();
}

void ReportPages::settleSize()
{
    QList<QWidget*> chain;
    for (QWidget* widget = this; widget; widget = widget->isWindow() ? nullptr : widget->parentWidget())
        chain.prepend(widget);
    // From the window down: each layout places the widget that holds the next.
    for (QWidget* widget : chain)
        if (QLayout* layout = widget->layout())
            layout->activate();
}

void ReportPages::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Hidden views are resized too, so showView finds them at the right size.
    for (QWidget* view : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        view->setGeometry(rect());
}
