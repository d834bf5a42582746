/*
 * Describes script classes twice, as C++ structs with the managed memory layout and as
 * registrations that give the runtime their names, field offsets and flags. StartScriptFields
 * writes the metadata, starts the runtime, gives the list fields their element types and installs
 * the class table. It must succeed before Class, NewInstance or NewArrayOf are used. A field left
 * out of the registration is invisible to serialization, so struct and registration have to be
 * changed together.
 */
#pragma once
// The fixed set of script classes the script-field tests, the fuzz target and
// the benchmark use, with the engine's serialization classes they need
// (MonoBehaviour, curves, gradients, offsets, attributes, the callback
// interface) in "ScriptFieldTests.dll". Include from exactly one source file
// per program: it holds the registration block.
#include "tests/support/ProcessTempFolder.h"
#include "Platform/ambrel/ClassBuilder.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingLookup.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/serialization/ScriptingTransferCommands.h"
#include "core/log/StartupShutdown.h"
#include "core/math/AnimationCurve.h"
#include "core/math/Gradient.h"
#include "Runtime/objects/BaseObject.h"
#include "Runtime/objects/ClassRegistry.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/MessageHandler.h"
#include "Runtime/objects/serialize/TypeCheckedReadTransfer.h"
#include "Runtime/player/RegistrationLists.h"
#include "managed/engine-api/MathTypes.h"

#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <unistd.h>
#include <unordered_set>
#include <vector>

