#pragma once

#include <functional>

class QObject;

namespace morvex {

// Runs `call` on the thread of `context` at the next turn of its event loop; dropped when
// `context` has gone by then.
void PostToNextTurn(QObject& context, std::function<void()> call);

} // namespace morvex
