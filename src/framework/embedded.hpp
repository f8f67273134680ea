#pragma once
// The built front end, compiled into the program.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tavelmo {

struct EmbeddedEntry {
    const char* path;  // relative to the front end's root, no leading slash
    const unsigned char* start;
    const unsigned char* end;
};

// Generated table, sorted by path (see cmake/embed_files.cmake).
const EmbeddedEntry* embedded_entries(std::size_t& count);

struct EmbeddedFile {
    std::string_view path;
    std::string_view bytes;
};

class EmbeddedFiles {
public:
    // The table compiled into the program.
    static EmbeddedFiles compiled();
    EmbeddedFiles(const EmbeddedEntry* entries, std::size_t count) : m_entries(entries), m_count(count) {}

    // Looks a URL path up: a leading '/' is dropped, the query and fragment are
    // ignored, percent escapes decoded, and "" or a trailing '/' means index.html.
    std::optional<EmbeddedFile> find(std::string_view url_path) const;
    std::size_t size() const { return m_count; }

private:
    const EmbeddedEntry* m_entries;
    std::size_t m_count;
};

// The MIME type for a file name, by its extension.
std::string mime_type_for(std::string_view path);

}  // namespace tavelmo
