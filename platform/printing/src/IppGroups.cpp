#include "IppGroups.h"

namespace printing {
namespace {

// RFC 8010, section 3.1: a version, an operation or status code and a request id come first;
// then a delimiter tag (below 0x10) starts each group, and every attribute, value and member
// of a collection alike is a value tag, a name and a value, each of the two after its length.
constexpr std::size_t kHeaderBytes = 8;
constexpr std::uint8_t kEndOfAttributesTag = 0x03;
constexpr std::uint8_t kFirstValueTag = 0x10;
constexpr std::uint8_t kExtendedValueTag = 0x7f;  // four more bytes of tag follow

std::size_t lengthAt(std::string_view bytes, std::size_t at) {
    return static_cast<std::size_t>(static_cast<unsigned char>(bytes[at]) << 8 |
                                    static_cast<unsigned char>(bytes[at + 1]));
}

}  // namespace

std::string firstGroups(std::string answer, std::uint8_t tag, int most, int& leftOut) {
    const std::string_view bytes = answer;
    leftOut = 0;
    int groups = 0;
    std::size_t cut = 0;
    std::size_t at = kHeaderBytes;
    while (at < bytes.size()) {
        const auto found = static_cast<std::uint8_t>(bytes[at]);
        if (found == kEndOfAttributesTag) {
            break;
        }
        if (found < kFirstValueTag) {
            if (found == tag && ++groups > most) {
                cut = cut == 0 ? at : cut;
                ++leftOut;
            }
            ++at;
            continue;
        }
        at += found == kExtendedValueTag ? 5 : 1;
        if (at + 2 > bytes.size()) {
            break;
        }
        at += 2 + lengthAt(bytes, at);
        if (at + 2 > bytes.size()) {
            break;
        }
        at += 2 + lengthAt(bytes, at);
    }
    if (cut != 0) {
        answer.resize(cut);
        answer += static_cast<char>(kEndOfAttributesTag);
    }
    return answer;
}

}  // namespace printing
