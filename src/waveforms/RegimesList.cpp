// The complex-mode program: its regimes in order, their start times and the
// program chart.

#include "waveforms/Regime.h"

#include "waveforms/ProgramCurve.h"

#include <algorithm>

// Both series start as the empty curve, not null, so there is a curve to read before the first
// draw.
TRegimesList::TRegimesList(RegimeHost* host) : SeriesU(emptyCurve()), SeriesI(emptyCurve()), host_(host) {}

// Appends only: StartTime and the chart stay as they were, which AddRegime then brings up to date.
// A null regime gives -1 and leaves the list alone.
int TRegimesList::Add(std::unique_ptr<TRegime> regime)
{
    if (!regime)
        return -1;
    regimes_.push_back(std::move(regime));
    return Count() - 1;
}

int TRegimesList::IndexOf(uint64_t id) const
{
    for (int i = 0; i < Count(); ++i)
        if (regimes_[size_t(i)]->Id == id)
            return i;
    return -1;
}

// Ownership of the old regime passes to the caller. Neither start times nor chart follow the swap
// here. With a bad index or a null regime the list is unchanged and the result is null.
std::unique_ptr<TRegime> TRegimesList::Replace(int index, std::unique_ptr<TRegime> regime)
{
    if (!RegimeAt(index) || !regime)
        return nullptr;
    std::swap(regimes_[size_t(index)], regime);
    return regime;
}

int TRegimesList::AddRegime(std::unique_ptr<TRegime> regime)
{
    const int index = Add(std::move(regime));
    if (index < 0)
        return index;
    retimeFrom(index);
    Redraw();
    return index;
}

void TRegimesList::DeleteRegime(int index)
{
    if (!RegimeAt(index))
        return;
    regimes_.erase(regimes_.begin() + index);
    // After the erase, index names the regime that followed the deleted one; those before it keep
    // their starts.
    retimeFrom(index);
    Redraw();
}

void TRegimesList::MoveRegime(int from, int to)
{
    if (!RegimeAt(from) || !RegimeAt(to))
        return;
    const auto first = regimes_.begin();
    // Rotating shifts the regimes in between by one place. With A B C D, moving 1 to 3 gives A C D
    // B, and moving 3 to 1 gives A D B C.
    if (from < to)
        std::rotate(first + from, first + from + 1, first + to + 1);
    else
        std::rotate(first + to, first + from, first + from + 1);
    retimeFrom(0);
    Redraw();
}

TRegime* TRegimesList::RegimeAt(int index) const
{
    return index >= 0 && index < Count() ? regimes_[size_t(index)].get() : nullptr;
}

bool TRegimesList::SetTime(int index, double t)
{
    TRegime* regime = RegimeAt(index);
    if (!regime) {
        if (host_)
            host_->showMessage(QStringLiteral("SetTimeERROR!"));
        return false;
    }
    if (!regime->SetTime(t))
        return false;
    retimeFrom(index);
    Redraw();
    return true;
}

double TRegimesList::GetTime(int index) const
{
    const TRegime* regime = RegimeAt(index);
    return regime ? regime->Duration() : 0.0;
}

void TRegimesList::Clear()
{
    regimes_.clear();
    Redraw();
}

std::vector<std::unique_ptr<TRegime>> TRegimesList::TakeAll()
{
    std::vector<std::unique_ptr<TRegime>> taken = std::move(regimes_);
    // A moved-from vector has no guaranteed content, so it is emptied before Redraw walks it.
    regimes_.clear();
    Redraw();
    return taken;
}

void TRegimesList::Redraw()
{
    draw(false);
}

void TRegimesList::draw(bool onlyIfChanged)
{
    // While held, a draw only leaves its mark in redrawPending_; previews, curves and Redrawn are
    // not touched.
    if (held_ > 0) {
        redrawPending_ = true;
        return;
    }
    redrawPending_ = false;
    std::vector<ProgramCurve::Part> parts[2];
    std::vector<DrawnPart> drawn[2];
    for (int c = 0; c < 2; ++c) {
        parts[c].reserve(regimes_.size());
        drawn[c].reserve(regimes_.size());
    }
    for (const auto& regime : regimes_) {
        regime->RefreshPreview();
        // The chart's first point is one tick after the regime's start.
        const double offset = regime->StartTime + regime->host().tick();
        parts[0].push_back({regime->PreviewU, regime->ChartPoints(0), offset});
        parts[1].push_back({regime->PreviewI, regime->ChartPoints(1), offset});
        // A part is recognised by its source's address, point count and offset; the points
        // themselves are not compared.
        for (int c = 0; c < 2; ++c)
            drawn[c].push_back({parts[c].back().source.get(), parts[c].back().count, offset});
    }
    if (onlyIfChanged && drawn[0] == drawn_[0] && drawn[1] == drawn_[1])
        return;
    drawn_[0] = std::move(drawn[0]);
    drawn_[1] = std::move(drawn[1]);
    SeriesU = std::make_shared<const ProgramCurve>(std::move(parts[0]));
    SeriesI = std::make_shared<const ProgramCurve>(std::move(parts[1]));
    if (Redrawn)
        Redrawn();
}

std::vector<RegimeRecord> TRegimesList::records() const
{
    std::vector<RegimeRecord> out;
    out.reserve(regimes_.size());
    for (const auto& regime : regimes_)
        out.push_back(regime->record());
    return out;
}

// Each regime adds 6 bytes to its payload: payloads of 4000 and 8000 bytes give 2 + 4006 + 8006 =
// 12014.
uint64_t TRegimesList::uploadSize() const
{
    uint64_t size = 2; // the code and the end byte
    for (const auto& regime : regimes_)
        size += 6 + regime->Payload.size();
    return size;
}

// Relies on the regimes before index having correct starts, since each start is the previous start
// plus its duration: 0.5, 1.2 and 0.3 s start at 0, 0.5 and 1.7. An index past the end changes
// nothing.
void TRegimesList::retimeFrom(int index)
{
    for (size_t k = size_t(std::max(index, 0)); k < regimes_.size(); ++k)
        regimes_[k]->StartTime = k == 0 ? 0.0 : regimes_[k - 1]->StartTime + regimes_[k - 1]->Duration();
}
