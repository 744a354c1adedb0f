// Recorded channels resampled to the device tick for playback.

#include "waveforms/PlaybackSeries.h"

PlaybackBuild buildPlaybackSeries(const CurveSource&, const PlaybackSettings&) { return {}; }
ChannelSeries seriesOfValues(double, std::vector<double>) { return {}; }
void extendToEqualLength(ChannelSeries&, ChannelSeries&) {}
ChannelSeries clippedSeries(const ChannelSeries& series, double) { return series; }
