#pragma once

namespace morvex::testing {

// A new temporary file, open for reading and writing byte for byte, gone once it is closed; -1
// when none can be made.
int OpenScratchFile();

} // namespace morvex::testing
