#include "service/CalibrationFields.h"

// Built by the fields' own change; the window links against these now.
