#pragma once
// The six transfer kinds. A class's field routine runs with each of them;
// what happens to a field depends on the kind.
#include <cstring>
#include <map>
#include <set>
#include <string>

#include "Runtime/objects/BaseObject.h"
#include "Runtime/objects/ObjectPersistence.h"
#include "Runtime/objects/serialize/BlockStream.h"
#include "Runtime/objects/serialize/SerializeTraits.h"
#include "Runtime/objects/serialize/TypeTree.h"

class TransferBase
{
public:
    TransferBase(TransferFlags flags, MemoryLabel label) : m_Flags(flags), m_UserData(nullptr), m_MemLabel(label) {}
    TransferFlags GetFlags() const { return m_Flags; }
    void* GetUserData() const { return m_UserData; }
    void SetUserData(void* data) { m_UserData = data; }
    MemoryLabel GetMemoryLabel() const { return m_MemLabel; }
    bool NeedsInstanceIDRemapping() const { return (m_Flags & kReadWriteFromSerializedFile) != 0; }
    bool IsSwapped() const { return (m_Flags & kSwapEndianess) != 0; }

protected:
    TransferFlags m_Flags;
    void* m_UserData;
    MemoryLabel m_MemLabel;
};

// Maps instance IDs to stored references for a file being written.
class WriteIDMapper
{
public:
    virtual ~WriteIDMapper() = default;
    virtual LocalObjectID InstanceIDToLocal(InstanceID id) = 0;
};

// ---------------------------------------------------------------- writing
class BinaryWriteTransfer : public TransferBase
{
public:
    BinaryWriteTransfer(TransferFlags flags, CacheWriterBase* sink, int32_t targetPlatform = kRunningPlatform)
        : TransferBase(flags, kMemSerialization), m_TargetPlatform(targetPlatform)
    {
        m_Writer.Init(sink);
    }
    static constexpr bool IsReading() { return false; }
    static constexpr bool IsWriting() { return true; }
    // The platform the data is written for (kRunningPlatform: this one).
    int32_t GetTargetPlatform() const { return m_TargetPlatform; }
    bool IsVersionOlderThan(int) const { return false; }
    bool IsCurrentVersion() const { return true; }
    void SetVersion(int) {}
    void Align() { m_Writer.Align(); }
    // Writes the other byte order (files made for the other kind of machine).
    void SetSwapOutput(bool swap) { m_SwapOutput = swap; }
    void SetIDMapper(WriteIDMapper* mapper) { m_IDMapper = mapper; }
    BlockStreamWriter& GetWriter() { return m_Writer; }
    bool CompleteWriting() { return m_Writer.CompleteWriting(); }

    template <class T>
    bool Transfer(T& value, const char*, TransferMetaFlags = 0)
    {
        Write(value);
        return true;
    }
    template <class T>
    bool TransferPPtr(T*& pointer, const char*, TransferMetaFlags = 0)
    {
        WriteReference(pointer ? pointer->GetInstanceID() : 0);
        return true;
    }
    template <class C>
    bool TransferPPtrArray(C& container, const char*, TransferMetaFlags = 0)
    {
        WriteBasic(static_cast<int32_t>(container.size()));
        for (auto* p : container)
            WriteReference(p ? p->GetInstanceID() : 0);
        return true;
    }
    void TransferTypelessData(uint32_t size, const char*, TransferMetaFlags = 0) { WriteBasic(static_cast<int32_t>(size)); }
    void TransferTypelessDataBytes(uint32_t size, const void* data)
    {
        m_Writer.Write(data, size);
        m_Writer.Align();
    }
    template <class T>
    void TransferRoot(T& object)
    {
        object.Transfer(*this);
    }

