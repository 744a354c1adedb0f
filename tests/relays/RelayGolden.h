#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

// Compares bytes with a golden file of tests/data/rtf; with
// KELVARY_UPDATE_GOLDEN set the file is written first (review the diff).
inline void expectGolden(const QByteArray& bytes, const char* name)
{
    const QString path = QStringLiteral(KELVARY_TEST_DATA "/rtf/") + QLatin1String(name);
    if (qEnvironmentVariableIsSet("KELVARY_UPDATE_GOLDEN")) {
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    }
    QFile golden(path);
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly)) << name;
    EXPECT_EQ(bytes, golden.readAll()) << name;
}
