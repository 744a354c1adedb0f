#include "service/CalibrationProtocol.h"

#include "app/SharedTexts.h"

QByteArray calibrationProtocolRtf(const CalibrationProtocolInput&, const SharedTexts&, const CalibrationProtocolTexts&)
{
    return {};
}
