#pragma once

#include "service/ControlIds.h"

namespace morvex {

// The button that ends a box as accepted.
inline constexpr int IDOK = 1;

// The main window and its controls.
inline constexpr int IDD_MAIN = 102;
inline constexpr int IDC_TOKEN = 1001;
inline constexpr int IDC_STOP = 1002;
inline constexpr int IDC_START = 1003;
inline constexpr int IDC_HOSTNAME = 1005;
inline constexpr int IDC_CONFIG_GROUP = 1008;
inline constexpr int IDC_LOGO = 1010;

} // namespace morvex
