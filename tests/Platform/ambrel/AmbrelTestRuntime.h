#pragma once
// Starts the managed runtime for a test program the way the build and the
// player do: the metadata file is written from the registry into a data
// folder, then the runtime checks it at start-up.
#include "tests/support/ProcessTempFolder.h"
#include "tools/playworld/Engine.h"
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "Platform/ambrel/Ambrel.h"

namespace velto::test
{
using playworld::MakeManagedDataFolder;

inline void StartManagedRuntimeForTests()
{
    if (ambrel::IsInitialized())
        return;
    const std::string data = MakeManagedDataFolder();
    std::string error;
    ASSERT_TRUE(ambrel::WriteMetadataFile((data + "/Metadata/global-metadata.dat").c_str(), &error)) << error;
    ambrel::SetDataDirectory(data.c_str());
    ASSERT_TRUE(ambrel::Initialize("AMBREL Root Domain", "v2.0.50727", &error)) << error;
}
}
