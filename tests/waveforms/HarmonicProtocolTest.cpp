// The harmonics protocol document for a fixed input: its bytes, which
// channels it pictures, and user text that looks like a marker.

#include "waveforms/HarmonicProtocol.h"

#include "common/RtfFrame.h"
#include "common/RtfReader.h"
#include "relays/RelayGolden.h"

#include "support/LocaleGuard.h"

#include <QLocale>
#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace {

const QDateTime When(QDate(2026, 12, 13), QTime(9, 30, 0), Qt::UTC);

HarmonicProtocolChannel channel(const char* caption, const QList<QStringList>& rows)
{
    HarmonicProtocolChannel c;
    c.caption = QString::fromUtf8(caption);
    c.headers = {QStringLiteral("A, %"), QStringLiteral("N"), QStringLiteral("Phi, °"), QStringLiteral("k, 1/с")};
    c.rows = rows;
    c.columnWidths = {22, 44, 44, 44, 44};
    return c;
}

// A voltage mixture of a fundamental and a hidden fifth, a current with a
// decaying offset; a 110 V supply; Russian locale.
HarmonicProtocolInput sampleInput()
{
    HarmonicProtocolInput in;
    in.appTitle = QStringLiteral("Kelvary");
    in.caption = QStringLiteral("Гармоники");
    const char* labels[5] = {"Организация", "Станция / подстанция", "Присоединение", "Устройство", "Проверяющий"};
    const char* values[5] = {"ООО \"Реле\"", "ПС 110 кВ {Южная}", "Ввод 1", "РН-53", "Иванов И. И."};
    for (int i = 0; i < 5; ++i) {
        in.headerLabels[i] = QString::fromUtf8(labels[i]);
        in.headerValues[i] = QString::fromUtf8(values[i]);
    }
    in.auxPresent = true;
    in.auxVoltage = 110;
    in.testTimeLabel = QStringLiteral("T, с");
    in.amplitudeLabels[0] = QStringLiteral("U, В");
    in.amplitudeLabels[1] = QStringLiteral("I, А");
    in.frequencyLabel = QStringLiteral("f, Гц");
    in.amplitudeWidth = 60;
    in.frequencyWidth = 70;
    in.testTime = 2.5;
    in.amplitudes[0] = 57.7351;
    in.amplitudes[1] = 1.25;
    in.frequencies[0] = 50;
    in.frequencies[1] = 49.95;
    in.channels[0] = channel("Напряжение", {{"100,00", "1,00", "0,00", "0,00"}, {"12,35", "5,00", "-90,50", "0,75"}});
    in.channels[1] = channel("Ток", {{"80,00", "0,00", "90,00", "20,00"}});
    in.channels[1].columnWidths = {20, 40, 40, 40, 40};
    in.discreteTable = "{\\trowd\\trgaph50\\trqc\\cellx1000\n\\pard\\intbl\nDIn\\cell\n\\row}\\pard";
    in.when = When;
    return in;
}

QTextDocument* read(const QByteArray& rtf, QTextDocument& document)
{
    EXPECT_TRUE(readRtf(rtf, &document));
    return &document;
}

class HarmonicProtocolTest : public ::testing::Test {
protected:
    LocaleGuard locale{QLocale(QLocale::Russian, QLocale::Russia)};
};

} // namespace

TEST_F(HarmonicProtocolTest, DocumentMatchesGoldenFile)
{
    const QByteArray rtf = harmonicProtocolRtf(sampleInput());
    expectGolden(rtf, "harmonics-protocol.golden.rtf");
    // The parameter table at the header's indent: two columns as wide as
    // the amplitude field, the third as the frequency field, 20 twips a pixel.
    EXPECT_TRUE(rtf.contains("\\trleft300\\clbrdrt"));
    for (const char* edge : {"\\cellx1500\n", "\\cellx2700\n", "\\cellx4100\n"})
        EXPECT_TRUE(rtf.contains(edge)) << edge;
    // Test time and U with 2 decimals, I with 3, the frequencies with 2.
    for (const char* value : {"2,50\\cell", "57,74\\cell", "1,250\\cell", "50,00\\cell", "49,95\\cell"})
        EXPECT_TRUE(rtf.contains(value)) << value;
    // Each component table at 15 twips a pixel of its own grid.
    EXPECT_TRUE(rtf.contains("\\cellx330\n\\clbrdrt"));
    EXPECT_TRUE(rtf.contains("\\cellx2970\n\\pard"));
    EXPECT_TRUE(rtf.contains("\\cellx2700\n\\pard"));
    // The voltage section and its picture come before the current's.
    const qsizetype pic1 = rtf.indexOf("#Pic1\\par");
    const qsizetype pic2 = rtf.indexOf("#Pic2\\par");
    ASSERT_GE(pic1, 0);
    EXPECT_GT(pic2, pic1);
    EXPECT_GT(rtf.indexOf("{\\trowd\\trgaph50\\trqc\\cellx1000"), pic2);
}

