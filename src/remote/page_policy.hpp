#pragma once
// The Content-Security-Policy the phone page is served with. The page is one
// self-contained document: its inline script and style are allowed by their
// SHA-256 hashes, worked out once from the page the program carries, so that
// no other script can run in it, not even one that a song title smuggled
// into the markup.
#include <string>
#include <string_view>
#include <vector>

namespace tavelmo::remote {

// The texts of the page's inline elements named `tag` ("script", "style"):
// what stands between the opening and the closing tag, byte for byte.
// Elements that load their content from elsewhere (a src attribute) are left
// out.
std::vector<std::string_view> inline_element_texts(std::string_view page, std::string_view tag);

// "'sha256-<Base64 of the SHA-256 of text>'", as a policy source.
std::string sha256_source(std::string_view text);

class PagePolicy {
public:
    explicit PagePolicy(std::string_view page);
    // The header value for a request whose Host header (already checked to be
    // an address or "localhost") is `host`: the socket the page opens goes to
    // ws://<host>, named explicitly for browsers whose 'self' does not cover
    // WebSocket addresses.
    std::string for_host(std::string_view host) const;

private:
    std::string m_before_connect;
    std::string m_after_connect;
};

}  // namespace tavelmo::remote
