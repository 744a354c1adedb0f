// Load pressed while a build runs: the upload waits for the builds under way
// then, and only their hand-over of what was asked for sends it. Whatever
// cancels or restarts one of them meanwhile (a mode list opened, "Нет",
// another channel, the window closed, a failure) drops it: no byte of it
// reaches the virtual test set, and Load is on again.

#include "ComplexSetups.h"
#include "FailingBuild.h"
#include "SampledRunRig.h"

#include "device/Protocol.h"
#include "waveforms/BackgroundBuild.h"
#include "waveforms/TFormComtrade.h"

#include "support/ParamNames.h"

#include <QCoreApplication>
#include <QTableWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <string>

namespace {

using DigigramsWindow = WithFailingBuild<TFormComtrade>;
using ComplexModeWindow = WithFailingBuild<ComplexWindow>;

// What cuts into the builds Load waits for.
enum class Cut { ListOpened, NoneClicked, OtherChannel, WindowClosed, BuildFailed };

struct CutCase {
    const char* name;
    Cut cut;
};

// The waveform run rig, with Load pressed during the builds, the cuts every
// window takes alike, and the checks once the builds are over and the link
// has had its time.
template <class Window>
class PutOffRig : public SampledRunRig<Window> {
protected:
    // Load pressed while the builds run, with a build that fails once let go
    // among them when asked: nothing is sent yet, and Load waits.
    std::shared_ptr<std::atomic<bool>> pressLoadDuringBuilds(bool withFailingBuild)
    {
        auto letGo = std::make_shared<std::atomic<bool>>(false);
        if (withFailingBuild)
            this->window->startFailingBuild(letGo);
        this->window->BitBtnLoadClick();
        EXPECT_EQ(this->sentCount, 0u);
        EXPECT_FALSE(this->window->BitBtnLoad->isEnabled());
        return letGo;
    }
    // The cuts alike in every window: the window closed, or the failing
    // build let go. Any other cut is the test's own.
    void closeOrFail(Cut cut, std::atomic<bool>& letGo)
    {
        if (cut == Cut::WindowClosed) {
            this->window->show();
            ASSERT_TRUE(this->window->close());
        }
        if (cut == Cut::BuildFailed)
            letGo = true;
    }
    void expectNothingSent(uint8_t uploadCommand)
    {
        this->window->waitForBuilds();
        this->runFor(300);
        QCoreApplication::processEvents();
        EXPECT_EQ(this->sentCount, 0u);
        EXPECT_TRUE(this->device->trace().commandsWithCode(uploadCommand).empty()) << this->device->trace().dump();
        EXPECT_TRUE(this->idle());
        // The user may load again.
        EXPECT_TRUE(this->window->BitBtnLoad->isEnabled());
        EXPECT_FALSE(this->window->BitBtnStart->isEnabled());
    }
};

// ---- digigrams.

class DigigramsPutOffUpload : public PutOffRig<DigigramsWindow> {
protected:
    QString longRecording() { return writeLongRecording(QDir(dir.path())); }
    QString write(const char* name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(QString::fromLatin1(name));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    // The recording read, and the channel of row on output put under way.
    void chooseDuringResampling(int output, int row)
    {
        window->StringGridChannelsA->setCurrentCell(row, 0);
        window->ButtonUClick(output);
        ASSERT_TRUE(window->buildsBusy());
    }
    void openLongRecording()
    {
        window->ReadComtradeFile(longRecording());
        window->waitForBuilds();
        ASSERT_EQ(window->dataSeriesCount(), 2);
    }

    QTemporaryDir dir;
};

class DigigramsCut : public DigigramsPutOffUpload, public ::testing::WithParamInterface<CutCase> {};

} // namespace

TEST_P(DigigramsCut, TheUploadWaitingForTheResamplingIsDropped)
{
    boot();
    openLongRecording();
    ASSERT_FALSE(HasFatalFailure());
    // Channel 1 shown on U, channel 2 on its way.
    chooseDuringResampling(0, 0);
    ASSERT_FALSE(HasFatalFailure());
    window->waitForBuilds();
    chooseDuringResampling(0, 1);
    ASSERT_FALSE(HasFatalFailure());
    const auto letGo = pressLoadDuringBuilds(GetParam().cut == Cut::BuildFailed);

    if (GetParam().cut == Cut::NoneClicked)
        window->ButtonNoneClick();
    if (GetParam().cut == Cut::OtherChannel)
        chooseDuringResampling(0, 0);
    closeOrFail(GetParam().cut, *letGo);
    ASSERT_FALSE(HasFatalFailure());
    expectNothingSent(cmdLoadSamples);
    if (GetParam().cut == Cut::OtherChannel)
        EXPECT_EQ(window->ChNumber[0], 0);
    if (GetParam().cut == Cut::NoneClicked)
        EXPECT_EQ(window->ChNumber[0], -1);
}

INSTANTIATE_TEST_SUITE_P(Cuts, DigigramsCut,
                         ::testing::Values(CutCase{"Net during a resampling", Cut::NoneClicked},
                                           CutCase{"another channel during a resampling", Cut::OtherChannel},
                                           CutCase{"the window closed during a resampling", Cut::WindowClosed},
                                           CutCase{"a build failed during a resampling", Cut::BuildFailed}),
                         [](const auto& info) { return paramName(info.param.name); });

// Nothing cuts in: the hand-over sends the upload, and what a build it
// hands over starts (a setup's recording read, then its channels built)
// is waited for too.
TEST_F(DigigramsPutOffUpload, TheHandOverOfWhatWasAskedForSendsIt)
{
    boot();
    openLongRecording();
    ASSERT_FALSE(HasFatalFailure());
    chooseDuringResampling(0, 0);
    ASSERT_FALSE(HasFatalFailure());
    window->BitBtnLoadClick();
    EXPECT_EQ(sentCount, 0u);
    window->waitForBuilds();
    ASSERT_TRUE(runUntil([&] { return loaded(); }, 30000));
    EXPECT_GT(sentCount, 0u);
    EXPECT_FALSE(device->trace().commandsWithCode(cmdLoadSamples).empty());
    window->BitBtnLoadClick();
    ASSERT_TRUE(runUntil([&] { return idle(); }, 2000));

    const QString setup = write("long.ini", digigramSetup(dir.filePath(QStringLiteral("long.cfg"))).toUtf8());
    window->LoadSetupFileFrom(setup);
    ASSERT_TRUE(window->buildsBusy());
    sentCount = 0;
    window->BitBtnLoadClick();
    EXPECT_EQ(sentCount, 0u);
    window->waitForBuilds();
    ASSERT_TRUE(runUntil([&] { return loaded(); }, 30000));
    EXPECT_EQ(window->ChNumber[0], 0);
    EXPECT_EQ(window->ChNumber[1], 1);
    EXPECT_GT(sentCount, 0u);
}

// ---- complex mode.

namespace {

class ComplexPutOffUpload : public PutOffRig<ComplexModeWindow> {
protected:
    // An AC level, and a harmonic waveform long enough to be built and
    // retimed off the window's thread (some 1.3 million samples).
    void addLevel()
    {
        window->AddModeFromFile(writeSetup(folder(), QStringLiteral("level.ini"), manualAcSetup()));
        // One second of it (the grid reports the text twice as its editor closes).
        window->StringGridModesSetEditText(3, 1, QStringLiteral("1"));
        window->StringGridModesSetEditText(3, 1, QStringLiteral("1"));
    }
    void addLongWave()
    {
        window->AddModeFromFile(writeSetup(folder(), QStringLiteral("wave.ini"), harmonicSetup(50.0, 128.0)));
    }
    QDir folder() const { return QDir(dir.path()); }

