#pragma once
// A small flat list of property values that overrides a material's for one
// renderer or one draw. Entries are found by name with a linear search.
#include "core/math/Color.h"
#include "Runtime/objects/GfxDeviceServices.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class ShaderPropertyBlock
{
public:
    struct Descriptor
    {
        int32_t name;
        uint8_t rows;
        uint8_t columns;
        uint8_t textureDimension;
        int32_t arraySize;
        int32_t offset; // in 4-byte words
    };

    ShaderPropertyBlock();
    // A view over the caller's arrays (not copied, not owned); hash 0.
    void Construct(const Descriptor* descriptors, size_t descriptorCount, const uint32_t* values, size_t valueCount);

    void AddValues(int name, const void* source, int rows, int columns, int arraySize);
    void AddFloat(int name, float value);
    void SetVector(int name, const float value[4]);
    void AddTexture(int name, int dimension, TextureID texture);
    void SetTexture(int name, int dimension, TextureID texture);
    void SetVectorOverwrite(int name, const float value[4]);
    void SetComponent(int name, int columns, int index, float value);
    void SetFloat(int name, float value) { SetComponent(name, 1, 0, value); }
    void SetColorComponent(int name, int columns, int index, float value);

    const uint32_t* Find(int name, int rows, int columns) const;
    const float* FindFloat(int name) const { return reinterpret_cast<const float*>(Find(name, 1, 1)); }
    const float* FindVector(int name) const { return reinterpret_cast<const float*>(Find(name, 1, 4)); }
    bool GetColor(int name, ColorRGBA& out) const;

    // Keywords a renderer's draws turn on or off without touching the shared
    // material; part of the block's version like its values.
    void SetKeyword(const char* keyword, bool enabled);
    // -1 not set in this block (the material decides), 0 off, 1 on.
    int GetKeywordState(const char* keyword) const;
    const std::vector<std::pair<std::string, bool>>& GetKeywords() const { return m_Keywords; }
    bool IsEmpty() const { return m_DescriptorCount == 0 && m_Keywords.empty(); }

    // Covers names and shapes as well as values, so blocks that only share
    // their value words never compare as the same version.
    uint32_t ComputeHash();
    uint32_t GetHash() const { return m_Hash; }
    void PrefetchHash() const { __builtin_prefetch(&m_Hash); }
    static uint32_t EmptyHash();
    // Counts every change of any block's version (and of a renderer's block
    // being made or dropped): versions copied while it stands still are
    // still the blocks' own. Any thread.
    static uint32_t GetVersionChangeCount();
    static void NoteVersionChange();

    size_t GetDescriptorCount() const { return m_DescriptorCount; }
    const Descriptor* GetDescriptors() const { return m_ViewDescriptors != nullptr ? m_ViewDescriptors : m_Descriptors.data(); }
    const uint32_t* GetValues() const { return m_ViewValues != nullptr ? m_ViewValues : m_Values.data(); }
    size_t GetValueCount() const { return m_ValueCount; }
    void Clear();

private:
    const Descriptor* FindDescriptor(int name) const;
    void MakeOwned();

    std::vector<Descriptor> m_Descriptors;
    std::vector<uint32_t> m_Values;
    std::vector<std::pair<std::string, bool>> m_Keywords;
    const Descriptor* m_ViewDescriptors = nullptr;
    const uint32_t* m_ViewValues = nullptr;
    size_t m_DescriptorCount = 0;
    size_t m_ValueCount = 0;
    uint32_t m_Hash;
};
