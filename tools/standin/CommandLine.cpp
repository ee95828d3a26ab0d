/*
 * Turns the argument list into Options in one pass from left to right, filling in default
 * endpoints at the end. ParseEndpoint reports a malformed text as nothing, and ParseCommandLine
 * turns that into an exception that quotes it.
 */
#include "standin/CommandLine.h"

#include <charconv>
#include <stdexcept>

namespace morvex::standin {

std::optional<Endpoint> ParseEndpoint(std::string_view text) {
    // Splits at the last colon, so an address may hold colons itself: "[::1]:8080" gives "[::1]",
    // brackets kept, and 8080.
    const auto colon = text.rfind(':');
    if (colon == std::string_view::npos || colon == 0 || colon + 1 == text.size()) {
        return std::nullopt;
    }
    const std::string_view portText = text.substr(colon + 1);
    std::uint16_t port = 0;
    const auto [end, error] =
        std::from_chars(portText.data(), portText.data() + portText.size(), port);
    // The 16-bit type makes from_chars reject 70000 as out of range; the end check rejects "80x",
    // where parsing stops early.
    if (error != std::errc{} || end != portText.data() + portText.size()) {
        return std::nullopt;
    }
    return Endpoint{std::string(text.substr(0, colon)), port};
}

Options ParseCommandLine(const std::vector<std::string_view>& args) {
    Options options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        // Moves the loop's own index on, so the value is not read again as an option. Call it at
        // most once per option.
        const auto value = [&]() -> std::string_view {
            if (i + 1 == args.size()) {
                throw std::invalid_argument(std::string(arg) + " needs a value");
            }
            return args[++i];
        };
        if (arg == "--listen") {
            const std::string_view text = value();
            const auto endpoint = ParseEndpoint(text);
            if (!endpoint) {
                throw std::invalid_argument("--listen expects ADDR:PORT, not '" +
                                            std::string(text) + "'");
            }
            options.endpoints.push_back(*endpoint);
        } else if (arg == "--accounts") {
            options.accountsFile = std::string(value());
        } else if (arg == "--quiet") {
            options.quiet = true;
        } else if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else {
            throw std::invalid_argument("unknown argument '" + std::string(arg) + "'");
        }
    }
    // A single --listen therefore replaces both defaults rather than adding to them.
    if (options.endpoints.empty()) {
        options.endpoints = {{"127.0.0.1", 8080}, {"127.0.0.2", 8080}};
    }
    return options;
}

} // namespace morvex::standin