    QTemporaryDir dir;
};

enum class Under { Retiming, AddedRegime };

struct ComplexCutCase {
    const char* name;
    Under under;
    Cut cut;
};

class ComplexCut : public ComplexPutOffUpload, public ::testing::WithParamInterface<ComplexCutCase> {};

} // namespace

TEST_P(ComplexCut, TheUploadWaitingForTheProgramIsDropped)
{
    boot();
    addLevel();
    const QString list = dir.filePath(QStringLiteral("list.ini"));
    ASSERT_TRUE(window->SaveSetupFileTo(list));
    if (GetParam().under == Under::Retiming) {
        addLongWave();
        window->waitForBuilds();
        ASSERT_EQ(window->Regimes.Count(), 2);
        state.TimeFactor = state.TimeFactor.load() * 1.01;
        window->RebuildForTimeFactor();
    } else {
        addLongWave();
    }
    ASSERT_TRUE(window->buildsBusy());
    const auto letGo = pressLoadDuringBuilds(GetParam().cut == Cut::BuildFailed);

    if (GetParam().cut == Cut::ListOpened)
        window->LoadSetupFileFrom(list);
    closeOrFail(GetParam().cut, *letGo);
    ASSERT_FALSE(HasFatalFailure());
    expectNothingSent(cmdLoadProgram);
    if (GetParam().cut == Cut::ListOpened) {
        EXPECT_EQ(window->Regimes.Count(), 1);
        EXPECT_EQ(window->lastSetupPath(), list);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cuts, ComplexCut,
    ::testing::Values(ComplexCutCase{"a mode list opened during a retiming", Under::Retiming, Cut::ListOpened},
                      ComplexCutCase{"a mode list opened during an added regime", Under::AddedRegime, Cut::ListOpened},
                      ComplexCutCase{"the window closed during a retiming", Under::Retiming, Cut::WindowClosed},
                      ComplexCutCase{"a build failed during an added regime", Under::AddedRegime, Cut::BuildFailed}),
    [](const auto& info) { return paramName(info.param.name); });

// The program a retiming builds is sent once it is handed over.
TEST_F(ComplexPutOffUpload, TheRetimedProgramIsSentOnceHandedOver)
{
    boot();
    addLevel();
    addLongWave();
    window->waitForBuilds();
    state.TimeFactor = state.TimeFactor.load() * 1.01;
    window->RebuildForTimeFactor();
    ASSERT_TRUE(window->buildsBusy());
    window->BitBtnLoadClick();
    EXPECT_TRUE(device->trace().commandsWithCode(cmdLoadProgram).empty());
    window->waitForBuilds();
    ASSERT_TRUE(runUntil([&] { return loaded(); }, 30000));
    EXPECT_EQ(device->loadedRegimeCount(), 2u);
}
