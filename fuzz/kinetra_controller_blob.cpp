// Controller blobs read from arbitrary bytes: the first byte picks the reader
// (native, swapped, type-checked against the current layout, the same with
// swapped bytes), the rest is the asset's blob size and blob. After any read
// the controller must be sound (every index inside its arrays), its image
// must resolve the same at another address, and playing it for some frames
// with parameters taken from the data (selector chains that lead back to
// themselves included) must stay inside it and end.
#include "Runtime/animation/kinetra/Controller.h"
#include "Runtime/objects/serialize/TypeTreeBuildTransfer.h"
#include "fuzz/driver/OwnedReader.h"
#include "fuzz/driver/TransferRead.h"
#include "tests/animation/kinetra/ControllerBlobSample.h"
#include "tests/animation/kinetra/ControllerTestSupport.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace
{
using kinetra_test::ControllerBlobAsset;
using transfer_read::Require;

const TypeTree& CurrentTree()
{
    static TypeTree tree;
    static bool built = false;
    if (!built)
    {
        built = true;
        ControllerBlobAsset asset;
        TypeTreeBuildTransfer t(tree, 0);
        t.Transfer(asset, "Base");
    }
    return tree;
}

void CheckImage(kinetra::ControllerConstant& root)
{
    dynamic_array<uint8_t> image(kMemTempAlloc);
    kinetra::blob::BuildBlobImage(root, image);
    dynamic_array<uint8_t> moved(kMemTempAlloc);
    moved.resize_initialized(image.size() + 16);
    uint8_t* at = moved.data() + (16 - reinterpret_cast<uintptr_t>(moved.data()) % 16) % 16;
    std::memcpy(at, image.data(), image.size());
    dynamic_array<uint8_t> again(kMemTempAlloc);
    kinetra::blob::BuildBlobImage(*reinterpret_cast<kinetra::ControllerConstant*>(at), again);
    Require(again.size() == image.size() && std::memcmp(again.data(), image.data(), image.size()) == 0);
}

// Plays the controller over clips of every index a leaf may name.
void Play(kinetra::ControllerConstant& root, const uint8_t* data, size_t size)
{
    kinetra_test::ControllerRig rig;
    for (int i = 0; i < 4; ++i)
        rig.AddRampClip(float(i), float(i + 1));
    rig.constant = &root;
    rig.Bind();
    kinetra::ValueArray& values = *rig.memory->m_Values;
    for (int frame = 0; frame < 24; ++frame)
    {
        const uint8_t b = size ? data[size_t(frame) % size] : 0;
        for (uint32_t i = 0; i < values.m_FloatCount; ++i)
            values.m_FloatValues[i] = float(int(b) - 64) / 64.0f;
        for (uint32_t i = 0; i < values.m_BoolCount; ++i)
            values.m_BoolValues[i] = ((b >> (i % 8)) & 1) != 0;
        for (uint32_t i = 0; i < values.m_IntCount; ++i)
            values.m_IntValues[i] = b % 4;
        rig.Step(float(b % 16) / 60.0f);
        for (uint32_t s = 0; s < root.m_StateMachineCount; ++s)
        {
            const kinetra::StateMachineMemory& m = rig.Machine(s);
            const kinetra::StateMachineConstant& sm = *root.m_StateMachineArray[s];
            Require(sm.m_StateConstantCount == 0 || m.m_CurrentStateIndex < sm.m_StateConstantCount);
            for (uint32_t set = 0; set < sm.m_MotionSetCount; ++set)
                (void)rig.Value(s, set);
        }
    }
}

void ReadAndCheck(int kind, const uint8_t* data, size_t size)
{
    OwnedReader reader(data, size);
    ControllerBlobAsset asset;
    if (kind == 0)
    {
        BinaryReadTransfer t(0, kMemTempAlloc);
        t.GetReader().Init(&reader, 0, size);
        asset.Transfer(t);
        t.GetReader().End();
    }
    else if (kind == 1)
    {
        SwappedReadTransfer t(kSwapEndianess, kMemTempAlloc);
        t.GetReader().Init(&reader, 0, size);
        asset.Transfer(t);
        t.GetReader().End();
    }
    else
    {
        TypeCheckedReadTransfer t(kind == 3 ? TransferFlags(kSwapEndianess) : TransferFlags(0), kMemTempAlloc);
        t.SetupRead(&reader, 0, size, CurrentTree());
        t.Transfer(asset, "Base");
        t.End();
    }
    Require(asset.root != nullptr);
    Require(kinetra::CheckConstant(*asset.root));
    CheckImage(*asset.root);
    Play(*asset.root, data, size);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    transfer_read::StartClassesOnce();
    if (size < 1)
        return 0;
    ReadAndCheck(data[0] % 4, data + 1, size - 1);
    return 0;
}