namespace scriptfields
{
using ambrel::ArrayOf;
using ambrel::String;

// The common head of all script components here. These two fields are not registered in this file,
// but they take up space, so the offsets of derived fields depend on them.
struct EngineObjectBase : ambrel::Object
{
    int32_t instanceID;
    void* cachedPtr;
};

// A value type with no object header: inside a script it is just the four bytes of its mask.
struct LayerMask
{
    int32_t m_Mask;
};

// Natives owned by managed objects are freed by their finalizers, which need
// not run before the process ends; the list keeps them reachable until then
// so the leak checker does not take them for leaks.
struct LiveNatives
{
    std::mutex lock;
    std::unordered_set<void*> natives;
};
inline LiveNatives& GetLiveNatives()
{
    static LiveNatives* live = new LiveNatives; // never destroyed: finalizers may run late
    return *live;
}

// A managed object that owns one native N through a raw pointer. Ctor creates the native and
// Finalize deletes it, so an instance allocated without running its constructor has no native of
// its own.
template <class N> struct NativeHolder : ambrel::Object
{
    N* native;
    void Ctor()
    {
        native = new N();
        // Listed under the lock because finalizers may run on another thread while a test is still
        // creating objects.
        LiveNatives& live = GetLiveNatives();
        std::lock_guard<std::mutex> guard(live.lock);
        live.natives.insert(native);
    }
    static void Finalize(ambrel::Object* o)
    {
        N* native = static_cast<NativeHolder*>(o)->native;
        {
            // Taken off the list before the delete, so the list never holds a freed pointer. The
            // inner block ends the lock first, and N's destructor runs without it.
            LiveNatives& live = GetLiveNatives();
            std::lock_guard<std::mutex> guard(live.lock);
            live.natives.erase(native);
        }
        delete native;
    }
};
// Each instantiation has its own Ctor and Finalize, which the registration below takes by address.
typedef NativeHolder<AnimationCurve> ManagedCurve;
typedef NativeHolder<Gradient> ManagedGradient;
typedef NativeHolder<RectOffset> ManagedRectOffset;

// The three enums differ in underlying type, so enum fields of four, one and eight bytes are
// covered; a reader that assumed four would go wrong on Small and Wide.
enum class Mode : int32_t
{
    kOff,
    kOn
};
enum class Small : uint8_t
{
    kA,
    kB
};
enum class Wide : int64_t
{
    kA
};

// Has no ambrel::Object base, so it is stored inline: in Everything as a field and in structs as
// consecutive elements.
struct Point
{
    float x;
    int32_t y;
};

struct Target : EngineObjectBase
{
    int32_t tag;
};
// Has the same layout as Target, so only the managed class tells the two apart when a reference is
// checked.
struct Other : EngineObjectBase
{
    int32_t tag;
};

// Not an engine object, so it is serialized through its own fields as nested data, while its
// target is a reference to a component.
struct Inner : ambrel::Object
{
    int32_t a;
    String* s;
    ArrayOf<int32_t>* values;
    Target* target;
};

// Every element kind, arrays, lists, nested values and fields that are not
// serialized.
struct Everything : EngineObjectBase
{
    // The narrow fields come first and in mixed sizes, so their offsets include alignment padding;
    // the registration takes offsets from the members instead of adding up sizes.
    bool flag;
    uint8_t b;
    int8_t sb;
    char16_t c;
    int16_t sh;
    uint16_t ush;
    int32_t i;
    uint32_t ui;
    int64_t l;
    uint64_t ul;
    float f;
    double d;
    String* str;
    VeltoEngine::Vector3 v3;
    VeltoEngine::Vector2 v2;
    VeltoEngine::Vector4 v4;
    VeltoEngine::Rect rect;
    VeltoEngine::Quaternion q;
    VeltoEngine::Matrix4x4 m;
    VeltoEngine::Bounds bounds;
    VeltoEngine::Color color;
    VeltoEngine::Color32 c32;
    LayerMask mask;
    // Registered under their enum classes, so the transfer has to find the underlying type to know
    // the width.
    Mode mode;
    Small small;
    Wide wide;
    // References to managed wrappers; the data itself sits in the native object behind each one's
    // pointer.
    ManagedCurve* curve;
    ManagedGradient* gradient;
    ManagedRectOffset* offset;
    Target* target;
    ArrayOf<int32_t>* ints;
    ArrayOf<uint8_t>* bytes;
    ArrayOf<String*>* strings;
    ArrayOf<VeltoEngine::Vector3>* points;
    // The C++ type says nothing about the elements. SetListElement makes this a list of Int32 and
    // innerList a list of Inner once the runtime is up.
    ambrel::List* intList;
    // Elements are references to components, whereas those of inners are nested objects and those
    // of structs lie inline in the array.
    ArrayOf<Target*>* targets;
    ArrayOf<Inner*>* inners;
    ambrel::List* innerList;
    ArrayOf<Point>* structs;
    ArrayOf<ManagedCurve*>* curves;
    Inner* inner;
    Point point;
    int32_t hidden;    // private: not serialized
    // Private like hidden; only the attribute in the registration makes the difference between the
    // two.
    int32_t kept;      // private with SerializeField
    int32_t readOnly;  // init-only
    int32_t transient; // not serialized
    // A delegate field, one of the kinds that serialization leaves out.
    ambrel::Delegate* callback;
    // An array of arrays: the element is itself an array object, unlike the flat ints.
    ArrayOf<ArrayOf<int32_t>*>* jagged;
};

// Serialization callbacks around the fields.
struct Callbacks : EngineObjectBase
{
    // The only field of this class that is registered. The counters below are plain C++ members,
    // so loading can't overwrite them.
    int32_t value;
    // Copies value at the moment of the callback. If 7 is stored, 7 here proves that the fields
    // were read before OnAfterDeserialize ran; an earlier call would have copied the old value.
    int32_t seenAtAfter;
    int32_t beforeCalls;
    int32_t afterCalls;
    void OnBeforeSerialize() { ++beforeCalls; }
    void OnAfterDeserialize()
    {
        ++afterCalls;
        seenAtAfter = value;
    }
};
// Declares neither the interface nor the methods, so its callbacks are found only if the check
// includes base classes.
struct DerivedCallbacks : Callbacks
{
    int32_t extra;
};

// Two classes holding each other: cut at the depth limit.
struct Pong;
// Both classes are serializable and hold each other as nested data, so their layout has no natural
// end: ping.pong.ping and so on.
struct Ping : ambrel::Object
{
    int32_t v;
    Pong* pong;
};
struct Pong : ambrel::Object
{
    int32_t w;
    Ping* ping;
};
// The component through which the pair is reached; Ping and Pong themselves are not engine
// objects.
struct Cycle : EngineObjectBase
{
    Ping* ping;
};

// One class in two builds: the stored data of the old one is read into the
// new one through the type tree of the old.
struct VersionOld : EngineObjectBase
{
    // Same name and type in both builds, the plain case against which the others can be compared.
    int32_t keep;
    // Has no counterpart in VersionNew, so its stored bytes must be skipped without shifting the
    // fields after it.
    int32_t removed;
    // The new build calls its field newName. By name alone, this is one field dropped and another
    // one added.
    int32_t oldName;
    // Read into an int64_t, so the stored four bytes can't simply be copied over the new field.
    int32_t widened;
    // Turns from a 16-bit integer into a float: a stored 3 has to become 3.0, not the same bits.
    int16_t narrow;
    String* str;
    // The elements widen from two to four bytes, so each one needs converting, not just the array
    // as a whole.
    ArrayOf<int16_t>* shorts;
    // Becomes a String in the new build. This field and the next keep their names but change to a
    // type of another kind.
    int32_t textWasInt;
    int32_t arrayWasInt;
};
struct VersionNew : EngineObjectBase
{
    int32_t keep;
    int32_t newName;
    int64_t widened;
    float narrow;
    // Not in the old data; it comes between fields that are, so matching by position would go
    // wrong from here on.
    int32_t added;
    String* str;
    ArrayOf<int32_t>* shorts;
    String* textWasInt;
    ArrayOf<int32_t>* arrayWasInt;
    // References without stored data, next to the number added, so a read has to settle what a
    // missing string and a missing array become.
    String* notStored;
    ArrayOf<int32_t>* notStoredArray;
};

// A typical game script: numbers, text, arrays, a list of nested objects, a
// nested object and references.
struct SceneScript : EngineObjectBase
{
    int32_t id;
    int32_t hitPoints;
    float speed;
    bool active;
    String* label;
    VeltoEngine::Vector3 offset;
    ArrayOf<int32_t>* levels;
    ArrayOf<String*>* tags;
    // Its element type, Inner, is supplied by SetListElement like those of the lists in
    // Everything.
    ambrel::List* parts;
    Inner* settings;
    Target* target;
    ArrayOf<Target*>* links;
};
} // namespace scriptfields

