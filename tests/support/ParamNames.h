#pragma once

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

// Names for the cases of parameterised tests, so a failure and ctest's list
// say "Kinds/RelayKinds.X/UnderVoltage" rather than "16-byte object <01-00
// ...>". GoogleTest takes letters, digits and '_' only.

// Any text as such a name: ASCII letters and digits kept, a '-' or '+'
// before a digit spelled "Minus" or "Plus", every other run of characters
// one '_', none at either end; nothing left gives "Empty".
inline std::string paramName(std::string_view text)
{
    auto alnum = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); };
    std::string out;
    bool gap = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if ((c == '-' || c == '+') && i + 1 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '9') {
            if (!out.empty())
                out += '_';
            out += c == '-' ? "Minus" : "Plus";
            gap = false;
        } else if (alnum(c)) {
            if (gap && !out.empty())
                out += '_';
            out += c;
            gap = false;
        } else {
            gap = true;
        }
    }
    return out.empty() ? std::string("Empty") : out;
}

// A number as part of a name: 1.4 gives "1_4", -2 "Minus2", and NaN and
// the infinities "NaN", "Inf", "MinusInf". A float is written with a
// float's digits, so 1.4f stays "1_4".
inline std::string paramNumber(double value, int digits = 12)
{
    if (std::isnan(value))
        return std::signbit(value) ? "MinusNaN" : "NaN";
    const std::string sign = std::signbit(value) && value != 0 ? "Minus" : "";
    if (std::isinf(value))
        return sign + "Inf";
    char text[40];
    std::snprintf(text, sizeof text, "%.*g", digits, std::fabs(value));
    return sign + paramName(text);
}
inline std::string paramNumber(float value) { return paramNumber(double(value), 7); }

// A description that may repeat in its table, made unique by the case's
// index after it.
inline std::string paramIndexed(std::size_t index, std::string_view text)
{
    return paramName(text) + '_' + std::to_string(index);
}
