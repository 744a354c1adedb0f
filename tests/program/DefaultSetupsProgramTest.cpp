#include "app/DefaultSetups.h"
#include "app/ModuleRegistry.h"
#include "app/OptionsIni.h"

#include "ProgramRig.h"

#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <QFile>

namespace {

// A first start of the program without "options.ini": the settings window
// and the default setups read only defaults and write nothing; closing the
// main window stores the eleven marks, all clear, and no path.
TEST(DefaultSetupsProgramTest, AFirstStartAndCloseOfTheProgramWriteTheGoldenFile)
{
    ProgramRig program;
    program.start();
    EXPECT_FALSE(QFile::exists(program.optionsPath()));
    for (const DefaultSetupModule& m : defaultSetupModules()) {
        ModuleWindow* window = moduleRegistry().byClass(m.className);
        ASSERT_NE(window, nullptr) << m.className.toStdString();
        EXPECT_NE(checkBoxDef(*window), nullptr) << m.className.toStdString();
    }
    ASSERT_EQ(program.closeMainWindow(), 0);
    EXPECT_EQ(readFileBytes(program.optionsPath()),
              readFileBytes(QStringLiteral(KELVARY_TEST_DATA "/app/options-first-start.ini")));
}

} // namespace
