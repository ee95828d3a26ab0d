// Which sender's PrepareForSleep counts as logind's: only the unique name that owns logind's name,
// as the bus answered and as only the bus itself says it changed.
#include "common/linux/LogindSender.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace morvex {
namespace {

constexpr const char* kBus = "org.freedesktop.DBus";
constexpr const char* kLogind = "org.freedesktop.login1";

// What the bus told: GetNameOwner's answer (sender empty) or NameOwnerChanged(name, new) from
// sender.
struct Told {
    std::string sender;
    std::string name;
    std::string owner;
};

Told Answer(std::string owner) {
    return {"", "", std::move(owner)};
}

Told Changed(std::string sender, std::string name, std::string owner) {
    return {std::move(sender), std::move(name), std::move(owner)};
}

struct Case {
    const char* what;
    std::vector<Told> told;
    std::vector<std::pair<std::string, bool>> counts; // sender, whether its signal counts
};

TEST(LogindSender, OnlyTheCurrentOwnerCounts) {
    const std::vector<Case> cases{
        {"nothing heard yet", {}, {{":1.3", false}, {"", false}}},
        {"the owner",
         {Answer(":1.3")},
         {{":1.3", true}, {":1.4", false}, {"", false}, {kLogind, false}, {kBus, false}}},
        {"no owner", {Answer("")}, {{"", false}, {":1.3", false}}},
        {"the name changes hands",
         {Answer(":1.3"), Changed(kBus, kLogind, ":1.9")},
         {{":1.3", false}, {":1.9", true}}},
        {"the owner leaves", {Answer(":1.3"), Changed(kBus, kLogind, "")}, {{":1.3", false}}},
        {"a client's own NameOwnerChanged names itself",
         {Answer(":1.3"), Changed(":1.4", kLogind, ":1.4")},
         {{":1.3", true}, {":1.4", false}}},
        {"a client's NameOwnerChanged before the answer",
         {Changed(":1.4", kLogind, ":1.4")},
         {{":1.4", false}}},
        {"another name changes hands",
         {Answer(":1.3"), Changed(kBus, "org.example.Other", ":1.7")},
         {{":1.3", true}, {":1.7", false}}},
        {"a change before the answer, then the answer",
         {Changed(kBus, kLogind, ":1.5"), Answer(":1.6")},
         {{":1.5", false}, {":1.6", true}}},
    };
    for (const Case& c : cases) {
        LogindSender logind;
        for (const Told& told : c.told) {
            if (told.sender.empty()) {
                logind.Answered(told.owner);
            } else {
                logind.OwnerChanged(told.sender, told.name, told.owner);
            }
        }
        for (const auto& [sender, counts] : c.counts) {
            EXPECT_EQ(logind.Counts(sender), counts) << c.what << ": from \"" << sender << '"';
        }
    }
}

} // namespace
} // namespace morvex
