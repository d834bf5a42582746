#pragma once
// Helpers of the player tests: a settable clock, a record of the player
// loop's stages, serialized-file round trips and files holding an object in
// a layout of the test's choosing.
#include "core/memory/dynamic_array.h"
#include "Runtime/objects/BaseObject.h"
#include "Runtime/objects/serialize/BinaryWriteTransfer.h"
#include "Runtime/objects/serialize/CacheReader.h"
#include "Runtime/objects/serialize/SerializedFile.h"
#include "Runtime/objects/serialize/SerializedFileWriter.h"
#include "Runtime/objects/serialize/TypeTree.h"
#include "Runtime/objects/serialize/TypeTreeBuildTransfer.h"
#include "Runtime/loop/PlayerLoopStages.h"
#include "tools/playworld/ManualClock.h"

#include <vector>

namespace player_test
{
// The playing world's settable clock (tools/playworld/ManualClock.h).
using playworld::ManualClock;

// While alive, every stage of the player loop runs one recorder in place of
// the modules' callbacks, after the platform layer's own steps (which stay,
// so a test can follow the services between the stages). The registered
// callbacks come back when it goes. One at a time.
class ScopedStageRecorder
{
public:
    ScopedStageRecorder();
    ~ScopedStageRecorder();
    ScopedStageRecorder(const ScopedStageRecorder&) = delete;
    ScopedStageRecorder& operator=(const ScopedStageRecorder&) = delete;

    // The stages as they ran, since the last Clear.
    static std::vector<PlayerLoopStage>& Calls();
    static void Clear() { Calls().clear(); }
    static int Count(PlayerLoopStage stage);
    static bool Ran(PlayerLoopStage stage) { return Count(stage) > 0; }
    // Called by every recorder after it recorded its stage; null for none.
    static inline void (*during)(PlayerLoopStage stage) = nullptr;

private:
    std::vector<PlayerLoopCallbackEntry> m_Registered;
};

// Writes source into a serialized file and reads it back into destination,
// through the type tree when typeTrees is set (then the stored tree decides).
bool RoundTrip(Object& source, Object& destination, bool bigEndian = false, bool typeTrees = true);

// Reads bytes of a file into destination (path ID 1).
bool ReadFromFile(const dynamic_array<uint8_t>& bytes, Object& destination);

// A file whose object at path ID 1 has class classID and the layout of
// layout's Transfer (written with its type tree).
template <class Layout> struct LayoutRoot
{
    Layout& layout;
    ClassID classID;
    ClassID GetClassID() const { return classID; }
    template <class T> void Transfer(T& t) { layout.Transfer(t); }
};

// What a process holds after a full collection with its finalizers run:
// live engine objects, managed GC handles, the managed heap's used bytes,
// the engine allocators' bytes and resident memory.
struct MemoryReading
{
    size_t objects = 0, handles = 0, engine = 0, resident = 0;
    int64_t managed = 0;
};
MemoryReading ReadMemoryAfterCollection();

template <class Layout> dynamic_array<uint8_t> FileWithLayout(ClassID classID, Layout& layout)
{
    LayoutRoot<Layout> root{layout, classID};
    TypeTree tree;
    TypeTreeBuildTransfer build(tree, kReadWriteFromSerializedFile);
    build.TransferRoot(root);
    dynamic_array<uint8_t> data(kMemTempAlloc);
    MemoryCacheWriter sink(data);
    BinaryWriteTransfer write(kReadWriteFromSerializedFile, &sink);
    write.TransferRoot(root);
    write.CompleteWriting();
    SerializedFileWriter writer;
    writer.AddRawObject(1, classID, data, &tree);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    writer.Write(bytes);
    return bytes;
}
} // namespace player_test
