// The resource script's names for its resources and controls. The C++ code has its own constants
// for the same numbers (window/ControlIds.h, service/ControlIds.h, ui/ResourceIds.h,
// win32/ProgramResources.h); a test reads this file and the script and checks both against them.
#pragma once

#define IDC_STATIC (-1)

#define IDD_ABOUTBOX 100
#define IDS_ABOUTBOX 101
#define IDD_MAIN 102
#define IDB_START 136
#define IDB_STOP 137
#define IDR_TRAY_MENU 138
#define IDI_TRAY 144
#define IDB_LOGO 146
#define IDB_START_2X 236
#define IDB_STOP_2X 237
#define IDB_LOGO_2X 246
#define IDR_MAINFRAME 32777

#define ID_TRAY_SHOW 32775
#define ID_TRAY_EXIT 32776
#define ID_TRAY_UPDATE_NOW 32778

#define IDC_TOKEN 1001
#define IDC_STOP 1002
#define IDC_START 1003
#define IDC_EXPIRY 1004
#define IDC_HOSTNAME 1005
#define IDC_STATUS 1006
#define IDC_LEVEL 1007
#define IDC_CONFIG_GROUP 1008
#define IDC_LOGO 1010
#define IDC_PUBLIC_IP 1011
