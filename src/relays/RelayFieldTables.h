#pragma once

#include "common/SetupFileFrame.h"

#include <QString>

#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

// The settings of a relay module and the table of its numeric fields. Plain
// data and rules, so every field's limits are checked without a screen.
//
// Indices: c kind of current (0 DC, 1 AC), r kind of relay (0 voltage,
// 1 current, 2 frequency), q output channel (0 U, 1 I; q = r for voltage and
// current relays), k level or setting index, t time stage.

// What the test set allows at the moment a field is evaluated.
struct RelayDeviceLimits {
    int fullScale[2] = {300, 40};
    float dcRatio[2] = {1.0f, 1.0f};
    int maxFrequency = 1000;
};

// What every relay window keeps alike on its configuration page: the maxima
// of both kinds of current and the transformation ratios, per channel q.
struct RelayMaxima {
    float AcMax[2] = {300.0f, 40.0f};
    float DcMax[2] = {300.0f, 40.0f};
    double Ratio[2] = {1.0, 1.0};

    // The [Maximums] of a setup file: the 32-bit maxima widened as they are,
    // and taken back narrowed.
    SetupMaximums maximums() const;
    void takeMaximums(const SetupMaximums& m);
    // The maxima to what the test set gives; never raises.
    void limitToDevice(const RelayDeviceLimits& device);
};

// The settings of the relay windows whose field tables edit them, beside the
// shared maxima. The simple and delayed relays keep their own values per
// (c, r) pair and the time relay its members below. The hold and bistable
// relays give some members meanings of their own, which their settings
// types name (HoldRelayModuleSettings, BiRelayModuleSettings); the power-direction relay
// keeps only the maxima here and its settings in a type of its own
// (PowerRelaySettings).
struct RelayModuleSettings : RelayMaxima {
    // k 0 start, 1 end, 2 step (delayed relay).
    double DcLevel[3][2] = {};
    double AcLevel[3][2] = {};
    double Freq[6] = {50.0, 50.0, 50.0, 50.0, 0.0, 0.0};
    double DcSetting[2][2] = {};
    double AcSetting[2][2] = {};
    double FreqSetting[2] = {50.0, 50.0};
    double Nominal[2][3] = {{0, 0, 50.0}, {0, 0, 50.0}};
    double TimeSetting[2][3][2] = {};
    double Pause = 1.0;
    // Simple relay.
    double RampTime[2][3] = {};
    double ReturnRatio[2][3] = {};
    double StepFactor[2][3][2] = {};
    double PreFactor[2][3][2] = {};
    // Delayed relay.
    double StepTime[2][3][2] = {};
    double PulseTime[2][3] = {};
    double DropBackTime = 0.0;
    // Time relay: the start and end phases (T0, T1), the inputs' debounce
    // (Td) and the module's own program of the eight discrete outputs.
    double PhaseTime[2] = {};
    double Debounce = 0.05;
    double OutputDelay[8] = {};  // first edge after the start of the output, s
    double OutputLength[8] = {}; // first to second edge, s
    bool OutputEdge1[8] = {};    // the first edge is enabled
    bool OutputEdge2[8] = {};    // the second edge is enabled

    // The defaults of a window just created.
    void resetSimple(const RelayDeviceLimits& device);
    void resetDelayed(const RelayDeviceLimits& device);
    void resetTime(const RelayDeviceLimits& device);
    // The hold relay's (HoldRelayModuleSettings): every dwell 1 s.
    void resetHold(const RelayDeviceLimits& device);
    // The bistable relay's (BiRelayModuleSettings): every dwell 1 s.
    void resetBistable(const RelayDeviceLimits& device);

    // Maxima to what the test set gives, then every level, setting and
    // nominal value to its maximum; never raises, leaves steps, frequencies,
    // times, multipliers and return ratios alone.
    void applyDeviceLimits(const RelayDeviceLimits& device);
    // The bistable relay's: the maxima, every ramp level of both channels
    // and kinds, and the two coil voltages and both nominal voltages against
    // the voltage maxima; the coil voltages only of the kind c selected.
    void applyBistableLimits(const RelayDeviceLimits& device, int c);

    // Keeps drop-out = pick-up x return ratio for (c, r) after field
    // `edited` (0 pick-up, 1 drop-out, 2 return ratio) was stored.
    void updateReturnRatio(int c, int r, int edited);

    // The setting of pick-up (k 0) or drop-out (k 1) for (c, r).
    double& setting(int c, int r, int k);
};

// Which member a field edits.
enum class RelaySlot {
    AcMax, DcMax, Ratio,            // by the field's channel
    Setting0, Setting1,             // DC/AC setting by r, or FreqSetting
    Level0, Level1, Level2,         // DC/AC level by r, or Freq[0], [2], [4]
    ReturnRatio, Time0, Time1, StepFactor0, StepFactor1, PreFactor0, PreFactor1,
    Nominal, RampTime, Pause, StepTime0, StepTime1, PulseTime, DropBackTime,
    UF,                             // Freq[r], or AcLevel[0][0] for a frequency relay
    Count,                          // the up-down's position
    PhaseTime0, PhaseTime1, Debounce, // time relay: T0, T1, Td
    OutputDelay, OutputLength,      // time relay: output (the row's tag) Tср, Tвз
};

