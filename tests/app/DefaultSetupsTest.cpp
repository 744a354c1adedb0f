/*
 * Checks how modules' default setups are loaded and how they are stored at close, with fake
 * modules in place of real windows. The fixture registers eleven fakes that write their loads into
 * one shared log, while an options file in a temporary directory holds marks and paths. A test
 * prepares the options or the fakes' boxes and last paths, runs the load or the save, then
 * compares the log, the boxes or the stored entries. Each test gets a fixture of its own, so
 * nothing carries over.
 */
#include "app/DefaultSetups.h"

#include "app/ModuleRegistry.h"
#include "app/OptionsIni.h"

#include "support/WidgetApp.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>

#include <memory>

namespace {

// A module window that records what it is asked to load.
class FakeModule : public ModuleWindow {
public:
    // The fake keeps only the pointer to log, so the list has to outlive it. Without a check box,
    // box stays nullptr.
    FakeModule(const QString& name, QStringList* log, bool withCheckBox = true)
        : name_(name)
        , log_(log)
    {
        if (withCheckBox) {
            // The overrides below do not hand out the box, so it carries the object name
            // buildSetupFileBox gives the real one and can be found under widget().
            box = new QCheckBox(&widget_);
            box->setObjectName(QStringLiteral("CheckBoxDef"));
        }
    }
    QString className() const override { return name_; }
    QWidget* widget() override { return &widget_; }
    QString lastSetupPath() const override { return lastPath; }
    void LoadSetupFileFrom(const QString& path) override
    {
        // Only the file name is logged, as the temporary directory differs from run to run. An
        // empty path leaves nothing after the arrow.
        log_->append(name_ + QStringLiteral(" <- ") + QFileInfo(path).fileName());
        lastPath = path;
    }

    QCheckBox* box = nullptr;
    QString lastPath;

private:
    QString name_;
    QStringList* log_;
    QWidget widget_;
};

// A file that cannot be opened gives the same empty bytes as an empty file.
QByteArray readBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class DefaultSetupsTest : public ::testing::Test {
protected:
    DefaultSetupsTest()
    {
        // Qt needs the application object before the first QWidget, and every fake holds one.
        widgetApplication();
        // Registered in the program's creation order, which differs from the
        // order the default setups are walked in.
        for (const char* name : {"TByHandsMod", "TFormSlowRelays", "TFormSimpleRelays", "TFormPowerRelay",
                                 "TFormHoldRelay", "TFormTimeRelay", "TFormCurPro", "TFormBiRelay", "TFormHarmonic",
                                 "TFormComtrade", "TFormComplexMode"}) {
            // The registry is handed a plain pointer; through unique_ptr the fake stays at its
            // address while the vector grows.
            modules.push_back(std::make_unique<FakeModule>(QString::fromLatin1(name), &log));
            registry.add(modules.back().get());
        }
    }

    // The cast holds because the fixture registers only FakeModules. The name has to be a
    // registered one, as the result is dereferenced.
    FakeModule& module(const QString& name) { return *static_cast<FakeModule*>(registry.byClass(name)); }
    // Creates an empty file, which is enough: the fakes record the path and never read the
    // contents.
    QString setupFile(const QString& name)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        return path;
    }
    QString iniPath() const { return dir.filePath(QStringLiteral("options.ini")); }

    QTemporaryDir dir;
    // Members are destroyed in reverse order: the registry first, then the modules, and the log
    // they point to after them.
    QStringList log;
    std::vector<std::unique_ptr<FakeModule>> modules;
    ModuleRegistry registry;
};

