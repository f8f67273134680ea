// Scoped file access for pages. Every path is canonicalised and checked
// against the calling window's scope before anything is touched; the
// operation then opens the checked path's folder one component at a time
// without following links and acts on the last name through that folder, so
// what was checked is what is used, and a link placed in the scope (dangling
// or not) never carries a write out of it.
#include "app.hpp"
#include "args.hpp"
#include "dir_walk.hpp"
#include "fs_plugin.hpp"
#include "fs_scope.hpp"
#include "glib_ptr.hpp"
#include "thread_pool.hpp"
#include "url_text.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tavelmo {

using nlohmann::json;

namespace {

// Turns a page's base folder name into the key used in FolderVariables. An unknown name gives
// nullopt, which checked() reports as an error.
std::optional<std::string> base_folder_variable(const std::string& name) {
    auto dir = parse_base_dir(name);
    if (!dir) return std::nullopt;
    switch (*dir) {
    case AppDir::config: return "$APPCONFIG";
    case AppDir::data: return "$APPDATA";
    case AppDir::local_data: return "$APPLOCALDATA";
    case AppDir::cache: return "$APPCACHE";
    case AppDir::log: return "$APPLOG";
    }
    return std::nullopt;
}

class FsPlugin final : public Plugin {
public:
    std::string name() const override { return "fs"; }
    std::vector<std::string> commands() const override {
        return {"exists", "mkdir", "read_dir", "read_file", "read_text_file", "write_file", "write_text_file", "rename", "remove", "open"};
    }

    // Runs no file operation itself: it gathers what the command needs, queues the work and
    // returns true before the answer exists.
    bool handle(const InvocationPtr& call) override {
        static const std::string prefix = "plugin:fs|";
        // "plugin:fs|read_dir" becomes "read_dir".
        const std::string command = call->command().substr(prefix.size());
        // The scope is taken now, on the main thread; the work runs on the blocking pool.
        FileScope scope = call->app().permissions().file_scope(call->label());
        FolderVariables folders = folder_variables(call->app().config().identifier);
        // The lambda owns the scope and folders and shares the call, because this function's
        // locals are gone by the time a pool thread runs it.
        call->app().blocking().submit([call, command, scope = std::move(scope), folders = std::move(folders)] {
            // Turns exceptions into a failed answer, for example the JSON type error raised when
            // an option of "open" has the wrong type. Without this the page's call would stay
            // unanswered.
            try {
                call->answer(run_fs_command(command, call->args(), scope, folders));
            } catch (const std::exception& e) {
                call->answer(fail("fs." + command + ": " + e.what()));
            }
        });
        return true;
    }
};

// A checked path and the open folder that holds its last name.
struct Target {
    // The path as the page wrote it, used for error messages; file operations go through `parent`.
    std::string path;
    ParentDir parent;
};

// One command's run. Each operation follows the same order: read the arguments, check the path
// against the scope, open its folder, then act on the last name. The object keeps references to
// its inputs, so it must not outlive the run_fs_command call that makes it.
class FsCommand {
public:
    FsCommand(const std::string& command, const json& raw, const FileScope& scope, const FolderVariables& folders)
        : m_args("fs." + command, raw), m_command(command), m_scope(scope), m_folders(folders) {}

    Result<json> run();

private:
    Error failure(const std::string& cause) const { return fail(m_args.command() + ": " + cause); }
    Error failure_at(const std::string& path, const std::string& cause) const {
        return fail(m_args.command() + ": '" + path + "': " + cause);
    }

    // The page's own spelling goes into error messages, while the canonical form is what gets
    // checked and opened.
    struct Checked {
        std::string given, canonical;
    };

    // Settles the base folder, canonicalises, and then asks the scope about the canonical path,
    // never about the given one. Nothing is opened here; target() and exists() do that with the
    // result.
    Result<Checked> checked(const char* path_key, const char* base_key, FileAccess access, LastName last) const {
        auto path = m_args.text(path_key);
        if (!path) return fail(path.error());
        auto base_name = m_args.optional_text(base_key);
        if (!base_name) return fail(base_name.error());
        std::optional<std::string> base;
        // The outer result tells whether the argument was well formed, the inner optional whether
        // it was given at all. Without a base folder, `base` stays empty.
        if (*base_name) {
            auto variable = base_folder_variable(**base_name);
            // An unknown name and a known one without a folder both end up at end(), so one test
            // covers them.
            auto folder = variable ? m_folders.find(*variable) : m_folders.end();
            if (folder == m_folders.end()) return failure("unknown base folder '" + **base_name + "'");
            base = folder->second;
        }
        auto canonical = canonical_path(*path, base, last);
        if (!canonical) return failure(canonical.error());
        if (!m_scope.allows(*canonical, access)) return failure("'" + *path + "' is outside the allowed scope");
        return Checked{*path, *canonical};
    }

