#include "device/DeviceInfo.h"

#include <climits>

int serialNumberValue(const std::string& text)
{
    if (text.empty())
        return 0;
    long long value = 0;
    for (const char c : text) {
        // Not isdigit(): it follows the C locale and takes a plain char,
        // which is negative for the upper half of the code page.
        if (c < '0' || c > '9')
            return 0;
        value = value * 10 + (c - '0');
        // Checked per digit, so the sum itself can never overflow.
        if (value > INT_MAX)
            return 0;
    }
    return static_cast<int>(value);
}

QString serialNumberPanelText(int serialNumber)
{
    return QStringLiteral("S/N: ") + QString::number(serialNumber);
}
