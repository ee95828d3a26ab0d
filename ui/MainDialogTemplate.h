#pragma once

#include "ui/ResourceIds.h"

#include <array>

namespace morvex {

// The main window as its template lays it out, in dialog units; the order is the tab order.
enum class ControlKind {
    PushButton,
    Edit,
    PasswordEdit,
    GroupBox,
    Label,
    Markup,
    StatusLine,
    Logo
};

struct ControlTemplate {
    int id; // 0: a control the program never addresses
    ControlKind kind;
    const char* text;
    int x;
    int y;
    int width;
    int height;
};

struct MainDialogTemplate {
    static constexpr const char* kCaption = "morvex v2.0";
    static constexpr const char* kFontFamily = "Microsoft Sans Serif";
    static constexpr int kFontPointSize = 10;
    static constexpr int kWidth = 320;
    static constexpr int kHeight = 162;

    static constexpr std::array<ControlTemplate, 13> kControls{{
        {IDC_START, ControlKind::PushButton, "启动", 7, 113, 90, 25},
        {IDC_STOP, ControlKind::PushButton, "停止", 102, 114, 90, 24},
        {IDC_TOKEN, ControlKind::PasswordEdit, "", 60, 18, 122, 14},
        {IDC_HOSTNAME, ControlKind::Edit, "", 60, 45, 122, 14},
        {IDC_CONFIG_GROUP, ControlKind::GroupBox, "配置", 6, 6, 186, 102},
        {0, ControlKind::Label, "TOKEN:", 18, 22, 25, 8},
        {0, ControlKind::Label, "域名:", 18, 48, 30, 8},
        {IDC_PUBLIC_IP, ControlKind::Markup, "", 207, 21, 97, 64},
        {IDC_STATUS, ControlKind::StatusLine, "", 7, 141, 306, 14},
        {IDC_LEVEL, ControlKind::Markup, "", 18, 72, 163, 14},
        {IDC_EXPIRY, ControlKind::Markup, "", 18, 92, 120, 12},
        {0, ControlKind::GroupBox, "公网IP地址", 200, 6, 113, 87},
        {IDC_LOGO, ControlKind::Logo, "", 201, 105, 112, 33},
    }};
};

} // namespace morvex
