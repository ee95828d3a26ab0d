/*
 * Checks DebugPrint's formatting, its length limit and its default channel. A RecordingDebugSink
 * declared in a test captures the output while it lives, one entry of Lines() for each call; the
 * last test declares none, so its text goes to the system's channel.
 */
#include "common/DebugPrint.h"

#include "RecordingDebugSink.h"

#include <gtest/gtest.h>

#include <string>

namespace morvex {
namespace {

using testing::RecordingDebugSink;

TEST(DebugPrint, FormatsWithPrintfRulesAndAddsNoLineEnd) {
    RecordingDebugSink sink;
    DebugPrint("UpdateDynDNS ... ");
    DebugPrint("RegOpenKeyEx Failed %d", 2);
    // %5.1f pads 3.14159 to a width of five, two spaces and then 3.1; %x turns 255 into ff.
    DebugPrint("%s|%5.1f|%x", "body", 3.14159, 255U);
    EXPECT_EQ(sink.Lines(), (std::vector<std::string>{"UpdateDynDNS ... ", "RegOpenKeyEx Failed 2",
                                                      "body|  3.1|ff"}));
}

TEST(DebugPrint, CutsLongOutputAt4095Characters) {
    struct Case {
        std::size_t length;
        std::size_t written;
    };
    // 4095 and 4096 pin the limit from both sides; length 0 must still give one entry, an empty
    // one.
    for (const Case c :
         {Case{0, 0}, Case{4094, 4094}, Case{4095, 4095}, Case{4096, 4095}, Case{100000, 4095}}) {
        RecordingDebugSink sink;
        const std::string body(c.length, 'x');
        DebugPrint("%s", body.c_str());
        ASSERT_EQ(sink.Lines().size(), 1U);
        EXPECT_EQ(sink.Lines()[0], std::string(c.written, 'x')) << "length " << c.length;
    }
}

TEST(DebugPrint, LineEndsAtAnEmbeddedNul) {
    RecordingDebugSink sink;
    DebugPrint("before%cafter", '\0');
    ASSERT_EQ(sink.Lines().size(), 1U);
    EXPECT_EQ(sink.Lines()[0], "before");
}

TEST(DebugPrint, WritesToTheSystemsChannelWhenNoSinkIsInstalled) {
    // The default channel (syslog on Linux, the debugger's output on Windows) must neither crash
    // nor block when nobody listens.
    DebugPrint("thread exit ok");
    SUCCEED();
}

} // namespace
} // namespace morvex
