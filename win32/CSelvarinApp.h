#pragma once

namespace morvex {

// The program's start-up and end on Windows: one copy per user session, registered for the
// restart manager, the main window for as long as it runs, and an orderly end after it.
class CSelvarinApp {
public:
    // Runs the program; returns the process's exit code.
    int InitInstance();
};

} // namespace morvex
