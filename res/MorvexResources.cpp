#include "res/MorvexResources.h"

namespace morvex {

void InitMorvexResources() {}

} // namespace morvex
