// The vendor identifier: a random identifier kept in a per-user file, the
// same on every read, replaced when the file is missing or damaged.
#include "Runtime/ios/DeviceInfo.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <unistd.h>

namespace
{
// Only the first line is read, without its line end. A file that cannot be opened gives an empty
// text, so comparing it with an identifier fails rather than throws.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}
} // namespace

TEST(VendorIdentifier, IsMadeOnceAndKeptInTheUsersFile)
{
    // mkdtemp overwrites the six X characters in place, so the pattern has to be a writable array.
    char pattern[] = "/tmp/velto-vendor-XXXXXX";
    const std::string folder = mkdtemp(pattern);
    // The velto3d folder does not exist yet, so the first call has to create it.
    const std::string path = folder + "/velto3d/VendorIdentifier.txt";
    const std::string first = VendorIdentifierFromFile(path);
    EXPECT_TRUE(
        std::regex_match(first, std::regex("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}")))
        << first;
    EXPECT_EQ(ReadAll(path), first);
    EXPECT_EQ(VendorIdentifierFromFile(path), first) << "stable across reads";

    const std::string other = VendorIdentifierFromFile(folder + "/elsewhere/VendorIdentifier.txt");
    EXPECT_NE(other, first) << "random, not derived from the machine";

    // The third text has the right 36 characters but no hyphens, so a check of the length alone
    // would accept it.
    for (const char* damaged : {"", "not an identifier", "0123456789ABCDEF0123456789ABCDEF0123"})
    {
        std::ofstream(path, std::ios::trunc) << damaged;
        const std::string replaced = VendorIdentifierFromFile(path);
        EXPECT_EQ(replaced.size(), 36u) << damaged;
        EXPECT_EQ(ReadAll(path), replaced);
    }
    std::filesystem::remove_all(folder);
}