    template <class T>
    void WriteBasic(T value)
    {
        if (m_SwapOutput)
            SwapEndianBytes(value);
        m_Writer.WriteValue(value);
    }
    void WriteReference(InstanceID id)
    {
        LocalObjectID local = {id, 0};
        if (NeedsInstanceIDRemapping())
            local = m_IDMapper ? m_IDMapper->InstanceIDToLocal(id) : InstanceIDToFileAndPathID(id);
        WriteBasic(local.fileID);
        WriteBasic(local.pathID);
    }

private:
    template <class T>
    void Write(T& value)
    {
        using namespace serialize_detail;
        if constexpr (std::is_same_v<T, bool>)
            WriteBasic(static_cast<uint8_t>(value ? 1 : 0));
        else if constexpr (IsBasic<T>::value)
            WriteBasic(value);
        else if constexpr (IsString<T>::value)
        {
            const char* data;
            size_t size;
            GetStringChars(value, data, size);
            WriteBasic(static_cast<int32_t>(size));
            m_Writer.Write(data, size);
            m_Writer.Align();
        }
        else if constexpr (IsArray<T>::value)
        {
            typedef typename IsArray<T>::Element E;
            WriteBasic(static_cast<int32_t>(value.size()));
            if constexpr (IsBasic<E>::value && !std::is_same_v<E, bool>)
            {
                if (!m_SwapOutput)
                    m_Writer.Write(value.data(), value.size() * sizeof(E));
                else
                    for (E e : value)
                        WriteBasic(e);
                if constexpr (sizeof(E) < 4)
                    m_Writer.Align();
            }
            else
            {
                for (auto& e : value)
                    Write(e);
                if constexpr (IsBasic<E>::value && sizeof(E) < 4)
                    m_Writer.Align();
            }
        }
        else if constexpr (IsPPtr<T>::value)
            WriteReference(value.GetInstanceID());
        else if constexpr (std::is_same_v<T, Color32>)
            m_Writer.Write(&value, 4); // byte order r, g, b, a in every file
        else if constexpr (SerializeTraits<T>::kIsValueType)
            SerializeTraits<T>::Transfer(value, *this);
        else
            value.Transfer(*this);
    }

    BlockStreamWriter m_Writer;
    int32_t m_TargetPlatform;
    bool m_SwapOutput = false;
    WriteIDMapper* m_IDMapper = nullptr;
};

// ---------------------------------------------------------------- reading
// The plain and the byte-swapped reader share everything but the reversal.
template <bool kSwap>
class StreamedReadTransfer : public TransferBase
{
public:
    StreamedReadTransfer(TransferFlags flags, MemoryLabel label) : TransferBase(flags, label) {}
    static constexpr bool IsReading() { return true; }
    static constexpr bool IsWriting() { return false; }
    bool IsVersionOlderThan(int) const { return false; }
    bool IsCurrentVersion() const { return true; }
    bool IsStoredVersion(int) const { return false; }
    void SetVersion(int) {}
    void Align() { m_Reader.Align(); }
    BlockStreamReader& GetReader() { return m_Reader; }

    template <class T>
    bool Transfer(T& value, const char*, TransferMetaFlags = 0)
    {
        Read(value);
        return true;
    }
    template <class T>
    bool TransferPPtr(T*& pointer, const char*, TransferMetaFlags = 0)
    {
        pointer = dynamic_instanceid_cast<T>(ResolveInstanceIDForRead(ReadReference(), (m_Flags & kThreadedSerialization) != 0));
        return true;
    }
    template <class C>
    bool TransferPPtrArray(C& container, const char*, TransferMetaFlags = 0)
    {
        const int32_t count = ReadCount(12);
        serialize_detail::ResizeContainer(container, static_cast<size_t>(count));
        for (auto& p : container)
        {
            typedef std::remove_pointer_t<std::remove_reference_t<decltype(p)>> Target;
            p = dynamic_instanceid_cast<Target>(ResolveInstanceIDForRead(ReadReference(), (m_Flags & kThreadedSerialization) != 0));
        }
        return true;
    }
    uint32_t TransferTypelessData(uint32_t& size, const char*, TransferMetaFlags = 0)
    {
        size = static_cast<uint32_t>(ReadCount(1));
        return size;
    }
    void TransferTypelessDataBytes(uint32_t size, void* data)
    {
        if (data)
            m_Reader.Read(data, size);
        else
            m_Reader.Skip(size);
        m_Reader.Align();
    }
    template <class T>
    void TransferRoot(T& object)
    {
        object.Transfer(*this);
    }