// One managed name per C++ type. EngineObjectBase is registered under three names below, and a
// member of that type would count as MonoBehaviour.
AMBREL_MANAGED_NAME(scriptfields::SceneScript, "Tests", "SceneScript")
AMBREL_MANAGED_NAME(scriptfields::EngineObjectBase, "VeltoEngine", "MonoBehaviour")
AMBREL_MANAGED_NAME(scriptfields::ManagedCurve, "VeltoEngine", "AnimationCurve")
AMBREL_MANAGED_NAME(scriptfields::ManagedGradient, "VeltoEngine", "Gradient")
AMBREL_MANAGED_NAME(scriptfields::ManagedRectOffset, "VeltoEngine", "RectOffset")
AMBREL_MANAGED_NAME(scriptfields::LayerMask, "VeltoEngine", "LayerMask")
AMBREL_MANAGED_NAME(scriptfields::Mode, "Tests", "Mode")
AMBREL_MANAGED_NAME(scriptfields::Small, "Tests", "Small")
AMBREL_MANAGED_NAME(scriptfields::Wide, "Tests", "Wide")
AMBREL_MANAGED_NAME(scriptfields::Point, "Tests", "Point")
AMBREL_MANAGED_NAME(scriptfields::Target, "Tests", "Target")
AMBREL_MANAGED_NAME(scriptfields::Other, "Tests", "Other")
AMBREL_MANAGED_NAME(scriptfields::Inner, "Tests", "Inner")
AMBREL_MANAGED_NAME(scriptfields::Everything, "Tests", "Everything")
AMBREL_MANAGED_NAME(scriptfields::Callbacks, "Tests", "Callbacks")
AMBREL_MANAGED_NAME(scriptfields::DerivedCallbacks, "Tests", "DerivedCallbacks")
AMBREL_MANAGED_NAME(scriptfields::Ping, "Tests", "Ping")
AMBREL_MANAGED_NAME(scriptfields::Pong, "Tests", "Pong")
AMBREL_MANAGED_NAME(scriptfields::Cycle, "Tests", "Cycle")
AMBREL_MANAGED_NAME(scriptfields::VersionOld, "Tests", "VersionOld")
AMBREL_MANAGED_NAME(scriptfields::VersionNew, "Tests", "VersionNew")

