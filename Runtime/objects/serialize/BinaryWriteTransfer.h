/*
 * Turns an object's fields into a flat byte sequence that holds values only, without names or
 * types, so a reader has to consume them in the same order. An object's own Transfer routine calls
 * back into Transfer here, which picks an encoding by type at compile time and recurses through
 * arrays and nested structures. Byte order is applied in WriteBasic, so swapping and the ID mapper
 * have to be set before the first field. CompleteWriting comes last.
 */
#pragma once
// The transfer kind that writes an object's fields to a block stream.
#include "Runtime/objects/serialize/TransferBase.h"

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
    // Fixed answers: a field routine that asks about versions takes its current-version branches
    // here.
    bool IsVersionOlderThan(int) const { return false; }
    bool IsCurrentVersion() const { return true; }
    void SetVersion(int) {}
    void Align() { m_Writer.Align(); }
    // Writes the other byte order (files made for the other kind of machine).
    void SetSwapOutput(bool swap) { m_SwapOutput = swap; }
    void SetIDMapper(WriteIDMapper* mapper) { m_IDMapper = mapper; }
    BlockStreamWriter& GetWriter() { return m_Writer; }
    bool CompleteWriting() { return m_Writer.CompleteWriting(); }

    template <class T> bool Transfer(T& value, const char*, TransferMetaFlags = 0)
    {
        Write(value);
        return true;
    }
    template <class T> bool TransferPPtr(T*& pointer, const char*, TransferMetaFlags = 0)
    {
        WriteReference(pointer ? pointer->GetInstanceID() : 0);
        return true;
    }
    template <class C> bool TransferPPtrArray(C& container, const char*, TransferMetaFlags = 0)
    {
        WriteBasic(static_cast<int32_t>(container.size()));
        for (auto* p : container)
            WriteReference(p ? p->GetInstanceID() : 0);
        return true;
    }
    // Writes the byte count alone; the payload follows through TransferTypelessDataBytes, which
    // does no byte swapping.
    void TransferTypelessData(uint32_t size, const char*, TransferMetaFlags = 0)
    {
        WriteBasic(static_cast<int32_t>(size));
    }
    void TransferTypelessDataBytes(uint32_t size, const void* data)
    {
        m_Writer.Write(data, size);
        m_Writer.Align();
    }
    template <class T> void TransferRoot(T& object) { object.Transfer(*this); }

    // Takes the value by copy, so swapping leaves the caller's object unchanged.
    template <class T> void WriteBasic(T value)
    {
        if (m_SwapOutput)
            SwapEndianBytes(value);
        m_Writer.WriteValue(value);
    }
    void WriteReference(InstanceID id)
    {
        // Without remapping the instance ID itself goes out as fileID, with pathID 0.
        LocalObjectID local = {id, 0};
        if (NeedsInstanceIDRemapping())
            local = m_IDMapper ? m_IDMapper->InstanceIDToLocal(id) : InstanceIDToFileAndPathID(id);
        WriteBasic(local.fileID);
        WriteBasic(local.pathID);
    }

private:
    template <class T> void Write(T& value)
    {
        using namespace serialize_detail;
        // A lone bool takes one byte and no padding; Align has to be called separately where
        // padding is wanted.
        if constexpr (std::is_same_v<T, bool>)
            WriteBasic(static_cast<uint8_t>(value ? 1 : 0));
        else if constexpr (IsBasic<T>::value)
            WriteBasic(value);
        else if constexpr (IsString<T>::value)
        {
            const char* data;
            size_t size;
            GetStringChars(value, data, size);
            // Byte count, characters, then zeros to a multiple of four: from an aligned position,
            // 3 characters take 4 + 3 + 1 = 8 bytes.
            WriteBasic(static_cast<int32_t>(size));
            m_Writer.Write(data, size);
            m_Writer.Align();
        }
        else if constexpr (IsArray<T>::value)
        {
            typedef typename IsArray<T>::Element E;
            WriteBasic(static_cast<int32_t>(value.size()));
            // bool elements go one by one below, so that each is written as exactly 0 or 1.
            if constexpr (IsBasic<E>::value && !std::is_same_v<E, bool>)
            {
                if (!m_SwapOutput)
                    m_Writer.Write(value.data(), value.size() * sizeof(E));
                else
                    for (E e : value)
                        WriteBasic(e);
                // Padding follows the whole array, not each element: three uint16_t values take 4
                // + 6 + 2 = 12 bytes from an aligned start.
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
    // Not owned, and consulted only when remapping is needed; null falls back to
    // InstanceIDToFileAndPathID.
    WriteIDMapper* m_IDMapper = nullptr;
};
