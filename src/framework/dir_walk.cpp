/*
 * Walks an absolute path from "/" one folder at a time, holding a single descriptor that moves
 * down a level per step, and ends with the last folder open plus the final name. ParentDir owns
 * that descriptor, and callers act on the name relative to it. Tree removal uses the same
 * descriptor-relative calls, recursing into folders before removing them.
 */
#include "dir_walk.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace tavelmo {

namespace {

// O_PATH gives a handle for *at() calls without needing read permission on the folder.
constexpr int k_folder_flags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

bool is_link_at(int dir_fd, const std::string& name) {
    struct stat st {};
    return fstatat(dir_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
}

}  // namespace

std::string walk_error(int code) {
    if (code == ELOOP) return "a symbolic link is in the way";
    return std::strerror(code);
}

// For "/a/b/c.txt" the parts are a, b and c.txt; a and b are opened in turn, and the result holds
// b's descriptor with the name "c.txt", which need not exist.
Result<ParentDir> ParentDir::open(const std::string& canonical, MissingFolders missing, int* error_code) {
    auto failed = [error_code](int code) {
        if (error_code) *error_code = code;
        return fail(walk_error(code));
    };
    if (canonical.empty() || canonical.front() != '/') return failed(EINVAL);
    std::vector<std::string> parts;
    for (std::size_t start = 1; start <= canonical.size();) {
        std::size_t end = canonical.find('/', start);
        if (end == std::string::npos) end = canonical.size();
        // Empty pieces are dropped, so repeated or trailing slashes add no part.
        if (end > start) parts.push_back(canonical.substr(start, end - start));
        start = end + 1;
    }
    if (parts.empty()) return failed(EISDIR);  // the root folder has no parent
    for (const auto& part : parts)
        if (part == "." || part == "..") return failed(EINVAL);

    int fd = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return failed(errno);
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        const char* part = parts[i].c_str();
        int next = openat(fd, part, k_folder_flags);
        if (next < 0 && errno == ENOENT && missing == MissingFolders::create) {
            // EEXIST is accepted because another process may have made the folder meanwhile. The
            // reopening below applies the same flags, so a link that appeared there is still
            // refused.
            if (mkdirat(fd, part, 0755) != 0 && errno != EEXIST) {
                const int code = errno;
                ::close(fd);
                return failed(code);
            }
            next = openat(fd, part, k_folder_flags);
        }
        if (next < 0) {
            // With O_PATH, a link met under O_NOFOLLOW | O_DIRECTORY answers ENOTDIR.
            const int code = is_link_at(fd, parts[i]) ? ELOOP : errno;
            ::close(fd);
            return failed(code);
        }
        ::close(fd);
        fd = next;
    }
    return ParentDir(fd, parts.back());
}

// The source gets -1 so that its destructor does not close the descriptor now held here.
ParentDir::ParentDir(ParentDir&& other) noexcept : m_fd(other.m_fd), m_name(std::move(other.m_name)) { other.m_fd = -1; }

ParentDir::~ParentDir() {
    if (m_fd >= 0) ::close(m_fd);
}

int ParentDir::open_name(int flags, int mode) const { return openat(m_fd, m_name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode); }

Result<void> remove_tree_at(int dir_fd, const std::string& name) {
    struct stat st {};
    if (fstatat(dir_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return fail(walk_error(errno));
    if (!S_ISDIR(st.st_mode)) {
        if (unlinkat(dir_fd, name.c_str(), 0) != 0) return fail(walk_error(errno));
        return {};
    }
    const int fd = openat(dir_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return fail(walk_error(errno));
    DIR* dir = fdopendir(fd);
    // On success the DIR owns the descriptor and closedir releases it; on failure it still has to
    // be closed here.
    if (!dir) {
        const int code = errno;
        ::close(fd);
        return fail(walk_error(code));
    }
    // All names are collected before anything is deleted, since changing a folder while readdir
    // runs over it can make entries show up or not.
    std::vector<std::string> names;
    while (const dirent* entry = readdir(dir)) {
        const std::string child = entry->d_name;
        if (child != "." && child != "..") names.push_back(child);
    }
    Result<void> done;
    // Stops at the first failure; what was already removed stays removed.
    for (const auto& child : names)
        if (done = remove_tree_at(dirfd(dir), child); !done) break;
    closedir(dir);
    if (!done) return done;
    if (unlinkat(dir_fd, name.c_str(), AT_REMOVEDIR) != 0) return fail(walk_error(errno));
    return {};
}

}  // namespace tavelmo
