#pragma once

namespace morvex {

// Ends the process at once with `exitCode`. Standard output and error are flushed first; no exit
// handler runs and no static object is destroyed, so a thread that is still inside a request
// keeps everything it uses until the end. Every settings write is on disk before its call
// returns, so nothing of the user's is lost.
[[noreturn]] void EndProcessNow(int exitCode);

} // namespace morvex
