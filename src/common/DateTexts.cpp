#include "common/DateTexts.h"

#include "common/TextsInForce.h"

#include <QDateTime>
#include <QLocale>

std::shared_ptr<const DateTexts> dateTexts()
{
    return textsInForce<DateTexts>().get();
}

void setDateTexts(const DateTexts& replacement)
{
    textsInForce<DateTexts>().set(replacement);
}

QString dateText(const QDate& date)
{
    // The C locale: a format's names, if a language file asks for any, are
    // never the system's.
    return QLocale::c().toString(date, dateTexts()->DateFormat);
}

QString dateTimeText(const QDateTime& when)
{
    const std::shared_ptr<const DateTexts> texts = dateTexts();
    return QLocale::c().toString(when.date(), texts->DateFormat) + QLatin1Char(' ')
           + QLocale::c().toString(when.time(), texts->TimeFormat);
}
