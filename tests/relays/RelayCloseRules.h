#pragma once

#include "app/SharedTexts.h"
#include "device/DeviceState.h"
#include "platform/Sound.h"

#include "support/RecordingDialogs.h"

#include <gtest/gtest.h>

#include <vector>

// A relay window cannot be closed while its own output runs (the warning
// box says why) and keeps its page while any output runs, refusing a page
// change with a beep; another module's run lets it close. The test's dialogs
// record the box.
template <typename Window>
void expectNoCloseDuringItsRunAndNoPageChangeDuringAnyRun(Window& window, RecordingDialogs& dialogs, int module,
                                                          int otherModule)
{
    DeviceState& st = deviceState();
    st.GenerationState = 1;
    st.ActiveTestMode = module;
    EXPECT_FALSE(window.FormCloseQuery());
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, sharedTexts().CantClose);
    {
        SoundRecorder sound;
        EXPECT_FALSE(window.PageControlMainChanging());
        EXPECT_EQ(sound.beeps(), (std::vector<BeepRecord>{{600, 100}}));
    }

    st.ActiveTestMode = otherModule;
    EXPECT_TRUE(window.FormCloseQuery());
    EXPECT_FALSE(window.PageControlMainChanging());
    st.GenerationState = 0;
    EXPECT_TRUE(window.PageControlMainChanging());
}
