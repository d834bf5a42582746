/*
 * Reads one object field by field from a block stream, with every value found through the stored
 * tree instead of a running cursor. A field is a bracket: BeginField looks up the stored node and
 * makes it the current entry of m_Fields, the value is read at that entry's byte position, and
 * EndField closes it. Arrays nest a second bracket, BeginArray and EndArray, inside the field's
 * own. SetupRead must come before TransferRoot, which opens the root and lets the object's
 * Transfer call back into the methods here. A field that isn't stored leaves the caller's value as
 * it was.
 */
#pragma once
// The transfer kind that reads fields stored under another type tree,
// matching them by name and converting their types.
#include "Runtime/objects/serialize/TransferBase.h"
#include "Runtime/objects/serialize/TypeTree.h"

#include <map>
#include <set>
#include <string>
#include <vector>

class TypeCheckedReadTransfer;
// Called between BeginField and EndField: the stored value is the transfer's current field, and
// destination points to a variable of the type the caller asked for, not of the stored type.
typedef bool (*ConversionFunction)(void* destination, TypeCheckedReadTransfer& transfer);

struct TypeCheckedFieldPosition
{
    TypeTreeIterator node;
    // A borrowed pointer, so the caller's type string has to live as long as the field is open.
    const char* expectedType;
    uint64_t bytePosition;
    int version;
    uint64_t childCursor;
    TypeTreeIterator childIterator;
};

// The defaults stand for an empty cache: -1 is no byte position, and 2147483647 is the largest
// int32_t, beyond the last index an array of int32_t size can have.
struct TypeCheckedArrayPosition
{
    int32_t index = 0;
    int64_t cachedBytePosition = -1;
    int32_t cachedIndex = 2147483647;
};

// The value is a set, so a field renamed several times keeps all its former names, and registering
// the same one twice changes nothing.
typedef std::map<std::pair<std::string, std::string>, std::set<std::string>> RenamedFieldMap;

// Where the fields of one stored tree were found, kept from one object of
// the tree to the next: the objects of a class ask for the same fields in
// the same order, and a field behind fixed-size siblings only is found at
// the same distance each time. Tied to one stored tree; one thread.
class TypeCheckedFieldPlan
{
public:
    // One remembered search: parent, start and name are what was asked, found and distance are the
    // answer.
    struct Step
    {
        const char* name = nullptr; // null: free slot
        uint32_t parent = 0;
        uint32_t start = 0; // the child the search began at
        uint32_t found = 0;
        uint32_t distance = 0; // bytes from the search's start to the field
    };
    const Step* Find(uint32_t parent, uint32_t start, const char* name) const;
    void Add(const Step& step);

private:
    // The table sits inside the object and needs no allocation. With 8-byte pointers a Step takes
    // 24 bytes, so a plan is 256 x 24 = 6144 bytes, worth keeping across objects and not making
    // anew for each.
    static constexpr uint32_t kSlots = 256;
    static constexpr uint32_t kProbes = 8;
    static uint32_t Slot(uint32_t parent, uint32_t start, const char* name);
    Step m_Steps[kSlots];
};

class TypeCheckedReadTransfer : public TransferBase
{
public:
    TypeCheckedReadTransfer(TransferFlags flags, MemoryLabel label);
    // Ready for another object as if newly made, keeping the field stacks'
    // storage.
    void Reuse(TransferFlags flags, MemoryLabel label);
    // Constant at compile time, so a Transfer body shared with other transfer kinds can drop its
    // writing branches for this one.
    static constexpr bool IsReading() { return true; }
    static constexpr bool IsWriting() { return false; }
    // plan: kept for stored (and only for it) across reads; may be null.
    void SetupRead(CacheReaderBase* source, uint64_t start, uint64_t size, const TypeTree& stored,
                   BlockStreamReader::HeldBlock* held = nullptr, TypeCheckedFieldPlan* plan = nullptr);
    uint64_t End() { return m_Reader.End(); }
    BlockStreamReader& GetReader() { return m_Reader; }

