#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The x and y arrays of an interpolator's points.
struct InterpolationPoints {
    double* x = nullptr;
    double* y = nullptr;
};

// Interpolation of sampled data x -> y by Newton polynomials on an equally
// spaced grid: one polynomial of degree n - 1 through all n points, written
// both from the first point (forward form, used below the middle) and from
// the last one (backward form). Recorded channels are resampled to the
// device tick through it, four points at a time.
//
// Calling order: SetPoints; Build; Evaluate at successive x, testing Status
// after each value. An error (Status 2, its text in ErrorText) makes every
// Evaluate return 0 until SetPoints is given new points.
class cInterpltn {
public:
    static constexpr uint32_t MinPoints = 2;
    static constexpr uint32_t MaxPoints = 10'000'000;
    static constexpr int32_t StatusOk = 0;
    static constexpr int32_t StatusError = 2;

    static constexpr const char* TooFewPointsText = "Error! Counts of points is less than 2!";
    static constexpr const char* TooManyPointsText = "Counts of points is more than 10000000!";
    static constexpr const char* NoPointsText = "Error! Points are not got!";
    static constexpr const char* UnableText = "Error! Newton polynom interpolation is unable!";
    static constexpr const char* NoConvergenceText = "Error! No convergence!";
    static constexpr const char* NotConvergenceText = "Error! Not convergence!";
    static constexpr const char* TooFarText = "Error! x is too far from x0!";

    cInterpltn();
    ~cInterpltn();
    cInterpltn(const cInterpltn&) = delete;
    cInterpltn& operator=(const cInterpltn&) = delete;

    // Takes n points. With copy (or when the x values are out of order) the
    // interpolator works on its own copy, sorted by x; otherwise it uses the
    // caller's arrays in place, which must outlive it. A step other than 0
    // replaces the x values by x[0], x[0] + step, ... (in the caller's array
    // when it is used in place). False for fewer than 2 or more than
    // 10,000,000 points; true also for a grid that Build will refuse.
    bool SetPoints(InterpolationPoints points, size_t n, bool copy, double step);
    // Computes the polynomial once; later calls return true at once.
    bool Build();
    // The interpolated value at x, building first when needed; 0 after any
    // error.
    double Evaluate(double x);

    // ---- state, in the order the class has always kept it; the callers
    // read Status and ErrorText, the rest is for inspection.
    double Limit = 1e7;            // divergence limit of coefficients and values
    InterpolationPoints Points;    // the caller's arrays or the own copy
    uint32_t Count = 0;
    bool OwnsPoints = true;        // Points is the own copy
    bool UniformStep = false;      // as CheckUniformStep found it
    double Middle = 0.0;           // middle x of the segment last evaluated
    uint32_t Degree = 0;
    std::vector<double> Boundaries; // last x of each segment
    uint32_t SegmentCount = 0;
    double Step = 1.0;
    double InvStep = 1.0;
    // Degree + 1 coefficients per segment, segment after segment: forward
    // from the segment's first point, backward from its last.
    std::vector<double> Forward;
    std::vector<double> Backward;
    std::vector<uint32_t> SegmentFirst;
    std::vector<uint32_t> SegmentLast;
    double LastValue = 0.0;        // the previous evaluation, for the divergence check
    bool Divided = false;
    bool Computed = false;
    bool Ready = false;            // Build completed
    char ErrorText[256];           // the last error, NUL-terminated ASCII
    int32_t Status = StatusOk;

private:
    void Clear();
    void ClearCoefficients();
    bool CheckUniformStep() const;
    bool HasPoints() const;
    void DivideIntoSegments();
    bool ComputeCoefficients();
    bool IsNearSegment(double x, uint32_t first, uint32_t last) const;
    double EvaluateNewton(double x);
    void SetError(const char* text);

    std::vector<double> ownX_;
    std::vector<double> ownY_;
    std::vector<double> differences_; // work space of ComputeCoefficients
};
