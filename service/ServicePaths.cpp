/*
 * Builds the request targets of the two service calls; both go through WithQuery, which encodes
 * the values so that an "&" or "=" inside a token cannot start another parameter.
 */
#include "service/ServicePaths.h"

namespace morvex {
namespace {

bool IsUnreserved(unsigned char byte) {
    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
           (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' || byte == '~';
}

std::string WithQuery(std::string_view path, std::string_view token, std::string_view hostname) {
    std::string url(path);
    url += "?token=";
    url += PercentEncode(token);
    url += "&hostname=";
    url += PercentEncode(hostname);
    return url;
}

} // namespace

std::string PercentEncode(std::string_view bytes) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    // Three bytes for one is the worst case, so appending never has to reallocate.
    encoded.reserve(bytes.size() * 3);
    for (const char c : bytes) {
        // Plain char may be signed, and a negative value would give a negative index below. Byte
        // 0xE9 splits into 14 and 9, giving "%E9".
        const auto byte = static_cast<unsigned char>(c);
        if (IsUnreserved(byte)) {
            encoded += c;
        } else {
            encoded += '%';
            encoded += kHex[byte >> 4];
            encoded += kHex[byte & 0x0F];
        }
    }
    return encoded;
}

std::string UpdatePath(std::string_view token, std::string_view hostname) {
    return WithQuery("/api/dyndns/v2/update", token, hostname);
}

std::string StatusPath(std::string_view token, std::string_view hostname) {
    return WithQuery("/api/dyndns", token, hostname);
}

} // namespace morvex