TEST_F(HarmonicProtocolTest, ComponentsOnlyOnTheCurrentGiveOnlyItsSection)
{
    HarmonicProtocolInput in = sampleInput();
    in.channels[0].rows.clear();
    const QByteArray rtf = harmonicProtocolRtf(in);
    EXPECT_FALSE(rtf.contains("#Pic1"));
    EXPECT_TRUE(rtf.contains("#Pic2"));

    QTextDocument document;
    read(rtf, document);
    const QString text = document.toPlainText();
    EXPECT_FALSE(text.contains(QStringLiteral("Напряжение")));
    EXPECT_TRUE(text.contains(QStringLiteral("Ток")));
    EXPECT_EQ(RtfFrame::pictureMarkerPosition(document, QStringLiteral("#Pic1")), -1);
    EXPECT_GE(RtfFrame::pictureMarkerPosition(document, QStringLiteral("#Pic2")), 0);

    // Neither channel: the parameter and discrete tables only.
    in.channels[1].rows.clear();
    const QByteArray bare = harmonicProtocolRtf(in);
    EXPECT_FALSE(bare.contains("#Pic"));
    EXPECT_EQ(bare.count("\\trowd"), 4);
}

TEST_F(HarmonicProtocolTest, TypedMarkerInAHeaderFieldStaysText)
{
    HarmonicProtocolInput in = sampleInput();
    in.headerValues[1] = QStringLiteral("#Pic2");
    in.headerValues[3] = QStringLiteral("#Pic1");
    in.channels[0].rows.clear();
    QTextDocument document;
    read(harmonicProtocolRtf(in), document);
    EXPECT_EQ(document.toPlainText().count(QStringLiteral("#Pic2")), 2);
    EXPECT_EQ(RtfFrame::pictureMarkerPosition(document, QStringLiteral("#Pic1")), -1);
    // The marker found is the program's, under the current's caption.
    const QTextBlock marker =
        document.findBlock(RtfFrame::pictureMarkerPosition(document, QStringLiteral("#Pic2")));
    EXPECT_EQ(marker.text(), QStringLiteral("#Pic2"));
    EXPECT_EQ(marker.previous().text(), QStringLiteral("Ток"));
}

TEST_F(HarmonicProtocolTest, ThreeComponentsGiveFourRowsWithTheHeaderBold)
{
    HarmonicProtocolInput in = sampleInput();
    in.channels[0].rows.clear();
    // Hidden or shown, every component is listed.
    in.channels[1].rows = {{"1", "2", "3", "4"}, {"5", "6", "7", "8"}, {"9", "10", "11", "12"}};
    const QByteArray rtf = harmonicProtocolRtf(in);
    const qsizetype start = rtf.indexOf("#Pic2");
    const qsizetype end = rtf.indexOf("}\\pard\n", start);
    const QByteArray table = rtf.mid(start, end - start);
    EXPECT_EQ(table.count("\\trowd\\trgaph50\\trqc"), 4);
    EXPECT_EQ(table.count("\\row"), 4);
    EXPECT_TRUE(table.contains("\\pard\\intbl\n\\b\ni\\cell\nA, %\\cell\nN\\cell\nPhi, \\u176\\'b0\\cell\n"
                               "k, 1/\\u1089\\'f1\\cell\n\\b0\n\\row"));
    EXPECT_TRUE(table.contains("\\pard\\intbl\n3\\cell\n9\\cell\n10\\cell\n11\\cell\n12\\cell\n\\row"));
    EXPECT_EQ(table.count("\\b\n"), 1);
}
