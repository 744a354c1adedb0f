/*
 * Stacks two small arrow buttons and turns their clicks into onStep calls of +1 or -1, leaving the
 * value to the owner.
 */
#include "service/UpDown.h"

#include <QToolButton>
#include <QVBoxLayout>

namespace {

QToolButton* arrowButton(QWidget* parent, Qt::ArrowType arrow, const char* name)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setArrowType(arrow);
    // Held down, the arrow steps on, as a stepper's arrows do.
    button->setAutoRepeat(true);
    // Clicking an arrow leaves the keyboard focus where it was, for instance in the edit being
    // stepped.
    button->setFocusPolicy(Qt::NoFocus);
    button->setFixedSize(17, 11);
    return button;
}

} // namespace

UpDown::UpDown(QWidget* parent)
    : QWidget(parent), up_(arrowButton(this, Qt::UpArrow, "Up")), down_(arrowButton(this, Qt::DownArrow, "Down"))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(up_);
    layout->addWidget(down_);
    connect(up_, &QToolButton::clicked, this, [this] { click(+1); });
    connect(down_, &QToolButton::clicked, this, [this] { click(-1); });
}

void UpDown::click(int direction)
{
    // Zero or an unset onStep does nothing; larger numbers shrink to one step, so click(5) calls
    // onStep(+1).
    if (direction != 0 && onStep)
        onStep(direction > 0 ? +1 : -1);
}
