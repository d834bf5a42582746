/*
 * Reads fields strictly in the order in which a class's Transfer function asks for them, choosing
 * the stored form of each from its C++ type at compile time. TransferRoot starts the object's
 * Transfer, which calls back into Transfer for each field, and nested values recurse through Read.
 * All of it advances one shared block reader, so a field read with the wrong size or without its
 * padding shifts everything after it. Counts are checked against the bytes left before containers
 * are resized.
 */
#pragma once
// The transfer kinds that read an object's fields from a block stream, in
// this machine's byte order or the other.
#include "Runtime/objects/serialize/TransferBase.h"

// The plain and the byte-swapped reader share everything but the reversal.
template <bool kSwap> class StreamedReadTransfer : public TransferBase
{
public:
    StreamedReadTransfer(TransferFlags flags, MemoryLabel label) : TransferBase(flags, label) {}
    static constexpr bool IsReading() { return true; }
    static constexpr bool IsWriting() { return false; }
    // The stream carries no version numbers, so these answers are fixed and a class takes its path
    // for the current layout.
    bool IsVersionOlderThan(int) const { return false; }
    bool IsCurrentVersion() const { return true; }
    bool IsStoredVersion(int) const { return false; }
    void SetVersion(int) {}
    void Align() { m_Reader.Align(); }
    BlockStreamReader& GetReader() { return m_Reader; }

    // The field name is ignored: only the order of the calls decides which bytes a field gets.
    template <class T> bool Transfer(T& value, const char*, TransferMetaFlags = 0)
    {
        Read(value);
        return true;
    }
    template <class T> bool TransferPPtr(T*& pointer, const char*, TransferMetaFlags = 0)
    {
        pointer = dynamic_instanceid_cast<T>(ReadReferencedObject());
        return true;
    }
    template <class C> bool TransferPPtrArray(C& container, const char*, TransferMetaFlags = 0)
    {
        // A stored reference takes 12 bytes, 4 for the file ID and 8 for the path ID, so with 100
        // bytes left a count above 8 is refused.
        const int32_t count = ReadCount(12);
        serialize_detail::ResizeContainer(container, static_cast<size_t>(count));
        for (auto& p : container)
        {
            typedef std::remove_pointer_t<std::remove_reference_t<decltype(p)>> Target;
            p = dynamic_instanceid_cast<Target>(ReadReferencedObject());
        }
        return true;
    }
    // Reads only the length. TransferTypelessDataBytes must follow with the same size to consume
    // the bytes and their padding.
    uint32_t TransferTypelessData(uint32_t& size, const char*, TransferMetaFlags = 0)
    {
        size = static_cast<uint32_t>(ReadCount(1));
        return size;
    }
    void TransferTypelessDataBytes(uint32_t size, void* data)
    {
        // Without a destination the bytes are skipped, so the stream ends at the same position
        // either way.
        if (data)
            m_Reader.Read(data, size);
        else
            m_Reader.Skip(size);
        m_Reader.Align();
    }
    template <class T> void TransferRoot(T& object) { object.Transfer(*this); }

    template <class T> T ReadBasic()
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
    // Both parts are consumed even when no remapping is needed. In that case the file ID field
    // itself holds the instance ID and the path ID is dropped.
    InstanceID ReadReference()
    {
        LocalObjectID local;
        local.fileID = ReadBasic<int32_t>();
        local.pathID = ReadBasic<int64_t>();
        if (NeedsInstanceIDRemapping())
            // Path 0 is the null reference in every file: nothing to look up.
            return local.pathID == 0 ? 0 : FileAndPathIDToInstanceID(local);
        return local.fileID;
    }

private:
    Object* ReadReferencedObject()
    {
        const InstanceID id = ReadReference();
        return id == 0 ? nullptr : ResolveInstanceIDForRead(id, (m_Flags & kThreadedSerialization) != 0);
    }
    // The order of the branches matters, as special cases come before the general ones. Color32 is
    // four single bytes and is not reversed. Packed floats are read whole only in the plain
    // reader; the swapped one goes on to their own transfer so that each float is reversed
    // separately.
    template <class T> void Read(T& value)
    {
        using namespace serialize_detail;
        // Going through a byte turns any nonzero value into true, instead of placing an arbitrary
        // bit pattern in a bool.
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
            // Padding follows the characters: from an aligned start, a string of 5 takes 4 + 5 + 3
            // = 12 bytes.
            m_Reader.Align();
        }
        else if constexpr (IsArray<T>::value)
        {
            typedef typename IsArray<T>::Element E;
            if constexpr (IsBasic<E>::value && !std::is_same_v<E, bool>)
            {
                if (m_Reader.HasActiveResourceImage())
                {
                    // With a resource image active, the stream holds a size and an offset in place
                    // of the elements, so neither elements nor padding are read from it.
                    ReadFromResourceImage(value);
                    return;
                }
                const int32_t count = ReadCount(sizeof(E));
                // The read fills every byte, or zeroes them when it fails.
                ResizeContainerForOverwrite(value, static_cast<size_t>(count));
                m_Reader.Read(value.data(), static_cast<uint64_t>(count) * sizeof(E));
                // The elements arrive in one block read and are reversed in place afterwards;
                // single bytes need no reversal.
                if constexpr (kSwap && sizeof(E) > 1)
                    for (auto& e : value)
                        SwapEndianBytes(e);
                // Only elements below 4 bytes can end off a 4-byte boundary: three 16-bit values
                // take 6 bytes and need 2 of padding.
                if constexpr (sizeof(E) < 4)
                    m_Reader.Align();
            }
            else
            {
                // Elements here can vary in size, so the count is checked against just one byte
                // for each.
                const int32_t count = ReadCount(1);
                ResizeContainer(value, static_cast<size_t>(count));
                for (auto& e : value)
                    Read(e);
                // Of the basic types only bool reaches this branch, the others having been read in
                // bulk above.
                if constexpr (IsBasic<E>::value && sizeof(E) < 4)
                    m_Reader.Align();
            }
        }
        else if constexpr (IsPPtr<T>::value)
            value.SetInstanceID(ReadReference());
        else if constexpr (std::is_same_v<T, Color32>)
            m_Reader.Read(&value, 4);
        else if constexpr (!kSwap && IsPackedFloats<T>::value)
            m_Reader.ReadValue(value);
        else if constexpr (SerializeTraits<T>::kIsValueType)
            SerializeTraits<T>::Transfer(value, *this);
        else
            value.Transfer(*this);
    }

    // Fills the array from the resource image. The stored size counts elements, not bytes, and a
    // null result leaves the container empty.
    template <class C> void ReadFromResourceImage(C& value)
    {
        typedef typename serialize_detail::IsArray<C>::Element E;
        const uint32_t size = ReadBasic<uint32_t>();
        const uint32_t offset = ReadBasic<uint32_t>();
        // The product is formed in 64 bits: 0x40000000 elements of 4 bytes would come out as 0 in
        // 32 bits.
        const uint8_t* data = m_Reader.GetResourceImageData(offset, uint64_t(size) * sizeof(E));
        if (data == nullptr)
        {
            serialize_detail::ResizeContainer(value, 0);
            return;
        }
        serialize_detail::ResizeContainerForOverwrite(value, size);
        std::memcpy(value.data(), data, size_t(size) * sizeof(E));
        // Reverses the copy in the container, leaving the image's own bytes as they are.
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

// For files stored in the opposite byte order; classes transfer through it with the same calls as
// through the plain reader.
class SwappedReadTransfer : public StreamedReadTransfer<true>
{
public:
    using StreamedReadTransfer<true>::StreamedReadTransfer;
};
