#include "window/ShownAddress.h"

#include "common/AnsiToUtf16.h"
#include "common/Utf16ToUtf8.h"
#include "markup/MarkupDocument.h"

namespace morvex {

std::string ShownAddress(std::string_view markup) {
    // Read as both boxes read it: widened from the narrow encoding, then parsed.
    const std::optional<MarkupDocument> document = MarkupDocument::Parse(AnsiToUtf16(markup));
    return document ? Utf16ToUtf8(document->PlainText()) : std::string();
}

} // namespace morvex
