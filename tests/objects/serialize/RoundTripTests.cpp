// Every class with a field routine survives a trip through the writer and the
// file reader: the binary read in both byte orders and the type-checked read
// with trees in both stored forms and both byte orders.
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/objects/DelayedCallManager.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/RectTransform.h"
#include "Runtime/objects/TagManager.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/player/BuildSettings.h"
#include "Runtime/player/InputManager.h"
#include "Runtime/player/PlayerSettings.h"
#include "Runtime/player/PlayerTransferTraits.h"
#include "Runtime/player/PreloadData.h"
#include "Runtime/player/ResourceManager.h"
#include "Runtime/player/RuntimeInitializeOnLoadManager.h"
#include "Runtime/player/TimeManager.h"
#include "tests/objects/ObjectTestSupport.h"
#include "tests/objects/serialize/SerializeTestClasses.h"
#include "tests/objects/serialize/SerializeTestSupport.h"

#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <string>

using objects_test::LogCapture;

namespace
{
// Walks a class's field routine as a reader would and gives every field it
// reaches a distinct value: strings and arrays get contents, references the
// given target. Structural lists (0x4000) are left alone.
class FillTransfer
{
public:
    explicit FillTransfer(InstanceID target) : m_Target(target) {}
    static constexpr bool IsReading() { return true; }
    static constexpr bool IsWriting() { return false; }
    TransferFlags GetFlags() const { return 0x4000; }
    void* GetUserData() const { return nullptr; }
    MemoryLabel GetMemoryLabel() const { return kMemBaseObject; }
    // Together the version answers describe data in the current layout, so field routines take
    // their normal path and skip the conversions for older data.
    bool IsVersionOlderThan(int) const { return false; }
    bool IsCurrentVersion() const { return true; }
    bool IsStoredVersion(int) const { return false; }
    void SetVersion(int) {}
    void Align() {}

