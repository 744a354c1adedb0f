#pragma once

#include "support/WidgetApp.h"
#include "widgets/NumericField.h"

#include <QLocale>
#include <QString>

#include <gtest/gtest.h>

// Cases run once per locale (the parameter, e.g. "ru_RU"), so the numeric
// fields meet both decimal separators; the C locale is restored after each.
class LocaleCase : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        widgetApplication();
        QLocale::setDefault(QLocale(QString::fromLatin1(GetParam())));
    }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }
};

// Texts of the cases are written with '.'; each locale's run swaps in its separator.
inline QString local(const char* text)
{
    return QString::fromUtf8(text).replace(u'.', NumericRules::separator());
}
