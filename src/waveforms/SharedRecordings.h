#pragma once

#include "waveforms/ComtradeReader.h"

class BuildProgress;

// A recording read once however many windows and regimes use it. The reads
// are keyed by the configuration's canonical path and the identity of its
// files (device, inode, size, modification and change times of the
// configuration and its data file): a file changed since gives a new read.
// The cache holds each read weakly: every copy handed out holds the read it
// is of, which goes when the last copy goes. Several asking at once for a
// recording not yet read wait for the one read under way, each stopping
// its wait once its own progress is cancelled (BuildCancelled); a read
// cancelled by the one who started it is started again by the next one
// still waiting. Only what read to its end or stopped part way is kept for
// later; a refusal or a missing file is read again each time.
// The progress counts the read's bytes (readComtrade) where this caller reads.
ComtradeRecording readSharedComtrade(const QString& configurationPath, BuildProgress* progress = nullptr);

// How many reads the cache holds now (reads some copy still holds).
size_t sharedComtradeCount();
