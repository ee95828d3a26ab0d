#include "res/MorvexResources.h"

#include <QtGlobal>

// Q_INIT_RESOURCE names a function of the global namespace, so it cannot be used inside ours.
static void RegisterMorvexResourceData() {
    Q_INIT_RESOURCE(morvex);
}

namespace morvex {

void InitMorvexResources() {
    static const bool registered = (RegisterMorvexResourceData(), true);
    static_cast<void>(registered);
}

} // namespace morvex
