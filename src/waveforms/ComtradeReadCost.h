#pragma once

#include <QByteArrayView>
#include <QString>

// What reading a COMTRADE recording costs the thread that reads it, in the
// units of BackgroundBuild::HereWork (about a nanosecond), judged before the
// read: from the sizes of its files and the shape its configuration gives
// (channel lines, records in the data), never from the names of its files,
// which are taken literally. Each channel costs microseconds however few its
// records (its line parsed, its series and envelope made), each value a few
// nanoseconds (an ASCII value parsed some tens): a hundred thousand channels
// in a megabyte cost as much as a hundred megabytes of two channels.
//
// A configuration larger than a window reads in moments is not looked into:
// its read is taken to cost more than that.
double comtradeReadWork(const QString& configurationPath);

// The same from a configuration's bytes and the size of its data file.
double comtradeReadWork(QByteArrayView configuration, qint64 dataBytes);
