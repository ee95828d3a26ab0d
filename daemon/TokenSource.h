#pragma once

#include "daemon/Configuration.h"

#include <string>

namespace morvex::daemon {

// The credential's name: systemd puts it in $CREDENTIALS_DIRECTORY (LoadCredential= or, kept
// encrypted at rest with systemd-creds, LoadCredentialEncrypted=).
inline constexpr const char* kCredentialName = "morvex-token";

struct Token {
    std::string value;
    std::string source; // where it came from, for messages: never the token itself
    bool fromCredential = false;
};

// The token: from the credential when `credentialsDirectory` (the environment's
// $CREDENTIALS_DIRECTORY, may be null) holds one, else from the configuration's token_file, which
// must be a regular file owned by this process's user with no access for group or others (refused
// otherwise, as ssh refuses a loose key). One line; a final line end is dropped. Throws
// ConfigurationError saying what is wrong and where; the message never holds the token.
Token ReadToken(const Configuration& configuration, const char* credentialsDirectory);

} // namespace morvex::daemon