TEST_F(DefaultSetupsTest, CheckedModulesLoadInTableOrderWithComplexModeLast)
{
    OptionsFile options(iniPath());
    for (const DefaultSetupModule& m : defaultSetupModules()) {
        options.setCheckmark(m.key, true);
        options.setDefaultPath(m.key, setupFile(m.key + QStringLiteral(".ini")));
    }
    LoadDefaultModuleConfigs(options, registry);
    // The order differs from the registration: TFormSlowRelays is registered second but loads
    // fifth.
    EXPECT_EQ(log, (QStringList{"TByHandsMod <- ManualControl.ini", "TFormSimpleRelays <- SimpleRelays.ini",
                                "TFormPowerRelay <- PowerRelay.ini", "TFormTimeRelay <- TimeRelay.ini",
                                "TFormSlowRelays <- SlowRelays.ini", "TFormHoldRelay <- HoldingRelay.ini",
                                "TFormCurPro <- CurrentProtection.ini", "TFormBiRelay <- BistableRelay.ini",
                                "TFormHarmonic <- Harmonics.ini", "TFormComtrade <- Digigrams.ini",
                                "TFormComplexMode <- ComplexMode.ini"}));
    // The boxes start unchecked, so the load itself has to set them from the stored marks.
    for (const auto& m : modules)
        EXPECT_TRUE(m->box->isChecked());
}

// Unchecked modules load nothing; a checked module is handed its stored
// path as it is, empty or gone, and then takes its defaults.
TEST_F(DefaultSetupsTest, UncheckedModulesLoadNothingAndCheckedOnesGetTheirPathAsItIs)
{
    OptionsFile options(iniPath());
    options.setCheckmark(QStringLiteral("ComplexMode"), true);
    options.setDefaultPath(QStringLiteral("ComplexMode"), setupFile(QStringLiteral("c.ini")));
    options.setCheckmark(QStringLiteral("Harmonics"), true);
    options.setDefaultPath(QStringLiteral("Harmonics"), setupFile(QStringLiteral("h.ini")));
    options.setCheckmark(QStringLiteral("SimpleRelays"), false);
    options.setDefaultPath(QStringLiteral("SimpleRelays"), setupFile(QStringLiteral("s.ini")));
    options.setCheckmark(QStringLiteral("TimeRelay"), true);
    options.setDefaultPath(QStringLiteral("TimeRelay"), dir.filePath(QStringLiteral("gone.ini")));
    // Marked without a stored path, which gives the log entry with nothing after the arrow.
    options.setCheckmark(QStringLiteral("PowerRelay"), true);
    // Checked beforehand, so the test can see the load clear a box whose stored mark is false.
    module(QStringLiteral("TFormSimpleRelays")).box->setChecked(true);

    LoadDefaultModuleConfigs(options, registry);

    // ComplexMode was stored first and still loads last: the order in which the options were set
    // does not count.
    EXPECT_EQ(log, (QStringList{"TFormPowerRelay <- ", "TFormTimeRelay <- gone.ini", "TFormHarmonic <- h.ini",
                                "TFormComplexMode <- c.ini"}));
    EXPECT_FALSE(module(QStringLiteral("TFormSimpleRelays")).box->isChecked());
    EXPECT_TRUE(module(QStringLiteral("TFormTimeRelay")).box->isChecked());
    EXPECT_TRUE(module(QStringLiteral("TFormPowerRelay")).box->isChecked());
}

TEST_F(DefaultSetupsTest, CloseStoresMarksAndOnlyExistingLastFilesOfCheckedModules)
{
    OptionsFile options(iniPath());
    const QString oldPath = QStringLiteral("/old/setup.ini");
    // Every module starts with the same old path, so an entry the save replaces stands out from
    // one it keeps.
    for (const DefaultSetupModule& m : defaultSetupModules())
        options.setDefaultPath(m.key, oldPath);

    // Checked, saved a file this run: its path is stored.
    module(QStringLiteral("TFormCurPro")).box->setChecked(true);
    module(QStringLiteral("TFormCurPro")).lastPath = setupFile(QStringLiteral("curpro.ini"));
    // Checked, its last file has gone: the old path stays.
    module(QStringLiteral("TFormHarmonic")).box->setChecked(true);
    // This file is never created, so the path names nothing on disk.
    module(QStringLiteral("TFormHarmonic")).lastPath = dir.filePath(QStringLiteral("gone.ini"));
    // Checked, nothing loaded or saved: the old path stays.
    module(QStringLiteral("TFormBiRelay")).box->setChecked(true);
    // Unchecked with a file: the mark is 0 and the old path stays.
    module(QStringLiteral("TByHandsMod")).lastPath = setupFile(QStringLiteral("manual.ini"));

    ASSERT_TRUE(SaveDefaultModuleConfigs(options, registry));

    for (const DefaultSetupModule& m : defaultSetupModules()) {
        const bool checked = m.key == "CurrentProtection" || m.key == "Harmonics" || m.key == "BistableRelay";
        EXPECT_EQ(options.checkmark(m.key), checked) << m.key.toStdString();
        // The key itself has to be in the file, for unchecked modules too.
        EXPECT_TRUE(options.read().ValueExists(OptionsKeys::Checkmarks, m.key));
        const QString expected = m.key == "CurrentProtection" ? dir.filePath(QStringLiteral("curpro.ini")) : oldPath;
        EXPECT_EQ(options.defaultPath(m.key), expected) << m.key.toStdString();
    }
}