    // Chooses by type at compile time and calls itself for array elements and nested structs, so
    // one counter runs through the whole object. Field names and flags are ignored.
    template <class T> bool Transfer(T& value, const char* = nullptr, TransferMetaFlags = 0)
    {
        using namespace serialize_detail;
        // Counted up before use, and containers use up a number too. If the first field is an
        // empty array, the array takes 1 and its two elements get 2 and 3.
        ++m_Counter;
        // Every bool becomes true, so two bools cannot be told apart. Other numbers can: at
        // counter 7 a float gets 7.5 and an integer 7 % 100 + 1 = 8. Integers stay within 1 to
        // 100, which fits the narrowest type and is never zero, but they repeat after 100 steps.
        if constexpr (std::is_same_v<T, bool>)
            value = true;
        else if constexpr (IsBasic<T>::value)
            value = static_cast<T>(std::is_floating_point_v<T> ? m_Counter + 0.5 : (m_Counter % 100) + 1);
        else if constexpr (IsString<T>::value)
        {
            const std::string text = "s" + std::to_string(m_Counter);
            SetStringChars(value, text.data(), text.size(), kMemBaseObject);
        }
        else if constexpr (IsArray<T>::value)
        {
            // An empty container would leave its element type untested, so it grows to two. One
            // that already has elements keeps its size and has its elements overwritten.
            if (value.size() == 0)
                ResizeContainer(value, 2);
            for (auto& e : value)
                Transfer(e);
        }
        else if constexpr (IsPPtr<T>::value)
            value.SetInstanceID(m_Target);
        else if constexpr (std::is_same_v<T, Color32>)
            value = Color32(uint8_t(m_Counter), uint8_t(m_Counter + 1), uint8_t(m_Counter + 2), uint8_t(m_Counter + 3));
        else if constexpr (SerializeTraits<T>::kIsValueType)
            SerializeTraits<T>::Transfer(value, *this);
        else
            value.Transfer(*this);
        // Reports the field as found, so a routine that acts only on fields that were present does
        // so here.
        return true;
    }
    // Raw pointer fields and lists of them stay as the constructor left them. That is why
    // Component, whose only field is such a pointer, is exempted from the check against defaults
    // in the test.
    template <class T> bool TransferPPtr(T*&, const char*, TransferMetaFlags = 0) { return true; }
    template <class C> bool TransferPPtrArray(C&, const char*, TransferMetaFlags = 0) { return true; }

private:
    InstanceID m_Target;
    int m_Counter = 0;
};

// Stored references (0, path ID) resolve to the objects the test wrote.
class FileObjects : public PersistentObjectProvider
{
public:
    // Path ID in the test file to live instance. The test refills it for every class.
    std::map<int64_t, InstanceID> byPath;
    void MakeObjectUnpersistent(InstanceID, bool) override {}
    Object* LoadObject(InstanceID) override { return nullptr; }
    // Only finds objects that are already alive. Nothing is loaded on demand, so the test must
    // keep referenced objects alive while it reads.
    Object* GetOrProduceObject(InstanceID id) override { return Object::IDToPointer(id); }
    Object* FindCompletedThreadedObject(InstanceID) override { return nullptr; }
    bool GetStoredClassID(InstanceID, ClassID&) override { return false; }
    LocalObjectID InstanceIDToFileAndPathID(InstanceID) override { return LocalObjectID{0, 0}; }
    InstanceID FileAndPathIDToInstanceID(const LocalObjectID& id) override
    {
        auto it = byPath.find(id.pathID);
        // Only file 0 with a known path resolves. With the test's map {0, 2} gives the target,
        // while {1, 2} and {0, 3} give 0, a null reference.
        return (id.fileID == 0 && it != byPath.end()) ? it->second : 0;
    }
    bool IsExternalStream(const std::string&) override { return false; }
    void SetupInstanceIDRanges() override {}
    bool ListObjectsInFile(const std::string&, std::vector<SerializedObjectEntry>&) override { return false; }
};

// Every call starts a new filler at zero, so the same class gets the same values each time. The
// caller destroys the object.
template <class T> Object* NewFilled(Object* target)
{
    T* object = NewObject<T>();
    FillTransfer fill(target->GetInstanceID());
    object->Transfer(fill);
    return object;
}

// Turns an object into bytes so that any two objects of a class can be compared without an
// equality operator. It sees only what the field routine writes; a member the routine leaves out
// cannot make two images differ.
std::vector<uint8_t> Image(Object& object)
{
    dynamic_array<uint8_t> buffer(kMemTempAlloc);
    WriteObjectToBuffer(object, buffer, 0);
    return std::vector<uint8_t>(buffer.begin(), buffer.end());
}

struct ClassCase
{
    const char* name;
    std::function<Object*(Object* target)> make;
};

struct FileForm
{
    const char* name;
    uint32_t version;
    bool bigEndian;
    // Has two uses: it makes the writer store type trees, and it is the answer expected from the
    // reader about whether a tree was used.
    bool typeChecked;
};
} // namespace

