/*
 * Draws the idle and running glyphs in code and switches a start button between its two looks. The
 * Esc shortcut that a button gets on first use is stored as a property of that button, so later
 * calls find the same one and just switch it on or off.
 */
#include "app/StartButton.h"

#include "app/SharedTexts.h"

#include <QIcon>
#include <QKeySequence>
#include <QPainter>
#include <QPixmap>
#include <QPolygonF>
#include <QPushButton>
#include <QShortcut>

namespace {

QIcon drawGlyph(bool running)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    if (running) {
        painter.setBrush(QColor(0xC0, 0x20, 0x20));
        painter.drawRect(QRectF(3, 3, 10, 10));
    } else {
        painter.setBrush(QColor(0x20, 0x90, 0x30));
        painter.drawPolygon(QPolygonF({QPointF(4, 2), QPointF(14, 8), QPointF(4, 14)}));
    }
    return QIcon(pixmap);
}

const char* const kEscProperty = "kelvaryEscStops";

} // namespace

const QIcon& startButtonGlyph(int index)
{
    // The statics are built on the first call and not at program load, because a QPixmap needs a
    // running application object.
    static const QIcon idle = drawGlyph(false);
    static const QIcon running = drawGlyph(true);
    return index == 1 ? running : idle;
}

void showStartButton(QPushButton* button, bool running)
{
    if (!button)
        return;
    button->setText(running ? sharedTexts().Stop : sharedTexts().Start);
    button->setIcon(startButtonGlyph(running ? 1 : 0));
    button->setEnabled(true);

    // One Esc shortcut per button, made on first use; only the running
    // button's is enabled, so a window with several start buttons has no
    // ambiguous Esc.
    auto* esc = button->property(kEscProperty).value<QShortcut*>();
    if (!esc) {
        // The button is the shortcut's parent, so the two are destroyed together and the stored
        // pointer cannot outlive its button.
        esc = new QShortcut(QKeySequence(Qt::Key_Escape), button);
        esc->setContext(Qt::WindowShortcut);
        QObject::connect(esc, &QShortcut::activated, button, [button] {
            if (button->isEnabled())
                button->click();
        });
        button->setProperty(kEscProperty, QVariant::fromValue(esc));
    }
    esc->setEnabled(running);
}
