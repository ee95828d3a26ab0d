#pragma once

namespace morvex {

// The Windows program's own resources (win32/morvex.rc names them in win32/RcSymbols.h).
inline constexpr int IDD_ABOUTBOX = 100;
inline constexpr int IDS_ABOUTBOX = 101; // the window menu's About item
inline constexpr int IDB_START = 136;    // PNG, 24 × 24
inline constexpr int IDB_STOP = 137;     // PNG, 24 × 24
inline constexpr int IDR_TRAY_MENU = 138;
inline constexpr int IDI_TRAY = 144;
inline constexpr int IDB_LOGO = 146; // PNG, 300 × 80
// The same pictures twice as large, for screens at 150 % and more.
inline constexpr int IDB_START_2X = 236;
inline constexpr int IDB_STOP_2X = 237;
inline constexpr int IDB_LOGO_2X = 246;
inline constexpr int IDR_MAINFRAME = 32777; // the window icon

// The tray menu's commands, which reach the main window as WM_COMMAND.
inline constexpr int ID_TRAY_SHOW = 32775;
inline constexpr int ID_TRAY_EXIT = 32776;
inline constexpr int ID_TRAY_UPDATE_NOW = 32778;

} // namespace morvex
