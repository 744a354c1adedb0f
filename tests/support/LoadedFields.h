#pragma once

#include "support/TestFiles.h"

#include <QLatin1Char>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <span>
#include <string>

// A field's text with a point for the decimal separator.
template <class Window>
std::string shownWithPoint(const Window& window, const char* field)
{
    return window.field(QString::fromLatin1(field))->text().replace(QLatin1Char(','), QLatin1Char('.')).toStdString();
}

// A setup file's text and what a field shows once a fresh window loads it.
struct LoadedFieldCase {
    const char* text;
    const char* field;
    const char* shown;
};

// Each case's text (its member text) written to a file and loaded into a
// window of its own, which check(window, case) then looks at.
template <class Window, class Case, class Check>
void forEachLoaded(std::span<const Case> cases, const Check& check)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("fields.ini"));
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        ASSERT_TRUE(writeFileBytes(path, k.text));
        Window window;
        window.LoadSetupFileFrom(path);
        check(window, k);
    }
}

template <class Window>
void expectLoadedFieldsShow(std::span<const LoadedFieldCase> cases)
{
    forEachLoaded<Window>(cases, [](const Window& window, const LoadedFieldCase& k) {
        EXPECT_EQ(shownWithPoint(window, k.field), k.shown);
    });
}
