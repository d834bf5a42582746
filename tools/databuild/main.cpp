// velto-databuild [--sample] OUT_DIR: writes the player's Data folder into
// OUT_DIR: the game, or with --sample the engine's sample scene.
#include "core/log/CallbackArray.h"
#include "tools/databuild/DataBuilder.h"
#include "tools/databuild/SampleScene.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace
{
void Usage(std::FILE* out)
{
    std::fprintf(out, "usage: velto-databuild [--sample] OUT_DIR\n"
                      "  writes the game's Data folder, or with --sample the sample scene's\n");
}
} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0))
    {
        Usage(stdout);
        return 0;
    }
    const bool sample = argc == 3 && std::strcmp(argv[1], "--sample") == 0;
    const char* folder = argc == 2 || sample ? argv[argc - 1] : nullptr;
    // A name starting with '-' is a mistyped option, not a folder to fill.
    if (folder == nullptr || folder[0] == 0 || folder[0] == '-')
    {
        Usage(stderr);
        return 2;
    }
    databuild::StartEngineForDataBuild();
    databuild::DataBuildReport report;
    std::string error;
    databuild::DataBuildOptions options;
    if (sample)
        options.sampleScene = true;
    else
        options.gameContent = true;
    if (!databuild::StartScriptingForSampleScene(folder, &error) ||
        !databuild::BuildDataFolder(folder, options, &report, &error))
    {
        std::fprintf(stderr, "velto-databuild: %s\n", error.c_str());
        return 1;
    }
    for (const std::string& file : report.files)
        std::printf("wrote %s/%s\n", folder, file.c_str());
    std::printf("%zu global managers, %zu scene objects, %zu built-in resources\n", report.managers.size(),
                report.sceneObjectCount, report.builtinResourceCount);
    // What lives in managed statics is given back only at engine shutdown.
    GetGlobalCallbacks().engineShutdown.Invoke();
    return 0;
}
