// Reads arbitrary bytes as the serialized fields of a fixed set of script
// classes (numbers, strings, arrays, lists, nested classes, curves,
// references) through the plain, byte-swapped and type-checked reads, then
// visits and writes the result: must fail cleanly, never crash, hang or read
// out of bounds. The first byte picks the class and the read.
#include "Platform/ambrel/Ambrel.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/serialization/ScriptingTransfer.h"
#include "core/log/LogAssert.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/objects/serialize/Transfer.h"
#include "tests/Mono/serialization/ScriptFieldClasses.h"

#include <cstdint>
#include <cstring>

namespace
{
using namespace scriptfields;

const char* const kClasses[] = {"Everything", "Inner", "Callbacks", "Cycle", "VersionNew"};

struct Fixture
{
    MonoScriptCache records[5];
    TypeTree trees[5];
    TypeTree oldTree;
    InstanceID ids[4] = {};
};

Fixture* Setup()
{
    static Fixture* fixture = nullptr;
    if (fixture)
        return fixture;
    if (!StartScriptFields())
        __builtin_trap();
    // Corrupt input is reported on every run; the console would dominate.
    SetConsoleHook([](int, const char*, va_list) { return 0; });
    fixture = new Fixture();
    // Script objects that stored references can name.
    for (int i = 0; i < 4; ++i)
    {
        auto* behaviour =
            static_cast<MonoBehaviour*>(Object::Produce(kClassMonoBehaviour, 0, kMemBaseObject, kCreateObjectDefault));
        behaviour->SetScript(TestClass(i % 2 ? "Other" : "Target"), nullptr, nullptr);
        fixture->ids[i] = behaviour->GetInstanceID();
    }
    auto tree = [](TypeTree& out, ScriptingClassPtr klass)
    {
        TypeTreeBuildTransfer transfer(out, 0);
        transfer.BeginNode("Base", "MonoBehaviour", nullptr, 0);
        TransferScriptingObject(transfer, NewInstance(klass), klass, nullptr);
        transfer.EndNode();
    };
    for (int i = 0; i < 5; ++i)
    {
        fixture->records[i].klass = TestClass(kClasses[i]);
        tree(fixture->trees[i], TestClass(kClasses[i]));
    }
    tree(fixture->oldTree, TestClass("VersionOld"));
    RegisterRenamedField("VersionNew", "oldName", "newName");
    return fixture;
}

class Remap : public GenerateIDFunctor
{
public:
    explicit Remap(const Fixture& f) : m_Fixture(f) {}
    InstanceID GenerateInstanceID(InstanceID id, TransferMetaFlags) override
    {
        return id == 0 ? m_Fixture.ids[m_Next++ % 4] : 0;
    }

private:
    const Fixture& m_Fixture;
    int m_Next = 0;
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
    const int classIndex = (data[0] & 7) % 5;
    const int mode = (data[0] >> 3) & 3;
    ScriptingClassPtr klass = TestClass(kClasses[classIndex]);
    MonoScriptCache* record = &fixture.records[classIndex];
    ScriptingObjectPtr instance = NewInstance(klass);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.assign(data + 1, data + size);
    MemoryCacheReader source(bytes);
    if (mode == 0)
    {
        BinaryReadTransfer transfer(0, kMemTempAlloc);
        transfer.GetReader().Init(&source, 0, bytes.size());
        TransferScriptingObject(transfer, instance, klass, record);
        transfer.GetReader().End();
    }
    else if (mode == 1)
    {
        SwappedReadTransfer transfer(kSwapEndianess, kMemTempAlloc);
        transfer.GetReader().Init(&source, 0, bytes.size());
        TransferScriptingObject(transfer, instance, klass, record);
        transfer.GetReader().End();
    }
    else
    {
        // Mode 3 reads the older build's layout (for the versioned class) or
        // the class's own byte-swapped.
        const bool older = mode == 3 && classIndex == 4;
        const TypeTree& stored = older ? fixture.oldTree : fixture.trees[classIndex];
        const TransferFlags flags = mode == 3 && !older ? TransferFlags(kSwapEndianess) : TransferFlags(0);
        TypeCheckedReadTransfer transfer(flags, kMemTempAlloc);
        transfer.SetupRead(&source, 0, bytes.size(), stored);
        if (transfer.BeginField("Base", "MonoBehaviour", nullptr, true) != 0)
        {
            transfer.SetCurrentTypeName(kClasses[classIndex]);
            TransferScriptingObject(transfer, instance, klass, record);
            transfer.EndField();
        }
        transfer.End();
    }
    // What was read must visit and write again.
    Remap remap(fixture);
    PPtrVisitTransfer visit(remap, 0, true);
    TransferScriptingObject(visit, instance, klass, record);
    dynamic_array<uint8_t> out(kMemTempAlloc);
    MemoryCacheWriter sink(out);
    BinaryWriteTransfer write(0, &sink);
    TransferScriptingObject(write, instance, klass, record);
    write.CompleteWriting();
    return 0;
}