AMBREL_REGISTER(ScriptFieldTestClasses)
{
    using namespace ambrel;
    using namespace scriptfields;
    // All classes of this file go into this one image, including those in the VeltoEngine
    // namespace, so the image is also where MonoBehaviour is found.
    const char* dll = "ScriptFieldTests.dll";
    // Nested classes need the serializable flag to be stored by their fields; components get by
    // without it through their parent.
    const uint32_t kSerializableClass = kTypePublic | kTypeSerializable;
    // The chain runs from Component through Behaviour to MonoBehaviour, while ScriptableObject
    // hangs directly below Object. All three share one C++ layout because they add no fields.
    DefineClass<EngineObjectBase>(dll, "VeltoEngine", "Behaviour").Parent("VeltoEngine", "Component");
    DefineClass<EngineObjectBase>(dll, "VeltoEngine", "MonoBehaviour").Parent("VeltoEngine", "Behaviour");
    DefineClass<EngineObjectBase>(dll, "VeltoEngine", "ScriptableObject").Parent("VeltoEngine", "Object");
    DefineValueType<LayerMask>(dll, "VeltoEngine", "LayerMask").Field("m_Mask", &LayerMask::m_Mask, kFieldPrivate);
    // The pointer is registered under the name m_Ptr, not native. The finalizer has to be
    // registered too, or the native would never be deleted.
    DefineClass<ManagedCurve>(dll, "VeltoEngine", "AnimationCurve")
        .Field("m_Ptr", &ManagedCurve::native, kFieldPrivate)
        .Method<&ManagedCurve::Ctor>(".ctor")
        .Finalizer(&ManagedCurve::Finalize);
    DefineClass<ManagedGradient>(dll, "VeltoEngine", "Gradient")
        .Field("m_Ptr", &ManagedGradient::native, kFieldPrivate)
        .Method<&ManagedGradient::Ctor>(".ctor")
        .Finalizer(&ManagedGradient::Finalize);
    DefineClass<ManagedRectOffset>(dll, "VeltoEngine", "RectOffset")
        .Field("m_Ptr", &ManagedRectOffset::native, kFieldPrivate)
        .Method<&ManagedRectOffset::Ctor>(".ctor")
        .Finalizer(&ManagedRectOffset::Finalize);
    // Attributes act as markers only, so they need no struct: the size of a bare object is enough.
    DefineClass(dll, "VeltoEngine", "SerializeField", sizeof(ambrel::Object)).Parent("System", "Attribute");
    DefineClass(dll, "VeltoEngine", "SerializePrivateVariables", sizeof(ambrel::Object)).Parent("System", "Attribute");
    // The exact names and the empty parameter lists matter, because StartScriptFields looks both
    // methods up on this interface.
    DefineInterface(dll, "VeltoEngine", "ISerializationCallbackReceiver")
        .AbstractMethod("OnBeforeSerialize", TypeRef{"System", "Void"}, {})
        .AbstractMethod("OnAfterDeserialize", TypeRef{"System", "Void"}, {});
    DefineClass<ambrel::Delegate>(dll, "Tests", "Notify").Parent("System", "MulticastDelegate");

    DefineEnum<int32_t>(dll, "Tests", "Mode");
    DefineEnum<uint8_t>(dll, "Tests", "Small");
    DefineEnum<int64_t>(dll, "Tests", "Wide");
    // A struct also needs the serializable flag before its fields are stored.
    DefineValueType<Point>(dll, "Tests", "Point").Flags(kTypeSerializable).Field("x", &Point::x).Field("y", &Point::y);
    DefineClass<Target>(dll, "Tests", "Target").Parent("VeltoEngine", "MonoBehaviour").Field("tag", &Target::tag);
    DefineClass<Other>(dll, "Tests", "Other").Parent("VeltoEngine", "MonoBehaviour").Field("tag", &Other::tag);
    DefineClass<Inner>(dll, "Tests", "Inner")
        .Flags(kSerializableClass)
        .Field("a", &Inner::a)
        .Field("s", &Inner::s)
        .Field("values", &Inner::values)
        .Field("target", &Inner::target);
    // FieldAttribute applies to the field registered just before it, so its line has to stay
    // directly after kept. The lists, the delegate and the jagged array name their type explicitly
    // because the C++ member type alone does not give it.
    DefineClass<Everything>(dll, "Tests", "Everything")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("flag", &Everything::flag)
        .Field("b", &Everything::b)
        .Field("sb", &Everything::sb)
        .Field("c", &Everything::c)
        .Field("sh", &Everything::sh)
        .Field("ush", &Everything::ush)
        .Field("i", &Everything::i)
        .Field("ui", &Everything::ui)
        .Field("l", &Everything::l)
        .Field("ul", &Everything::ul)
        .Field("f", &Everything::f)
        .Field("d", &Everything::d)
        .Field("str", &Everything::str)
        .Field("v3", &Everything::v3)
        .Field("v2", &Everything::v2)
        .Field("v4", &Everything::v4)
        .Field("rect", &Everything::rect)
        .Field("q", &Everything::q)
        .Field("m", &Everything::m)
        .Field("bounds", &Everything::bounds)
        .Field("color", &Everything::color)
        .Field("c32", &Everything::c32)
        .Field("mask", &Everything::mask)
        .Field("mode", &Everything::mode)
        .Field("small", &Everything::small)
        .Field("wide", &Everything::wide)
        .Field("curve", &Everything::curve)
        .Field("gradient", &Everything::gradient)
        .Field("offset", &Everything::offset)
        .Field("target", &Everything::target)
        .Field("ints", &Everything::ints)
        .Field("bytes", &Everything::bytes)
        .Field("strings", &Everything::strings)
        .Field("points", &Everything::points)
        .FieldOfType("intList", TypeRef{"System.Collections.Generic", "List`1"},
                     detail::MemberOffset(&Everything::intList))
        .Field("targets", &Everything::targets)
        .Field("inners", &Everything::inners)
        .FieldOfType("innerList", TypeRef{"System.Collections.Generic", "List`1"},
                     detail::MemberOffset(&Everything::innerList))
        .Field("structs", &Everything::structs)
        .Field("curves", &Everything::curves)
        .Field("inner", &Everything::inner)
        .Field("point", &Everything::point)
        .Field("hidden", &Everything::hidden, kFieldPrivate)
        .Field("kept", &Everything::kept, kFieldPrivate)
        .FieldAttribute("VeltoEngine", "SerializeField")
        .Field("readOnly", &Everything::readOnly, kFieldPublic | kFieldInitOnly)
        .Field("transient", &Everything::transient, kFieldPublic | kFieldNotSerialized)
        .FieldOfType("callback", TypeRef{"Tests", "Notify"}, detail::MemberOffset(&Everything::callback))
        .FieldOfType("jagged", TypeRef{"System", "Int32", 2}, detail::MemberOffset(&Everything::jagged));
    // The callbacks are virtual so that they can fill the interface's slots and be reached through
    // its methods. The counters are left out here on purpose of the test: only value is a
    // serialized field.
    DefineClass<Callbacks>(dll, "Tests", "Callbacks")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Implements("VeltoEngine", "ISerializationCallbackReceiver")
        .Field("value", &Callbacks::value)
        .Method<&Callbacks::OnBeforeSerialize>("OnBeforeSerialize", kMethodPublic | kMethodVirtual)
        .Method<&Callbacks::OnAfterDeserialize>("OnAfterDeserialize", kMethodPublic | kMethodVirtual);
    // Naming Callbacks as the parent brings along value and the interface; only extra is new.
    DefineClass<DerivedCallbacks>(dll, "Tests", "DerivedCallbacks")
        .Parent("Tests", "Callbacks")
        .Field("extra", &DerivedCallbacks::extra);
    DefineClass<Ping>(dll, "Tests", "Ping").Flags(kSerializableClass).Field("v", &Ping::v).Field("pong", &Ping::pong);
    DefineClass<Pong>(dll, "Tests", "Pong").Flags(kSerializableClass).Field("w", &Pong::w).Field("ping", &Pong::ping);
    // The cycle itself is registered above with two ordinary fields, which works because types are
    // named and need not be complete at that point.
    DefineClass<Cycle>(dll, "Tests", "Cycle").Parent("VeltoEngine", "MonoBehaviour").Field("ping", &Cycle::ping);
    DefineClass<VersionOld>(dll, "Tests", "VersionOld")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("keep", &VersionOld::keep)
        .Field("removed", &VersionOld::removed)
        .Field("oldName", &VersionOld::oldName)
        .Field("widened", &VersionOld::widened)
        .Field("narrow", &VersionOld::narrow)
        .Field("str", &VersionOld::str)
        .Field("shorts", &VersionOld::shorts)
        .Field("textWasInt", &VersionOld::textWasInt)
        .Field("arrayWasInt", &VersionOld::arrayWasInt);
    DefineClass<SceneScript>(dll, "Tests", "SceneScript")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("id", &SceneScript::id)
        .Field("hitPoints", &SceneScript::hitPoints)
        .Field("speed", &SceneScript::speed)
        .Field("active", &SceneScript::active)
        .Field("label", &SceneScript::label)
        .Field("offset", &SceneScript::offset)
        .Field("levels", &SceneScript::levels)
        .Field("tags", &SceneScript::tags)
        .FieldOfType("parts", TypeRef{"System.Collections.Generic", "List`1"},
                     detail::MemberOffset(&SceneScript::parts))
        .Field("settings", &SceneScript::settings)
        .Field("target", &SceneScript::target)
        .Field("links", &SceneScript::links);
    // The fields follow the struct's order, which is not that of VersionOld, so old data can only
    // be matched by name.
    DefineClass<VersionNew>(dll, "Tests", "VersionNew")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("keep", &VersionNew::keep)
        .Field("newName", &VersionNew::newName)
        .Field("widened", &VersionNew::widened)
        .Field("narrow", &VersionNew::narrow)
        .Field("added", &VersionNew::added)
        .Field("str", &VersionNew::str)
        .Field("shorts", &VersionNew::shorts)
        .Field("textWasInt", &VersionNew::textWasInt)
        .Field("arrayWasInt", &VersionNew::arrayWasInt)
        .Field("notStored", &VersionNew::notStored)
        .Field("notStoredArray", &VersionNew::notStoredArray);
}

