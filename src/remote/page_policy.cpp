/*
 * Builds the Content-Security-Policy text for a page whose scripts and styles are inline. The
 * constructor scans the page once, hashes each inline element and stores the policy in two halves;
 * for_host only joins them around the host. The page given must be byte for byte the one served,
 * or the browser's hashes will not match and it will refuse the elements.
 */
#include "remote/page_policy.hpp"

#include <sodium.h>

#include <algorithm>
#include <cctype>

namespace tavelmo::remote {

namespace {

std::string lower(std::string_view text) {
    // Changes bytes in place and keeps the length, which inline_element_texts needs for its
    // offsets.
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

// Whether the (lower-case) attribute text of a tag names the attribute
// `name`; attribute values, quoted or not, are stepped over.
bool has_attribute(std::string_view attributes, std::string_view wanted) {
    std::size_t at = 0;
    const auto is_space = [&](std::size_t i) { return std::isspace(static_cast<unsigned char>(attributes[i])) != 0; };
    while (at < attributes.size()) {
        while (at < attributes.size() && (is_space(at) || attributes[at] == '/')) ++at;
        const std::size_t name_start = at;
        while (at < attributes.size() && !is_space(at) && attributes[at] != '=' && attributes[at] != '/') ++at;
        // The whole name is compared, so "data-src" does not count as "src".
        if (attributes.substr(name_start, at - name_start) == wanted) return true;
        while (at < attributes.size() && is_space(at)) ++at;
        // An attribute without a value, such as "defer", ends here; the position is already at the
        // next name.
        if (at >= attributes.size() || attributes[at] != '=') continue;
        ++at;
        while (at < attributes.size() && is_space(at)) ++at;
        if (at < attributes.size() && (attributes[at] == '"' || attributes[at] == '\'')) {
            // Jumps past the closing quote, so the src inside title="a src=b" is not taken for an
            // attribute. An unclosed quote swallows the rest.
            const std::size_t close = attributes.find(attributes[at], at + 1);
            at = close == std::string_view::npos ? attributes.size() : close + 1;
        } else {
            while (at < attributes.size() && !is_space(at)) ++at;
        }
    }
    return false;
}

// The allowed sources of one kind: the hashes of the page's inline elements,
// or 'none' when it has none.
std::string hash_sources(std::string_view page, std::string_view tag) {
    std::string sources;
    for (std::string_view text : inline_element_texts(page, tag)) {
        if (!sources.empty()) sources += ' ';
        sources += sha256_source(text);
    }
    // The keyword 'none' has its meaning only when it stands alone, so it is never mixed with
    // hashes.
    return sources.empty() ? "'none'" : sources;
}

}  // namespace

// The views point into `page`, which must outlive them. Elements with a src attribute are left
// out, as their code is not inline.
std::vector<std::string_view> inline_element_texts(std::string_view page, std::string_view tag) {
    // The page is ASCII where tags are; a lower-case copy finds them whatever
    // their case, at the same offsets.
    const std::string folded = lower(page);
    const std::string open = "<" + lower(tag);
    const std::string close = "</" + lower(tag);
    std::vector<std::string_view> texts;
    std::size_t at = 0;
    while ((at = folded.find(open, at)) != std::string::npos) {
        const std::size_t after_name = at + open.size();
        if (after_name >= folded.size()) break;
        const char next = folded[after_name];
        // Rejects longer names that merely begin with the tag, such as "<styles" for "style".
        if (next != '>' && !std::isspace(static_cast<unsigned char>(next)) && next != '/') {
            at = after_name;
            continue;
        }
        const std::size_t tag_end = folded.find('>', after_name);
        if (tag_end == std::string::npos) break;
        const std::size_t end = folded.find(close, tag_end + 1);
        if (end == std::string::npos) break;
        const std::string_view attributes(folded.data() + after_name, tag_end - after_name);
        // Cut from the original page, since hashes depend on case and white space. In
        // "<style>a{}</style>" tag_end is 6 and end is 10, giving the 3 bytes from offset 7.
        if (!has_attribute(attributes, "src")) texts.push_back(page.substr(tag_end + 1, end - tag_end - 1));
        at = end + close.size();
    }
    return texts;
}

std::string sha256_source(std::string_view text) {
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(text.data()), text.size());
    // The length includes the terminating zero: 32 digest bytes give 44 characters plus one.
    char encoded[sodium_base64_ENCODED_LEN(crypto_hash_sha256_BYTES, sodium_base64_VARIANT_ORIGINAL)];
    sodium_bin2base64(encoded, sizeof encoded, digest, sizeof digest, sodium_base64_VARIANT_ORIGINAL);
    return std::string("'sha256-") + encoded + "'";
}

PagePolicy::PagePolicy(std::string_view page) {
    m_before_connect = "default-src 'none'; script-src " + hash_sources(page, "script") + "; style-src " +
                       hash_sources(page, "style") + "; font-src 'self'; connect-src 'self' ws://";
    m_after_connect = "; base-uri 'none'; object-src 'none'; form-action 'none'; frame-ancestors 'none'";
}

std::string PagePolicy::for_host(std::string_view host) const {
    return m_before_connect + lower(host) + m_after_connect;
}

}  // namespace tavelmo::remote