    // Adds the opened parent folder to checked(). The descriptor lives as long as the returned
    // Target, so callers must keep that object while they use fd() or name().
    Result<Target> target(const char* path_key, const char* base_key, FileAccess access, LastName last = LastName::follow,
                          MissingFolders missing = MissingFolders::refuse) const {
        auto path = checked(path_key, base_key, access, last);
        if (!path) return fail(path.error());
        auto parent = ParentDir::open(path->canonical, missing);
        if (!parent) return failure_at(path->given, parent.error());
        return Target{path->given, std::move(*parent)};
    }
    // Shorthand for commands with a single path, which share the argument names "path" and
    // "baseDir".
    Result<Target> at(FileAccess access, LastName last = LastName::follow, MissingFolders missing = MissingFolders::refuse) const {
        return target("path", "baseDir", access, last, missing);
    }

    Result<json> exists();
    Result<json> make_dir();
    Result<json> read_dir();
    Result<json> read(bool as_text);
    Result<json> write(bool as_text);
    Result<json> rename();
    Result<json> remove();
    Result<json> open();

    Result<std::string> read_all(int fd, const std::string& path) const;
    // Closes `fd` on every way out, unlike read_all, which leaves that to its caller.
    Result<json> write_all(int fd, const std::string& path, const std::string& bytes) const;

