#pragma once

#include "standin/StandInService.h"

#include <string>
#include <vector>

namespace morvex::standin {

// The page served at "/": what this service is and which accounts it knows.
std::string HomePage(const std::vector<Account>& accounts);

} // namespace morvex::standin
