// Reads arbitrary bytes as the serialized fields of the GUI's skin (its
// font, twenty styles with every style field, the custom-style array and the
// settings) through the plain, byte-swapped and type-checked reads, then
// visits and writes the result: damaged counts, names and values must fail
// cleanly, never crash, hang or read out of bounds. The first byte picks
// the read.
#include "Platform/ambrel/Ambrel.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingLookup.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/serialization/ScriptingTransfer.h"
#include "core/log/LogAssert.h"
#include "Runtime/objects/serialize/Transfer.h"
#include "Runtime/player/RegistrationLists.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
struct Fixture
{
    ScriptingClassPtr skin = nullptr;
    TypeTree tree;
    std::vector<ScriptingImagePtr> images;
    CommonScriptingClasses common;
};

Fixture* Setup()
{
    static Fixture* fixture = nullptr;
    if (fixture)
        return fixture;
    StartObjectModelClasses();
    const std::filesystem::path data = std::filesystem::temp_directory_path() / "velto-fuzz-guiskin";
    std::filesystem::create_directories(data / "Metadata");
    std::string error;
    if (!ambrel::WriteMetadataFile((data / "Metadata" / "global-metadata.dat").c_str(), &error))
        __builtin_trap();
    const char* argv[] = {""};
    if (!InitializeScriptingRuntime(data.c_str(), data.c_str(), 1, argv))
        __builtin_trap();
    // Corrupt input is reported on every run; the console would dominate.
    SetConsoleHook([](int, const char*, va_list) { return 0; });
    fixture = new Fixture();
    fixture->images.push_back(ScriptingOpenAssembly(GetScriptingDomain(), "VeltoEngine.dll"));
    SetScriptingManagerTables(&fixture->images, &fixture->common);
    FillCommonScriptingClasses(fixture->common);
    fixture->skin = GetScriptingClassFromImage(fixture->images[0], "VeltoEngine", "GUISkin");
    if (fixture->skin == nullptr)
        __builtin_trap();
    TypeTreeBuildTransfer transfer(fixture->tree, 0);
    transfer.BeginNode("Base", "MonoBehaviour", nullptr, 0);
    TransferScriptingObject(transfer, NewScriptingObject(fixture->skin), fixture->skin, nullptr);
    transfer.EndNode();
    return fixture;
}

class NoRemap : public GenerateIDFunctor
{
public:
    InstanceID GenerateInstanceID(InstanceID, TransferMetaFlags) override { return 0; }
};
} // namespace

// Leak detection stays on. The natives of managed objects (styles, curves,
// gradients, offsets) are freed by their finalizers: each input starts by
// collecting what the inputs before it left and running the finalizers, and
// only the natives' own blocks (never what they allocate) are left out of
// the check for the objects still alive, as in the test programs.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:AllocateFinalizedNative\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fixture& fixture = *Setup();
    ambrel::CollectGarbage();
    ambrel::WaitForPendingFinalizers();
    if (size == 0)
        return 0;
    const int mode = data[0] & 3;
    // No constructor: a skin read from a file is made the same way.
    ScriptingObjectPtr instance = NewScriptingObject(fixture.skin);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.assign(data + 1, data + size);
    MemoryCacheReader source(bytes);
    if (mode == 0)
    {
        BinaryReadTransfer transfer(0, kMemTempAlloc);
        transfer.GetReader().Init(&source, 0, bytes.size());
        TransferScriptingObject(transfer, instance, fixture.skin, nullptr);
        transfer.GetReader().End();
    }
    else if (mode == 1)
    {
        SwappedReadTransfer transfer(kSwapEndianess, kMemTempAlloc);
        transfer.GetReader().Init(&source, 0, bytes.size());
        TransferScriptingObject(transfer, instance, fixture.skin, nullptr);
        transfer.GetReader().End();
    }
    else
    {
        TypeCheckedReadTransfer transfer(mode == 3 ? TransferFlags(kSwapEndianess) : TransferFlags(0), kMemTempAlloc);
        transfer.SetupRead(&source, 0, bytes.size(), fixture.tree);
        if (transfer.BeginField("Base", "MonoBehaviour", nullptr, true) != 0)
        {
            transfer.SetCurrentTypeName("GUISkin");
            TransferScriptingObject(transfer, instance, fixture.skin, nullptr);
            transfer.EndField();
        }
        transfer.End();
    }
    NoRemap remap;
    PPtrVisitTransfer visit(remap, 0, true);
    TransferScriptingObject(visit, instance, fixture.skin, nullptr);
    dynamic_array<uint8_t> out(kMemTempAlloc);
    MemoryCacheWriter sink(out);
    BinaryWriteTransfer write(0, &sink);
    TransferScriptingObject(write, instance, fixture.skin, nullptr);
    write.CompleteWriting();
    return 0;
}
