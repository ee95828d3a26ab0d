#pragma once

#include <string>
#include <string_view>

namespace morvex {

// Which connection on the system bus speaks for logind. A signal counts as logind's only when it
// comes from the unique name that owns org.freedesktop.login1 now: the bus delivers a signal
// addressed to one connection whatever that connection's match rules say, so any local client
// could otherwise send PrepareForSleep in logind's name. The owner is learned from the answer to
// GetNameOwner and followed through NameOwnerChanged, which only the bus itself may tell.
class LogindSender {
public:
    static constexpr std::string_view kName = "org.freedesktop.login1";
    static constexpr std::string_view kBus = "org.freedesktop.DBus";

    // The answer to GetNameOwner(kName): the owner's unique name, or empty when nobody owns it.
    void Answered(std::string_view owner) { m_owner = owner; }
    // NameOwnerChanged(name, old, new) from `sender`: taken only from the bus and only for kName.
    // True when taken.
    bool OwnerChanged(std::string_view sender, std::string_view name, std::string_view newOwner);
    // Whether a signal from `sender` is logind's.
    bool Counts(std::string_view sender) const;

private:
    std::string m_owner;
};

} // namespace morvex
