#pragma once

#include "daemon/HostState.h"

#include <string>
#include <vector>

namespace morvex::daemon {

// The daemon's state on disk: FOLDER/state.json, every target's last outcome, account and history
// of address changes, written whole and atomically.
class StateFile {
public:
    explicit StateFile(std::string folder);

    const std::string& Path() const { return m_path; }

    // The targets the file holds. A missing file or folder is an empty state, `warning` left
    // empty; a file that cannot be used (unreadable, not a regular file, too large, not JSON, not
    // the state's shape) is an empty state too, with `warning` one line naming the path and what
    // is wrong. Never throws for what the file holds.
    std::vector<HostState> Load(std::string& warning) const;

    // Writes `hosts` in place of the file, making the folder (one level, mode 0700) when missing.
    // On failure false, `error` one line naming the path and why, and the old file untouched.
    bool Save(const std::vector<HostState>& hosts, std::string& error) const;

    // Moves what stands at Path() (a damaged file, or whatever else is there) to Path() +
    // ".damaged", replacing an earlier one, so that a fresh state can be saved without losing it.
    // On failure false and `error` one line naming the path and why.
    bool SetAside(std::string& error) const;

private:
    std::string m_folder;
    std::string m_path;
};

} // namespace morvex::daemon
