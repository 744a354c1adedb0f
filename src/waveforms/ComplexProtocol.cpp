#include "waveforms/ComplexProtocol.h"

QByteArray complexProtocolRtf(const ComplexProtocolInput&)
{
    return {};
}
