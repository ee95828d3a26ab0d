#pragma once

#include "daemon/Configuration.h"
#include "daemon/TokenSource.h"

namespace morvex::daemon {

// Everything the daemon runs with: the configuration and the token it names.
struct Settings {
    Configuration configuration;
    Token token;
};

// Reads the configuration (see ReadConfiguration) and the token; throws ConfigurationError.
inline Settings ReadSettings(const std::string& path, bool named,
                             const char* credentialsDirectory) {
    Configuration configuration = ReadConfiguration(path, named);
    Token token = ReadToken(configuration, credentialsDirectory);
    return {std::move(configuration), std::move(token)};
}

} // namespace morvex::daemon