    // 0 not stored, 1 stored (read through children), 2 stored with a fixed
    // layout at its byte position, -1 stored with another type.
    int BeginField(const char* name, const char* type, ConversionFunction* converter, bool acceptAnyType = false);
    // Due after each BeginField that returned nonzero, -1 included; after a 0 no field was opened
    // and it must not be called.
    void EndField();
    // size carries the container's present size in and the stored count out. When this returns
    // false there is no array to close, and callers leave their container alone.
    bool BeginArray(const char* name, const char* type, int32_t& size);
    void EndArray();
    // Belongs inside an open field and before the version questions below, as the BitField branch
    // of Read does it.
    void SetVersion(int version);
    void SetCurrentTypeName(const char* name);
    bool IsCurrentVersion() const;
    bool IsStoredVersion(int version) const;
    bool IsStoredVersionAtMost(int version) const;
    bool IsVersionOlderThan(int version) const;
    bool DidReadLastField() const { return m_DidRead; }
    // Nothing to pad: a field is read at the byte position of its own entry, so the caller's
    // alignment request has no cursor to move.
    void Align() {}
    // The map is borrowed and must outlive the reads that use it.
    void SetRenamedFields(const RenamedFieldMap* map) { m_RenamedFields = map; }
    // Every name asked for directly below the root goes into names (null: none).
    void RecordTopLevelFields(std::vector<const char*>* names) { m_TopLevelFields = names; }
    uint64_t SkipNode(const TypeTreeIterator& node, uint64_t position);
    const TypeCheckedFieldPosition& CurrentField() const { return m_Fields.back(); }
    // Counts open fields and open arrays together, so it comes back to the same value once every
    // bracket opened in between is closed.
    size_t GetStackDepth() const { return m_Fields.size() + m_Arrays.size(); }

    // Needs an open field whose stored type is T: the bytes are taken as they are, with only their
    // order corrected. Other stored types go through a ConversionFunction.
    template <class T> T ReadAtCurrent()
    {
        T v = m_Reader.ReadAt<T>(m_Fields.back().bytePosition);
        if (IsSwapped())
            SwapEndianBytes(v);
        return v;
    }

    // The meta flags are ignored on reading; the parameter is there so that one Transfer body fits
    // all transfer kinds.
    template <class T> bool Transfer(T& value, const char* name, TransferMetaFlags = 0) { return Read(value, name); }
    // Reads the reference as an instance ID and turns that into a pointer at once. If the field
    // isn't stored, pointer keeps its value.
    template <class T> bool TransferPPtr(T*& pointer, const char* name, TransferMetaFlags = 0)
    {
        InstanceID id = 0;
        if (!ReadReference(id, name, serialize_detail::PPtrTypeName<T>().c_str()))
            return false;
        pointer = dynamic_instanceid_cast<T>(ResolveInstanceIDForRead(id, (m_Flags & kThreadedSerialization) != 0));
        return true;
    }
    template <class C> bool TransferPPtrArray(C& container, const char* name, TransferMetaFlags = 0)
    {
        typedef std::remove_pointer_t<typename C::value_type> Target;
        // Any stored type is accepted for the outer field, as only the Array inside it matters;
        // its elements are checked one by one below.
        if (BeginField(name, "vector", nullptr, true) == 0)
            return false;
        int32_t size = static_cast<int32_t>(container.size());
        if (BeginArray("Array", "Array", size))
        {
            serialize_detail::ResizeContainer(container, static_cast<size_t>(size));
            // Built once for the whole loop, and kept in a named string so that the characters
            // behind c_str() stay alive for every element.
            const std::string type = serialize_detail::PPtrTypeName<Target>();
            for (auto& p : container)
            {
                // Starts at 0 for each element, so a reference that can't be read doesn't take
                // over the ID of the one before.
                InstanceID id = 0;
                ReadReference(id, "data", type.c_str());
                p = dynamic_instanceid_cast<Target>(
                    ResolveInstanceIDForRead(id, (m_Flags & kThreadedSerialization) != 0));
            }
            EndArray();
        }
        EndField();
        return true;
    }
    uint32_t TransferTypelessData(uint32_t& size, const char* name, TransferMetaFlags = 0);
    void TransferTypelessDataBytes(uint32_t size, void* data);
    template <class T> void TransferRoot(T& object)
    {
        // Accepts a root stored under another class name, since the fields below it are matched on
        // their own. Without a stored root the object is not touched.
        if (BeginField("Base", ClassIDToName(object.GetClassID()), nullptr, true) == 0)
            return;
        object.Transfer(*this);
        EndField();
    }

private:
    bool ReadReference(InstanceID& id, const char* name, const char* type);
    bool ReadCount(int32_t& size, uint64_t minElementBytes);
    bool CountFits(int64_t count, uint64_t position, uint64_t elementBytes);

