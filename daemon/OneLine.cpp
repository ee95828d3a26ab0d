#include "daemon/OneLine.h"

#include "common/Utf8Repair.h"

namespace morvex::daemon {

std::string OneLine(std::string_view text) {
    const std::string repaired = RepairUtf8(text);
    std::string line;
    line.reserve(repaired.size());
    for (std::size_t i = 0; i < repaired.size(); ++i) {
        const auto byte = static_cast<unsigned char>(repaired[i]);
        if (byte < 0x20 || byte == 0x7F) {
            line += ' ';
            continue;
        }
        // Well-formed, so 0xC2 is followed by a continuation byte; up to 0x9F it is a C1 control.
        if (byte == 0xC2 && static_cast<unsigned char>(repaired[i + 1]) <= 0x9F) {
            line += ' ';
            ++i;
            continue;
        }
        line += repaired[i];
    }
    return line;
}

} // namespace morvex::daemon
