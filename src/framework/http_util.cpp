/*
 * Parses byte ranges, formats the matching Content-Range text and makes random hex strings.
 * parse_range turns the header into plain numbers already clamped to the body, which content_range
 * prints as they are. The functions share no state.
 */
#include "http_util.hpp"

#include <sys/random.h>

#include <cerrno>
#include <charconv>
#include <stdexcept>

namespace tavelmo {

namespace {

// Digits only, no sign or space, and no overflow.
bool read_number(std::string_view text, std::uint64_t& out) {
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
    // A number above the 64-bit maximum makes from_chars report an error, so it counts as
    // unreadable instead of wrapping.
    return error == std::errc() && end == text.data() + text.size();
}

}  // namespace

RangeAnswer parse_range(const char* header, std::uint64_t size) {
    using Kind = RangeAnswer::Kind;
    if (!header) return {};
    std::string_view text = header;
    constexpr std::string_view unit = "bytes=";
    if (text.size() < unit.size()) return {};
    // Setting bit 0x20 lower-cases ASCII letters and leaves "=" unchanged, as it already has that
    // bit.
    for (std::size_t i = 0; i < unit.size(); ++i)
        if ((text[i] | 0x20) != unit[i]) return {};  // the unit is case-insensitive
    text.remove_prefix(unit.size());
    if (text.find(',') != std::string_view::npos) return {};
    const auto dash = text.find('-');
    if (dash == std::string_view::npos) return {};
    const std::string_view from = text.substr(0, dash), to = text.substr(dash + 1);
    std::uint64_t first = 0, last = 0;
    if (from.empty()) {
        // "-n": the last n bytes.
        if (!read_number(to, last)) return {};
        if (last == 0 || size == 0) return {Kind::unsatisfiable};
        // For a size of 1000, "-200" gives 800 to 999, and "-5000" gives the whole body, 0 to 999.
        return {Kind::partial, last >= size ? 0 : size - last, size - 1};
    }
    if (!read_number(from, first)) return {};
    if (to.empty()) {
        // "500-" has no end, so the largest value stands in and the last line clamps it to size -
        // 1.
        last = UINT64_MAX;
    } else {
        if (!read_number(to, last)) return {};
        // A reversed range such as "9-5" counts as malformed and gets the whole body, not a 416.
        if (last < first) return {};
    }
    // This also catches an empty body, so size - 1 below cannot wrap.
    if (first >= size) return {Kind::unsatisfiable};
    return {Kind::partial, first, last >= size ? size - 1 : last};
}

std::string content_range(const RangeAnswer& range, std::uint64_t size) {
    if (range.kind == RangeAnswer::Kind::partial)
        return "bytes " + std::to_string(range.first) + "-" + std::to_string(range.last) + "/" + std::to_string(size);
    return "bytes */" + std::to_string(size);
}

// Each byte becomes two characters, so 16 bytes give 32. It throws when the system yields no
// random bytes.
std::string random_hex(std::size_t bytes) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes * 2);
    unsigned char buffer[64];
    while (bytes > 0) {
        const std::size_t want = bytes < sizeof buffer ? bytes : sizeof buffer;
        const ssize_t got = getrandom(buffer, want, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            // A guessable token would guard nothing.
            throw std::runtime_error("no random bytes from the system");
        }
        for (ssize_t i = 0; i < got; ++i) {
            out.push_back(hex[buffer[i] >> 4]);
            out.push_back(hex[buffer[i] & 15]);
        }
        // getrandom may return fewer bytes than asked; what is left is fetched in the next round.
        bytes -= static_cast<std::size_t>(got);
    }
    return out;
}

}  // namespace tavelmo
