#pragma once

#include "service/ControlIds.h"

namespace morvex {

// The main window's controls that its behaviour (MainWindow) reads, sets or enables, besides the
// ones the service calls report to. Every front end's template gives its controls these ids.
inline constexpr int IDC_TOKEN = 1001;    // edit, the token masked
inline constexpr int IDC_STOP = 1002;     // push button
inline constexpr int IDC_START = 1003;    // push button
inline constexpr int IDC_HOSTNAME = 1005; // edit

} // namespace morvex