    template <class T>
    T ReadBasic()
    {
        T v;
        m_Reader.ReadValue(v);
        if constexpr (kSwap)
            SwapEndianBytes(v);
        return v;
    }
    // A stored count, refused (as 0, with the corruption message) when
    // negative or larger than the bytes left can hold.
    int32_t ReadCount(uint64_t minElementBytes)
    {
        const int32_t count = ReadBasic<int32_t>();
        return m_Reader.CheckCount(count, minElementBytes) ? count : 0;
    }
    InstanceID ReadReference()
    {
        LocalObjectID local;
        local.fileID = ReadBasic<int32_t>();
        local.pathID = ReadBasic<int64_t>();
        if (NeedsInstanceIDRemapping())
            return FileAndPathIDToInstanceID(local);
        return local.fileID;
    }

private:
    template <class T>
    void Read(T& value)
    {
        using namespace serialize_detail;
        if constexpr (std::is_same_v<T, bool>)
            value = ReadBasic<uint8_t>() != 0;
        else if constexpr (IsBasic<T>::value)
            value = ReadBasic<T>();
        else if constexpr (IsString<T>::value)
        {
            const int32_t count = ReadCount(1);
            if constexpr (std::is_same_v<T, SharedString>)
            {
                std::string text(static_cast<size_t>(count), '\0');
                m_Reader.Read(text.data(), static_cast<uint64_t>(count));
                SetStringChars(value, text.data(), text.size(), m_MemLabel);
            }
            else
            {
                value.resize(static_cast<size_t>(count));
                m_Reader.Read(value.data(), static_cast<uint64_t>(count));
            }
            m_Reader.Align();
        }
        else if constexpr (IsArray<T>::value)
        {
            typedef typename IsArray<T>::Element E;
            if constexpr (IsBasic<E>::value && !std::is_same_v<E, bool>)
            {
                if (m_Reader.HasActiveResourceImage())
                {
                    ReadFromResourceImage(value);
                    return;
                }
                const int32_t count = ReadCount(sizeof(E));
                ResizeContainer(value, static_cast<size_t>(count));
                m_Reader.Read(value.data(), static_cast<uint64_t>(count) * sizeof(E));
                if constexpr (kSwap && sizeof(E) > 1)
                    for (auto& e : value)
                        SwapEndianBytes(e);
                if constexpr (sizeof(E) < 4)
                    m_Reader.Align();
            }
            else
            {
                const int32_t count = ReadCount(1);
                ResizeContainer(value, static_cast<size_t>(count));
                for (auto& e : value)
                    Read(e);
                if constexpr (IsBasic<E>::value && sizeof(E) < 4)
                    m_Reader.Align();
            }
        }
        else if constexpr (IsPPtr<T>::value)
            value.SetInstanceID(ReadReference());
        else if constexpr (std::is_same_v<T, Color32>)
            m_Reader.Read(&value, 4);
        else if constexpr (SerializeTraits<T>::kIsValueType)
            SerializeTraits<T>::Transfer(value, *this);
        else
            value.Transfer(*this);
    }

    template <class C>
    void ReadFromResourceImage(C& value)
    {
        typedef typename serialize_detail::IsArray<C>::Element E;
        const uint32_t size = ReadBasic<uint32_t>();
        const uint32_t offset = ReadBasic<uint32_t>();
        const uint8_t* data = m_Reader.GetResourceImageData(offset, uint64_t(size) * sizeof(E));
        if (data == nullptr)
        {
            serialize_detail::ResizeContainer(value, 0);
            return;
        }
        serialize_detail::ResizeContainer(value, size);
        std::memcpy(value.data(), data, size_t(size) * sizeof(E));
        if constexpr (kSwap && sizeof(E) > 1)
            for (auto& e : value)
                SwapEndianBytes(e);
    }

protected:
    BlockStreamReader m_Reader;
};

