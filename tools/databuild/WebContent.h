#pragma once
// The sample's downloadable content, in "Web/" of the Data folder: an asset
// bundle with one prefab ("crate.bundle", a "VeltoRaw" streamed web file)
// and a streamed web file of plain files ("notes.stream"). The tests serve
// them from their loopback server.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace databuild
{
struct DataBuildReport;

bool WriteWebContent(const std::filesystem::path& dataFolder, DataBuildReport& report, std::string* error);

// A "VeltoRaw" stream (version 3, one level at its end) of the files.
std::vector<uint8_t> BuildRawWebStream(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& files);

// What the bundle holds.
constexpr const char* kWebBundleFile = "Web/crate.bundle";
constexpr const char* kWebBundleAsset = "assets/web/crate.prefab";
constexpr const char* kWebBundleObjectName = "Crate";
constexpr const char* kWebNotesFile = "Web/notes.stream";
constexpr const char* kWebNotesText = "Hello from the streamed web file.";
} // namespace databuild
