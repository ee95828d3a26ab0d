/*
 * Cuts the text at its first NUL and repairs it before encoding, because EncodeUtf8 steps over
 * unencodable characters by their well-formed length.
 */
#include "common/Utf8ToAnsi.h"

#include "common/TextEncoding.h"
#include "common/Utf8Repair.h"

namespace morvex {

std::string Utf8ToEncoding(std::string_view utf8, const char* encoding) {
    utf8 = utf8.substr(0, utf8.find('\0'));
    if (utf8.empty()) {
        return {};
    }
    return EncodeUtf8(RepairUtf8(utf8), encoding);
}

std::string Utf8ToAnsi(std::string_view utf8) {
    return Utf8ToEncoding(utf8, AnsiEncodingName().c_str());
}

} // namespace morvex
