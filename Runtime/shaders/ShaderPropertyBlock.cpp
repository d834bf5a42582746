/*
 * Stores property values as two flat arrays, descriptors and 4-byte words, where each descriptor's
 * offset points at its first word. A block either owns both arrays or views the caller's; the
 * methods that write values first copy a view into owned storage through MakeOwned. Lookups scan
 * the descriptors in order, and the setters build on the same scan to overwrite or append. The
 * version hash is separate state: changing a value or keyword leaves it as it was until
 * ComputeHash runs, so callers that compare versions must call that after their edits.
 */
#include "Runtime/shaders/ShaderPropertyBlock.h"

#include "core/log/Assert.h"
#include "core/log/LogAssert.h"
#include "core/math/ColorSpace.h"
#include "core/utility/HashFunctions.h"

#include <atomic>
#include <cstring>

namespace
{
const char* const kShapeMismatch = "The material property is different from already stored property.";
std::atomic<uint32_t> gVersionChanges{0};

} // namespace

uint32_t ShaderPropertyBlock::EmptyHash()
{
    static const uint32_t hash = MurmurHash2("", 0, 0x9747b28c);
    return hash;
}

uint32_t ShaderPropertyBlock::GetVersionChangeCount()
{
    return gVersionChanges.load(std::memory_order_relaxed);
}

void ShaderPropertyBlock::NoteVersionChange()
{
    // Relaxed order is enough because the counter orders no other memory; readers just compare two
    // counts.
    gVersionChanges.fetch_add(1, std::memory_order_relaxed);
}

ShaderPropertyBlock::ShaderPropertyBlock() : m_Hash(EmptyHash()) {}

void ShaderPropertyBlock::Construct(const Descriptor* descriptors, size_t descriptorCount, const uint32_t* values,
                                    size_t valueCount)
{
    m_Descriptors.clear();
    m_Values.clear();
    m_Keywords.clear();
    m_ViewDescriptors = descriptors;
    m_ViewValues = values;
    m_DescriptorCount = descriptorCount;
    m_ValueCount = valueCount;
    m_Hash = 0;
    NoteVersionChange();
}

void ShaderPropertyBlock::Clear()
{
    m_Descriptors.clear();
    m_Values.clear();
    m_ViewDescriptors = nullptr;
    m_ViewValues = nullptr;
    m_Keywords.clear();
    m_DescriptorCount = m_ValueCount = 0;
    m_Hash = EmptyHash();
    NoteVersionChange();
}

// Does nothing for a block that already owns its arrays. Copying before the first write keeps the
// caller's arrays untouched, and the counts stay as they are because the copy has the same length.
void ShaderPropertyBlock::MakeOwned()
{
    if (m_ViewDescriptors == nullptr)
        return;
    m_Descriptors.assign(m_ViewDescriptors, m_ViewDescriptors + m_DescriptorCount);
    m_Values.assign(m_ViewValues, m_ViewValues + m_ValueCount);
    m_ViewDescriptors = nullptr;
    m_ViewValues = nullptr;
}

// Appends without looking for an existing entry of that name. Both lookups return the first match,
// so a second entry with the same name and shape stays hidden behind the first. A 4 by 4 matrix
// array of 2 takes 32 words, or 128 bytes, which source must hold. Rows and columns are stored in
// one byte each.
void ShaderPropertyBlock::AddValues(int name, const void* source, int rows, int columns, int arraySize)
{
    MakeOwned();
    const size_t words = static_cast<size_t>(rows) * static_cast<size_t>(columns) * static_cast<size_t>(arraySize);
    if (m_Descriptors.size() == m_Descriptors.capacity())
        m_Descriptors.reserve(m_Descriptors.empty() ? 1 : m_Descriptors.size() * 2);
    m_Descriptors.push_back(Descriptor{name, static_cast<uint8_t>(rows), static_cast<uint8_t>(columns), 0, arraySize,
                                       static_cast<int32_t>(m_Values.size())});
    const size_t start = m_Values.size();
    m_Values.resize(start + words);
    std::memcpy(m_Values.data() + start, source, words * 4);
    // The counts are kept apart from the vectors because a view has counts while its vectors are
    // empty.
    m_DescriptorCount = m_Descriptors.size();
    m_ValueCount = m_Values.size();
}

void ShaderPropertyBlock::AddFloat(int name, float value)
{
    AddValues(name, &value, 1, 1, 1);
}

void ShaderPropertyBlock::SetVector(int name, const float value[4])
{
    AddValues(name, value, 1, 4, 1);
}

void ShaderPropertyBlock::AddTexture(int name, int dimension, TextureID texture)
{
    AddValues(name, &texture, 1, 1, 1);
    // AddValues pushed this entry last, so back() is its descriptor, created with dimension 0.
    m_Descriptors.back().textureDimension = static_cast<uint8_t>(dimension);
}

const ShaderPropertyBlock::Descriptor* ShaderPropertyBlock::FindDescriptor(int name) const
{
    const Descriptor* d = GetDescriptors();
    for (size_t i = 0; i < m_DescriptorCount; ++i)
        if (d[i].name == name)
            return &d[i];
    return nullptr;
}

