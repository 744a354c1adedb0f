#include "curpro/CharRow.h"

#include <cmath>
#include <limits>

namespace {

// The formulas are evaluated step by step, and a step without a finite
// value ends the evaluation: an overflow that a later division would turn
// into a harmless-looking 0 still means "no trip time". A division by zero
// is such a step as well; it is never carried out.
class Steps {
public:
    double operator()(double value)
    {
        if (!std::isfinite(value))
            failed_ = true;
        return value;
    }
    double divide(double numerator, double denominator)
    {
        if (denominator == 0) {
            failed_ = true;
            return std::numeric_limits<double>::quiet_NaN();
        }
        return (*this)(numerator / denominator);
    }
    bool failed() const { return failed_; }

private:
    bool failed_ = false;
};

double tableTime(const TCharRow& row, double current, Steps& step)
{
    const auto& points = row.Points;
    if (points.empty())
        return row.T;
    if (points.size() == 1)
        return points.front().Y;
    // The last qualifying segment in list order gives the time; a current
    // beyond every segment gives 0 s. A qualifying segment of zero width
    // has no time at all.
    double t = 0;
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        const TCharPoint& a = points[i];
        const TCharPoint& b = points[i + 1];
        if (!(a.X <= current && current <= b.X))
            continue;
        const double rise = step((current - a.X) * (b.Y - a.Y));
        t = step(a.Y + step.divide(rise, b.X - a.X));
    }
    return t;
}

double formulaTime(const TCharRow& row, double current, Steps& step)
{
    const double T = row.T;
    const double m = step.divide(current, row.I);
    const double c = m - 1;
    const double A = row.k[0], B = row.k[1], P = row.k[2], Q = row.k[3], K1 = row.k[4], K2 = row.k[5];
    switch (row.Type) {
    case 0:
        return step.divide(T * 0.14, step(step(std::pow(m, 0.02)) - 1));
    case 1:
    case 8:
        return step.divide(T * 13.5, c);
    case 2:
        return step.divide(T * 80, step(step(m * m) - 1));
    case 3:
        return step(T + step.divide(1, step(30 * step(c * c * c))));
    case 4:
        return step(T + step.divide(1, step(20 * step(std::pow(c / 6, 1.8)))));
    case 6:
        return step(T + step.divide(3 * (T + 0.5), step(step(m * m) - 0.5)));
    case 7:
        return step(step.divide(T * 0.14, c) * 50);
    case CharType::MrzsIII:
        return step(T - step(A * c));
    case CharType::Inverse:
        return step(step.divide(A * T + K1, step(step(std::pow(m, P)) - Q)) + B * T + K2);
    case CharType::I2T: {
        const double mp = step(std::pow(m, P));
        const double ratio = step.divide(mp, step(mp - Q));
        if (!(ratio > 0))
            return step(std::numeric_limits<double>::quiet_NaN());
        return step(A * T * step(std::log(ratio)));
    }
    default:
        return 0;
    }
}

} // namespace

const QStringList& characteristicCaptions()
{
    static const QStringList captions{
        QStringLiteral("Нормально инверсная"), QStringLiteral("Сильно инверсная"),
        QStringLiteral("Чрезвычайно инверсная"), QStringLiteral("Крутая (РТВ-1)"),
        QStringLiteral("Пологая (РТ-80)"), QStringLiteral("Независимая"),
        QStringLiteral("РТ-80 (МРЗС-05М)"), QStringLiteral("МРЗС (I)"),
        QStringLiteral("МРЗС (II)"), QStringLiteral("МРЗС (III)"),
        QStringLiteral("Обратная"), QStringLiteral("I2T"),
        QStringLiteral("Табличная")};
    return captions;
}

double tripTime(const TCharRow& row, double current, double tmax)
{
    if (current < row.I)
        return tmax;
    // A type the program does not know has no formula and trips at once;
    // its pick-up current is not divided into anything, so a 0 there is no
    // failure.
    if (row.Type < 0 || row.Type >= CharType::Count)
        return 0;
    Steps step;
    double t;
    if (row.Type == 5)
        t = row.T;
    else if (row.Type == CharType::Table)
        t = tableTime(row, current, step);
    else
        t = formulaTime(row, current, step);
    if (step.failed() || !std::isfinite(t) || t < 0)
        return tmax;
    return t;
}

TCharRow newCharacteristic(int type, const TCharList& list)
{
    TCharRow row;
    row.Type = type;
    if (list.empty()) {
        row.I = 1;
        row.T = 1;
    } else {
        row.I = list.back().I + 1;
        row.T = list.back().T;
    }
    if (type == CharType::MrzsIII)
        row.k[0] = 1;
    else if (type == CharType::Inverse)
        row.k.fill(1);
    else if (type == CharType::I2T)
        row.k[0] = row.k[2] = row.k[3] = 1;
    return row;
}
