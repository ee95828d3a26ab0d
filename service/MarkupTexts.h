#pragma once

#include <string>
#include <string_view>

namespace morvex {

// Escapes & < > ' " so that text from the service cannot change what a markup text draws, and
// turns the control characters XML cannot carry into '?' so that it cannot empty the box either.
std::string EscapeMarkup(std::string_view text);

// `text` as a markup text shows it once escaped: the control characters XML cannot carry are '?'.
std::string MarkupShownText(std::string_view text);

// The public IP box after a successful update, showing `ip` (escaped here).
std::string PublicIpMarkup(std::string_view ip);

// The level box for a service level; empty for a level other than 0 to 3.
std::u16string ServiceLevelMarkup(int level);

// The expiry box while the service runs, showing `day` (already escaped), and once it has ended.
std::u16string ExpiryRunningMarkup(std::u16string_view day);
std::u16string ExpiryEndedMarkup();

} // namespace morvex
