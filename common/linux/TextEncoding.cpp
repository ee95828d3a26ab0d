/*
 * Converts through iconv into a buffer that grows on demand, in a loop that first consumes the
 * input and then flushes the converter. The handle closes itself on every return path.
 */
#include "common/TextEncoding.h"

#include "common/Utf8Repair.h"

#include <iconv.h>
#include <langinfo.h>

#include <cerrno>
#include <cstddef>

namespace morvex {
namespace {

class IconvHandle {
public:
    IconvHandle(const char* to, const char* from) : m_handle(iconv_open(to, from)) {}
    ~IconvHandle() {
        if (IsOpen()) {
            iconv_close(m_handle);
        }
    }
    IconvHandle(const IconvHandle&) = delete;
    IconvHandle& operator=(const IconvHandle&) = delete;

    // iconv_open reports failure, such as an unknown encoding name, as (iconv_t)-1 and not as
    // null.
    bool IsOpen() const { return m_handle != reinterpret_cast<iconv_t>(-1); }
    iconv_t Get() const { return m_handle; }

private:
    iconv_t m_handle;
};

constexpr std::size_t kConversionFailed = static_cast<std::size_t>(-1);

} // namespace

std::string AnsiEncodingName() {
    return nl_langinfo(CODESET);
}

std::string EncodeUtf8(std::string_view wellFormed, const char* encoding) {
    IconvHandle converter(encoding, "UTF-8");
    if (!converter.IsOpen()) {
        return {};
    }

    std::string input(wellFormed);
    char* in = input.data();
    std::size_t inLeft = input.size();
    std::string output(input.size() + 16, '\0');
    std::size_t used = 0;

    // The last round (in == nullptr) writes whatever a stateful encoding needs to end in its
    // initial shift state.
    bool flushing = false;
    for (;;) {
        // Worked out anew each round, because a resize may have moved the buffer.
        char* out = output.data() + used;
        std::size_t outLeft = output.size() - used;
        const std::size_t result = flushing
                                       ? iconv(converter.Get(), nullptr, nullptr, &out, &outLeft)
                                       : iconv(converter.Get(), &in, &inLeft, &out, &outLeft);
        used = output.size() - outLeft;
        if (result != kConversionFailed) {
            if (flushing) {
                break;
            }
            flushing = true;
            continue;
        }
        // iconv has already moved `in` and `inLeft` past what it converted, so the next round
        // carries on from there with twice the room.
        if (errno == E2BIG) {
            output.resize(output.size() * 2);
            continue;
        }
        if (errno == EILSEQ && !flushing) {
            // The input is well-formed, so this character has no form in the target encoding.
            const std::size_t skipped = WellFormedUtf8Length(std::string_view(in, inLeft));
            // Moving on by 0 bytes would repeat the same error for ever.
            if (skipped == 0) {
                return {};
            }
            in += skipped;
            inLeft -= skipped;
            // iconv may have filled the buffer to its last byte before it met this character.
            if (used == output.size()) {
                output.resize(output.size() * 2);
            }
            output[used++] = '?';
            continue;
        }
        // Other errors, such as a sequence cut short at the end of the input, discard the partial
        // output.
        return {};
    }
    output.resize(used);
    return output;
}

} // namespace morvex
