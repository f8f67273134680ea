#pragma once
// Acting on a checked path without following symbolic links. A scope check
// looks at a path; between the check and the act a link can appear where a
// folder or file was, or a link can point at a name that does not exist yet
// (a file created through it lands wherever it points). So the folder that
// holds the last name is opened one component at a time from "/" with
// O_NOFOLLOW, and the last name is then used only through *at() calls on that
// open folder, again without following links.
#include "result.hpp"

#include <string>

namespace tavelmo {

enum class MissingFolders { refuse, create };

class ParentDir {
public:
    // `canonical` is absolute and lexically normal (as canonical_path answers).
    // A link anywhere on the way is an error; so is a missing folder unless
    // `missing` says to create it.
    // `error_code`, when given, receives the errno of a failure.
    static Result<ParentDir> open(const std::string& canonical, MissingFolders missing, int* error_code = nullptr);

    ParentDir(ParentDir&& other) noexcept;
    ParentDir& operator=(ParentDir&&) = delete;
    ParentDir(const ParentDir&) = delete;
    ~ParentDir();

    int fd() const { return m_fd; }
    const std::string& name() const { return m_name; }

    // openat() of the name with O_NOFOLLOW and O_CLOEXEC added; -1 and errno on failure.
    int open_name(int flags, int mode = 0644) const;

private:
    ParentDir(int fd, std::string name) : m_fd(fd), m_name(std::move(name)) {}
    int m_fd;
    std::string m_name;
};

// The error text for an errno from the calls above: a link met where
// O_NOFOLLOW refused it reads as such, not as "too many levels of symbolic links".
std::string walk_error(int code);

// Removes `name` in the open folder `dir_fd`: a file or link by unlinking it
// (a link's target is never touched), a folder with everything below it.
Result<void> remove_tree_at(int dir_fd, const std::string& name);

}  // namespace tavelmo
