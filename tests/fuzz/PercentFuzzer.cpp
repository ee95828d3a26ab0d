// Feeds arbitrary bytes to the percent-encoding of query values and checks what it promises: only
// unreserved characters and "%" with two upper-case hexadecimal digits come out, a byte is escaped
// exactly when it is not unreserved, and decoding gives the bytes back. The input, cut in two,
// also becomes a token and a host name: each request's query must carry exactly those two values.
#include "FuzzProperty.h"
#include "service/ServicePaths.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace {

using morvex::fuzz::Require;

// RFC 3986, section 2.3.
bool IsUnreserved(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

int UpperHexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// The bytes `encoded` stands for; nothing when it holds anything the encoder promises not to write.
std::optional<std::string> Decode(std::string_view encoded) {
    std::string bytes;
    while (!encoded.empty()) {
        if (encoded.front() != '%') {
            if (!IsUnreserved(encoded.front())) {
                return std::nullopt;
            }
            bytes += encoded.front();
            encoded.remove_prefix(1);
            continue;
        }
        if (encoded.size() < 3) {
            return std::nullopt;
        }
        const int high = UpperHexValue(encoded[1]);
        const int low = UpperHexValue(encoded[2]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        const auto byte = static_cast<char>(high * 16 + low);
        if (IsUnreserved(byte)) {
            return std::nullopt;
        }
        bytes += byte;
        encoded.remove_prefix(3);
    }
    return bytes;
}

// The query of `path` holds exactly two "name=value" fields whose values decode to `first` and
// `second`: nothing in a value can end it early or add a field.
void RequireQueryOf(std::string_view path, std::string_view first, std::string_view second) {
    const std::size_t question = path.find('?');
    Require(question != std::string_view::npos, "a request path has a query");
    std::string_view query = path.substr(question + 1);
    const std::string_view expected[] = {first, second};
    for (std::size_t i = 0; i < 2; ++i) {
        const std::size_t end = query.find('&');
        Require((end == std::string_view::npos) == (i == 1), "a query has exactly two fields");
        const std::string_view field = query.substr(0, end);
        const std::size_t equals = field.find('=');
        Require(equals != std::string_view::npos && equals > 0, "a field has a name and a value");
        Require(Decode(field.substr(equals + 1)) == expected[i],
                "a field's value decodes to what was given");
        query.remove_prefix(end == std::string_view::npos ? query.size() : end + 1);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    const std::string encoded = morvex::PercentEncode(bytes);
    Require(Decode(encoded) == bytes,
            "only unreserved characters and %XX (upper-case, needed) come out, and decode back");

    // The first byte says where the token ends and the host name begins.
    const std::string_view rest = bytes.empty() ? bytes : bytes.substr(1);
    const std::size_t cut =
        bytes.empty() ? 0 : static_cast<unsigned char>(bytes[0]) % (rest.size() + 1);
    const std::string_view token = rest.substr(0, cut);
    const std::string_view hostname = rest.substr(cut);
    RequireQueryOf(morvex::UpdatePath(token, hostname), token, hostname);
    RequireQueryOf(morvex::StatusPath(token, hostname), token, hostname);
    return 0;
}
