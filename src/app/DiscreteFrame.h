#pragma once

// A discrete input/output indicator frame (or a window with such icons)
// that the main window redraws: every frame registers itself in the main
// window's FrameDList or DFrameProgramList when it is built and stays there
// for the whole run. Main thread only.
class DiscreteFrame {
public:
    virtual ~DiscreteFrame() = default;
    // Redraws the output icons whose DOutState differs from DOutShownState
    // and enables all four again. Called on every output report of the test
    // set and, while the link is closed, after an offline click and when the
    // link closes: a clicked icon waits disabled for one of these, whether or
    // not its output changed.
    virtual void RefreshDOutIcons() = 0;
    virtual void RefreshDInIcons() = 0;
    virtual void RefreshDInIcon(int input) = 0;
    // Shows the input's measured time again (it was retimed against its
    // reference). Only indicator frames show times.
    virtual void ShowDInTime(int /*input*/) {}
};
