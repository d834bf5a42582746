#pragma once
// A fresh file system over a temporary folder per test; HOME, the XDG
// folders and the shell folders all point inside it.
#include <gtest/gtest.h>

#include <string>

class FilesTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    std::string Path(const std::string& relative) const { return m_Root + "/" + relative; }
    const std::string& Root() const { return m_Root; }

    static void WriteFile(const std::string& path, const std::string& bytes);
    static std::string ReadFile(const std::string& path);
    static bool Exists(const std::string& path);

private:
    std::string m_Root;
};

// Console and log lines printed while it is alive.
class OutputCapture
{
public:
    OutputCapture();
    ~OutputCapture();
    std::string Take();

private:
    bool m_Taken;
};
