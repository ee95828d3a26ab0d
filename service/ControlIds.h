#pragma once

namespace morvex {

// The controls of the main window that the service calls report to.
inline constexpr int IDC_EXPIRY = 1004;    // markup, UTF-16
inline constexpr int IDC_STATUS = 1006;    // plain text, narrow
inline constexpr int IDC_LEVEL = 1007;     // markup, UTF-16
inline constexpr int IDC_PUBLIC_IP = 1011; // markup, narrow

} // namespace morvex
