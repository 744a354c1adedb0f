#pragma once

#include "waveforms/PlaybackSeries.h"

#include <QByteArray>
#include <QString>

#include <memory>

class BuildProgress;
class CurveSource;

// A recorded channel resampled for playback, with the first error met
// while it was made (empty when none), to be told by each who plays it.
struct PlayedSpan {
    ChannelSeries series;
    QString error;
};

// buildPlaybackSeries of a recorded channel, made once however many play
// it: regimes of a complex-mode program that play the same channel of the
// same recording over the same span at the same tick, scale, shift and
// limit hold one series between them. recordingKey names the recording's
// files as they are (ComtradeRecording::sharedKey) and channel its series;
// with an empty key nothing is shared and the span is made for the caller
// alone. The spans are held weakly: one goes when its last holder does.
// Several asking at once for a span not yet made wait for the one being
// made, each stopping its wait once its own progress is cancelled
// (BuildCancelled).
std::shared_ptr<const PlayedSpan> sharedPlayback(const QByteArray& recordingKey, int channel,
                                                 const CurveSource& recorded, const PlaybackSettings& settings,
                                                 BuildProgress* progress = nullptr);

// How many spans the cache holds now (spans someone still holds).
size_t sharedPlaybackCount();
