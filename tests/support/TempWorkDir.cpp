/*
 * Makes a unique folder under the system temporary directory with mkdtemp, moves the process into
 * it, and on destruction moves back and removes the folder recursively. linkComPort places
 * dosdevices/com<n> symbolic links inside the folder.
 */
#include "TempWorkDir.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

TempWorkDir::TempWorkDir() {
    std::string pattern = (fs::temp_directory_path() / "qbtest.XXXXXX").string();
    // mkdtemp rewrites the six X in place, which is why the pattern is passed as writable string
    // data.
    if (char* made = mkdtemp(pattern.data()))
        path_ = made;
    previous_ = fs::current_path().string();
    fs::current_path(path_);
}

TempWorkDir::~TempWorkDir() {
    std::error_code ec;
    // The error_code overloads keep the destructor from throwing when a step fails.
    fs::current_path(previous_, ec);
    // Give back write rights that a test may have taken away, then remove.
    for (auto& entry : fs::recursive_directory_iterator(path_, ec))
        if (entry.is_directory(ec) && !entry.is_symlink(ec))
            fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
}

bool TempWorkDir::linkComPort(int n, const std::string& target) const {
    std::error_code ec;
    fs::create_directories(path_ + "/dosdevices", ec);
    const std::string link = path_ + "/dosdevices/com" + std::to_string(n);
    // Any earlier link of that name is removed first, so the call can point a port elsewhere; the
    // result reflects only the link's creation.
    fs::remove(link, ec);
    fs::create_symlink(target, link, ec);
    return !ec;
}
