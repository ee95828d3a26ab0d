#pragma once

#include <QString>
#include <chrono>
#include <string>
#include <string_view>

namespace morvex {

// The desktop's store for secrets (the Secret Service of GNOME Keyring or KWallet on Linux,
// through QtKeychain), for one application: each secret lives under the application's name and a
// key. Each call blocks until the store has answered, at most kTimeout, while a local event loop
// runs (user input is held back meanwhile); call it on the thread of the Qt application object.
// On failure `error` says, in a sentence for the user, what went wrong.
class SecretStore {
public:
    enum class ReadResult { Found, NotFound, Failed };

    // Long enough for the user to answer the desktop's prompt to unlock the keyring.
    static constexpr std::chrono::seconds kTimeout{30};

    explicit SecretStore(std::string_view application);

    ReadResult Read(std::string_view key, std::string& secret, std::string& error) const;
    bool Write(std::string_view key, std::string_view secret, std::string& error) const;
    // A secret that is not there counts as removed.
    bool Remove(std::string_view key, std::string& error) const;

private:
    QString m_application;
};

} // namespace morvex
