#include "service/ShownText.h"

#include "common/DebugPrint.h"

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

// The first `limit` bytes of `text`, less the start of a character cut there (where no character
// starts near enough, the bytes are cut as they fall).
std::string_view WholeCharactersWithin(std::string_view text, std::size_t limit) {
    if (text.size() <= limit) {
        return text;
    }
    std::size_t length = limit;
    while (length > 0 && ContinuesACharacter(text[length])) {
        --length;
    }
    return text.substr(0, length > 0 ? length : limit);
}

// The text's length, then its first kLongestDebugText bytes in pieces of at most
// kDebugPieceBytes bytes, none splitting a character.
void WriteToDebugChannel(std::string_view what, std::string_view text) {
    const std::string_view first = WholeCharactersWithin(text, kLongestDebugText);
    std::vector<std::string_view> pieces;
    for (std::string_view rest = first; !rest.empty();) {
        const std::string_view piece = WholeCharactersWithin(rest, kDebugPieceBytes);
        pieces.push_back(piece);
        rest.remove_prefix(piece.size());
    }
    const int whatLength = static_cast<int>(what.size());
    DebugPrint("%.*s: %zu bytes, shown cut; its first %zu bytes:", whatLength, what.data(),
               text.size(), first.size());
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
    WriteToDebugChannel(what, text);
    return std::string(text.substr(0, cut)) + "…";
}

} // namespace morvex
