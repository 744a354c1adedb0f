#include "app/UnsavedProtocolSnapshot.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <atomic>
#include <thread>

namespace {

QString captionsOf(const std::vector<KeptProtocol>& protocols)
{
    QStringList captions;
    for (const KeptProtocol& p : protocols)
        captions << p.caption;
    return captions.join(u'|');
}

// Every file under the folder, subfolder/name.
QStringList tree(const QString& folder)
{
    QStringList out;
    const QDir dir(folder);
    for (const QString& sub : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
        for (const QString& name : QDir(dir.filePath(sub)).entryList(QDir::Files | QDir::Hidden, QDir::Name))
            out << sub + u'/' + name;
    return out;
}

class UnsavedProtocolSnapshotTest : public ::testing::Test {
protected:
    QString folder() const { return dir_.filePath(QStringLiteral("Recovered")); }
    const std::vector<KeptProtocol> two_{{"Протокол №1", "{\\rtf1 one}", {}}, {"Протокол №3", "{\\rtf1 three}", {}}};
    QTemporaryDir dir_;
    UnsavedProtocolSnapshot snapshot_;
};

// The window's close and the watchdog's thread ask at the same moment: one
// of them writes the protocols, whole and once; the other, and any later
// ask, writes nothing, even after a newer update.
TEST_F(UnsavedProtocolSnapshotTest, TwoEndsAtOnceKeepTheProtocolsOnce)
{
    snapshot_.update(folder(), two_);
    std::atomic<int> fell{0};
    std::thread other([&] { fell += snapshot_.keep() ? 1 : 0; });
    fell += snapshot_.keep() ? 1 : 0;
    other.join();
    EXPECT_EQ(fell, 1);

    snapshot_.update(folder(), {{"Протокол №4", "{\\rtf1 four}", {}}});
    EXPECT_FALSE(snapshot_.keep());

    const QStringList files = tree(folder());
    ASSERT_EQ(files.size(), 2) << files.join(u' ').toStdString();
    EXPECT_TRUE(files[0].endsWith(QStringLiteral("/01 Протокол №1.xq1")));
    EXPECT_TRUE(files[1].endsWith(QStringLiteral("/02 Протокол №3.xq1")));
    const std::vector<KeptProtocol> kept = ProtocolRecovery(folder()).kept();
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].rtf, two_[0].rtf);
    EXPECT_EQ(kept[1].rtf, two_[1].rtf);
}

// What the end keeps is the last update, in the folder of the last update.
TEST_F(UnsavedProtocolSnapshotTest, KeepsTheLastUpdate)
{
    snapshot_.update(dir_.filePath(QStringLiteral("Elsewhere")), two_);
    snapshot_.update(folder(), {two_[1]});
    EXPECT_EQ(captionsOf(snapshot_.protocols()), QStringLiteral("Протокол №3"));
    EXPECT_TRUE(snapshot_.keep());
    EXPECT_EQ(captionsOf(ProtocolRecovery(folder()).kept()), QStringLiteral("Протокол №3"));
    EXPECT_FALSE(QFileInfo::exists(dir_.filePath(QStringLiteral("Elsewhere"))));
}

// An end the user settled (the close's questions answered) keeps nothing
// later; nothing unsaved makes no folder.
TEST_F(UnsavedProtocolSnapshotTest, ASettledOrEmptyEndWritesNothing)
{
    snapshot_.update(folder(), two_);
    snapshot_.settle();
    EXPECT_FALSE(snapshot_.keep());

    UnsavedProtocolSnapshot empty;
    empty.update(folder(), {});
    EXPECT_TRUE(empty.keep());
    EXPECT_FALSE(QFileInfo::exists(folder()));
}

} // namespace
