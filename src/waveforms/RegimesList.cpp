// The complex-mode program: its regimes in order, their start times and the
// program chart.

#include "waveforms/Regime.h"

int TRegimesList::Add(std::unique_ptr<TRegime> regime)
{
    regimes_.push_back(std::move(regime));
    return Count() - 1;
}

int TRegimesList::AddRegime(std::unique_ptr<TRegime> regime)
{
    return Add(std::move(regime));
}

void TRegimesList::DeleteRegime(int index)
{
    (void)index;
}

void TRegimesList::MoveRegime(int from, int to)
{
    (void)from;
    (void)to;
}

TRegime* TRegimesList::RegimeAt(int index) const
{
    return index >= 0 && index < Count() ? regimes_[size_t(index)].get() : nullptr;
}

bool TRegimesList::SetTime(int index, double t)
{
    (void)index;
    (void)t;
    return false;
}

double TRegimesList::GetTime(int index) const
{
    (void)index;
    return 0.0;
}

void TRegimesList::Clear()
{
    regimes_.clear();
}

void TRegimesList::Redraw() {}

std::vector<RegimeRecord> TRegimesList::records() const
{
    return {};
}

void TRegimesList::retimeFrom(int index)
{
    (void)index;
}
