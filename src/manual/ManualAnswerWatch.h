#pragma once

#include <cstdint>

// The wait of a page of manual control for the test set's answer to a start
// or a stop, so the page's button comes back if the answer never arrives.
// A closed link brings the page back at once; an unanswered start is given
// up (and stopped, should it arrive after all) after AnswerMs; an
// unanswered stop gives the button back, as the run may still go on.
class ManualAnswerWatch {
public:
    enum class Page { Vector, Ramp };
    enum class Awaiting { Nothing, Start, Stop };
    // How often the window looks, and how long an answer may take.
    static constexpr uint32_t WatchMs = 100;
    static constexpr uint32_t AnswerMs = 2000;

    void await(Page page, Awaiting what, uint32_t nowMs);
    void stop() { awaiting_ = Awaiting::Nothing; }
    Awaiting awaiting() const { return awaiting_; }
    // Whether this page's start or stop is awaited.
    bool awaits(Page page) const { return awaiting_ != Awaiting::Nothing && page_ == page; }
    Page page() const { return page_; }

    // One look, with what the test set reports now; the window acts on it
    // (every action but Wait ends the wait).
    enum class Action {
        Wait,       // nothing yet
        Answered,   // the answer came: stop watching
        ToIdle,     // the page goes back to idle (and stops watching)
        ButtonBack, // a stop went unanswered: the button may stop again
    };
    struct Look {
        Action action = Action::Wait;
        // A start given up while the test set may still begin it: this
        // module is no longer the active one, and, with the link still
        // there, the page sends its stop so the run never goes unwatched.
        bool forget = false;
        bool sendStop = false;
    };
    Look look(uint32_t nowMs, bool linkReady, uint8_t generation, bool ownModuleActive) const;

private:
    Awaiting awaiting_ = Awaiting::Nothing;
    Page page_ = Page::Vector;
    uint32_t since_ = 0;
};
