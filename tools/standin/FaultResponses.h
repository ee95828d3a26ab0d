#pragma once

#include "standin/StandInService.h"
#include "standin/StopSignal.h"

#include <httplib.h>

#include <optional>
#include <string>

namespace morvex::standin {

// False when `fault` leaves the client without an answer, or with one cut short on purpose.
bool AnswersInFull(const std::optional<Fault>& fault);

// Fills `res` with the normal answer or the one `fault` asks for. Delays and hangs block the
// calling handler; later pauses happen while httplib sends the body. All of them end when `stop`
// is signalled. `stop` must outlive the response's sending.
void Respond(const std::optional<Fault>& fault, std::string normalBody, httplib::Response& res,
             const StopSignal& stop);

} // namespace morvex::standin