void ShaderPropertyBlock::SetTexture(int name, int dimension, TextureID texture)
{
    // Must come before the search: the index below is found by subtracting m_Descriptors.data(),
    // which works only for a pointer into the owned vector.
    MakeOwned();
    const Descriptor* d = FindDescriptor(name);
    if (d == nullptr)
    {
        AddTexture(name, dimension, texture);
        return;
    }
    VELTO_FAIL_IF(d->rows != 1 || d->columns != 1 || d->arraySize != 1, kShapeMismatch);
    Descriptor& writable = m_Descriptors[static_cast<size_t>(d - m_Descriptors.data())];
    writable.textureDimension = static_cast<uint8_t>(dimension);
    m_Values[static_cast<size_t>(d->offset)] = texture;
}

void ShaderPropertyBlock::SetVectorOverwrite(int name, const float value[4])
{
    MakeOwned();
    const Descriptor* d = FindDescriptor(name);
    if (d == nullptr)
    {
        SetVector(name, value);
        return;
    }
    // The entry has just the words of its first shape. Writing 16 bytes over a 1 by 1 entry would
    // run into the words of the entry after it.
    VELTO_FAIL_IF(d->rows != 1 || d->columns != 4 || d->arraySize != 1, kShapeMismatch);
    std::memcpy(m_Values.data() + d->offset, value, 16);
}

// Writes one component of a vector, creating the vector with zeros elsewhere if the name is new:
// columns 4, index 2, value 0.5 gives 0, 0, 0.5, 0. An index outside the columns, or more than 4
// columns, is ignored without a message.
void ShaderPropertyBlock::SetComponent(int name, int columns, int index, float value)
{
    if (index < 0 || index >= columns || columns > 4)
        return;
    MakeOwned();
    const Descriptor* d = FindDescriptor(name);
    if (d == nullptr)
    {
        float values[4] = {0, 0, 0, 0};
        values[index] = value;
        AddValues(name, values, 1, columns, 1);
        return;
    }
    VELTO_FAIL_IF(d->rows != 1 || d->columns != columns || d->arraySize != 1, kShapeMismatch);
    std::memcpy(m_Values.data() + d->offset + index, &value, 4);
}

void ShaderPropertyBlock::SetColorComponent(int name, int columns, int index, float value)
{
    // Alpha stays as given, as GetColor returns it.
    if (GetActiveColorSpace() == kLinearColorSpace && index < 3)
        value = GammaToLinearSpace(value);
    SetComponent(name, columns, index, value);
}

// Unlike FindDescriptor this also needs the shape to match, so an entry of another shape under
// that name is passed over. The array size is not compared. The pointer goes straight into the
// block's storage, and adding values can move that storage.
const uint32_t* ShaderPropertyBlock::Find(int name, int rows, int columns) const
{
    const Descriptor* d = GetDescriptors();
    for (size_t i = 0; i < m_DescriptorCount; ++i)
        if (d[i].name == name && d[i].rows == rows && d[i].columns == columns)
            return GetValues() + d[i].offset;
    return nullptr;
}

// Undoes the conversion of SetColorComponent, so a colour is read back in the space it was given
// in. When no four-component entry exists, out is left untouched.
bool ShaderPropertyBlock::GetColor(int name, ColorRGBA& out) const
{
    const float* v = FindVector(name);
    if (v == nullptr)
        return false;
    out = ColorRGBA(v[0], v[1], v[2], v[3]);
    if (GetActiveColorSpace() == kLinearColorSpace)
    {
        out.r = LinearToGammaSpace(out.r);
        out.g = LinearToGammaSpace(out.g);
        out.b = LinearToGammaSpace(out.b);
    }
    return true;
}

void ShaderPropertyBlock::SetKeyword(const char* keyword, bool enabled)
{
    for (auto& k : m_Keywords)
        if (k.first == keyword)
        {
            k.second = enabled;
            return;
        }
    m_Keywords.emplace_back(keyword, enabled);
}

int ShaderPropertyBlock::GetKeywordState(const char* keyword) const
{
    for (const auto& k : m_Keywords)
        if (k.first == keyword)
            return k.second ? 1 : 0;
    return -1;
}

// Each step's result seeds the next, so the order of entries and keywords counts as well as their
// content. The shape word packs rows, columns and dimension: a 1 by 4 vector with dimension 0
// gives 1 + 4 * 256 = 1025. Offsets are left out, since they follow from the shapes of the entries
// before them in blocks built by AddValues.
uint32_t ShaderPropertyBlock::ComputeHash()
{
    uint32_t h = MurmurHash2(GetValues(), m_ValueCount * 4, 0x9747b28c);
    const Descriptor* d = GetDescriptors();
    for (size_t i = 0; i < m_DescriptorCount; ++i)
    {
        const uint32_t words[3] = {uint32_t(d[i].name),
                                   uint32_t(d[i].rows) | uint32_t(d[i].columns) << 8 |
                                       uint32_t(d[i].textureDimension) << 16,
                                   uint32_t(d[i].arraySize)};
        h = MurmurHash2(words, sizeof(words), h);
    }
    for (const auto& k : m_Keywords)
    {
        h = MurmurHash2(k.first.data(), k.first.size(), h);
        const uint8_t on = k.second ? 1 : 0;
        h = MurmurHash2(&on, 1, h);
    }
    m_Hash = h;
    NoteVersionChange();
    return m_Hash;
}
