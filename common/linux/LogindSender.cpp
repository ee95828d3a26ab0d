#include "common/linux/LogindSender.h"

namespace morvex {

bool LogindSender::OwnerChanged(std::string_view sender, std::string_view name,
                                std::string_view newOwner) {
    // A client's NameOwnerChanged carries its own unique name as sender, never the bus's.
    if (sender != kBus || name != kName) {
        return false;
    }
    m_owner = newOwner;
    return true;
}

bool LogindSender::Counts(std::string_view sender) const {
    return !m_owner.empty() && sender == m_owner;
}

} // namespace morvex