// How a field's limits are found.
enum class RelayLimit {
    Fixed,     // minimum .. maximum of the row
    Level,     // DC 0..DcMax[r]; AC 0..AcMax[r] x Ratio[r]; frequency row minimum..MaxFrequency
    AcMax,     // refused below the channel's step, at most FullScale
    DcMax,     // refused below the step, at most FullScale x DcRatio, rounded
    Ratio,     // single-precision minimum .. 10
    UF,        // 1..MaxFrequency, or 0..AcMax[0] x Ratio[0] for a frequency relay
    Pause,     // at most the maximum, raised to the dwells of ticked stages, at least the minimum
};

// What runs after a field stored its value.
enum class RelayAfter { None, DeviceLimits, ReturnRatio, PauseRule };

struct RelayFieldRow {
    const char* name;   // the field's objectName
    int tag;            // the field's Tag within its handler family
    int maxLength;      // text length
    RelaySlot slot;
    RelayLimit limit;
    double minimum;
    double maximum;
    int decimals;       // -1: value decimals (r + 2, 2 for a frequency relay)
    int significant;
    RelayAfter after = RelayAfter::None;
    int afterIndex = 0; // return-ratio edited index, or the pause rule's stage
    bool roundStored = false; // stored rounded to the shown decimals
    int channel = 0;    // for the maxima and ratios
    // Significant digits when the test page is filled, where they differ
    // from the evaluation's (0: the same).
    int pageSignificant = 0;
    // Not one of the template's test-page rows: the module builds and lays
    // out the field itself, or its description places it in two columns.
    bool placedByModule = false;
    // Hold relay: the field belongs to the hold quantity h = 1 - q (the
    // window's relay kind is the work quantity q), and a hold setting fills
    // both slots of its pair (pick-up and drop-out value, both times, both
    // dwells), since the hold winding has only one of each.
    bool holdQuantity = false;
    bool bothSlots = false;
};

// The facts an evaluation needs besides the settings.
struct RelayFieldContext {
    int c = 1;
    int r = 0;
    RelayDeviceLimits device;
    // Ticked ramp stages (pick-up, drop-out) for the pause rule.
    bool stageTicked[2] = {true, true};
    int count = 1;
};

// The result of evaluating a field's text.
struct RelayFieldResult {
    bool stored = false;  // a value was stored (the row's action then runs)
    double value = 0.0;   // the value the field shows
};

namespace RelayFields {

const std::vector<RelayFieldRow>& simpleRelayTable();
const std::vector<RelayFieldRow>& delayedRelayTable();
const std::vector<RelayFieldRow>& timeRelayTable();
const std::vector<RelayFieldRow>& holdRelayTable();
// The bistable-relay window's: the voltage maxima and ratio, then its
// settings and test parameters.
const std::vector<RelayFieldRow>& biRelayTable();
// The power-direction window's: only its configuration page's maxima and
// ratios (its other fields have rules of their own).
const std::vector<RelayFieldRow>& powerRelayTable();
const RelayFieldRow* find(const std::vector<RelayFieldRow>& table, const QString& name);

// The kind of relay a row's value belongs to: r, or for a hold-quantity
// row the other quantity.
int quantityOf(const RelayFieldRow& row, int r);
// The decimals a row shows for (c, r).
int decimals(const RelayFieldRow& row, int r);
// The significant digits a row shows for the kind of relay r.
int significant(const RelayFieldRow& row, int r);
// The stored value a row shows.
double value(const RelayModuleSettings& settings, const RelayFieldRow& row, const RelayFieldContext& context);

// Parses, limits and stores the typed text; a text that does not parse, or
// a maximum refused, stores nothing and gives back the stored value. The
// row's after-store action is the caller's (it needs the window), except the
// pause rule, which is applied here.
RelayFieldResult evaluate(RelayModuleSettings& settings, const RelayFieldRow& row, const QString& text,
                          const RelayFieldContext& context);

// The same for a number that is already read (a setup file's value): the
// row's limits and rules apply, so nothing out of range reaches an index,
// a division or a timer; NaN and infinities store nothing.
RelayFieldResult store(RelayModuleSettings& settings, const RelayFieldRow& row, double value,
                       const RelayFieldContext& context);

// A value read from a setup file, held within the row's limits for the
// context and rounded where the row stores rounded, as a typed value would
// be; nothing for NaN and infinities. Nothing is stored and no after-store
// rule runs, so a file gives every member as it was saved.
std::optional<double> limitFromFile(const RelayModuleSettings& settings, const RelayFieldRow& row, double value,
                                    const RelayFieldContext& context);

// The [Maximums] of a setup file stored through the table's maximum and
// ratio fields as limitFromFile holds them (a DC maximum rounded to its
// decimals, every value within its field's range for the device given).
void takeMaximumsFromFile(RelayModuleSettings& settings, const std::vector<RelayFieldRow>& table,
                          const SetupMaximums& maximums, const RelayDeviceLimits& device);

// The pause raised to the dwell of every ticked ramp stage of (c, r) that is
// longer; the result for the caller to show.
double raisePause(RelayModuleSettings& settings, int c, int r, const bool stageTicked[2]);

// Values from outside (a setup file, a typed number) made safe before they
// index anything or reach a timer.
int clampCurrentKind(int c);
int clampRelayKind(int r);
int clampWatchedInput(int input);
int clampRepetitions(int count);
double clampTime(double seconds, double minimum, double maximum, double fallback);

} // namespace RelayFields
