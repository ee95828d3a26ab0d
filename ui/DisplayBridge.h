#pragma once

#include "service/DisplayHandOver.h"

#include <QObject>
#include <functional>

namespace morvex {

// The window's side of the display hand-over: a change asked for on the window's thread is
// applied at once; one asked for on any other thread is queued to the window's thread and applied
// there in order, and the caller goes on at once. Queued changes die with the bridge (a child of
// the window), so none reaches a window that is gone.
class DisplayBridge final : public QObject, public DisplayHandOver {
public:
    using Apply = std::function<void(const DisplayChange&)>;

    DisplayBridge(QObject* window, Apply apply);

    void HandOver(DisplayChange change) override;

private:
    Apply m_apply;
};

} // namespace morvex
