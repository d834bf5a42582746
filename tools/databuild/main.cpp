// velto-databuild OUT_DIR: writes the player's Data folder into OUT_DIR.
#include "tools/databuild/DataBuilder.h"
#include "tools/databuild/SampleScene.h"

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv)
{
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0))
    {
        std::printf("usage: velto-databuild OUT_DIR\n");
        return 0;
    }
    // A name starting with '-' is a mistyped option, not a folder to fill.
    if (argc != 2 || argv[1][0] == 0 || argv[1][0] == '-')
    {
        std::fprintf(stderr, "usage: velto-databuild OUT_DIR\n");
        return 2;
    }
    databuild::StartEngineForDataBuild();
    databuild::DataBuildReport report;
    std::string error;
    databuild::DataBuildOptions options;
    options.sampleScene = true;
    if (!databuild::StartScriptingForSampleScene(argv[1], &error) ||
        !databuild::BuildDataFolder(argv[1], options, &report, &error))
    {
        std::fprintf(stderr, "velto-databuild: %s\n", error.c_str());
        return 1;
    }
    for (const std::string& file : report.files)
        std::printf("wrote %s/%s\n", argv[1], file.c_str());
    std::printf("%zu global managers, %zu scene objects, %zu built-in resources\n", report.managers.size(),
                report.sceneObjectCount, report.builtinResourceCount);
    return 0;
}
