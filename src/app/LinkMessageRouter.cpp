/*
 * Routes each parsed message by its handler id: inputs and replies get the first chance, and what
 * both decline reaches the switch over the run's reports and the status text. The three receivers
 * are held by reference, so they must outlive the router.
 */
#include "app/LinkMessageRouter.h"

#include "app/DeviceReplies.h"
#include "app/InputEvents.h"
#include "app/RunSupervision.h"

#include <utility>

LinkMessageRouter::LinkMessageRouter(RunSupervision& run, InputEvents& inputs, DeviceReplies& replies,
                                     StatusTextFn showStatusText)
    : run_(run), inputs_(inputs), replies_(replies), showStatusText_(std::move(showStatusText))
{
}

void LinkMessageRouter::route(HandlerId id, const MessageParser& fields)
{
    // The || stops at the first receiver that returns true, so replies_ is not asked about an id
    // that inputs_ has taken.
    if (inputs_.onMessage(id, fields) || replies_.onMessage(id, fields))
        return;
    switch (id) {
    case HandlerId::ShowStatusText:
        // Calling an empty std::function throws, so without a callback the text is dropped.
        if (showStatusText_)
            showStatusText_(fields.StatusText);
        break;
    case HandlerId::ShowGenerationTime:
        run_.ShowGenerationTime(fields);
        break;
    case HandlerId::OnGenerationStopped:
        run_.OnGenerationStopped();
        break;
    case HandlerId::OnPlaybackEnded:
        run_.OnPlaybackEnded();
        break;
    case HandlerId::OnGenerationStarted:
        run_.OnGenerationStarted();
        break;
    case HandlerId::OnPlaybackStarted:
        run_.OnPlaybackStarted();
        break;
    case HandlerId::StartGenerationTimer:
        run_.StartGenerationTimer();
        break;
    case HandlerId::OnOutputApplied:
        run_.OnOutputApplied(fields);
        break;
    case HandlerId::OnChannelSwitched:
        run_.OnChannelSwitched(fields);
        break;
    case HandlerId::OnRampProgress:
        run_.OnRampProgress(fields);
        break;
    // An id that nobody took is ignored without a report.
    default:
        break;
    }
}
