#include "waveforms/ComtradeTexts.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

// A recording read off the window's thread takes its messages while the
// user may switch the language: it gets one language's text whole, and the
// switch frees nothing the read still holds.
TEST(ComtradeTextsInForce, AReadThatTakesATextDuringASwitchGetsOneLanguagesTextWhole)
{
    ComtradeTexts russian;
    ComtradeTexts english;
    english.NoDataFile = QStringLiteral("Data file not found!");
    const QString texts[] = {russian.NoDataFile, english.NoDataFile};

    std::atomic<bool> done{false};
    std::atomic<int> torn{0};
    std::thread build([&] {
        while (!done.load()) {
            const std::shared_ptr<const ComtradeTexts> held = comtradeTexts();
            const QString taken = held->NoDataFile;
            if (taken != texts[0] && taken != texts[1])
                ++torn;
        }
    });
    for (int i = 0; i < 5000; ++i)
        setComtradeTexts(i % 2 ? russian : english);
    done = true;
    build.join();
    setComtradeTexts(ComtradeTexts());
    EXPECT_EQ(torn.load(), 0);
}
