#pragma once

#include <QString>

#include <memory>

class QDate;
class QDateTime;

// How dates and times are written in the interface's language (protocols,
// the calibration record's date), whatever the system's locale: formats of
// digits only, so no month or day name of another language slips in. Each
// member is named after its language-file key in [Strings]; the main window
// installs a new set whole at a language switch.
struct DateTexts {
    QString DateFormat = QStringLiteral("dd.MM.yyyy");
    QString TimeFormat = QStringLiteral("HH:mm:ss");
};

std::shared_ptr<const DateTexts> dateTexts();
void setDateTexts(const DateTexts& texts);

// A date, and a date with its time, in the formats in force.
QString dateText(const QDate& date);
QString dateTimeText(const QDateTime& when);
