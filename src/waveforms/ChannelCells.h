#pragma once

#include "waveforms/ComtradeReader.h"

#include <QString>

#include <array>
#include <cstddef>
#include <vector>

class BuildProgress;
class QTableWidgetItem;

// The texts of a channel's row in the digigrams window's channel grids, as
// the configuration gives them (the window turns them to OEM when asked).
std::array<QString, 10> analogRowTexts(const TChannel& channel);
std::array<QString, 3> digitalRowTexts(const TChannel& channel);

// The cells of the channel grids' rows, made on the thread that reads the
// recording, for the window's listing to place. A hundred thousand channels
// are a million cells, some hundred megabytes: made on the window's thread,
// each page of them was a fault there, which a virtual machine under load
// at times stretched by a tenth of a second. The window's thread only
// places them; those it has not taken are deleted with this object.
class ChannelCells {
public:
    static constexpr int AnalogColumns = 10;
    static constexpr int DigitalColumns = 3;

    ChannelCells() = default;
    // Every channel's cells, analog and digital rows each in file order;
    // stops (BuildCancelled) when progress is cancelled.
    static ChannelCells makeFor(const ChannelRecords& channels, const BuildProgress& progress);
    ~ChannelCells();
    ChannelCells(ChannelCells&& other) noexcept;
    ChannelCells& operator=(ChannelCells&& other) noexcept;
    ChannelCells(const ChannelCells&) = delete;
    ChannelCells& operator=(const ChannelCells&) = delete;

    bool empty() const { return analog_.empty() && digital_.empty(); }
    // The cell of an analog or digital row (its index among its kind) and
    // column, now the caller's; nullptr when none was made or it was taken.
    QTableWidgetItem* takeAnalog(size_t row, int column);
    QTableWidgetItem* takeDigital(size_t row, int column);
    // A whole row's cells, now the caller's: those made for it, or made now
    // from channel when none were.
    std::array<QTableWidgetItem*, AnalogColumns> takeAnalogRow(size_t row, const TChannel& channel);
    std::array<QTableWidgetItem*, DigitalColumns> takeDigitalRow(size_t row, const TChannel& channel);

private:
    void deleteAll();

    std::vector<QTableWidgetItem*> analog_;
    std::vector<QTableWidgetItem*> digital_;
};