    // Three outcomes: a matching type is read directly, another type goes through the converter,
    // and another type without a converter leaves value alone and returns false. The field was
    // opened in all three, so EndField runs in all three.
    template <class T> bool ReadBasicField(T& value, const char* name)
    {
        ConversionFunction converter = nullptr;
        const int r = BeginField(name, serialize_detail::BasicTypeName<T>(), &converter);
        if (r == 0)
            return false;
        if (r > 0)
        {
            // A bool is read as a byte and compared with zero, because a bool object may hold only
            // 0 or 1; a stored 2 becomes true.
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

    // Picks the way to read from the type of T at compile time. The order counts: the last branch
    // takes whatever is left and expects a Transfer method on it.
    template <class T> bool Read(T& value, const char* name)
    {
        using namespace serialize_detail;
        if constexpr (IsBasic<T>::value)
            return ReadBasicField(value, name);
        else if constexpr (IsString<T>::value)
        {
            if (BeginField(name, "string", nullptr, true) == 0)
                return false;
            // ReadChars works on a std::string, so the text goes through one, filled with the
            // present value first. The caller's string is set only when characters were really
            // read.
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
                // The elements must exist before ReadElements runs, since it writes into them and
                // never grows the container.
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
            // Only the ID is kept here; unlike TransferPPtr, no object is looked up.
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
            // Version 1 data is widened: if bit 0x20 is set, the upper 16 bits are set too. A
            // stored 0x00000021 becomes 0xFFFF0021, while 0x00000001 stays as it is.
            if (ReadBasicField(value.m_Bits, "m_Bits") && versionOne && (value.m_Bits & 0x20))
                value.m_Bits |= 0xFFFF0000u;
            EndField();
            return true;
        }
        else if constexpr (SerializeTraits<T>::kIsValueType)
        {
            if (BeginField(name, SerializeTraits<T>::TypeName(), nullptr, SerializeTraits<T>::kAcceptAnyType) == 0)
                return false;
            // Version 1 is what a type has without saying so, so only other versions are
            // announced, and before the fields are read.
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
            // The nested class reads its own fields through this same object, with the field just
            // opened as their parent.
            value.Transfer(*this);
            EndField();
            return true;
        }
    }

    // Expects value to hold size elements already. Runs of plain numbers are read in one piece
    // where the stored form allows it, everything else element by element.
    template <class C> void ReadElements(C& value, int32_t size)
    {
        using namespace serialize_detail;
        typedef typename IsArray<C>::Element E;
        if (size == 0)
            return;
        // bool is left out because its bytes have to be normalized one at a time, and a
        // std::vector<bool> has no data() to read into.
        if constexpr (IsBasic<E>::value && !std::is_same_v<E, bool>)
        {
            // A matching fixed-size element: the whole run is contiguous.
            ConversionFunction converter = nullptr;
            // Opens element 0 to learn how the elements are stored; the answer decides for the
            // whole array.
            const int r = BeginField("data", BasicTypeName<E>(), &converter);
            if (r == 2 && CurrentField().node->m_ByteSize == static_cast<int32_t>(sizeof(E)))
            {
                // Taken before EndField, which closes the entry it is read from.
                const uint64_t start = CurrentField().bytePosition;
                EndField();
                m_Reader.SetPosition(start);
                // The byte count is formed in 64 bits: 1,500,000,000 elements of four bytes are
                // 6,000,000,000 bytes, too many for 32.
                m_Reader.Read(value.data(), uint64_t(size) * sizeof(E));
                if (IsSwapped() && sizeof(E) > 1)
                    for (auto& e : value)
                        SwapEndianBytes(e);
                return;
            }
            // Element 0 is already open from the probe above, so it is finished here and the loop
            // below starts at 1.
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
    // The field of the current one named name, from its search start on, as
    // the plan remembers it; null when it has no such step.
    TypeTreeIterator FindPlanned(const TypeCheckedFieldPosition& current, const char* name, uint64_t& position) const;
    void RememberFound(const TypeCheckedFieldPosition& current, const TypeTreeIterator& found, uint64_t position,
                       const char* name);

    BlockStreamReader m_Reader;
    uint64_t m_BasePosition;
    uint64_t m_ObjectSize;
    TypeTreeIterator m_StoredRoot;
    dynamic_array<TypeCheckedFieldPosition> m_Fields;
    dynamic_array<TypeCheckedArrayPosition> m_Arrays;
    bool m_DidRead;
    const RenamedFieldMap* m_RenamedFields;
    // Borrowed, and tied to the stored tree given to SetupRead: its steps hold node positions that
    // mean nothing in another tree.
    TypeCheckedFieldPlan* m_Plan = nullptr;
    std::vector<const char*>* m_TopLevelFields = nullptr;
};

// Renamed fields: (type, current name) -> former names.
void RegisterRenamedField(const char* type, const char* formerName, const char* currentName);
const std::set<std::string>* FindRenamedFields(const RenamedFieldMap& map, const char* type, const char* name);
const RenamedFieldMap& GetRenamedFieldRegistry();
// Basic-type conversions, registered while the persistent manager lives.
ConversionFunction LookupBasicTypeConverter(const char* storedType, const char* readType);
void RegisterAllowTypeNameConversions();
void ClearAllowTypeNameConversions();
