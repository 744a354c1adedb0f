/*
 * Lets a window veto a tab widget's page changes by undoing them: currentChanged arrives after the
 * switch, so a refusal goes back to the last accepted page.
 */
#include "app/PageGuard.h"

#include <QSignalBlocker>
#include <QTabWidget>

#include <memory>

void guardPageChanges(QTabWidget* pages, std::function<bool()> mayChange, std::function<void(int)> shown)
{
    auto lastPage = std::make_shared<int>(pages->currentIndex());
    QObject::connect(pages, &QTabWidget::currentChanged, pages,
                     [pages, lastPage, mayChange = std::move(mayChange), shown = std::move(shown)](int index) {
                         if (index == *lastPage)
                             return;
                         if (!mayChange()) {
                             // Other listeners of currentChanged would otherwise take the step
                             // back for a new page change.
                             const QSignalBlocker blocker(pages);
                             pages->setCurrentIndex(*lastPage);
                             return;
                         }
                         *lastPage = index;
                         shown(index);
                     });
}