class BinaryReadTransfer : public StreamedReadTransfer<false>
{
public:
    using StreamedReadTransfer<false>::StreamedReadTransfer;
};

class SwappedReadTransfer : public StreamedReadTransfer<true>
{
public:
    using StreamedReadTransfer<true>::StreamedReadTransfer;
};

// ---------------------------------------------------------------- type trees
class TypeTreeBuildTransfer : public TransferBase
{
public:
    TypeTreeBuildTransfer(TypeTree& tree, TransferFlags flags, const void* objectBase = nullptr, size_t objectSize = 0)
        : TransferBase(flags, kMemTypeTree), m_Tree(tree), m_ObjectBase(static_cast<const uint8_t*>(objectBase)),
          m_ObjectSize(objectSize)
    {
    }
    static constexpr bool IsReading() { return false; }
    static constexpr bool IsWriting() { return false; }
    bool IsVersionOlderThan(int) const { return false; }
    bool IsCurrentVersion() const { return true; }
    void SetSecondRegion(const void* base, size_t size)
    {
        m_SecondBase = static_cast<const uint8_t*>(base);
        m_SecondSize = size;
    }

    void BeginNode(const char* name, const char* type, const void* address, TransferMetaFlags meta);
    void EndNode();
    void BeginArray(const char* name, const char* type, const void* sizeAddress, TransferMetaFlags meta);
    void EndArray();
    void SetVersion(int version);
    void Align();
    void PushMetaFlags(TransferMetaFlags) {}
    void PopMetaFlags() {}
    TypeTreeIterator GetCurrentNode() const { return m_Current; }

    template <class T>
    bool Transfer(T& value, const char* name, TransferMetaFlags meta = 0)
    {
        Build(value, name, meta);
        return true;
    }
    template <class T>
    bool TransferPPtr(T*& pointer, const char* name, TransferMetaFlags meta = 0)
    {
        BuildPPtr(serialize_detail::PPtrTypeName<T>().c_str(), &pointer, name, meta);
        return true;
    }
    template <class C>
    bool TransferPPtrArray(C& container, const char* name, TransferMetaFlags meta = 0)
    {
        typedef std::remove_pointer_t<typename C::value_type> Target;
        BeginNode(name, "vector", &container, meta);
        BeginArray("Array", "Array", nullptr, 0);
        BuildPPtr(serialize_detail::PPtrTypeName<Target>().c_str(), nullptr, "data", 0);
        EndArray();
        EndNode();
        return true;
    }
    void TransferTypelessData(uint32_t, const char* name, TransferMetaFlags meta = 0);
    void TransferTypelessDataBytes(uint32_t, const void*) {}
    template <class T>
    void TransferRoot(T& object)
    {
        BeginNode("Base", ClassIDToName(object.GetClassID()), &object, 0);
        object.Transfer(*this);
        EndNode();
    }

private:
    void SetByteSize(int32_t size) { m_Tree.Node(m_Current).m_ByteSize = size; }
    void BuildPPtr(const char* type, const void* address, const char* name, TransferMetaFlags meta);

