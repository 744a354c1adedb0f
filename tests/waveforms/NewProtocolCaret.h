#pragma once

#include "app/ProtocolTabs.h"
#include "app/TXQ2FormMain.h"

#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

// A protocol the window makes itself (CreateProtocol, then the tabs take
// it) is shown with the caret at its start, wherever the caret stood in
// the protocol shown before: the user reads it from its head. The caret is
// first put at the end of the protocol shown, so a view that kept its
// place, or a picture placed through the caret, leaves it elsewhere.
template <class Window>
void expectNewProtocolShownWithCaretAtStart(TXQ2FormMain& main, Window& window)
{
    main.RichEditReport->moveCursor(QTextCursor::End);
    const QTextDocument* before = main.RichEditReport->document();
    ASSERT_GT(main.RichEditReport->textCursor().position(), 0) << "the protocol shown before is empty";
    window.CreateProtocol();
    main.protocols().AddCreatedProtocol();
    main.protocols().settle();
    EXPECT_NE(main.RichEditReport->document(), before) << "the new protocol is not shown";
    EXPECT_EQ(main.RichEditReport->textCursor().position(), 0);
}