TEST_F(DefaultSetupsTest, AWindowWithoutCheckBoxFollowsItsStoredMarkAndKeepsItsEntries)
{
    QStringList ownLog;
    FakeModule bare(QStringLiteral("TFormCurPro"), &ownLog, false);
    ModuleRegistry only;
    // Just one module is registered, so the other entries of the table have no window during the
    // load and the save.
    only.add(&bare);
    OptionsFile options(iniPath());
    options.setCheckmark(QStringLiteral("CurrentProtection"), true);
    options.setDefaultPath(QStringLiteral("CurrentProtection"), setupFile(QStringLiteral("cp.ini")));
    // Taken once the options are set, so the final comparison shows that neither the load nor the
    // save changed a byte.
    const QByteArray before = readBytes(iniPath());

    LoadDefaultModuleConfigs(options, only);
    EXPECT_EQ(ownLog, QStringList{"TFormCurPro <- cp.ini"});
    // An existing file that differs from the stored one: with a checked box its path would be
    // stored, here the old entry has to stay.
    bare.lastPath = setupFile(QStringLiteral("other.ini"));
    EXPECT_TRUE(SaveDefaultModuleConfigs(options, only));
    EXPECT_EQ(readBytes(iniPath()), before);
}

TEST_F(DefaultSetupsTest, FailedWriteAtCloseStopsQuietly)
{
    // A directory takes the options file's name, so no file can be written there.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("options.ini")));
    OptionsFile options(iniPath());
    module(QStringLiteral("TFormCurPro")).box->setChecked(true);
    EXPECT_FALSE(SaveDefaultModuleConfigs(options, registry));
}

// The close stores every module's mark and every checked module's path in
// one save of the file: each value as a save of its own would write it
// eleven times, each with its syncs, and hold the program's end.
TEST_F(DefaultSetupsTest, CloseWritesTheFileOnceWithEveryMarkAndPath)
{
    OptionsFile options(iniPath());
    // An entry that has nothing to do with the modules, to show that the save keeps the rest of
    // the file.
    options.setLanguage(QStringLiteral("/lang/English.ini"));
    for (const auto& m : modules) {
        m->box->setChecked(true);
        m->lastPath = setupFile(m->className() + QStringLiteral(".ini"));
    }
    // The count is taken after the setup, so writes made by setLanguage are left out of the
    // difference.
    const int writesBefore = options.diskWrites();

    ASSERT_TRUE(SaveDefaultModuleConfigs(options, registry));

    EXPECT_EQ(options.diskWrites() - writesBefore, 1);
    // A second object on the same path has to get its values from the disk, not from what the
    // first one holds.
    OptionsFile reread(iniPath());
    EXPECT_EQ(reread.language(QString()), QStringLiteral("/lang/English.ini"));
    for (const DefaultSetupModule& m : defaultSetupModules()) {
        EXPECT_TRUE(reread.checkmark(m.key)) << m.key.toStdString();
        // The file names come from the class names and the entries from the table's keys, so a
        // path stored under another module's key would show here.
        EXPECT_EQ(reread.defaultPath(m.key), dir.filePath(m.className + QStringLiteral(".ini")))
            << m.key.toStdString();
    }
}

} // namespace
