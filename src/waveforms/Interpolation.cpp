// Newton interpolation on an equally spaced grid.

#include "waveforms/Interpolation.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace {

// How much longer than the first one a later step of the grid may be.
constexpr double StepTolerance = 1e-8;

// x order with NaN after every number, so sorting never meets an
// inconsistent comparison.
bool xBefore(double a, double b)
{
    return a < b || (!std::isnan(a) && std::isnan(b));
}

} // namespace

cInterpltn::cInterpltn()
{
    std::memset(ErrorText, ' ', 200);
    ErrorText[200] = '\0';
}

cInterpltn::~cInterpltn()
{
    Clear();
}

bool cInterpltn::SetPoints(InterpolationPoints points, size_t n, bool copy, double step)
{
    if (n < MinPoints) {
        SetError(TooFewPointsText);
        return false;
    }
    if (n > MaxPoints) {
        SetError(TooManyPointsText);
        return false;
    }
    Clear();
    if (!points.x || !points.y) {
        SetError(NoPointsText);
        return false;
    }
    Count = uint32_t(n);
    OwnsPoints = copy;
    for (size_t i = 1; i < n && !OwnsPoints; ++i)
        if (points.x[i] < points.x[i - 1])
            OwnsPoints = true; // points out of order are never used in place

    if (OwnsPoints) {
        ownX_.assign(points.x, points.x + n);
        ownY_.assign(points.y, points.y + n);
        if (step != 0.0)
            for (size_t i = 1; i < n; ++i)
                ownX_[i] = ownX_[i - 1] + step;
        if (!std::is_sorted(ownX_.begin(), ownX_.end(), xBefore)) {
            // Points with equal x keep their order.
            std::vector<std::pair<double, double>> sorted(n);
            for (size_t i = 0; i < n; ++i)
                sorted[i] = {ownX_[i], ownY_[i]};
            std::stable_sort(sorted.begin(), sorted.end(),
                             [](const auto& a, const auto& b) { return xBefore(a.first, b.first); });
            for (size_t i = 0; i < n; ++i) {
                ownX_[i] = sorted[i].first;
                ownY_[i] = sorted[i].second;
            }
        }
        Points = {ownX_.data(), ownY_.data()};
    } else {
        Points = points;
        if (step != 0.0)
            for (size_t i = 1; i < n; ++i)
                Points.x[i] = Points.x[i - 1] + step;
    }
    UniformStep = CheckUniformStep();
    return true;
}

bool cInterpltn::Build()
{
    if (Ready)
        return true;
    // An error stays until new points are set: building again would only
    // hide it.
    if (Status == StatusError)
        return false;
    if (!HasPoints()) {
        SetError(NoPointsText);
        return false;
    }
    ClearCoefficients();
    DivideIntoSegments();
    if (!ComputeCoefficients()) {
        SetError(UnableText);
        return false;
    }
    Ready = true;
    return true;
}

double cInterpltn::Evaluate(double x)
{
    if (Status == StatusError)
        return 0.0;
    if (!Ready && !Build()) {
        SetError(UnableText);
        return 0.0;
    }
    return EvaluateNewton(x);
}

void cInterpltn::Clear()
{
    // Also when nothing is held: new points start without the error a
    // refused call left.
    ClearCoefficients();
    std::vector<double>().swap(ownX_);
    std::vector<double>().swap(ownY_);
    Points = {};
    Count = 0;
    OwnsPoints = true;
    UniformStep = false;
}

void cInterpltn::ClearCoefficients()
{
    // The tables keep their room: an interpolator given window after
    // window allocates only for its first one.
    Boundaries.clear();
    SegmentCount = 0;
    Forward.clear();
    Backward.clear();
    SegmentFirst.clear();
    SegmentLast.clear();
    Divided = Computed = Ready = false;
    Status = StatusOk;
    Step = InvStep = 1.0;
    LastValue = 0.0;
}

bool cInterpltn::CheckUniformStep() const
{
    if (Count < MinPoints)
        return false;
    const double* x = Points.x;
    const double h0 = x[1] - x[0];
    // Signed: a step shorter than the first one passes.
    for (uint32_t i = 2; i < Count; ++i)
        if ((x[i] - x[i - 1]) - h0 > StepTolerance)
            return false;
    return true;
}

bool cInterpltn::HasPoints() const
{
    return Points.x && Points.y && Count >= MinPoints;
}

void cInterpltn::DivideIntoSegments()
{
    // One polynomial through every point: one segment.
    Degree = Count - 1;
    SegmentCount = 1;
    SegmentFirst.assign(1, 0);
    SegmentLast.assign(1, Count - 1);
    Boundaries.assign(1, Points.x[Count - 1]);
    Divided = true;
}

