#pragma once
// Text checks shared by everything that reads URLs: the app scheme, the media
// server and the phone-remote server. No GLib here, so the remote server can use
// it without the window system.
#include <optional>
#include <string>
#include <string_view>

namespace tavelmo {

// Whether '+' in the text stands for a space (form-encoded queries) or for itself (paths).
enum class PlusSign { literal, space };
// What a '%' not followed by two hex digits does: fail the whole decode, or stay as written.
enum class BadEscape { reject, keep };

// Decodes %XX escapes. With BadEscape::reject a malformed escape gives nullopt;
// with BadEscape::keep the answer is always set.
std::optional<std::string> percent_decode(std::string_view text, PlusSign plus = PlusSign::literal,
                                          BadEscape bad = BadEscape::reject);

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool is_valid_utf8(std::string_view text);

}  // namespace tavelmo
