#pragma once

// The run controls and states that the sampled-waveform windows share.
class SampledPlayback {
public:
    virtual ~SampledPlayback() = default;
};
