/*
 * Keeps a copy of a renderer's property overrides and writes such overrides into a program's
 * packed values. Entries refer to their data by word offset, not by pointer, so a copied block
 * stays valid wherever its values live. OverridePackedValues walks the program's parameters in
 * packing order and looks each one up in the block by name.
 */
#include "Runtime/gfx/GfxPropertyBlock.h"

#include "Runtime/gfx/GfxDeviceTypes.h"
#include "Runtime/gfx/GpuProgramParamSet.h"

#include <cstring>

void GfxPropertyBlockCopy::Assign(const GfxPropertyBlock& block)
{
    m_Entries.assign(block.entries, block.entries + block.entryCount);
    m_Values.assign(block.values, block.values + block.valueCount);
    m_Hash = block.hash;
}

void GfxPropertyBlockCopy::Clear()
{
    m_Entries.clear();
    m_Values.clear();
    m_Hash = 0;
}

// The view borrows the vectors' storage, so it ends with the next Assign or Clear, or with this
// object.
GfxPropertyBlock GfxPropertyBlockCopy::View() const
{
    return GfxPropertyBlock{m_Entries.data(), m_Entries.size(), m_Values.data(), m_Values.size(), m_Hash};
}

// The first entry of that name with a valid offset wins. Only the first word is checked to be in
// range, so a caller reading more has to know the entry's shape.
const uint32_t* GfxPropertyBlockCopy::Find(int32_t name) const
{
    for (const GfxPropertyEntry& e : m_Entries)
        if (e.name == name && e.offset >= 0 && size_t(e.offset) < m_Values.size())
            return m_Values.data() + e.offset;
    return nullptr;
}

namespace
{
constexpr uint32_t kVectorBytes = 16;
constexpr uint32_t kMatrixBytes = 68; // the int 16, then 16 floats

// A texture entry and a value entry may share a name; the flag keeps one from being taken for the
// other.
const GfxPropertyEntry* FindEntry(const GfxPropertyBlock& block, int32_t name, bool texture)
{
    for (size_t i = 0; i < block.entryCount; ++i)
        if (block.entries[i].name == name && (block.entries[i].textureDimension != 0) == texture)
            return &block.entries[i];
    return nullptr;
}

bool InRange(const GfxPropertyBlock& block, const GfxPropertyEntry& e, size_t words)
{
    // The sign is tested before the cast, which would turn a negative offset into a huge one.
    return e.offset >= 0 && size_t(e.offset) + words <= block.valueCount;
}

// One packed value: a float or vector takes the entry's first words (the
// rest zero), a matrix its 16 words; other shapes are left alone.
bool WriteValue(const GfxPropertyBlock& block, const GpuProgramParamSet::ValueParam& param, uint8_t* out)
{
    const GfxPropertyEntry* e = FindEntry(block, param.name, false);
    if (e == nullptr || e->arraySize != 1)
        return false;
    if (param.arraySize > 1 || param.isMatrix)
    {
        if (e->rows != 4 || e->columns != 4 || !InRange(block, *e, 16))
            return false;
        // The first 4 bytes of the slot hold the int and are left as they were.
        std::memcpy(out + 4, block.values + e->offset, 64);
        return true;
    }
    if (e->rows != 1 || e->columns < 1 || e->columns > 4 || !InRange(block, *e, e->columns))
        return false;
    // All 16 bytes are replaced, so a two-column entry (a, b) is written as a, b, 0, 0 and nothing
    // of the old vector remains.
    float value[4] = {0, 0, 0, 0};
    std::memcpy(value, block.values + e->offset, size_t(e->columns) * 4);
    std::memcpy(out, value, sizeof(value));
    return true;
}
} // namespace

bool OverridePackedValues(const GpuProgramParamSet& params, const GfxPropertyBlock& block, uint8_t* values)
{
    if (block.IsEmpty() || values == nullptr)
        return false;
    bool written = false;
    uint8_t* cursor = values;
    auto walk = [&](const GpuProgramParamSet::ValueParam* list, size_t count)
    {
        for (size_t i = 0; i < count; ++i)
        {
            const bool matrix = list[i].arraySize > 1 || list[i].isMatrix;
            // The |= form runs WriteValue for each parameter; a short-circuiting || would stop
            // writing after the first success.
            written |= WriteValue(block, list[i], cursor);
            // The cursor moves on even when nothing was written, or later values would land in the
            // wrong slots. A vector, a matrix and a texture start at bytes 0, 16 and 84.
            cursor += matrix ? kMatrixBytes : kVectorBytes;
        }
    };
    walk(params.GetValueParams().data(), params.GetValueParams().size());
    for (const GpuProgramParamSet::ConstantBuffer& buffer : params.GetConstantBuffers())
        walk(buffer.params.data(), buffer.params.size());
    for (const GpuProgramParamSet::TextureParam& param : params.GetTextureParams())
    {
        const GfxPropertyEntry* e = FindEntry(block, param.name, true);
        if (e != nullptr && e->textureDimension == param.dimension && InRange(block, *e, 1))
        {
            GfxTextureBinding binding;
            std::memcpy(&binding, cursor, sizeof(binding));
            // Only the texture ID changes; the texture and sampler indices already packed are
            // kept.
            binding.texture = TextureID(block.values[e->offset]);
            std::memcpy(cursor, &binding, sizeof(binding));
            written = true;
        }
        cursor += sizeof(GfxTextureBinding);
    }
    return written;
}
