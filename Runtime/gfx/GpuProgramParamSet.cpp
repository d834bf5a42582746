/*
 * Collects the parameters a program declares and packs their current values into one contiguous
 * buffer. The Add methods append entries, grow the running byte size and mark the set changed; a
 * per-object matrix instead goes to its built-in record and takes no room. Finalize then sorts the
 * values by name and builds the name lookup, which PrepareValues triggers itself when the set has
 * changed. PrepareValues and the size total have to agree entry by entry, since the destination is
 * sized from that total. ApplyTextureParams later hands the packed texture bindings to the device.
 */
#include "Runtime/gfx/GpuProgramParamSet.h"

#include "Runtime/gfx/GfxDevice.h"

#include <algorithm>
#include <cstring>

namespace
{
// These sizes are used twice, to grow m_ValuesSize in the Add methods and to advance the write
// position in PrepareValues, so both uses must change together.
constexpr uint32_t kVectorBytes = 16;
constexpr uint32_t kMatrixBytes = 68; // the int 16, then 16 floats
constexpr uint32_t kTextureBytes = sizeof(GfxTextureBinding);
constexpr uint32_t kBufferBytes = 4;

bool ByName(const GpuProgramParamSet::ValueParam& a, const GpuProgramParamSet::ValueParam& b)
{
    return a.name < b.name;
}

bool IsGLESFamilyDevice()
{
    const GfxDevice* device = PeekRealGfxDevice();
    if (device == nullptr)
        return false;
    const int renderer = device->GetRenderer();
    return renderer == kGfxRendererOpenGLES20 || renderer == kGfxRendererOpenGLES3x ||
           renderer == kGfxRendererOpenGLCore;
}

// Values with no known source are dropped. The offset counts from the base of the whole buffer,
// not from this set's own destination.
void NoteUsed(PropertyUsageRecord& usage, PropertyUsageRecord::Class type, int kind, int name, const uint8_t* at,
              const uint8_t* base)
{
    if (kind != kPropertySourceMaterial && kind != kPropertySourceGlobal && kind != kPropertySourceBuiltin)
        return;
    usage.lists[type].push_back(PropertyUsageRecord::Entry{kind, name, static_cast<uint32_t>(at - base)});
}

// Most preparations record nothing: they skip the call.
inline void Note(PropertyUsageRecord* usage, PropertyUsageRecord::Class type, int kind, int name, const uint8_t* at,
                 const uint8_t* base)
{
    if (usage != nullptr)
        NoteUsed(*usage, type, kind, name, at, base);
}
} // namespace

GpuProgramParamSet::GpuProgramParamSet()
{
    for (BuiltinMatrixParamRecord& record : m_BuiltinParams)
        record = BuiltinMatrixParamRecord{-1, 0, 0, 0};
}

void GpuProgramParamSet::NoteName(PropertyNameSet* names, int name, uint32_t bytes)
{
    // Takes -1 and user names, and leaves out built-in names, which start at 0x40000000.
    if (names == nullptr || !(name == -1 || (name >= 0 && name < kPropertyNameBuiltinFirst)))
        return;
    // Bytes are added on the first insertion only, so a name read by several programs counts once.
    if (names->names.Insert(name).second)
        names->byteCount += bytes;
}

int GpuProgramParamSet::AddConstantBuffer(int name, int sizeInBytes, int bindIndex)
{
    // The size is rounded up to 16 bytes: 20 becomes 35 & ~15 = 32, while 32 stays 32.
    m_ConstantBuffers.push_back(ConstantBuffer{name, {}, (sizeInBytes + 15) & ~15, bindIndex});
    m_State = kStateChanged;
    return static_cast<int>(m_ConstantBuffers.size()) - 1;
}

// An index outside the existing buffers, such as -1, puts the value in the global list.
void GpuProgramParamSet::AppendValue(const ValueParam& param, int constantBuffer)
{
    if (constantBuffer >= 0 && constantBuffer < static_cast<int>(m_ConstantBuffers.size()))
        m_ConstantBuffers[constantBuffer].params.push_back(param);
    else
        m_ValueParams.push_back(param);
}

// Takes a full 16 bytes whatever the column count, even for a single float.
void GpuProgramParamSet::AddVectorParam(int name, int index, int type, int columns, int constantBuffer,
                                        PropertyNameSet* names)
{
    AppendValue(ValueParam{name, index, 1, type, 1, static_cast<uint8_t>(columns), 0}, constantBuffer);
    m_ValuesSize += kVectorBytes;
    m_State = kStateChanged;
    NoteName(names, name, kVectorBytes);
}

