// The channel grids' cells made where a recording is read: each kind's rows
// in file order with the texts the listing shows, each cell handed out
// once, and a read cancelled partway lets go of what it made (the leak
// check of the sanitized build sees any cell left behind).
#include "common/BuildProgress.h"
#include "waveforms/ChannelCells.h"

#include <QTableWidgetItem>

#include <gtest/gtest.h>

#include <memory>

namespace {

TChannel channel(int kind, int number, const QString& id)
{
    TChannel c;
    c.Kind = kind;
    c.Number = number;
    c.Id = id;
    c.Phase = QStringLiteral("A");
    c.Circuit = QStringLiteral("Линия");
    c.Units = QStringLiteral("kV");
    c.Multiplier = 0.5;
    c.Min = -100;
    c.Max = 100;
    c.NormalState = number % 2 == 0;
    return c;
}

ChannelRecords mixedRecords()
{
    ChannelRecords records;
    records.push_back(channel(0, 1, QStringLiteral("Ua")));
    records.push_back(channel(1, 1, QStringLiteral("Пуск")));
    records.push_back(channel(0, 2, QStringLiteral("Ub")));
    records.push_back(channel(1, 2, QStringLiteral("Отключение")));
    records.push_back(channel(0, 3, QStringLiteral("Uc")));
    return records;
}

QString taken(QTableWidgetItem* item)
{
    const std::unique_ptr<QTableWidgetItem> owned(item);
    return owned ? owned->text() : QStringLiteral("<none>");
}

} // namespace

TEST(ChannelCells, EachKindsRowsComeInFileOrderWithTheListedTexts)
{
    const ChannelRecords records = mixedRecords();
    BuildProgress progress;
    ChannelCells cells = ChannelCells::makeFor(records, progress);
    ASSERT_FALSE(cells.empty());

    const auto ub = analogRowTexts(records[2]);
    EXPECT_EQ(ub[0], "2");
    EXPECT_EQ(ub[1], "Ub");
    EXPECT_EQ(ub[3], "Линия");
    for (int column = 0; column < ChannelCells::AnalogColumns; ++column)
        EXPECT_EQ(taken(cells.takeAnalog(1, column)), ub[size_t(column)]) << column;
    EXPECT_EQ(taken(cells.takeDigital(1, 1)), "Отключение");
    EXPECT_EQ(taken(cells.takeDigital(1, 2)), "+");
    EXPECT_EQ(taken(cells.takeDigital(0, 2)), "—");

    // Once only, and nothing past the rows made.
    EXPECT_EQ(taken(cells.takeAnalog(1, 0)), "<none>");
    EXPECT_EQ(taken(cells.takeAnalog(3, 0)), "<none>");
    EXPECT_EQ(taken(cells.takeDigital(2, 0)), "<none>");

    // Moved, the cells not taken go along and the source holds none.
    ChannelCells moved = std::move(cells);
    EXPECT_TRUE(cells.empty());
    EXPECT_EQ(taken(moved.takeAnalog(2, 1)), "Uc");
    EXPECT_EQ(taken(cells.takeAnalog(2, 1)), "<none>");
}

TEST(ChannelCells, ACancelledReadMakesNoneAndKeepsNone)
{
    ChannelRecords records;
    for (int i = 0; i < 5000; ++i)
        records.push_back(channel(0, i + 1, QStringLiteral("Ch%1").arg(i + 1)));
    BuildProgress progress;
    progress.cancel();
    EXPECT_THROW(ChannelCells::makeFor(records, progress), BuildCancelled);
    EXPECT_TRUE(ChannelCells::makeFor(ChannelRecords{}, BuildProgress{}).empty());
}

TEST(ChannelCells, ARowIsTakenWholeOrMadeFromItsChannelWhenNoneWasMade)
{
    const ChannelRecords records = mixedRecords();
    ChannelCells cells = ChannelCells::makeFor(records, BuildProgress{});
    const auto made = cells.takeAnalogRow(2, records[4]);
    EXPECT_EQ(taken(made[1]), "Uc");
    for (int column = 2; column < ChannelCells::AnalogColumns; ++column)
        EXPECT_EQ(taken(made[size_t(column)]), analogRowTexts(records[4])[size_t(column)]) << column;
    EXPECT_EQ(taken(made[0]), "3");

    // Nothing made (a read on the window's thread): the row is made from
    // the channel given.
    ChannelCells none;
    const auto digital = none.takeDigitalRow(0, records[3]);
    EXPECT_EQ(taken(digital[0]), "2");
    EXPECT_EQ(taken(digital[1]), "Отключение");
    EXPECT_EQ(taken(digital[2]), "+");
}