    template <class T>
    void Build(T& value, const char* name, TransferMetaFlags meta)
    {
        using namespace serialize_detail;
        if constexpr (IsBasic<T>::value)
        {
            BeginNode(name, BasicTypeName<T>(), &value, meta);
            SetByteSize(sizeof(T));
            EndNode();
        }
        else if constexpr (IsString<T>::value)
        {
            BeginNode(name, "string", &value, meta);
            BeginArray("Array", "Array", nullptr, kHideInEditorMask);
            char c = 0;
            Build(c, "data", 0);
            EndArray();
            Align();
            EndNode();
        }
        else if constexpr (IsArray<T>::value)
        {
            typedef typename IsArray<T>::Element E;
            BeginNode(name, "vector", &value, meta);
            BeginArray("Array", "Array", nullptr, 0);
            E element{};
            Build(element, "data", 0);
            EndArray();
            if constexpr (IsBasic<E>::value && sizeof(E) < 4)
                Align();
            EndNode();
        }
        else if constexpr (IsPPtr<T>::value)
            BuildPPtr(PPtrTypeName<typename IsPPtr<T>::Target>().c_str(), &value, name, meta);
        else if constexpr (std::is_same_v<T, Color32>)
        {
            BeginNode(name, "ColorRGBA", &value, meta);
            SetVersion(2);
            uint32_t rgba = 0;
            BeginNode("rgba", "unsigned int", &value, 0);
            SetByteSize(4);
            EndNode();
            (void)rgba;
            EndNode();
        }
        else if constexpr (SerializeTraits<T>::kIsValueType)
        {
            BeginNode(name, SerializeTraits<T>::TypeName(), &value, meta | SerializeTraits<T>::kNodeFlags);
            if (SerializeTraits<T>::kVersion != 1)
                SetVersion(SerializeTraits<T>::kVersion);
            SerializeTraits<T>::Transfer(value, *this);
            EndNode();
        }
        else
        {
            BeginNode(name, SerializeTypeName<T>::Get(), &value, meta);
            value.Transfer(*this);
            EndNode();
        }
    }

    TypeTree& m_Tree;
    TypeTreeIterator m_Current;
    const uint8_t* m_ObjectBase;
    size_t m_ObjectSize;
    const uint8_t* m_SecondBase = nullptr;
    size_t m_SecondSize = 0;
    int32_t m_Index = 0;
};

// ---------------------------------------------------------------- type-checked
class TypeCheckedReadTransfer;
typedef bool (*ConversionFunction)(void* destination, TypeCheckedReadTransfer& transfer);

struct TypeCheckedFieldPosition
{
    TypeTreeIterator node;
    const char* expectedType;
    uint64_t bytePosition;
    int version;
    uint64_t childCursor;
    TypeTreeIterator childIterator;
};

struct TypeCheckedArrayPosition
{
    int32_t index = 0;
    int64_t cachedBytePosition = -1;
    int32_t cachedIndex = 2147483647;
};

typedef std::map<std::pair<std::string, std::string>, std::set<std::string>> RenamedFieldMap;

class TypeCheckedReadTransfer : public TransferBase
{
public:
    TypeCheckedReadTransfer(TransferFlags flags, MemoryLabel label);
    static constexpr bool IsReading() { return true; }
    static constexpr bool IsWriting() { return false; }
    void SetupRead(CacheReaderBase* source, uint64_t start, uint64_t size, const TypeTree& stored);
    uint64_t End() { return m_Reader.End(); }
    BlockStreamReader& GetReader() { return m_Reader; }

    // 0 not stored, 1 stored (read through children), 2 stored with a fixed
    // layout at its byte position, -1 stored with another type.
    int BeginField(const char* name, const char* type, ConversionFunction* converter, bool acceptAnyType = false);
    void EndField();
    bool BeginArray(const char* name, const char* type, int32_t& size);
    void EndArray();
    void SetVersion(int version);
    void SetCurrentTypeName(const char* name);
    bool IsCurrentVersion() const;
    bool IsStoredVersion(int version) const;
    bool IsStoredVersionAtMost(int version) const;
    bool IsVersionOlderThan(int version) const;
    bool DidReadLastField() const { return m_DidRead; }
    void Align() {}
    void SetRenamedFields(const RenamedFieldMap* map) { m_RenamedFields = map; }
    uint64_t SkipNode(const TypeTreeIterator& node, uint64_t position);
    const TypeCheckedFieldPosition& CurrentField() const { return m_Fields.back(); }
    size_t GetStackDepth() const { return m_Fields.size() + m_Arrays.size(); }

    template <class T>
    T ReadAtCurrent()
    {
        T v = m_Reader.ReadAt<T>(m_Fields.back().bytePosition);
        if (IsSwapped())
            SwapEndianBytes(v);
        return v;
    }

