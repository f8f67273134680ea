/*
 * Serves files out of a sorted in-memory table. A URL path is stripped of its query, decoded,
 * given a default page name and checked for unwanted segments before a binary search looks for an
 * exact match. The result is a pair of views into the table's own data, so nothing is copied. A
 * separate lookup derives the MIME type from a name's extension.
 */
#include "embedded.hpp"

#include "url_text.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

namespace tavelmo {

EmbeddedFiles EmbeddedFiles::compiled() {
    std::size_t count = 0;
    const EmbeddedEntry* entries = embedded_entries(count);
    return EmbeddedFiles(entries, count);
}

std::optional<EmbeddedFile> EmbeddedFiles::find(std::string_view url_path) const {
    // Cut before decoding, so an escaped %3F or %23 stays part of the file name.
    url_path = url_path.substr(0, url_path.find_first_of("?#"));
    auto decoded = percent_decode(url_path);
    if (!decoded) return std::nullopt;
    std::string path = std::move(*decoded);
    while (!path.empty() && path.front() == '/') path.erase(path.begin());
    // "/docs/?x=1" has become "docs/" by now and turns into "docs/index.html".
    if (path.empty() || path.back() == '/') path += "index.html";
    // Nothing embedded has a parent segment, NUL or backslash; refuse them outright.
    if (path.find('\0') != std::string::npos || path.find('\\') != std::string::npos) return std::nullopt;
    // Matches whole segments, so a name such as "a..b" still passes.
    if (path == ".." || path.starts_with("../") || path.find("/../") != std::string::npos ||
        path.ends_with("/.."))
        return std::nullopt;

    // The search needs the table in strcmp byte order. With NUL already refused, c_str() stands
    // for the complete path.
    const EmbeddedEntry* begin = m_entries;
    const EmbeddedEntry* end = m_entries + m_count;
    auto it = std::lower_bound(begin, end, path,
                               [](const EmbeddedEntry& e, const std::string& p) { return std::strcmp(e.path, p.c_str()) < 0; });
    // lower_bound gives the first entry not less than the path, which may be a different file.
    if (it == end || path != it->path) return std::nullopt;
    return EmbeddedFile{it->path, std::string_view(reinterpret_cast<const char*>(it->start),
                                                   static_cast<std::size_t>(it->end - it->start))};
}

std::string mime_type_for(std::string_view path) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 30> table{{
        {".html", "text/html; charset=utf-8"},
        {".htm", "text/html; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".mjs", "text/javascript; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},
        {".json", "application/json"},
        {".map", "application/json"},
        {".enc", "text/plain; charset=utf-8"},
        {".txt", "text/plain; charset=utf-8"},
        {".svg", "image/svg+xml"},
        {".png", "image/png"},
        {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"},
        {".gif", "image/gif"},
        {".webp", "image/webp"},
        {".ico", "image/x-icon"},
        {".woff2", "font/woff2"},
        {".woff", "font/woff"},
        {".ttf", "font/ttf"},
        {".otf", "font/otf"},
        {".mp4", "video/mp4"},
        {".m4v", "video/mp4"},
        {".webm", "video/webm"},
        {".mov", "video/quicktime"},
        {".mp3", "audio/mpeg"},
        {".m4a", "audio/mp4"},
        {".wav", "audio/wav"},
        {".ogg", "audio/ogg"},
        {".pdf", "application/pdf"},
        {".wasm", "application/wasm"},
    }};
    // Only the last segment is searched for a dot, so "v1.2/readme" has no extension and gets the
    // generic type.
    auto slash = path.find_last_of('/');
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    auto dot = name.find_last_of('.');
    if (dot == std::string_view::npos) return "application/octet-stream";
    // Taken from the last dot and lowercased below: "app.min.JS" gives ".js".
    std::string ext(name.substr(dot));
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const auto& [suffix, type] : table)
        if (ext == suffix) return std::string(type);
    return "application/octet-stream";
}

}  // namespace tavelmo
