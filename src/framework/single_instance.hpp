#pragma once
// One running copy per user: the first launch listens on a Unix socket in the
// user's runtime folder; a later launch hands its arguments and working
// folder over and ends.
#include "result.hpp"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tavelmo {

struct SecondLaunch {
    std::vector<std::string> args;
    std::string cwd;
};

class SingleInstanceLock {
public:
    using Handler = std::function<void(const SecondLaunch&)>;

    enum class Outcome { primary, handed_over };

    // Becomes the primary instance, or hands `launch` to the running one.
    // A socket left by a crashed run is replaced.
    static Result<Outcome> acquire(const std::string& socket_path, const SecondLaunch& launch, Handler on_second_launch,
                                   std::unique_ptr<SingleInstanceLock>& out);
    ~SingleInstanceLock();

    // Stops listening and removes the socket (before a restart re-executes).
    void release();

    static std::string default_socket_path(const std::string& identifier);

private:
    SingleInstanceLock() = default;
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace tavelmo
