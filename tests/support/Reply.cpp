/*
 * Loads a recorded reply body whole from the folder that MORVEX_REPLY_FIXTURES names at build
 * time.
 */
#include "Reply.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace morvex::testing {

std::string Reply(std::string_view name) {
    const std::string path = std::string(MORVEX_REPLY_FIXTURES) + "/" + std::string(name) + ".json";
    // Binary mode keeps Windows from turning CRLF into LF.
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw std::runtime_error("no reply fixture " + path);
    }
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

} // namespace morvex::testing
