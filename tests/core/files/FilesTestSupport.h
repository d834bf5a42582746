#pragma once
// A fresh file system over a temporary folder per test; HOME, the XDG
// folders and the shell folders all point inside it.
#include "core/memory/EngineString.h"

#include <gtest/gtest.h>
#include <string_view>

class FilesTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    EngineString Path(std::string_view relative) const
    {
        EngineString path = m_Root;
        path += '/';
        path += relative;
        return path;
    }
    const EngineString& Root() const { return m_Root; }

    static void WriteFile(std::string_view path, std::string_view bytes);
    static EngineString ReadFile(std::string_view path);
    static bool Exists(std::string_view path);

private:
    EngineString m_Root;
};

// Console and log lines printed while it is alive.
class OutputCapture
{
public:
    OutputCapture();
    ~OutputCapture();
    EngineString Take();

private:
    bool m_Taken;
};
