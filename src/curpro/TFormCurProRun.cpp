// The current-protection window's run.

#include "curpro/TFormCurPro.h"

#include "relays/RelayUpdateSender.h"

void TFormCurPro::BitBtnStartClick() {}
void TFormCurPro::SetPreFaultLevel() {}
void TFormCurPro::SetFaultLevel(double) {}
void TFormCurPro::ZeroOutput() {}
void TFormCurPro::SendAmplitudeUpdate() {}
void TFormCurPro::SendAmplitudeSet() {}
void TFormCurPro::StopOutput() {}
void TFormCurPro::OnOutputStarted(uint32_t) {}
void TFormCurPro::OnDInChanged(const TOutputSnapshot&) {}
void TFormCurPro::TimerTstartTimer() {}
void TFormCurPro::TimerTmaxTimer() {}
void TFormCurPro::TimerTpauzaTimer() {}
void TFormCurPro::SetTimerEnabled(const QString&, bool) {}
bool TFormCurPro::TimerEnabled(const QString&) const
{
    return false;
}
void TFormCurPro::attachLink(CommandSender&, OutputUpdate&, DInTiming&) {}
