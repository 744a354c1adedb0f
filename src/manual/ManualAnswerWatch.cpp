/*
 * Judges, from the elapsed time and what the test set reports, whether an awaited start or stop is
 * over; look() changes no state, so the caller acts on the result and ends the wait itself.
 */
#include "manual/ManualAnswerWatch.h"

#include "device/DeviceState.h"

void ManualAnswerWatch::await(Page page, Awaiting what, uint32_t nowMs)
{
    page_ = page;
    awaiting_ = what;
    since_ = nowMs;
}

ManualAnswerWatch::Look ManualAnswerWatch::look(uint32_t nowMs, bool linkReady, uint8_t generation,
                                                bool ownModuleActive) const
{
    Look look;
    const bool linkLost = !linkReady;
    // Unsigned subtraction stays right when the millisecond counter wraps: since_ 0xFFFFFF00 and
    // nowMs 0x00000100 give 512.
    const bool late = uint32_t(nowMs - since_) >= AnswerMs;
    switch (awaiting_) {
    case Awaiting::Start:
        // Tested first, so a running generation counts as the answer even when late.
        if (generation != genIdle) {
            look.action = Action::Answered;
        } else if (linkLost || late) {
            look.action = Action::ToIdle;
            look.forget = ownModuleActive;
            look.sendStop = ownModuleActive && !linkLost;
        }
        break;
    case Awaiting::Stop:
        if (generation == genIdle || linkLost)
            look.action = Action::ToIdle;
        else if (late)
            look.action = Action::ButtonBack;
        break;
    case Awaiting::Nothing:
        look.action = Action::Answered;
        break;
    }
    return look;
}
