#pragma once
// The threads of this process by name, read from the kernel's task list.
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace procedural_test
{
// The nice values of this process's threads of that name.
inline std::vector<int> NiceOfThreadsNamed(const std::string& name)
{
    std::vector<int> nice;
    for (const std::filesystem::directory_entry& task : std::filesystem::directory_iterator("/proc/self/task"))
    {
        std::ifstream comm(task.path() / "comm");
        std::string line;
        if (std::getline(comm, line) && line == name)
            nice.push_back(getpriority(PRIO_PROCESS, id_t(std::stoi(task.path().filename().string()))));
    }
    return nice;
}
} // namespace procedural_test