void GpuProgramParamSet::AddMatrixParam(const char* nameText, int name, int index, int type, int rows, int columns,
                                        int constantBuffer, PropertyNameSet* names)
{
    // The key contains the buffer's name and rounded size, so the constant buffer must be added
    // before its matrices. Global matrices use key 0.
    const int key = constantBuffer >= 0 && constantBuffer < static_cast<int>(m_ConstantBuffers.size())
                        ? m_ConstantBuffers[constantBuffer].Key()
                        : 0;
    // A matrix accepted here gets no value entry and no bytes, so PrepareValues never writes it.
    if (SetBuiltinMatrixParamRecord(m_BuiltinParams, nameText, index, rows, columns, key))
        return;
    AppendValue(ValueParam{name, index, 1, type, static_cast<uint8_t>(rows), static_cast<uint8_t>(columns), 1},
                constantBuffer);
    m_ValuesSize += kMatrixBytes;
    m_State = kStateChanged;
    NoteName(names, name, kMatrixBytes);
}

void GpuProgramParamSet::AddTextureParam(int name, int textureIndex, int samplerIndex, int dimension,
                                         PropertyNameSet* names)
{
    m_TextureParams.push_back(TextureParam{name, textureIndex, samplerIndex, dimension});
    m_ValuesSize += kTextureBytes;
    m_State = kStateChanged;
    NoteName(names, name, kTextureBytes);
}

void GpuProgramParamSet::AddBufferParam(int name, int bindIndex, PropertyNameSet* names, int extra0, int extra1)
{
    const BufferParam param = {name, bindIndex, extra0, extra1};
    // On these devices the position in the list is the binding index. Binding 2 on an empty list
    // makes three entries and adds 12 bytes; a later binding 0 replaces its gap entry and adds
    // none.
    if (IsGLESFamilyDevice() && bindIndex >= 0)
    {
        // Indexed by binding; gaps hold unbound entries.
        while (m_BufferParams.size() < static_cast<size_t>(bindIndex) + 1)
        {
            // Name -1 makes PrepareValues write handle 0 here without a property lookup.
            m_BufferParams.push_back(BufferParam{-1, 0, -1, -1});
            m_ValuesSize += kBufferBytes;
        }
        m_BufferParams[bindIndex] = param;
    }
    else
    {
        m_BufferParams.push_back(param);
        m_ValuesSize += kBufferBytes;
    }
    m_State = kStateChanged;
    NoteName(names, name, kBufferBytes);
}

void GpuProgramParamSet::Finalize()
{
    // The lookup stores positions, so each list must be sorted before its entries are recorded.
    // Sorting also fixes the order in which PrepareValues writes the values.
    m_NameLookup.clear();
    std::sort(m_ValueParams.begin(), m_ValueParams.end(), ByName);
    for (size_t i = 0; i < m_ValueParams.size(); ++i)
        m_NameLookup.push_back(NameLookup{m_ValueParams[i].name, -1, static_cast<uint16_t>(i)});
    for (size_t b = 0; b < m_ConstantBuffers.size(); ++b)
    {
        std::vector<ValueParam>& params = m_ConstantBuffers[b].params;
        std::sort(params.begin(), params.end(), ByName);
        for (size_t i = 0; i < params.size(); ++i)
            m_NameLookup.push_back(NameLookup{params[i].name, static_cast<int16_t>(b), static_cast<uint16_t>(i)});
    }
    std::sort(m_NameLookup.begin(), m_NameLookup.end(),
              [](const NameLookup& a, const NameLookup& b) { return a.name < b.name; });
    m_State = kStateFinalized;
}

// Searches the lookup as Finalize last built it, so parameters added since are not found. The
// pointer should not be kept across further Add calls or Finalize, which move entries.
const GpuProgramParamSet::ValueParam* GpuProgramParamSet::FindValueParam(int name, int* outConstantBuffer) const
{
    for (const NameLookup& entry : m_NameLookup)
    {
        if (entry.name != name)
            continue;
        if (outConstantBuffer != nullptr)
            *outConstantBuffer = entry.constantBuffer;
        return entry.constantBuffer < 0 ? &m_ValueParams[entry.position]
                                        : &m_ConstantBuffers[entry.constantBuffer].params[entry.position];
    }
    return nullptr;
}

// Name and dimension must both match, as one name can be listed with several dimensions.
const GpuProgramParamSet::TextureParam* GpuProgramParamSet::FindTextureParam(int name, int dimension) const
{
    for (const TextureParam& param : m_TextureParams)
        if (param.name == name && param.dimension == dimension)
            return &param;
    return nullptr;
}

