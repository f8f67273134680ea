/*
 * Decodes percent escapes and checks UTF-8, each in a single pass and without shared state.
 * Decoded bytes are not checked for UTF-8, so a caller that needs valid text must decode first and
 * then check the result.
 */
#include "url_text.hpp"

namespace tavelmo {
namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::optional<std::string> percent_decode(std::string_view text, PlusSign plus, BadEscape bad) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+' && plus == PlusSign::space) {
            out.push_back(' ');
            continue;
        }
        if (c != '%') {
            out.push_back(c);
            continue;
        }
        // Both digits must lie inside the text: "%4" is a bad escape, while "%41" has i + 2 = 2
        // below size 3 and gives 'A'.
        const int hi = i + 2 < text.size() ? hex_value(text[i + 1]) : -1;
        const int lo = i + 2 < text.size() ? hex_value(text[i + 2]) : -1;
        if (hi < 0 || lo < 0) {
            if (bad == BadEscape::reject) return std::nullopt;
            out.push_back(c);
            continue;
        }
        out.push_back(static_cast<char>(hi * 16 + lo));
        // Skips the digits, so output is not decoded again: "%2541" gives "%41".
        i += 2;
    }
    return out;
}

bool is_valid_utf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        char32_t min = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        }
        if ((lead >> 5) == 0x6) {
            length = 2;
            min = 0x80;
        } else if ((lead >> 4) == 0xE) {
            length = 3;
            min = 0x800;
        } else if ((lead >> 3) == 0x1E) {
            length = 4;
            min = 0x10000;
        } else {
            return false;
        }
        if (i + length > text.size()) return false;
        // Keeps the lead byte's payload bits: the mask is 0x1F, 0x0F or 0x07 for lengths 2, 3 and
        // 4. C3 A9 gives 3, then 3 * 64 + 0x29 = 0xE9.
        char32_t c = lead & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            c = (c << 6) | (next & 0x3F);
        }
        // A value under min used too many bytes: C0 80 decodes to 0, below 0x80.
        if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
        i += length;
    }
    return true;
}

}  // namespace tavelmo
