#pragma once

namespace morvex::testing {

// The Secret Service on the test's session bus: the GNOME Keyring that with-session-bus.sh
// started, found through the bus, so that a test can make it slow or absent for the program and
// bring it back. Each call returns once the bus shows its effect; a failure is a test failure.
class KeyringDaemon {
public:
    // SIGSTOP: calls to it wait until Resume.
    static void Pause();
    static void Resume();
    // Ends it and waits until its bus name is gone.
    static void Stop();
    // Starts it again, unlocked with the test password (its keyrings are still on disk), and
    // waits until it owns its bus name. It ends with the session bus.
    static void Start();
    static bool Running();
};

} // namespace morvex::testing
