// Feeds arbitrary bytes to the reading of the kernel's routing messages, as datagrams of the sizes
// the input's first bytes choose: whatever the lengths in the messages say, nothing is read outside
// a datagram (AddressSanitizer sees each datagram as a block of its own).
#include "common/linux/NetworkMessages.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    morvex::NetworkMessages messages;
    while (size >= 2) {
        // Two bytes of size, then that many bytes (or what is left) of datagram.
        std::size_t length = static_cast<std::size_t>(data[0]) << 8 | data[1];
        data += 2;
        size -= 2;
        if (length > size) {
            length = size;
        }
        // A block of its own and exactly as long, aligned as every allocation is (as strictly as
        // the kernel's messages).
        const auto block = std::make_unique<unsigned char[]>(length);
        std::memcpy(block.get(), data, length);
        messages.ReadDatagram(block.get(), length);
        data += length;
        size -= length;
    }
    return 0;
}