namespace scriptfields
{
// Searches all images, so the caller need not know whether a class comes from this file's dll or
// from another one.
inline ScriptingClassPtr Class(const char* nameSpace, const char* name)
{
    return reinterpret_cast<ScriptingClassPtr>(ambrel::FindClassInAnyImage(nameSpace, name));
}
inline ScriptingClassPtr TestClass(const char* name)
{
    return Class("Tests", name);
}

// One table for the whole program. It is static because the scripting manager is given its
// address.
inline CommonScriptingClasses& Common()
{
    static CommonScriptingClasses table;
    return table;
}

// Gives a List`1 field its element type (registrations name only the
// generic definition).
inline void SetListElement(const char* className, const char* field, const char* elementNs, const char* elementName)
{
    // The class and field must already be registered under these names; the result is used without
    // a check.
    auto* f = reinterpret_cast<ambrel::Field*>(ScriptingClassGetFieldByName(TestClass(className), field));
    ambrel::Class* definition = ambrel::FindClass(ambrel::GetCorlib(), "System.Collections.Generic", "List`1");
    ambrel::Class* element = ambrel::FindClassInAnyImage(elementNs, elementName);
    // Points the field at the type stored inside the generic instance, for example List`1 of Int32
    // for Everything's intList. Code that reads the field's type afterwards sees the element
    // class.
    f->type = &ambrel::GetGenericInstance(definition, {element})->byValue;
}

// Starts the object model and the runtime once, then installs the image list
// and the common classes of these tests as the scripting manager's.
inline bool StartScriptFields()
{
    static bool started = false;
    // Static for the same reason as the class table: its address outlives this call.
    static std::vector<ScriptingImagePtr> images;
    if (!started)
    {
        StartObjectModelClasses();
        RegisterAllowTypeNameConversions();
        const std::filesystem::path root = velto::test::MakeProcessTempFolder("velto-scriptfields");
        std::filesystem::create_directories(root / "Metadata");
        std::string error;
        // The runtime is started from this folder next, so the metadata has to be on disk before
        // that.
        if (!ambrel::WriteMetadataFile((root / "Metadata" / "global-metadata.dat").c_str(), &error))
        {
            std::fprintf(stderr, "metadata: %s\n", error.c_str());
            return false;
        }
        const char* argv[] = {""};
        // A failure returns with started still false, so the next call goes through the whole
        // block again.
        if (!InitializeScriptingRuntime(root.c_str(), root.c_str(), 1, argv))
            return false;
        // Only possible once the runtime is up, since the classes are looked up in it, and needed
        // before any field list is built from these classes.
        SetListElement("Everything", "intList", "System", "Int32");
        SetListElement("Everything", "innerList", "Tests", "Inner");
        SetListElement("SceneScript", "parts", "Tests", "Inner");
        started = true;
    }
    // Done on every call, not just the first, so a test gets these tables back even if other code
    // has installed its own in between.
    images = {ScriptingClassGetImage(TestClass("Everything")), ScriptingClassGetImage(Class("VeltoEngine", "Object"))};
    CommonScriptingClasses& c = Common();
    // Empties the table first, so any entry not assigned below is at its default instead of left
    // over.
    c = CommonScriptingClasses();
    c.monoBehaviour = Class("VeltoEngine", "MonoBehaviour");
    c.component = Class("VeltoEngine", "Component");
    c.scriptableObject = Class("VeltoEngine", "ScriptableObject");
    c.veltoEngineObject = Class("VeltoEngine", "Object");
    c.vector2 = Class("VeltoEngine", "Vector2");
    c.vector3 = Class("VeltoEngine", "Vector3");
    c.vector4 = Class("VeltoEngine", "Vector4");
    c.rect = Class("VeltoEngine", "Rect");
    c.quaternion = Class("VeltoEngine", "Quaternion");
    c.matrix4x4 = Class("VeltoEngine", "Matrix4x4");
    c.bounds = Class("VeltoEngine", "Bounds");
    c.color = Class("VeltoEngine", "Color");
    c.color32 = Class("VeltoEngine", "Color32");
    c.layerMask = Class("VeltoEngine", "LayerMask");
    c.animationCurve = Class("VeltoEngine", "AnimationCurve");
    c.gradient = Class("VeltoEngine", "Gradient");
    c.rectOffset = Class("VeltoEngine", "RectOffset");
    c.serializeField = Class("VeltoEngine", "SerializeField");
    c.serializePrivateVariables = Class("VeltoEngine", "SerializePrivateVariables");
    c.iSerializationCallbackReceiver = Class("VeltoEngine", "ISerializationCallbackReceiver");
    // Taken from the interface, not from Callbacks, so the same method serves every class that
    // implements it.
    c.iSerializationCallbackReceiver_OnBeforeSerialize =
        FindScriptingMethod(c.iSerializationCallbackReceiver, "OnBeforeSerialize", 0);
    c.iSerializationCallbackReceiver_OnAfterDeserialize =
        FindScriptingMethod(c.iSerializationCallbackReceiver, "OnAfterDeserialize", 0);
    c.systemObject = Class("System", "Object");
    c.multicastDelegate = Class("System", "MulticastDelegate");
    // The image that holds VeltoEngine.Object, which is the second entry of images as well.
    c.engineImage = ScriptingClassGetImage(c.veltoEngineObject);
    SetScriptingManagerTables(&images, &c);
    return true;
}

// Allocation and construction are separate steps. Skipping the second would leave a ManagedCurve
// without its native curve.
inline ScriptingObjectPtr NewInstance(ScriptingClassPtr klass)
{
    ScriptingObjectPtr o = NewScriptingObject(klass);
    ScriptingObjectRunDefaultConstructor(o);
    return o;
}

// Nothing checks the class: the caller must know that o is a T.
template <class T> T* As(ScriptingObjectPtr o)
{
    return reinterpret_cast<T*>(o);
}

// E affects only the cast; the element size comes from elementClass. The two must agree, as
// int32_t does with System.Int32, or indexing would use the wrong stride.
template <class E> ArrayOf<E>* NewArrayOf(ScriptingClassPtr elementClass, int length)
{
    return reinterpret_cast<ArrayOf<E>*>(
        NewScriptingArray(elementClass, ScriptingClassGetElementSize(elementClass), length));
}
} // namespace scriptfields
