#include "service/ShownText.h"

#include "common/DebugPrint.h"

#include <algorithm>
#include <vector>

namespace morvex {
namespace {

bool ContinuesACharacter(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// Where the character after the first `count` ones of `text` begins; npos when there are no more.
std::size_t AfterCharacters(std::string_view text, std::size_t count) {
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!ContinuesACharacter(text[i]) && characters++ == count) {
            return i;
        }
    }
    return std::string_view::npos;
}

// The text in pieces of at most kDebugPieceBytes bytes, none splitting a character.
void WriteInFull(std::string_view what, std::string_view text) {
    std::vector<std::string_view> pieces;
    for (std::string_view rest = text; !rest.empty();) {
        std::size_t length = std::min(rest.size(), kDebugPieceBytes);
        while (length < rest.size() && length > 1 && ContinuesACharacter(rest[length])) {
            --length;
        }
        pieces.push_back(rest.substr(0, length));
        rest.remove_prefix(length);
    }
    const int whatLength = static_cast<int>(what.size());
    DebugPrint("%.*s: %zu bytes, shown cut; in full:", whatLength, what.data(), text.size());
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        DebugPrint("%.*s [%zu/%zu]: %.*s", whatLength, what.data(), i + 1, pieces.size(),
                   static_cast<int>(pieces[i].size()), pieces[i].data());
    }
}

} // namespace

std::string ShownText(std::string_view what, std::string_view text) {
    const std::size_t cut = AfterCharacters(text, kLongestShownText);
    if (cut == std::string_view::npos) {
        return std::string(text);
    }
    WriteInFull(what, text);
    return std::string(text.substr(0, cut)) + "…";
}

} // namespace morvex
