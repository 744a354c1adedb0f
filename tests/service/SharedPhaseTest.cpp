// Manual control and the calibration output drive one test set over one
// link: each start sets the phase the test set holds, and every phase change
// goes out as the increment from the phase it holds, whichever window
// started the output before.

#include "CalibrationWindowRig.h"

#include "common/OutputCodes.h"
#include "device/Protocol.h"
#include "manual/TByHandsMod.h"

#include <QLineEdit>
#include <QTest>

#include <memory>

namespace {

using Bytes = std::vector<uint8_t>;

constexpr double Pi = 3.14159265358979323846;

uint32_t u32At(const Bytes& b, size_t at)
{
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

uint32_t phaseOf(double degrees)
{
    return phaseCodeTruncated(degrees / 180.0 * Pi);
}

class SharedPhaseTest : public CalibrationWindowRig {
protected:
    void TearDown() override
    {
        manual.reset();
        CalibrationWindowRig::TearDown();
    }
    // Manual control on the same link, registered as the program registers it.
    void addManual()
    {
        manual = std::make_unique<TByHandsMod>();
        registry.add(manual.get());
        manual->attachRampLink(sender.get(), &clock);
        manual->Output.setSender(sender.get());
        manual->Output.setUpdate(update);
    }
    void typeManual(const char* name, const QString& typed)
    {
        QLineEdit* edit = manual->field(QString::fromLatin1(name));
        ASSERT_NE(edit, nullptr) << name;
        edit->setText(typed);
        QTest::keyClick(edit, Qt::Key_Return);
    }
    // The phase word of voltage channel in the one command of this code.
    uint32_t phaseWordOf(uint8_t code)
    {
        const auto sent = commandsOf(code);
        EXPECT_EQ(sent.size(), 1u);
        return sent.empty() ? 0u : u32At(sent.front(), 9);
    }

    std::unique_ptr<TByHandsMod> manual;
};

TEST_F(SharedPhaseTest, ManualThenCalibrationThenManualSendTheirOwnIncrements)
{
    boot();
    ASSERT_FALSE(HasFatalFailure());
    addManual();
    window->show();

    typeManual("LabeledEditFazU", QStringLiteral("10"));
    manual->BtnStartVDClick();
    runFor(100);
    ASSERT_EQ(deviceState().ActiveTestMode, 1);
    EXPECT_EQ(phaseWordOf(cmdStartAc), phaseOf(10));
    device->clearTrace();
    typeManual("LabeledEditFazU", QStringLiteral("30"));
    runFor(100);
    EXPECT_EQ(phaseWordOf(cmdUpdateAc), phaseOf(30) - phaseOf(10));
    manual->BtnStartVDClick();
    runFor(100);
    ASSERT_EQ(deviceState().GenerationState, genIdle);

    // The calibration output starts at its own phase: the correction alone.
    device->clearTrace();
    type("LabeledEditPfazAu", "1.5");
    window->BitBtnStartClick();
    runFor(100);
    ASSERT_EQ(deviceState().ActiveTestMode, 2);
    const uint32_t correction = uint32_t(deviceState().PhaseCorrectionCode[0]);
    EXPECT_EQ(phaseWordOf(cmdStartAcDc), correction);
    device->clearTrace();
    type("LabeledEditPfazAu", "2");
    runFor(100);
    const uint32_t newCorrection = uint32_t(deviceState().PhaseCorrectionCode[0]);
    EXPECT_EQ(phaseWordOf(cmdUpdateAc), newCorrection - correction);
    window->BitBtnStartClick();
    runFor(100);
    ASSERT_EQ(deviceState().GenerationState, genIdle);

    // Back in manual control: its start sets the phase again, with the
    // correction the calibration left, and its change goes from there.
    device->clearTrace();
    manual->BtnStartVDClick();
    runFor(100);
    ASSERT_EQ(deviceState().ActiveTestMode, 1);
    EXPECT_EQ(phaseWordOf(cmdStartAc), phaseOf(30) + newCorrection);
    device->clearTrace();
    typeManual("LabeledEditFazU", QStringLiteral("40"));
    runFor(100);
    EXPECT_EQ(phaseWordOf(cmdUpdateAc), phaseOf(40) - phaseOf(30));
    manual->BtnStartVDClick();
    runFor(100);
}

} // namespace