bool cInterpltn::ComputeCoefficients()
{
    UniformStep = CheckUniformStep();
    if (!Divided || !UniformStep)
        return false;
    const double* x = Points.x;
    const double* y = Points.y;
    Step = (x[Count - 1] - x[0]) / double(Count - 1);
    // Equal x values pass the step test but span nothing to interpolate on.
    if (!(Step > 0.0))
        return false;
    InvStep = 1.0 / Step;

    const size_t width = size_t(Degree) + 1;
    Forward.assign(width * SegmentCount, 0.0);
    Backward.assign(width * SegmentCount, 0.0);
    const auto beyondLimit = [this](double c) { return std::fabs(c) > Limit; };
    for (uint32_t s = 0; s < SegmentCount; ++s) {
        const uint32_t first = SegmentFirst[s];
        const uint32_t last = first + Degree;
        double* forward = Forward.data() + s * width;
        double* backward = Backward.data() + s * width;
        // After round j element j holds the j-th forward difference of
        // the first point and the last element the j-th backward
        // difference of the last point.
        differences_.assign(y + first, y + last + 1);
        forward[0] = y[first];
        backward[0] = y[last];
        if (beyondLimit(forward[0]) || beyondLimit(backward[0])) {
            SetError(NoConvergenceText);
            return false;
        }
        double factorial = 1.0;
        for (uint32_t j = 1; j <= Degree; ++j) {
            for (uint32_t k = Degree; k >= j; --k)
                differences_[k] -= differences_[k - 1];
            factorial *= j;
            forward[j] = differences_[j] / factorial;
            backward[j] = differences_[Degree] / factorial;
            if (beyondLimit(forward[j]) || beyondLimit(backward[j])) {
                SetError(NoConvergenceText);
                return false;
            }
        }
    }

    // Check pass over the midpoints. The values are compared signed: taken
    // as magnitudes against the signed value that each evaluation leaves,
    // curves below -Limit / 2 would fail while their mirror image builds.
    // An evaluation error here keeps its state without failing the pass.
    Computed = true;
    LastValue = EvaluateNewton((x[0] + x[1]) / 2.0);
    for (uint32_t i = 1; i + 1 < Count; ++i) {
        const double v = EvaluateNewton((x[i] + x[i + 1]) / 2.0);
        if (std::fabs(v - LastValue) > Limit) {
            Status = StatusError;
            Computed = false;
            SetError(NotConvergenceText);
            return false;
        }
        LastValue = v;
    }
    LastValue = EvaluateNewton((x[0] + x[Count - 1]) / 2.0);
    return true;
}

bool cInterpltn::IsNearSegment(double x, uint32_t first, uint32_t last) const
{
    double distance = 0.0;
    if (x < Middle)
        distance = std::fabs(x - Points.x[first]);
    else if (x > Middle)
        distance = std::fabs(x - Points.x[last]);
    const bool tooFar = (Degree > 1 && distance > 20.0) || (Degree > 5 && distance > 2.0)
                        || (Degree > 20 && distance > 1.0);
    return !tooFar;
}

double cInterpltn::EvaluateNewton(double x)
{
    if (!Computed) {
        Status = StatusError;
        return 0.0;
    }
    uint32_t s = SegmentCount - 1;
    for (uint32_t b = 0; b < SegmentCount; ++b)
        if (!(Boundaries[b] < x)) {
            s = b;
            break;
        }
    const uint32_t first = SegmentFirst[s];
    const uint32_t last = SegmentLast[s];
    Middle = (Points.x[first] + Points.x[last]) / 2.0;
    if (!IsNearSegment(x, first, last)) {
        SetError(TooFarText);
        return 0.0;
    }

    const size_t width = size_t(Degree) + 1;
    double sum = 0.0;
    double p = 0.0;
    if (x < Middle) {
        const double* c = Forward.data() + s * width;
        const double q = (x - Points.x[first]) * InvStep;
        sum = c[0];
        p = q;
        for (uint32_t j = 1; j <= Degree; ++j) {
            sum += p * c[j];
            p *= q - j;
        }
    } else {
        const double* c = Backward.data() + s * width;
        const double q = (x - Points.x[last]) * InvStep;
        sum = c[0];
        p = q;
        for (uint32_t j = 1; j <= Degree; ++j) {
            sum += p * c[j];
            p *= q + j;
        }
    }
    if (std::fabs(sum - LastValue) > Limit || std::fabs(p) > Limit * 10000.0) {
        SetError(NoConvergenceText);
        return 0.0;
    }
    LastValue = sum;
    return sum;
}

void cInterpltn::SetError(const char* text)
{
    Status = StatusError;
    std::strncpy(ErrorText, text, sizeof ErrorText - 1);
    ErrorText[sizeof ErrorText - 1] = '\0';
}