    template <class T>
    bool Transfer(T& value, const char* name, TransferMetaFlags = 0)
    {
        return Read(value, name);
    }
    template <class T>
    bool TransferPPtr(T*& pointer, const char* name, TransferMetaFlags = 0)
    {
        InstanceID id = 0;
        if (!ReadReference(id, name, serialize_detail::PPtrTypeName<T>().c_str()))
            return false;
        pointer = dynamic_instanceid_cast<T>(ResolveInstanceIDForRead(id, (m_Flags & kThreadedSerialization) != 0));
        return true;
    }
    template <class C>
    bool TransferPPtrArray(C& container, const char* name, TransferMetaFlags = 0)
    {
        typedef std::remove_pointer_t<typename C::value_type> Target;
        if (BeginField(name, "vector", nullptr, true) == 0)
            return false;
        int32_t size = static_cast<int32_t>(container.size());
        if (BeginArray("Array", "Array", size))
        {
            serialize_detail::ResizeContainer(container, static_cast<size_t>(size));
            const std::string type = serialize_detail::PPtrTypeName<Target>();
            for (auto& p : container)
            {
                InstanceID id = 0;
                ReadReference(id, "data", type.c_str());
                p = dynamic_instanceid_cast<Target>(ResolveInstanceIDForRead(id, (m_Flags & kThreadedSerialization) != 0));
            }
            EndArray();
        }
        EndField();
        return true;
    }
    uint32_t TransferTypelessData(uint32_t& size, const char* name, TransferMetaFlags = 0);
    void TransferTypelessDataBytes(uint32_t size, void* data);
    template <class T>
    void TransferRoot(T& object)
    {
        if (BeginField("Base", ClassIDToName(object.GetClassID()), nullptr, true) == 0)
            return;
        object.Transfer(*this);
        EndField();
    }

private:
    bool ReadReference(InstanceID& id, const char* name, const char* type);
    bool ReadCount(int32_t& size, uint64_t minElementBytes);
    bool CountFits(int64_t count, uint64_t position, uint64_t elementBytes);

    template <class T>
    bool ReadBasicField(T& value, const char* name)
    {
        ConversionFunction converter = nullptr;
        const int r = BeginField(name, serialize_detail::BasicTypeName<T>(), &converter);
        if (r == 0)
            return false;
        if (r > 0)
        {
            if constexpr (std::is_same_v<T, bool>)
                value = ReadAtCurrent<uint8_t>() != 0;
            else
                value = ReadAtCurrent<T>();
        }
        else if (converter)
            converter(&value, *this);
        EndField();
        return r > 0 || converter != nullptr;
    }

    template <class T>
    bool Read(T& value, const char* name)
    {
        using namespace serialize_detail;
        if constexpr (IsBasic<T>::value)
            return ReadBasicField(value, name);
        else if constexpr (IsString<T>::value)
        {
            if (BeginField(name, "string", nullptr, true) == 0)
                return false;
            std::string text;
            const char* data;
            size_t length;
            GetStringChars(value, data, length);
            text.assign(data, length);
            bool stored = ReadChars(text);
            EndField();
            if (stored)
                SetStringChars(value, text.data(), text.size(), m_MemLabel);
            return stored;
        }
        else if constexpr (IsArray<T>::value)
        {
            if (BeginField(name, "vector", nullptr, true) == 0)
                return false;
            int32_t size = static_cast<int32_t>(value.size());
            const bool stored = BeginArray("Array", "Array", size);
            if (stored)
            {
                ResizeContainer(value, static_cast<size_t>(size));
                ReadElements(value, size);
                EndArray();
            }
            EndField();
            return stored;
        }
        else if constexpr (IsPPtr<T>::value)
        {
            InstanceID id = 0;
            if (!ReadReference(id, name, PPtrTypeName<typename IsPPtr<T>::Target>().c_str()))
                return false;
            value.SetInstanceID(id);
            return true;
        }
        else if constexpr (std::is_same_v<T, Color32>)
            return ReadColor32(value, name);
        else if constexpr (std::is_same_v<T, BitField>)
        {
            if (BeginField(name, "BitField", nullptr) == 0)
                return false;
            SetVersion(2);
            const bool versionOne = IsStoredVersion(1);
            if (ReadBasicField(value.m_Bits, "m_Bits") && versionOne && (value.m_Bits & 0x20))
                value.m_Bits |= 0xFFFF0000u;
            EndField();
            return true;
        }
        else if constexpr (SerializeTraits<T>::kIsValueType)
        {
            if (BeginField(name, SerializeTraits<T>::TypeName(), nullptr, SerializeTraits<T>::kAcceptAnyType) == 0)
                return false;
            if (SerializeTraits<T>::kVersion != 1)
                SetVersion(SerializeTraits<T>::kVersion);
            SerializeTraits<T>::Transfer(value, *this);
            EndField();
            return true;
        }
        else
        {
            if (BeginField(name, SerializeTypeName<T>::Get(), nullptr, true) == 0)
                return false;
            value.Transfer(*this);
            EndField();
            return true;
        }
    }

