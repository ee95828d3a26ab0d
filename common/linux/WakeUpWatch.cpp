/*
 * Counts the machine's returns from sleep as logind announces them on the system bus. The
 * constructor queues two signal matches and one question for the owner of logind's name. Process()
 * then lets sd-bus hand answers and signals to the static callbacks, which receive the object as
 * their userdata. They only record what they learn, and Process() turns that into a count or an
 * exception. Nothing is locked, so calls on one object must not overlap.
 */
#include "common/linux/WakeUpWatch.h"

#include "common/DebugPrint.h"
#include "common/linux/SdBusCalls.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string_view>
#include <system_error>
#include <utility>

namespace morvex {
namespace {

// The bus daemon sends logind's signal on only to connections with a match for it; the sender in
// the rule keeps others' broadcasts away, and LogindSender judges what still comes.
constexpr const char* kSleepRule = "type='signal',sender='org.freedesktop.login1',"
                                   "path='/org/freedesktop/login1',"
                                   "interface='org.freedesktop.login1.Manager',"
                                   "member='PrepareForSleep'";
// arg0 limits the signal to owner changes of this one name. Its three strings are the name, the
// old owner and the new one, which is empty when the name was given up.
constexpr const char* kOwnerRule = "type='signal',sender='org.freedesktop.DBus',"
                                   "path='/org/freedesktop/DBus',interface='org.freedesktop.DBus',"
                                   "member='NameOwnerChanged',arg0='org.freedesktop.login1'";

// sd-bus reports failures as negative errno values, so -ENOSYS is thrown as ENOSYS. Zero and
// positive results pass.
void ThrowIfFailed(int result, const char* what) {
    if (result < 0) {
        throw std::system_error(-result, std::generic_category(), what);
    }
}

// The view points into the message and must not outlive it.
std::string_view Sender(sd_bus_message* message) {
    const char* sender = BusMessageSender(message);
    return sender != nullptr ? sender : "";
}

} // namespace

void WakeUpWatch::BusClose::operator()(sd_bus* bus) const {
    CloseBus(bus);
}

void WakeUpWatch::SlotRelease::operator()(sd_bus_slot* slot) const {
    ReleaseBusSlot(slot);
}

// The wait for an answer is counted from before the connection is opened. If a step throws, the
// members built so far still release their slots and the bus.
WakeUpWatch::WakeUpWatch() : m_answerBy(Clock::now() + kAnswerLimit) {
    sd_bus* bus = nullptr;
    ThrowIfFailed(OpenSystemBus(&bus), "system bus");
    m_bus.reset(bus);
    // The bus takes these in order: the owner's changes are followed before the owner is asked
    // for, so none falls between the answer and the first change.
    sd_bus_slot* slot = nullptr;
    ThrowIfFailed(
        AddBusMatch(m_bus.get(), &slot, kOwnerRule, &WakeUpWatch::OnNameOwnerChanged, this),
        "system bus: following logind's name");
    // Each slot gets its owner before the next call, which may throw or overwrite the variable.
    m_ownerMatch.reset(slot);
    ThrowIfFailed(
        AddBusMatch(m_bus.get(), &slot, kSleepRule, &WakeUpWatch::OnPrepareForSleep, this),
        "system bus: subscribing to logind's PrepareForSleep");
    m_sleepMatch.reset(slot);
    ThrowIfFailed(AskNameOwner(m_bus.get(), &slot, LogindSender::kName.data(),
                               &WakeUpWatch::OnNameOwner, this),
                  "system bus: asking for logind's name");
    m_ownerCall.reset(slot);
}

int WakeUpWatch::Fd() const {
    return BusFd(m_bus.get());
}

short WakeUpWatch::Events() const {
    const int events = BusEvents(m_bus.get());
    // A negative error cast to short would set unrelated poll bits, so it becomes 0.
    return static_cast<short>(events < 0 ? 0 : events);
}

std::optional<WakeUpWatch::Clock::time_point> WakeUpWatch::Deadline() const {
    std::optional<Clock::time_point> deadline;
    std::uint64_t usec = 0;
    // The value is a point in time and not a duration. UINT64_MAX means that sd-bus has no timer;
    // 0 gives a time long past, so Process() is due at once.
    if (BusTimeout(m_bus.get(), &usec) >= 0 && usec != UINT64_MAX) {
        // sd-bus counts on CLOCK_MONOTONIC, as the steady clock does on Linux.
        deadline = Clock::time_point(std::chrono::microseconds(usec));
    }
    if (!m_answered) {
        // With a timer 3 seconds away and 20 seconds left for the answer, the timer wins; without
        // a timer, m_answerBy stands alone.
        deadline = std::min(deadline.value_or(m_answerBy), m_answerBy);
    }
    return deadline;
}

int WakeUpWatch::Process() {
    // One call handles at most one message. Others may already be in sd-bus's buffer, where
    // polling the descriptor would not show them, so the loop runs until nothing is left.
    for (;;) {
        const int result = ProcessBus(m_bus.get());
        ThrowIfFailed(result, "system bus");
        if (result == 0) {
            break;
        }
    }
    // Tested after the loop, so an answer handled just now counts even if it came late.
    if (!m_answered && Clock::now() >= m_answerBy) {
        throw std::system_error(ETIMEDOUT, std::generic_category(),
                                "system bus: no answer in " + std::to_string(kAnswerLimit.count()) +
                                    " seconds");
    }
    // Callbacks store their failure because an exception must not pass through libsystemd's C
    // code.
    if (!m_failure.empty()) {
        throw std::system_error(EPROTO, std::generic_category(), m_failure);
    }
    // Each wake-up is reported once: after three, this call returns 3 and the next 0.
    return std::exchange(m_wakeUps, 0);
}

// The read's result must be tested: sleeping starts at 0, so a failed read would otherwise count
// as a wake-up.
int WakeUpWatch::OnPrepareForSleep(sd_bus_message* message, void* self, sd_bus_error*) {
    auto& watch = *static_cast<WakeUpWatch*>(self);
    int sleeping = 0;
    // true as the machine goes to sleep, false once it is back.
    if (watch.m_logind.Counts(Sender(message)) && ReadBusBoolean(message, &sleeping) >= 0 &&
        sleeping == 0) {
        ++watch.m_wakeUps;
    }
    return 0;
}

// OwnerChanged stands first in the condition so that m_logind is given changes that come before
// the answer too; only the debug line waits for m_answered.
int WakeUpWatch::OnNameOwnerChanged(sd_bus_message* message, void* self, sd_bus_error*) {
    const char* name = nullptr;
    const char* oldOwner = nullptr;
    const char* newOwner = nullptr;
    if (ReadBusStrings(message, &name, &oldOwner, &newOwner) >= 0) {
        auto& watch = *static_cast<WakeUpWatch*>(self);
        // Before the answer to GetNameOwner, the answer tells.
        if (watch.m_logind.OwnerChanged(Sender(message), name, newOwner) && watch.m_answered) {
            watch.NewOwner(newOwner);
        }
    }
    return 0;
}

// NameHasNoOwner is tested first because the test with nullptr matches it as well. The two failure
// paths leave m_answered false and set m_failure.
int WakeUpWatch::OnNameOwner(sd_bus_message* message, void* self, sd_bus_error*) {
    auto& watch = *static_cast<WakeUpWatch*>(self);
    if (IsBusError(message, "org.freedesktop.DBus.Error.NameHasNoOwner") > 0) {
        // logind is not there yet; NameOwnerChanged tells when it comes.
        watch.m_logind.Answered("");
        watch.NewOwner("");
    } else if (IsBusError(message, nullptr) > 0) {
        watch.m_failure =
            std::string("system bus: asking for logind's name: ") + BusErrorText(message);
        return 0;
    } else {
        const char* owner = nullptr;
        if (ReadBusString(message, &owner) < 0) {
            watch.m_failure = "system bus: asking for logind's name: an answer without a name";
            return 0;
        }
        watch.m_logind.Answered(owner);
        watch.NewOwner(owner);
    }
    watch.m_answered = true;
    return 0;
}

// Only reports. The view need not end in a zero byte, so its length is passed along.
void WakeUpWatch::NewOwner(std::string_view owner) {
    if (owner.empty()) {
        DebugPrint("logind is not on the system bus: no update at wake-up until it is");
    } else {
        DebugPrint("wake-ups heard from logind, %.*s on the system bus",
                   static_cast<int>(owner.size()), owner.data());
    }
}

} // namespace morvex
