#pragma once

#include <string>
#include <utility>
#include <variant>

namespace morvex {

// What a control is set to: narrow text (status line, public IP box) or UTF-16 markup (level and
// expiry boxes).
using DisplayText = std::variant<std::string, std::u16string>;

// One change of one control, carrying its own copy of the text.
struct DisplayChange {
    DisplayChange() = default;
    DisplayChange(int control, DisplayText text) : control(control), text(std::move(text)) {}
    DisplayChange(int control, DisplayText text, std::string address)
        : control(control), text(std::move(text)), address(std::move(address)) {}

    int control = 0;
    DisplayText text;
    // The public IP box's address as plain UTF-8 text, as the box shows it, so that the window can
    // tell a change without reading it back out of the markup; empty for every other control.
    std::string address;

    friend bool operator==(const DisplayChange&, const DisplayChange&) = default;
};

// The one road from any thread to the window's controls. On the window's own thread a change is
// applied at once; from any other thread it is queued for that thread, in order, and the call
// returns without waiting.
class DisplayHandOver {
public:
    virtual ~DisplayHandOver() = default;
    virtual void HandOver(DisplayChange change) = 0;
};

} // namespace morvex