    template <class C>
    void ReadElements(C& value, int32_t size)
    {
        using namespace serialize_detail;
        typedef typename IsArray<C>::Element E;
        if (size == 0)
            return;
        if constexpr (IsBasic<E>::value && !std::is_same_v<E, bool>)
        {
            // A matching fixed-size element: the whole run is contiguous.
            ConversionFunction converter = nullptr;
            const int r = BeginField("data", BasicTypeName<E>(), &converter);
            if (r == 2 && CurrentField().node->m_ByteSize == static_cast<int32_t>(sizeof(E)))
            {
                const uint64_t start = CurrentField().bytePosition;
                EndField();
                m_Reader.SetPosition(start);
                m_Reader.Read(value.data(), uint64_t(size) * sizeof(E));
                if (IsSwapped() && sizeof(E) > 1)
                    for (auto& e : value)
                        SwapEndianBytes(e);
                return;
            }
            if (r != 0)
            {
                if (r > 0)
                    value[0] = ReadAtCurrent<E>();
                else if (converter)
                    converter(&value[0], *this);
                EndField();
            }
            for (int32_t i = 1; i < size; ++i)
                Read(value[i], "data");
        }
        else
        {
            for (auto& e : value)
                Read(e, "data");
        }
    }

    bool ReadChars(std::string& text);
    bool ReadColor32(Color32& value, const char* name);

    BlockStreamReader m_Reader;
    uint64_t m_BasePosition;
    uint64_t m_ObjectSize;
    TypeTreeIterator m_StoredRoot;
    dynamic_array<TypeCheckedFieldPosition> m_Fields;
    dynamic_array<TypeCheckedArrayPosition> m_Arrays;
    bool m_DidRead;
    const RenamedFieldMap* m_RenamedFields;
};

// Renamed fields: (type, current name) -> former names.
void RegisterRenamedField(const char* type, const char* formerName, const char* currentName);
const std::set<std::string>* FindRenamedFields(const RenamedFieldMap& map, const char* type, const char* name);
const RenamedFieldMap& GetRenamedFieldRegistry();
// Basic-type conversions, registered while the persistent manager lives.
ConversionFunction LookupBasicTypeConverter(const char* storedType, const char* readType);
void RegisterAllowTypeNameConversions();
void ClearAllowTypeNameConversions();

// ---------------------------------------------------------------- references
class GenerateIDFunctor
{
public:
    virtual InstanceID GenerateInstanceID(InstanceID id, TransferMetaFlags metaFlags) = 0;
    virtual ~GenerateIDFunctor() = default;
};

class PPtrVisitTransfer : public TransferBase
{
public:
    PPtrVisitTransfer(GenerateIDFunctor& functor, TransferFlags flags, bool writeBack)
        : TransferBase(flags, kMemTempAlloc), m_Functor(functor), m_MetaFlags(kMemTempAlloc), m_Current(0),
          m_WriteBack(writeBack)
    {
        m_MetaFlags.reserve(4);
        m_MetaFlags.push_back(0);
    }
    static constexpr bool IsReading() { return false; }
    static constexpr bool IsWriting() { return false; }
    bool IsVersionOlderThan(int) const { return false; }
    bool IsCurrentVersion() const { return true; }
    void SetVersion(int) {}
    void Align() {}
    void PushMetaFlags(TransferMetaFlags flags)
    {
        m_Current |= flags;
        m_MetaFlags.push_back(m_Current);
    }
    void PopMetaFlags()
    {
        m_MetaFlags.pop_back();
        m_Current = m_MetaFlags.back();
    }
    TransferMetaFlags GetCurrentMetaFlags() const { return m_Current; }
    // Whether the functor's results replace the visited references.
    bool GetStoreReturnedIDs() const { return m_WriteBack; }

