#pragma once
// A folder under the system's temporary directory that belongs to this
// process: made on first use, removed with everything in it when the
// process exits. Every test runs in a process of its own, and the solver
// runs a process a level, so folders that outlive their process pile up by
// the thousand.
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace playworld
{
namespace detail
{
// Never destroyed: the exit handler that reads it runs after static
// destructors of objects made later than its registration.
inline std::vector<std::filesystem::path>& ProcessTempFolders()
{
    static auto* folders = new std::vector<std::filesystem::path>();
    return *folders;
}

inline void RemoveProcessTempFolders()
{
    std::error_code ignored;
    for (const std::filesystem::path& folder : ProcessTempFolders())
        std::filesystem::remove_all(folder, ignored);
}
} // namespace detail

// temp/<prefix>-<pid>, made with its parents.
inline std::filesystem::path MakeProcessTempFolder(const std::string& prefix)
{
    static std::once_flag registered;
    std::call_once(registered, [] { std::atexit(&detail::RemoveProcessTempFolders); });
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / (prefix + "-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    detail::ProcessTempFolders().push_back(folder);
    return folder;
}
} // namespace playworld