// Writes global values, then each constant buffer's values, then textures, then buffers, without
// padding; a reader has to walk the same order. One float, one matrix and one buffer handle take
// 16 + 68 + 4 = 88 bytes.
uint8_t* GpuProgramParamSet::PrepareValues(const GpuProgramPropertySource& properties, uint8_t* destination,
                                           const uint8_t* bufferBase, PropertyUsageRecord* usage,
                                           bool* outMissingTexture)
{
    EnsureFinalized();
    uint8_t* out = destination;
    auto writeValues = [&](const ValueParam* params, size_t count)
    {
        for (size_t i = 0; i < count; ++i)
        {
            const ValueParam& param = params[i];
            int kind = kPropertySourceNone;
            if (param.arraySize > 1 || param.isMatrix)
            {
                const int32_t sixteen = 16;
                // The leading int holds the float count. The 68-byte step leaves later entries off
                // 16-byte boundaries, which is why values are copied with memcpy.
                std::memcpy(out, &sixteen, 4);
                float matrix[16];
                properties.GetMatrix(param.name, matrix, &kind);
                std::memcpy(out + 4, matrix, sizeof(matrix));
                Note(usage, PropertyUsageRecord::kMatrices, kind, param.name, out, bufferBase);
                out += kMatrixBytes;
            }
            else if (param.columns == 1)
            {
                // Zeros fill the other three components, so a float takes the same slot as a
                // vector.
                const float value[4] = {properties.GetFloat(param.name, &kind), 0.0f, 0.0f, 0.0f};
                std::memcpy(out, value, sizeof(value));
                Note(usage, PropertyUsageRecord::kFloats, kind, param.name, out, bufferBase);
                out += kVectorBytes;
            }
            else
            {
                const BuiltinVector value = properties.GetVector(param.name, &kind);
                std::memcpy(out, &value, sizeof(value));
                Note(usage, PropertyUsageRecord::kVectors, kind, param.name, out, bufferBase);
                out += kVectorBytes;
            }
        }
    };
    writeValues(m_ValueParams.data(), m_ValueParams.size());
    for (const ConstantBuffer& buffer : m_ConstantBuffers)
        writeValues(buffer.params.data(), buffer.params.size());

    for (const TextureParam& param : m_TextureParams)
    {
        int kind = kPropertySourceNone;
        TextureID texture = 0;
        // The flag is only ever raised, so the caller must clear it beforehand. The binding is
        // still written, keeping one slot per texture parameter.
        if (!properties.GetTexture(param.name, &texture, &kind) && outMissingTexture != nullptr)
            *outMissingTexture = true;
        const GfxTextureBinding binding = {param.textureIndex, param.samplerIndex, texture};
        std::memcpy(out, &binding, sizeof(binding));
        Note(usage, PropertyUsageRecord::kTextures, kind, param.name, out, bufferBase);
        out += kTextureBytes;
    }
    for (const BufferParam& param : m_BufferParams)
    {
        int kind = kPropertySourceNone;
        const uint32_t handle = param.name != -1 ? properties.GetBuffer(param.name, &kind) : 0;
        std::memcpy(out, &handle, sizeof(handle));
        Note(usage, PropertyUsageRecord::kBuffers, kind, param.name, out, bufferBase);
        out += kBufferBytes;
    }
    return out;
}

// Expects bindings to point at this set's texture part of the packed values. With three textures
// it returns bindings + 3; with none it makes no device call and returns the pointer unchanged.
const GfxTextureBinding* GpuProgramParamSet::ApplyTextureParams(const GfxTextureBinding* bindings, GfxDevice& device,
                                                                ShaderType stage) const
{
    const int count = static_cast<int>(m_TextureParams.size());
    if (count == 0)
        return bindings;
    device.SetTextures(stage, count, bindings);
    return bindings + count;
}

bool IsArrayParamName(const char* name, int length, int arraySize, bool* outEndsWithZeroIndex)
{
    // The length test comes first, so the comparison never starts before the name. "a[0]" passes,
    // while a bare "[0]" does not. For a null name the answer rests on arraySize alone.
    const bool endsWithZero = name != nullptr && length >= 4 && std::strncmp(name + length - 3, "[0]", 3) == 0;
    if (outEndsWithZeroIndex != nullptr)
        *outEndsWithZeroIndex = endsWithZero;
    return endsWithZero || arraySize > 1;
}
