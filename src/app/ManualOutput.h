#pragma once

#include "common/OutputRecords.h"

#include <QString>

#include <cstdint>
#include <vector>

class CommandSender;
class OutputUpdate;
struct DeviceState;

// Manual control's output as it goes to the test set: the start command of
// each generation mode, the stop, and the live AC and DC updates under the
// one-update-in-flight rule. The window keeps its codes without calibration
// (VectorCodes) and its DC sliders; calibration is applied here, when a
// block is built. The calibration window's test output is the same output
// (AC and DC together, its own DC words) under its own module number.
class ManualOutput {
public:
    enum Mode { Ac = 0, Dc = 1, AcDc = 2 };

    // What the window holds: VectorCodes (U, I amplitude, U, I phase, U, I
    // frequency) and the two DC slider positions (hundredths of a volt,
    // thousandths of an ampere, value = -position / scale).
    struct Levels {
        uint32_t codes[6] = {0, 0, 0, 0, 21474836, 21474836};
        int dcPosition[2] = {0, 0};
    };
    // Slider positions per volt and per ampere.
    static constexpr double DcSliderScale[2] = {100.0, 1000.0};

    enum class Result {
        NotReady, // link closed or test set not ready: nothing sent, nothing shown
        Idle,     // no output runs: an update builds and sends nothing
        Sent,
        Queued,   // an update is in flight: the reader sends the newest on its echo
        Failed,   // the write failed: errorText() names the box
    };

    // module: the ActiveTestMode a start makes current (1 manual control).
    ManualOutput(DeviceState& state, OutputUpdate& update, int module = 1);
    // On the program's one state and output (deviceState(), outputUpdate()).
    explicit ManualOutput(int module = 1);

    // The link's send path; nothing is sent without one.
    void setSender(CommandSender* sender) { sender_ = sender; }
    CommandSender* sender() const { return sender_; }
    // The blocks, update flags and phase reference of the link, which its
    // reader and every window sending on it share (the program's one unless
    // another link is given).
    void setUpdate(OutputUpdate& update) { update_ = &update; }

    // The blocks with calibration: amplitude and frequency words truncated
    // from base code x AmplitudeCoef / TimeFactor, phase word = code +
    // PhaseCorrectionCode (absolute).
    static TOutputBlock acBlock(const uint32_t codes[6], const DeviceState& state);
    static TDcBlock dcBlock(const int dcPosition[2], const DeviceState& state);
    // The whole start command of a mode: its code, then the AC block and/or the DC block.
    static std::vector<uint8_t> startCommand(int mode, const Levels& levels, const DeviceState& state);
    static std::vector<uint8_t> startCommand(int mode, const uint32_t codes[6], const TDcBlock& dc,
                                             const DeviceState& state);
    static uint8_t startCode(int mode);

    // Start: clears the update flags, makes this module the active one,
    // sets the link's phase reference (OutputUpdate::sentPhase) and writes the start command in one write.
    Result start(int mode, const Levels& levels);
    // The same with DC words given as they go out.
    Result start(int mode, const uint32_t codes[6], const TDcBlock& dc);
    // Stop: cmdStop.
    Result stop();
    // A level change while the output runs: kind 0 AC (cmdUpdateAc with the
    // phase increments), 1 DC (cmdUpdateDc). No update header.
    Result sendUpdate(int kind, const Levels& levels);
    Result sendAcUpdate(const uint32_t codes[6]);
    Result sendDcUpdate(const TDcBlock& block);

    // "Error: FT_Write 0x01"... of the last failed write; a live update's
    // "Error: FT_Write 0xF6/0xF7".
    const QString& errorText() const { return error_; }

private:
    Result fail(uint8_t code);
    Result failUpdate();

    DeviceState& state_;
    OutputUpdate* update_;
    int module_;
    CommandSender* sender_ = nullptr;
    QString error_;
};