    template <class T>
    bool Transfer(T& value, const char*, TransferMetaFlags meta = 0)
    {
        using namespace serialize_detail;
        if constexpr (!MayHoldPPtr<T>())
            (void)value;
        else if constexpr (IsArray<T>::value)
        {
            for (auto& e : value)
                Transfer(e, "data", meta);
        }
        else if constexpr (IsPPtr<T>::value)
        {
            InstanceID id = Visit(value.GetInstanceID(), meta);
            if (m_WriteBack)
                value.SetInstanceID(id);
        }
        else
        {
            if (meta)
                PushMetaFlags(meta);
            value.Transfer(*this);
            if (meta)
                PopMetaFlags();
        }
        return true;
    }
    template <class T>
    bool TransferPPtr(T*& pointer, const char*, TransferMetaFlags meta = 0)
    {
        const InstanceID id = Visit(pointer ? pointer->GetInstanceID() : 0, meta);
        if (m_WriteBack)
            pointer = dynamic_instanceid_cast<T>(InstanceIDToObject(id));
        return true;
    }
    template <class C>
    bool TransferPPtrArray(C& container, const char* name, TransferMetaFlags meta = 0)
    {
        for (auto& p : container)
            TransferPPtr(p, name, meta);
        return true;
    }
    void TransferTypelessData(uint32_t, const char*, TransferMetaFlags = 0) {}
    void TransferTypelessDataBytes(uint32_t, const void*) {}
    template <class T>
    void TransferRoot(T& object)
    {
        object.Transfer(*this);
    }

private:
    InstanceID Visit(InstanceID id, TransferMetaFlags meta)
    {
        if (meta)
            PushMetaFlags(meta);
        const InstanceID result = m_Functor.GenerateInstanceID(id, m_Current);
        if (meta)
            PopMetaFlags();
        return result;
    }

    GenerateIDFunctor& m_Functor;
    dynamic_array<TransferMetaFlags> m_MetaFlags;
    TransferMetaFlags m_Current;
    bool m_WriteBack;
};

// Collects the objects reachable through strong references.
class IDCollectorFunctor : public GenerateIDFunctor
{
public:
    explicit IDCollectorFunctor(std::set<InstanceID>& ids) : m_IDs(ids) {}
    InstanceID GenerateInstanceID(InstanceID id, TransferMetaFlags metaFlags) override;

private:
    std::set<InstanceID>& m_IDs;
};

void CollectReferencedInstanceIDs(Object& object, std::set<InstanceID>& ids);

// Declares the six transfer operations of an engine class; the transfer code
// defines them with VELTO_IMPLEMENT_OBJECT_TRANSFERS.
#define VELTO_IMPLEMENT_OBJECT_TRANSFERS(ClassName)                                                            \
    void ClassName::TransferBinaryWrite(BinaryWriteTransfer& t) { t.TransferRoot(*this); }                     \
    void ClassName::TransferBinaryRead(BinaryReadTransfer& t) { t.TransferRoot(*this); }                       \
    void ClassName::TransferPPtrVisit(PPtrVisitTransfer& t) { t.TransferRoot(*this); }                         \
    void ClassName::TransferTypeTreeBuild(TypeTreeBuildTransfer& t) { t.TransferRoot(*this); }                 \
    void ClassName::TransferSwappedRead(SwappedReadTransfer& t) { t.TransferRoot(*this); }                     \
    void ClassName::TransferTypeCheckedRead(TypeCheckedReadTransfer& t) { t.TransferRoot(*this); }
