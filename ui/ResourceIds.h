#pragma once

#include "window/ControlIds.h"

namespace morvex {

// The button that ends a box as accepted.
inline constexpr int IDOK = 1;

// The main window and the controls only its template names.
inline constexpr int IDD_MAIN = 102;
inline constexpr int IDC_CONFIG_GROUP = 1008;
inline constexpr int IDC_LOGO = 1010;

} // namespace morvex