// Fills an object, takes its image, then for each form writes a file, opens it, reads into a new
// object and compares images. Twenty classes in six forms make 120 reads.
TEST(RoundTrip, EveryClassReadsBackEqualThroughEveryPath)
{
    objects_test::EnsureObjectModel();
    const ClassCase classes[] = {
        {"EditorExtension", &NewFilled<EditorExtension>},
        {"GameObject", &NewFilled<Velto::GameObject>},
        {"Component", &NewFilled<Velto::Component>},
        {"Transform", &NewFilled<Transform>},
        {"RectTransform", &NewFilled<UI::RectTransform>},
        {"TagManager", &NewFilled<TagManager>},
        {"DelayedCallManager", &NewFilled<DelayedCallManager>},
        {"TextAsset", &NewFilled<TextAsset>},
        {"MonoScript", &NewFilled<MonoScript>},
        {"MonoBehaviour", &NewFilled<MonoBehaviour>},
        {"MonoManager", &NewFilled<MonoManager>},
        {"TimeManager", &NewFilled<TimeManager>},
        {"InputManager", &NewFilled<InputManager>},
        {"BuildSettings", &NewFilled<BuildSettings>},
        {"PlayerSettings", &NewFilled<PlayerSettings>},
        {"ResourceManager", &NewFilled<ResourceManager>},
        {"RuntimeInitializeOnLoadManager", &NewFilled<RuntimeInitializeOnLoadManager>},
        {"PreloadData", &NewFilled<PreloadData>},
        {"TestReferenceHolder", &NewFilled<serialize_test::TestReferenceHolder>},
        {"TestAllFields",
         [](Object* target) -> Object*
         {
             // Sets its own values instead of going through the filler, which would skip raw
             // pointer fields.
             auto* o = NewObject<serialize_test::TestAllFields>();
             o->Fill(target);
             return o;
         }},
    };
    const FileForm forms[] = {
        {"binary", 15, false, false},
        {"swapped", 15, true, false},
        {"type-checked flat", 15, false, true},
        {"type-checked flat swapped", 15, true, true},
        {"type-checked nested", 11, false, true},
        {"type-checked nested swapped", 11, true, true},
    };
    FileObjects persistence;
    Service<PersistentObjectProvider>::Set(&persistence);
    MonoScript* target = NewObject<MonoScript>();
    target->SetName("Target");
    for (const ClassCase& c : classes)
    {
        Object* source = c.make(target);
        // Taken once, before any file is written, and used as the reference for all six forms.
        const std::vector<uint8_t> expected = Image(*source);
        {
            // The filled values are not the defaults, so an unread field shows.
            Object* fresh = Object::Produce(source->GetClassID(), 0, kMemBaseObject, kCreateObjectDefault);
            // Component's only field is its owner, null in both.
            if (!expected.empty() && std::string(c.name) != "Component")
            {
                // Without this check a reader that reads nothing at all could pass the final
                // comparison. Classes with an empty image are left out, since theirs matches a new
                // object's anyway.
                EXPECT_NE(expected, Image(*fresh)) << c.name;
            }
            DestroySingleObject(fresh);
        }
        // The path IDs 1 and 2 must agree in three places: this map for reading, the reverse map
        // below for writing, and the numbers given to the writer.
        persistence.byPath = {{1, source->GetInstanceID()}, {2, target->GetInstanceID()}};
        const std::map<InstanceID, LocalObjectID> ids = {{source->GetInstanceID(), {0, 1}},
                                                         {target->GetInstanceID(), {0, 2}}};
        for (const FileForm& form : forms)
        {
            SerializedFileWriterOptions options;
            options.version = form.version;
            options.bigEndian = form.bigEndian;
            options.typeTrees = form.typeChecked;
            SerializedFileWriter writer(options);
            if (form.typeChecked)
                serialize_test::AddWithForeignTree(writer, *source, 1, form.bigEndian, ids);
            else
                writer.AddObject(source, 1);
            // The target is stored so that path 2 exists in the file, but only object 1 is read
            // back. References to path 2 resolve to the live target through the map.
            writer.AddObject(target, 2);
            dynamic_array<uint8_t> bytes(kMemTempAlloc);
            ASSERT_TRUE(writer.Write(bytes)) << c.name << " " << form.name;
            int result;
            SerializedFile* file = serialize_test::OpenBytes(bytes, result);
            ASSERT_EQ(0, result) << c.name << " " << form.name;
            // A new object for every form, so values from an earlier read cannot hide a field that
            // this one missed.
            Object* back = Object::Produce(source->GetClassID(), 0, kMemBaseObject, kCreateObjectDefault);
            ASSERT_NE(nullptr, back);
            // Created right before the read, so the messages checked below come from reading and
            // not from writing or opening the file.
            LogCapture log;
            bool withTree = false;
            EXPECT_TRUE(file->ReadObject(1, 0, false, nullptr, &withTree, *back)) << c.name << " " << form.name;
            // Both read paths should give the same image, so the comparison below cannot tell
            // which one ran. This can.
            EXPECT_EQ(form.typeChecked, withTree) << c.name << " " << form.name;
            auto entries = log.Entries();
            // A script component read without a script says so while the world plays.
            if (std::string(c.name) == "MonoBehaviour")
                std::erase_if(entries, [](const auto& e)
                              { return e.message == "The referenced script on this Behaviour is missing!"; });
            EXPECT_TRUE(entries.empty()) << c.name << " " << form.name << ": "
                                         << (entries.empty() ? "" : entries[0].message);
            EXPECT_EQ(expected, Image(*back)) << c.name << " " << form.name;
            // Released within the same pass, while the byte buffer it was opened from still
            // exists.
            file->Release();
            DestroySingleObject(back);
        }
        DestroySingleObject(source);
    }
    DestroySingleObject(target);
    // The provider is a local of this test, so the service must let go of it before it goes out of
    // scope.
    Service<PersistentObjectProvider>::Set(nullptr);
}
