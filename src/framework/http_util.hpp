#pragma once
// Small pieces the program's own HTTP answers share: the byte range a Range
// header asks for, and the random tokens that guard the bridge and the media
// server.
#include <cstdint>
#include <string>
#include <string_view>

namespace tavelmo {

struct RangeAnswer {
    enum class Kind {
        whole,          // no usable Range header: the whole body, 200
        partial,        // bytes first..last (inclusive), 206
        unsatisfiable,  // nothing of the body is in the range, 416
    } kind = Kind::whole;
    std::uint64_t first = 0, last = 0;
};

// The answer to a Range header (null or empty: none) for a body of `size`
// bytes. One range is served; a header asking for several, or one that does
// not parse, is ignored and the whole body goes out.
RangeAnswer parse_range(const char* header, std::uint64_t size);

// The Content-Range value for a partial or an unsatisfiable answer.
std::string content_range(const RangeAnswer& range, std::uint64_t size);

// `bytes` random bytes from the system's generator, as lower-case hex.
std::string random_hex(std::size_t bytes);

}  // namespace tavelmo
