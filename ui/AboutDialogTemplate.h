/*
 * Lays out the About box as constant data: a control table and the template that refers to it.
 */
#pragma once

#include "ui/DialogTemplate.h"
#include "ui/ResourceIds.h"

#include <array>

namespace morvex {

// OK ends at 113 + 50 = 163 of width 170 and 41 + 14 = 55 of height 62, leaving 7 each way.
inline constexpr std::array<ControlTemplate, 4> kAboutDialogControls{{
    {0, ControlKind::ProgramIcon, "", 14, 14, 21, 20},
    {0, ControlKind::PlainText, "morvex, Version 1.0", 42, 14, 114, 8},
    {0, ControlKind::PlainText, "Copyright (C) 2026 morvex", 42, 26, 114, 8},
    {IDOK, ControlKind::PushButton, "OK", 113, 41, 50, 14},
}};

// The About box.
inline constexpr DialogTemplate kAboutDialog{
    .caption = "About morvex",
    .fontFamily = "MS Shell Dlg",
    .fontPointSize = 8,
    .width = 170,
    .height = 62,
    .fixedSize = true,
    .namedControls = false,
    .controls = kAboutDialogControls,
};

} // namespace morvex
