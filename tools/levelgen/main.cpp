// Writes the game's level files: velto-levelgen [folder] [seed]. The folder
// defaults to content/levels of the working directory; every file
// G<group>_<level>.level is rewritten.
#include "tools/levelgen/LevelGenerator.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

int main(int argc, char** argv)
{
    // Paths are relative to the working directory unless the caller gives an absolute folder.
    const std::filesystem::path folder = argc > 1 ? argv[1] : "content/levels";
    // The seed is read in base 10; text with no leading digits gives seed 0, not the default.
    const uint64_t seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : levelgen::kDefaultSeed;
    std::error_code error;
    // This overload reports through error and does not throw; a folder that could not be made
    // shows up below, when its first file fails to open.
    std::filesystem::create_directories(folder, error);
    for (int g = 1; g <= levelgen::kGroupCount; ++g)
        for (int l = 1; l <= levelgen::kLevelsPerGroup; ++l)
        {
            const std::filesystem::path path = folder / (levelgen::LevelName(g, l) + ".level");
            // Binary mode keeps the line ends as generated, so the bytes match on every platform.
            std::ofstream out(path, std::ios::binary);
            out << levelgen::GenerateLevel(g, l, seed);
            if (!out)
            {
                std::fprintf(stderr, "velto-levelgen: cannot write %s\n", path.c_str());
                return 1;
            }
        }
    std::printf("velto-levelgen: %d levels in %s\n", levelgen::kGroupCount * levelgen::kLevelsPerGroup,
                folder.c_str());
    return 0;
}
