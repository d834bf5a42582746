#pragma once
// The records the compute operations of the device interface pass as
// untyped pointers: a kernel's resource lists as the back end resolves them
// from the linked program, the constant-buffer update of a dispatch, its
// resource bindings and one uniform.
#include <cstdint>
#include <string>
#include <vector>

struct ComputeKernelResources
{
    struct Named
    {
        std::string name;
        int32_t binding = 0;
    };
    struct Buffer
    {
        std::string name;
        int32_t binding = 0;
        int32_t counterSlot = -1;
        int32_t counterOffset = 0;
    };
    std::vector<Named> images;
    std::vector<int32_t> imageKinds; // parallel to images; 4 = image
    std::vector<Buffer> buffers;
    std::vector<Named> randomWriteBuffers;
    std::vector<Named> constantBuffers;
};

struct ComputeConstantBufferLayout
{
    struct Member
    {
        std::string name;
        int32_t offset = 0;
        int32_t type = 0; // 0 float, 1 signed, 2 unsigned
        int32_t rows = 1, columns = 1, arraySize = 1;
    };
    std::string name;
    int32_t size = 0;
    std::vector<Member> members;
};

struct ComputeTextureParam
{
    std::string name;
    int32_t unit = 0;
    int32_t dimension = 2;
};

// ResolveComputeProgramResources: update keeps the lists and refreshes
// bindings by name; without it they are rebuilt.
struct ComputeResourceTables
{
    ComputeKernelResources* kernel = nullptr;
    std::vector<ComputeConstantBufferLayout>* layouts = nullptr;
    std::vector<ComputeTextureParam>* textures = nullptr;
    bool update = false;
};

// UpdateComputeConstantBuffers: buffer i's bytes are data + offsets[i],
// sizes[i] long, uploaded when bit i of dirtyMask is set; a negative binding
// point skips the buffer.
struct ComputeConstantBufferUpdate
{
    uint32_t dirtyMask = 0;
    const uint8_t* data = nullptr;
    const uint32_t* sizes = nullptr;
    const uint32_t* offsets = nullptr;
    const int32_t* bindingPoints = nullptr;
};

enum : uint32_t
{
    // A random-write binding with this bit is an image unit.
    kComputeBindingIsImage = 0x80000000u,
};

struct ComputeResourceBindings
{
    int32_t textureCount = 0;
    const uint32_t* textures = nullptr; // texture IDs
    const int32_t* textureUnits = nullptr;
    const int32_t* samplerPresets = nullptr;

    int32_t bufferCount = 0;
    const uint32_t* buffers = nullptr; // compute buffer IDs
    const int32_t* bufferBindings = nullptr;
    const int32_t* bufferCounterSlots = nullptr;
    const int32_t* bufferCounterOffsets = nullptr;

    int32_t randomWriteCount = 0;
    const uint32_t* randomWriteTextures = nullptr;
    const uint32_t* randomWriteBuffers = nullptr;
    const uint32_t* randomWriteBindings = nullptr;
    const int32_t* randomWriteCounterSlots = nullptr;
    const int32_t* randomWriteCounterOffsets = nullptr;
};