    Args m_args;
    // A reference to the caller's string, as are the scope and folders below.
    const std::string& m_command;
    const FileScope& m_scope;
    const FolderVariables& m_folders;
};

Result<json> FsCommand::run() {
    if (m_command == "exists") return exists();
    if (m_command == "mkdir") return make_dir();
    if (m_command == "read_dir") return read_dir();
    // The text and binary variants share one method; the comparison supplies its flag, so
    // "read_file" passes false and gets base64.
    if (m_command == "read_text_file" || m_command == "read_file") return read(m_command == "read_text_file");
    if (m_command == "write_text_file" || m_command == "write_file") return write(m_command == "write_text_file");
    if (m_command == "rename") return rename();
    if (m_command == "remove") return remove();
    if (m_command == "open") return open();
    return fail("unknown command 'plugin:fs|" + m_command + "'");
}

// Uses checked() rather than target() because it needs the errno to tell "not there" from a real
// failure.
Result<json> FsCommand::exists() {
    auto path = checked("path", "baseDir", FileAccess::read, LastName::follow);
    if (!path) return fail(path.error());
    int code = 0;
    auto parent = ParentDir::open(path->canonical, MissingFolders::refuse, &code);
    // A folder on the way that is missing or is no folder: nothing there.
    if (!parent && (code == ENOENT || code == ENOTDIR)) return json(false);
    // Other causes, such as a refused permission or a link on the way, are errors: answering false
    // would claim something that was not established.
    if (!parent) return failure_at(path->given, parent.error());
    struct stat st {};
    // Looks at the entry itself, so a link found under this name counts as existing even if its
    // target is gone.
    if (fstatat(parent->fd(), parent->name().c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return json(true);
    if (errno == ENOENT || errno == ENOTDIR) return json(false);
    return failure_at(path->given, walk_error(errno));
}

// With "recursive" and a path ending in a/b/c, opening the parent creates a and b as needed, and
// mkdirat then makes c. Without it a missing a or b is an error.
Result<json> FsCommand::make_dir() {
    auto recursive = m_args.optional_boolean("recursive", false);
    if (!recursive) return fail(recursive.error());
    auto dir = at(FileAccess::create_dir, LastName::follow, *recursive ? MissingFolders::create : MissingFolders::refuse);
    if (!dir) return fail(dir.error());
    if (mkdirat(dir->parent.fd(), dir->parent.name().c_str(), 0755) == 0) return json();
    // Saved at once, because the fstatat below can overwrite errno.
    const int code = errno;
    struct stat st {};
    // A folder that is already there is what was asked for.
    if (code == EEXIST && fstatat(dir->parent.fd(), dir->parent.name().c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISDIR(st.st_mode))
        return json();
    // Also reached when a file or a link holds the name, with the original EEXIST as the cause.
    return failure_at(dir->path, walk_error(code));
}

Result<json> FsCommand::read_dir() {
    auto dir = at(FileAccess::read);
    if (!dir) return fail(dir.error());
    const int fd = dir->parent.open_name(O_RDONLY | O_DIRECTORY);
    if (fd < 0) return failure_at(dir->path, walk_error(errno));
    // From here the listing owns `fd`, and closedir releases both.
    DIR* listing = fdopendir(fd);
    if (!listing) {
        const int code = errno;
        ::close(fd);
        return failure_at(dir->path, walk_error(code));
    }
    // Entries keep the order readdir gives; no sorting is done.
    json entries = json::array();
    while (const dirent* entry = readdir(listing)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        // Two looks at each entry: `own` describes the entry itself, `seen` what it leads to. For
        // a dangling link the second fails, so isDirectory and isFile are both false while
        // isSymlink is true.
        struct stat own {}, seen {};
        const bool is_link = fstatat(dirfd(listing), name.c_str(), &own, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(own.st_mode);
        // What a link points at is reported as pages expect; reading through it is still checked.
        const bool known = fstatat(dirfd(listing), name.c_str(), &seen, 0) == 0;
        entries.push_back({{"name", name},
                           {"isDirectory", known && S_ISDIR(seen.st_mode)},
                           {"isFile", known && S_ISREG(seen.st_mode)},
                           {"isSymlink", is_link}});
    }
    closedir(listing);
    return entries;
}

// Reads the whole file into memory and answers with one string, either the text itself or base64.
Result<json> FsCommand::read(bool as_text) {
    auto file = at(FileAccess::read);
    if (!file) return fail(file.error());
    const int fd = file->parent.open_name(O_RDONLY);
    if (fd < 0) return failure_at(file->path, walk_error(errno));
    auto bytes = read_all(fd, file->path);
    ::close(fd);
    if (!bytes) return fail(bytes.error());
    if (!as_text) {
        // A JSON string cannot carry arbitrary bytes, hence base64; the size is passed along, so
        // NUL bytes survive.
        GCharPtr encoded(g_base64_encode(reinterpret_cast<const guchar*>(bytes->data()), bytes->size()));
        return json(encoded.get());
    }
    // Checked here because the JSON library throws when it serialises a string that is not UTF-8.
    if (!is_valid_utf8(*bytes)) return failure("not valid UTF-8 text");
    return json(std::move(*bytes));
}

// The content is read and decoded before the file is opened, so a missing or mistyped argument
// cannot leave an existing file truncated.
Result<json> FsCommand::write(bool as_text) {
    auto append = m_args.optional_boolean("append", false);
    if (!append) return fail(append.error());
    std::string bytes;
    if (as_text) {
        auto contents = m_args.text("contents");
        if (!contents) return fail(contents.error());
        bytes = std::move(*contents);
    } else {
        auto data = m_args.text("data");
        if (!data) return fail(data.error());
        gsize length = 0;
        GCharPtr decoded(reinterpret_cast<char*>(g_base64_decode(data->c_str(), &length)));
        // Uses the decoded length rather than a terminator, since binary data may contain NUL
        // bytes.
        bytes.assign(decoded.get() ? decoded.get() : "", length);
    }
    auto file = at(FileAccess::write);
    if (!file) return fail(file.error());
    // Creates a missing file in either mode. Appending keeps what is there; otherwise the old
    // contents go as soon as the open succeeds.
    const int fd = file->parent.open_name(O_WRONLY | O_CREAT | (*append ? O_APPEND : O_TRUNC));
    if (fd < 0) return failure_at(file->path, walk_error(errno));
    // write_all takes over the descriptor and closes it.
    return write_all(fd, file->path, bytes);
}

// Both ends need write access, and both folders are opened before anything moves, so a refused
// destination leaves the source untouched.
Result<json> FsCommand::rename() {
    // Both names are directory entries: a link is moved or replaced as a link.
    auto from = target("oldPath", "oldPathBaseDir", FileAccess::write, LastName::keep);
    if (!from) return fail(from.error());
    auto to = target("newPath", "newPathBaseDir", FileAccess::write, LastName::keep);
    if (!to) return fail(to.error());
    // An existing file at the new name is replaced in one step. Moving to another file system
    // fails with EXDEV, as no copy is attempted.
    if (renameat(from->parent.fd(), from->parent.name().c_str(), to->parent.fd(), to->parent.name().c_str()) != 0)
        return failure_at(from->path, walk_error(errno));
    return json();
}

Result<json> FsCommand::remove() {
    auto recursive = m_args.optional_boolean("recursive", false);
    if (!recursive) return fail(recursive.error());
    // The entry itself: removing a link removes the link, never what it points at.
    auto file = at(FileAccess::write, LastName::keep);
    if (!file) return fail(file.error());
    const int fd = file->parent.fd();
    const char* name = file->parent.name().c_str();
    // Works on plain files as well, since remove_tree_at unlinks whatever is not a folder.
    if (*recursive) {
        if (auto done = remove_tree_at(fd, name); !done) return failure_at(file->path, done.error());
        return json();
    }
    if (unlinkat(fd, name, 0) == 0) return json();
    // Unlinking a folder gives EISDIR on Linux and EPERM under POSIX, so both lead to a second try
    // as a folder. That succeeds just for an empty one; otherwise errno, now from the second call,
    // reports why, such as ENOTEMPTY.
    if ((errno == EISDIR || errno == EPERM) && unlinkat(fd, name, AT_REMOVEDIR) == 0) return json();
    return failure_at(file->path, walk_error(errno));
}

// Opens the file with the requested flags and closes it again, so the page receives null and what
// remains is the flags' effect, such as a created or emptied file.
Result<json> FsCommand::open() {
    const json& options = m_args.raw().value("options", json::object());
    if (!options.is_object()) return failure("'options' must be an object");
    // Any one of these options asks for write access, both in the scope check and in the open
    // mode, since each can change the file or is meaningful for writing.
    const bool write = options.value("write", false) || options.value("append", false) || options.value("create", false) ||
                       options.value("createNew", false) || options.value("truncate", false);
    auto file = at(write ? FileAccess::write : FileAccess::read);
    if (!file) return fail(file.error());
    int flags = write ? O_WRONLY : O_RDONLY;
    if (options.value("create", false)) flags |= O_CREAT;
    // O_EXCL makes the open fail if the name is already taken, even with "create" set too.
    if (options.value("createNew", false)) flags |= O_CREAT | O_EXCL;
    if (options.value("truncate", false)) flags |= O_TRUNC;
    if (options.value("append", false)) flags |= O_APPEND;
    const int fd = file->parent.open_name(flags);
    if (fd < 0) return failure_at(file->path, walk_error(errno));
    ::close(fd);
    return json();
}

Result<std::string> FsCommand::read_all(int fd, const std::string& path) const {
    std::string bytes;
    struct stat st {};
    // Just a hint to avoid regrowing. The loop runs until read returns 0, so a file that reports
    // size 0 or grows meanwhile is still read to its end.
    if (fstat(fd, &st) == 0 && st.st_size > 0) bytes.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0) return bytes;
        if (n < 0) {
            // A signal interrupted the call before any data arrived, so it is simply repeated.
            if (errno == EINTR) continue;
            return failure_at(path, walk_error(errno));
        }
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
}

// Writes and flushes the bytes, so a rename that follows publishes a complete file.
Result<json> FsCommand::write_all(int fd, const std::string& path, const std::string& bytes) const {
    // write may accept fewer bytes than offered: if 60 of 100 are taken, the next round offers 40
    // from offset 60. Empty input skips the loop but is still flushed and closed.
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            // Kept before close, which may set errno itself.
            const int code = errno;
            ::close(fd);
            return failure_at(path, walk_error(code));
        }
        written += static_cast<std::size_t>(n);
    }
    if (fsync(fd) != 0) {
        const int code = errno;
        ::close(fd);
        return failure_at(path, walk_error(code));
    }
    // The result matters because some file systems report a delayed write error only on close.
    if (::close(fd) != 0) return failure_at(path, walk_error(errno));
    return json();
}

}  // namespace

// The temporary FsCommand lasts until run() has returned, which keeps its references to these
// parameters valid.
Result<json> run_fs_command(const std::string& command, const json& args, const FileScope& scope, const FolderVariables& folders) {
    return FsCommand(command, args, scope, folders).run();
}

std::unique_ptr<Plugin> make_fs_plugin() { return std::make_unique<FsPlugin>(); }

}  // namespace tavelmo
