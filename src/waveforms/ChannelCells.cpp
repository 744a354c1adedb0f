/*
 * Turns channel records into table cells ahead of time and hands them over singly or by row.
 * makeFor counts the two kinds, then fills two flat arrays in parallel, a row's cells side by
 * side. Taking a cell leaves null in its slot, so the destructor deletes only what was not taken.
 * A row with no cells made for it gets them at the take, from the same text functions.
 */
#include "waveforms/ChannelCells.h"

#include "common/BuildProgress.h"
#include "common/Numbers.h"
#include "common/ParallelFor.h"

#include <QTableWidgetItem>

#include <cstdint>
#include <utility>

namespace {

QString number(double value)
{
    return FormatFixed(value, 7, 6);
}

// Rows made in one part, between two looks at the cancel.
constexpr size_t RowsPerPart = 1000;

// A row's cells as take gives them, or made from texts() when it gives none.
template <size_t Columns, class Take, class Texts>
std::array<QTableWidgetItem*, Columns> rowCells(Take take, Texts texts)
{
    std::array<QTableWidgetItem*, Columns> cells{};
    for (size_t column = 0; column < Columns; ++column)
        cells[column] = take(int(column));
    // The first cell stands for the whole row, as makeFor fills rows whole: a row must be taken
    // either by this way or cell by cell, not both.
    if (!cells[0]) {
        const auto made = texts();
        for (size_t column = 0; column < Columns; ++column)
            cells[column] = new QTableWidgetItem(made[column]);
    }
    return cells;
}

} // namespace

// The texts stand in column order. Their count must equal AnalogColumns: makeFor loops over the
// texts but spaces the rows by AnalogColumns, so a longer array would run into the next row.
std::array<QString, 10> analogRowTexts(const TChannel& channel)
{
    return {QString::number(channel.Number), channel.Id,       channel.Phase,
            channel.Circuit,                 channel.Units,    number(channel.Multiplier),
            number(channel.Offset),          number(channel.Skew), QString::number(channel.Min),
            QString::number(channel.Max)};
}

std::array<QString, 3> digitalRowTexts(const TChannel& channel)
{
    return {QString::number(channel.Number), channel.Id,
            channel.NormalState ? QStringLiteral("+") : QStringLiteral("—")};
}

ChannelCells ChannelCells::makeFor(const ChannelRecords& channels, const BuildProgress& progress)
{
    // Each channel's row among its kind, so that the rows can be made in
    // parts on the pool's threads, each into its own place.
    std::vector<uint32_t> rowOf(channels.size());
    size_t analog = 0;
    size_t digital = 0;
    // Each kind counts its own rows: kinds 0, 1, 0 give rows 0, 0, 1. The final counts size the
    // arrays below.
    for (size_t i = 0; i < channels.size(); ++i)
        rowOf[i] = uint32_t(channels.kindOf(i) == 0 ? analog++ : digital++);
    ChannelCells cells;
    // Full size and null from the start, so the parts write separate slots without a lock and a
    // cancel midway leaves only items or nulls to delete.
    cells.analog_.assign(analog * AnalogColumns, nullptr);
    cells.digital_.assign(digital * DigitalColumns, nullptr);
    // A cancel stops the parts; the cells made so far go with cells.
    parallelFor(channels.size(), RowsPerPart, [&](size_t first, size_t last) {
        progress.throwIfCancelled();
        for (size_t i = first; i < last; ++i) {
            const TChannel channel = channels[i];
            if (channel.Kind == 0) {
                const auto texts = analogRowTexts(channel);
                for (size_t column = 0; column < texts.size(); ++column)
                    cells.analog_[rowOf[i] * AnalogColumns + column] = new QTableWidgetItem(texts[column]);
            } else {
                const auto texts = digitalRowTexts(channel);
                for (size_t column = 0; column < texts.size(); ++column)
                    cells.digital_[rowOf[i] * DigitalColumns + column] = new QTableWidgetItem(texts[column]);
            }
        }
    });
    return cells;
}

ChannelCells::~ChannelCells()
{
    deleteAll();
}

ChannelCells::ChannelCells(ChannelCells&& other) noexcept
    : analog_(std::move(other.analog_)), digital_(std::move(other.digital_))
{
    // The source must list no items afterwards, or its destructor would delete them a second time.
    other.analog_.clear();
    other.digital_.clear();
}

ChannelCells& ChannelCells::operator=(ChannelCells&& other) noexcept
{
    if (this != &other) {
        deleteAll();
        analog_ = std::exchange(other.analog_, {});
        digital_ = std::exchange(other.digital_, {});
    }
    return *this;
}

QTableWidgetItem* ChannelCells::takeAnalog(size_t row, int column)
{
    // Row 2, column 3 is slot 23. The column must be below AnalogColumns: the check on the next
    // line guards only the array's end.
    const size_t at = row * AnalogColumns + size_t(column);
    return at < analog_.size() ? std::exchange(analog_[at], nullptr) : nullptr;
}

QTableWidgetItem* ChannelCells::takeDigital(size_t row, int column)
{
    const size_t at = row * DigitalColumns + size_t(column);
    return at < digital_.size() ? std::exchange(digital_[at], nullptr) : nullptr;
}

std::array<QTableWidgetItem*, ChannelCells::AnalogColumns> ChannelCells::takeAnalogRow(size_t row,
                                                                                     const TChannel& channel)
{
    return rowCells<AnalogColumns>([&](int column) { return takeAnalog(row, column); },
                                   [&] { return analogRowTexts(channel); });
}

std::array<QTableWidgetItem*, ChannelCells::DigitalColumns> ChannelCells::takeDigitalRow(size_t row,
                                                                                       const TChannel& channel)
{
    return rowCells<DigitalColumns>([&](int column) { return takeDigital(row, column); },
                                    [&] { return digitalRowTexts(channel); });
}

void ChannelCells::deleteAll()
{
    // Slots already taken are null, and deleting null does nothing.
    for (QTableWidgetItem* item : analog_)
        delete item;
    for (QTableWidgetItem* item : digital_)
        delete item;
    analog_.clear();
    digital_.clear();
}
