#pragma once

#include <QString>

#include <string>

// The serial number as a number: the decimal value of the device's serial
// number string, 0 when the string is not a decimal number (empty, any
// character other than the digits 0-9, a sign or blank included, or a value
// beyond the range of int).
int serialNumberValue(const std::string& text);

// Status panel 1's text: "S/N: " followed by the number.
QString serialNumberPanelText(int serialNumber);
