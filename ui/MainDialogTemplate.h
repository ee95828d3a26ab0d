/*
 * Describes the main window as constant data: a table of control rows and the window record that
 * takes the table as its controls. A layout change is made in the numbers here.
 */
#pragma once

#include "ui/DialogTemplate.h"
#include "ui/ResourceIds.h"

#include <array>

namespace morvex {

// Rows give id, kind, text, left, top, width and height. Rows with id 0 share it, so an id cannot
// tell them apart.
inline constexpr std::array<ControlTemplate, 13> kMainDialogControls{{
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

// The main window.
inline constexpr DialogTemplate kMainDialog{
    .caption = "morvex v2.0",
    .fontFamily = "Microsoft Sans Serif",
    .fontPointSize = 10,
    .width = 320,
    .height = 162,
    .fixedSize = false,
    .namedControls = true,
    .controls = kMainDialogControls,
};

} // namespace morvex
