/*
 * Implements the clock, scratch folder and file helpers that the cloud tests share. ManualClock
 * puts a function reading one static value in place of the cloud clock for as long as it lives, so
 * only one should exist at a time. The file helpers report a missing path through their result
 * instead of failing.
 */
#include "tests/online/cloud/CloudTestSupport.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace cloudtest
{
double ManualClock::seconds = 0.0;

namespace
{
double ManualSeconds()
{
    return ManualClock::seconds;
}
} // namespace

ManualClock::ManualClock()
{
    seconds = 1000.0;
    VeltoEngine::CloudWebService::SetCloudClockForTests(&ManualSeconds);
}

ManualClock::~ManualClock()
{
    VeltoEngine::CloudWebService::SetCloudClockForTests(nullptr);
}

ScratchFolder::ScratchFolder()
{
    // A writable array, because mkdtemp replaces the X characters in place.
    char pattern[] = "/tmp/velto-cloud-XXXXXX";
    m_Path = mkdtemp(pattern);
}

ScratchFolder::~ScratchFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(m_Path, ignored);
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return "<missing>";
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

std::vector<std::string> FolderNames(const std::string& path)
{
    std::vector<std::string> names;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(path, ignored))
        if (entry.is_directory())
            names.push_back(entry.path().filename().string());
    // Directory order is unspecified; sorting lets tests compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
}
} // namespace cloudtest
