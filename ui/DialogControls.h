#pragma once

#include "ui/DialogTemplate.h"

#include <QWidget>
#include <utility>
#include <vector>

class QDialog;

namespace morvex {

// Lays `dialog` out as its template says: font, caption and size, then each control, made as its
// kind asks, at its place in pixels for that font, in tab order. The widgets are children of the
// dialog; the dialog connects them to its handlers.
class DialogControls {
public:
    DialogControls(QDialog& dialog, const DialogTemplate& dialogTemplate);

    // The control with `id` as the widget it was made as; nullptr when there is none of that type.
    template <typename Widget>
    Widget* Get(int id) const {
        for (const auto& [controlId, widget] : m_widgets) {
            if (controlId == id) {
                return dynamic_cast<Widget*>(widget);
            }
        }
        return nullptr;
    }

private:
    std::vector<std::pair<int, QWidget*>> m_widgets;
};

} // namespace morvex
