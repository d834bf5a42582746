#pragma once
// A renderer's property overrides as the device takes them for one draw: the
// entries and value words of the renderer's block, borrowed for the call.
#include <cstddef>
#include <cstdint>
#include <vector>

class GpuProgramParamSet;

struct GfxPropertyEntry
{
    int32_t name; // property name index
    uint8_t rows;
    uint8_t columns;
    uint8_t textureDimension; // not 0: one word holding a texture ID
    int32_t arraySize;
    int32_t offset; // in 4-byte words into the values
};
static_assert(sizeof(GfxPropertyEntry) == 16);

struct GfxPropertyBlock
{
    const GfxPropertyEntry* entries = nullptr;
    size_t entryCount = 0;
    const uint32_t* values = nullptr;
    size_t valueCount = 0;
    uint32_t hash = 0;

    bool IsEmpty() const { return entryCount == 0; }
};

// An owned copy, for devices that keep a block until the draw it is for.
class GfxPropertyBlockCopy
{
public:
    void Assign(const GfxPropertyBlock& block);
    void Clear();
    bool IsEmpty() const { return m_Entries.empty(); }
    GfxPropertyBlock View() const;
    // The value words of a named entry; null when absent.
    const uint32_t* Find(int32_t name) const;

private:
    std::vector<GfxPropertyEntry> m_Entries;
    std::vector<uint32_t> m_Values;
    uint32_t m_Hash = 0;
};

// Writes the block's values over a program's packed values (the layout
// GpuProgramParamSet::PrepareValues writes). Entries the program does not
// read, or of another shape, are skipped; answers whether any was written.
bool OverridePackedValues(const GpuProgramParamSet& params, const GfxPropertyBlock& block, uint8_t* values);
