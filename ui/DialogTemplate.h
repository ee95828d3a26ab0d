#pragma once

#include <span>

namespace morvex {

// What DialogControls makes for a control of a template.
enum class ControlKind {
    PushButton,
    Edit,
    PasswordEdit,
    GroupBox,  // a frame: lies under what it frames and lets clicks through
    Label,     // the caption of a field
    PlainText, // a line shown as it stands, from the top left of its place
    Markup,
    StatusLine,
    Logo,
    ProgramIcon // the program's icon, square and centred in its place
};

// A control as the template places it, in dialog units.
struct ControlTemplate {
    int id; // 0: a control the program never addresses
    ControlKind kind;
    const char* text;
    int x;
    int y;
    int width;
    int height;
};

// A dialog as its template lays it out, in dialog units of its font; the order of the controls is
// the tab order.
struct DialogTemplate {
    const char* caption;
    const char* fontFamily;
    int fontPointSize;
    int width;
    int height;
    bool fixedSize;     // the user cannot resize the window
    bool namedControls; // each control's object name is "control<id>", by which tests find it
    std::span<const ControlTemplate> controls;
};

} // namespace morvex
