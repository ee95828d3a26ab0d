#pragma once

namespace morvex {

// The program's start-up and end: one copy per user, the main window for as long as it runs,
// and an orderly tear-down after it.
class CSelvarinApp {
public:
    // Runs the program; returns the process's exit code. Needs the Qt application object.
    int InitInstance();
};

} // namespace morvex
