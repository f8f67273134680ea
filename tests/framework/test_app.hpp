#pragma once
// What the tests that run a real window share: the program embeds one fixture
// page, the context opens it in a small "main" window, and the program's web
// processes can be found.
#include "app.hpp"

#include <sys/types.h>

#include <string>
#include <vector>

namespace tavelmo {

AppContext test_context();

// A private data and cache folder for one run of an application, removed at the end.
class TestDataHome {
public:
    TestDataHome();
    ~TestDataHome();
    TestDataHome(const TestDataHome&) = delete;
    TestDataHome& operator=(const TestDataHome&) = delete;

private:
    std::string m_root;
};

// The web-content processes this program started.
std::vector<pid_t> web_processes();

}  // namespace tavelmo
