#pragma once

#include <QWidget>

#include <functional>

class QToolButton;

// A stepper of two arrow buttons that never holds a position of its own:
// every click (and every repeat while an arrow is held) asks its owner to
// step the value up (+1) or down (-1), so both arrows always act, wherever
// the value stands.
class UpDown : public QWidget {
public:
    explicit UpDown(QWidget* parent = nullptr);

    std::function<void(int direction)> onStep;

    // A click on an arrow, as the user makes it.
    void click(int direction);

    QToolButton* upButton() const { return up_; }
    QToolButton* downButton() const { return down_; }

private:
    QToolButton* up_;
    QToolButton* down_;
};
