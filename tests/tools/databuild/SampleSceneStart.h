#pragma once
// Starts the engine and the player on a Data folder the data builder writes
// with the sample scene, as the player does at start-up, without loading it.
// plain and data are the two temporary folders made (the managed runtime's
// and the player's), for the caller to remove.
#include <gtest/gtest.h>

#include <string>

namespace databuild_test
{
// Starts the engine without graphics and the managed runtime on a plain
// Data folder the builder writes (plain, for the caller to remove).
testing::AssertionResult StartManagedRuntime(std::string& plain);
testing::AssertionResult StartPlayerOnSampleData(std::string& plain, std::string& data);
} // namespace databuild_test
