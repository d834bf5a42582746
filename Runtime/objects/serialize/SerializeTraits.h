/*
 * Sorts field types at compile time, so a transfer can pick the handling and the stored type name
 * of each field without run-time lookups. The traits in serialize_detail answer whether a type is
 * basic, a string, a container or a persistent reference, and small helpers hide the differences
 * between the container and string classes. Value types go through SerializeTraits, whose single
 * field list per type serves reading and writing alike, since the transfer object passed in
 * decides the direction. The order of the Transfer calls in such a list is the order in which the
 * fields reach the transfer object. MayHoldPPtr combines these answers to tell whether a field
 * needs visiting for references.
 */
#pragma once
// How each field type is transferred: basic types, strings, containers,
// persistent references and the value types whose stored form the engine
// fixes. Included only by code that instantiates transfers.
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "core/math/AABB.h"
#include "core/math/AnimationCurve.h"
#include "core/math/Color.h"
#include "core/math/Gradient.h"
#include "core/math/Matrix4x4.h"
#include "core/math/Quaternion.h"
#include "core/math/Rect.h"
#include "core/math/Vector2.h"
#include "core/math/Vector3.h"
#include "core/math/Vector4.h"
#include "core/memory/dynamic_array.h"
#include "core/utility/Hash128.h"
#include "Runtime/objects/PPtr.h"
#include "Runtime/objects/SharedString.h"
#include "Runtime/objects/serialize/StoredMap.h"
#include "Runtime/objects/serialize/TransferFlags.h"

// A 32-bit mask field (layers, culling masks).
struct BitField
{
    uint32_t m_Bits = 0;
};

namespace serialize_detail
{
// Enums are not arithmetic and so not basic. long double is kept out because BasicTypeName has no
// name for it: it would pass the signed test there and be named as an integer.
template <class T>
struct IsBasic : std::bool_constant<std::is_arithmetic_v<T> && !std::is_same_v<T, long double>>
{
};

// T has to come without const, since the exact comparisons would miss it: const float would fall
// through to the signed branch and, with four bytes, be named "int".
template <class T>
constexpr const char* BasicTypeName()
{
    // bool and char have to be settled before the sign test. bool counts as unsigned and would
    // become "UInt8", and the sign of plain char depends on the platform, so its name would too.
    if constexpr (std::is_same_v<T, bool>)
        return "bool";
    else if constexpr (std::is_same_v<T, char>)
        return "char";
    else if constexpr (std::is_same_v<T, float>)
        return "float";
    else if constexpr (std::is_same_v<T, double>)
        return "double";
    else if constexpr (std::is_signed_v<T>)
    {
        // The name follows the size and not the C++ type: long is "int" where it has four bytes
        // and "SInt64" where it has eight.
        if constexpr (sizeof(T) == 1)
            return "SInt8";
        else if constexpr (sizeof(T) == 2)
            return "SInt16";
        else if constexpr (sizeof(T) == 4)
            return "int";
        else
            return "SInt64";
    }
    else
    {
        if constexpr (sizeof(T) == 1)
            return "UInt8";
        else if constexpr (sizeof(T) == 2)
            return "UInt16";
        else if constexpr (sizeof(T) == 4)
            return "unsigned int";
        else
            return "UInt64";
    }
}

template <class T>
struct IsString : std::false_type
{
};
template <class Tr, class A>
struct IsString<std::basic_string<char, Tr, A>> : std::true_type
{
};
template <>
struct IsString<SharedString> : std::true_type
{
};

// Element exists only in the specialisations, so it may be named only in a branch already guarded
// by value, as MayHoldPPtr does.
template <class T>
struct IsArray : std::false_type
{
};
template <class T, class A>
struct IsArray<std::vector<T, A>> : std::true_type
{
    typedef T Element;
};
template <class T>
struct IsArray<dynamic_array<T>> : std::true_type
{
    typedef T Element;
};

template <class T>
struct IsArray<StoredMap<T>> : std::true_type
{
    typedef T Element;
};
template <class T>
constexpr const char* ArrayTypeName()
{
    return "vector";
}
// Preferred over the unconstrained overload when its condition holds. For std::vector<int> it
// compares the vector with StoredMap<int>, fails, and leaves the name "vector".
template <class T>
constexpr const char* ArrayTypeName()
    requires std::is_same_v<T, StoredMap<typename T::value_type>>
{
    return "map";
}
template <class T>
struct IsArray<StoredSet<T>> : std::true_type
{
    typedef T Element;
};
template <class T>
constexpr const char* ArrayTypeName()
    requires std::is_same_v<T, StoredSet<typename T::value_type>>
{
    return "set";
}

template <class T>
struct IsPPtr : std::false_type
{
};
// Matches PPtr itself only; a class derived from it, or a const PPtr, counts as no reference.
template <class T>
struct IsPPtr<PPtr<T>> : std::true_type
{
    typedef T Target;
};

// Made once per class: type-checked reads ask for it per reference.
template <class T>
inline const std::string& PPtrTypeName()
{
    // A function-local static is initialised once even when several threads arrive together, and
    // the returned reference stays good until program exit. A target whose class string is "Mesh"
    // gives "PPtr<Mesh>".
    static const std::string name = std::string("PPtr<") + T::GetClassStringStatic() + ">";
    return name;
}

template <class C>
inline void ResizeContainer(C& c, size_t n)
{
    // The requires test asks whether the container has this member. std::vector has not, and its
    // plain resize already value-initialises the elements it adds.
    if constexpr (requires { c.resize_initialized(n); })
        c.resize_initialized(n);
    else
        c.resize(n);
}

// For a resize whose every element is written right after (a bulk read):
// no zeroing first where the container allows it.
template <class C>
inline void ResizeContainerForOverwrite(C& c, size_t n)
{
    // After this branch the added elements hold indeterminate values, so a read that fails midway
    // must not leave them in use.
    if constexpr (requires { c.resize_uninitialized(n); })
        c.resize_uninitialized(n);
    else
        ResizeContainer(c, n);
}

template <class S>
inline void GetStringChars(const S& s, const char*& data, size_t& size)
{
    if constexpr (std::is_same_v<S, SharedString>)
    {
        // The length runs to the first zero character, while the other string types report their
        // own size and so keep embedded zeros. In both cases data is borrowed from s and is good
        // only while s is unchanged.
        data = s.c_str();
        size = std::char_traits<char>::length(data);
    }
    else
    {
        data = s.data();
        size = s.size();
    }
}

template <class S>
inline void SetStringChars(S& s, const char* data, size_t size, MemoryLabel label)
{
    if constexpr (std::is_same_v<S, SharedString>)
    {
        // Set receives no length, so the characters need a terminating zero, which data need not
        // have; the temporary string supplies it. The label matters in this branch only, as other
        // strings keep their own allocator.
        std::string copy(data, size);
        s.Set(copy.c_str(), label);
    }
    else
        s.assign(data, size);
}
}

// Value types with a fixed stored form. Each names its type, version and node
// flags and lists its fields once.
template <class T>
struct SerializeTraits
{
    static constexpr bool kIsValueType = false;
};

// Declares the specialisation and then opens the definition of its Transfer, so the braces after
// each use are the function body. A use has to stand outside serialize_detail, because a
// specialisation must be declared in a namespace enclosing its template.
#define VELTO_VALUE_TRAITS(Type, Name, Version, NodeFlags, AcceptAny)    \
    template <>                                                           \
    struct SerializeTraits<Type>                                          \
    {                                                                     \
        static constexpr bool kIsValueType = true;                        \
        static constexpr int kVersion = Version;                          \
        static constexpr TransferMetaFlags kNodeFlags = NodeFlags;        \
        static constexpr bool kAcceptAnyType = AcceptAny;                 \
        static const char* TypeName() { return Name; }                    \
        template <class TF>                                               \
        static void Transfer(Type& v, TF& t);                             \
    };                                                                    \
    template <class TF>                                                   \
    inline void SerializeTraits<Type>::Transfer(Type& v, TF& t)

VELTO_VALUE_TRAITS(Vector2f, "Vector2f", 1, 0, true)
{
    t.Transfer(v.x, "x");
    t.Transfer(v.y, "y");
}
VELTO_VALUE_TRAITS(Vector3f, "Vector3f", 1, kTransferUsingFlowMappingStyle, false)
{
    t.Transfer(v.x, "x");
    t.Transfer(v.y, "y");
    t.Transfer(v.z, "z");
}
VELTO_VALUE_TRAITS(Vector4f, "Vector4f", 1, 0, false)
{
    t.Transfer(v.x, "x");
    t.Transfer(v.y, "y");
    t.Transfer(v.z, "z");
    t.Transfer(v.w, "w");
}
VELTO_VALUE_TRAITS(Quaternionf, "Quaternionf", 1, 0, false)
{
    t.Transfer(v.x, "x");
    t.Transfer(v.y, "y");
    t.Transfer(v.z, "z");
    t.Transfer(v.w, "w");
}
namespace serialize_detail
{
// Value types stored as their floats in member order with nothing between:
// a reader in this machine's byte order takes one in a single piece.
template <class T>
struct IsPackedFloats : std::false_type
{
};
template <>
struct IsPackedFloats<Vector2f> : std::true_type
{
};
template <>
struct IsPackedFloats<Vector3f> : std::true_type
{
};
template <>
struct IsPackedFloats<Vector4f> : std::true_type
{
};
template <>
struct IsPackedFloats<Quaternionf> : std::true_type
{
};
// Two, three and four floats of four bytes give 8, 12 and 16, so any padding or extra member stops
// the build. A changed member order would pass unnoticed and has to be kept in step with the
// Transfer lists by hand.
static_assert(sizeof(Vector2f) == 8 && sizeof(Vector3f) == 12 && sizeof(Vector4f) == 16 && sizeof(Quaternionf) == 16);
} // namespace serialize_detail
VELTO_VALUE_TRAITS(ColorRGBA, "ColorRGBA", 1, kTransferUsingFlowMappingStyle, false)
{
    t.Transfer(v.r, "r", kHideInEditorMask);
    t.Transfer(v.g, "g", kHideInEditorMask);
    t.Transfer(v.b, "b", kHideInEditorMask);
    t.Transfer(v.a, "a", kHideInEditorMask);
}
VELTO_VALUE_TRAITS(Rectf, "Rectf", 2, 0, false)
{
    t.Transfer(v.x, "x");
    t.Transfer(v.y, "y");
    t.Transfer(v.width, "width");
    t.Transfer(v.height, "height");
}
VELTO_VALUE_TRAITS(AABB, "AABB", 1, 0, false)
{
    t.Transfer(v.m_Center, "m_Center");
    t.Transfer(v.m_Extent, "m_Extent");
}
VELTO_VALUE_TRAITS(Hash128, "Hash128", 1, 0, false)
{
    // Each byte is a field of its own with its index as part of the name, so the hash is stored in
    // memory order and has no wider words whose bytes could need swapping.
    static const char* const kNames[16] = {"bytes[0]",  "bytes[1]",  "bytes[2]",  "bytes[3]", "bytes[4]",  "bytes[5]",
                                           "bytes[6]",  "bytes[7]",  "bytes[8]",  "bytes[9]", "bytes[10]", "bytes[11]",
                                           "bytes[12]", "bytes[13]", "bytes[14]", "bytes[15]"};
    for (int i = 0; i < 16; ++i)
        t.Transfer(v.hashData.u8[i], kNames[i]);
}
VELTO_VALUE_TRAITS(Matrix4x4f, "Matrix4x4f", 1, 0, false)
{
    // The name index counts by rows and the data index by columns: r = 2, c = 3 pairs kNames[11],
    // "e23", with m_Data[14].
    static const char* const kNames[16] = {"e00", "e01", "e02", "e03", "e10", "e11", "e12", "e13",
                                           "e20", "e21", "e22", "e23", "e30", "e31", "e32", "e33"};
    // Stored row by row; held column-major.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            t.Transfer(v.m_Data[4 * c + r], kNames[4 * r + c]);
}
VELTO_VALUE_TRAITS(Keyframe, "Keyframe", 1, 0, false)
{
    t.Transfer(v.time, "time");
    t.Transfer(v.value, "value");
    t.Transfer(v.inSlope, "inSlope");
    t.Transfer(v.outSlope, "outSlope");
}
// Color32 and BitField have kind-specific reads; the kinds special-case them.
VELTO_VALUE_TRAITS(BitField, "BitField", 2, 0, false)
{
    t.Transfer(v.m_Bits, "m_Bits");
}
VELTO_VALUE_TRAITS(AnimationCurve, "AnimationCurve", 2, 0, false)
{
    dynamic_array<Keyframe> keys(kMemTempAlloc);
    // An empty curve has no key 0 to take the address of, so it passes an empty null range.
    if (!t.IsReading())
        keys.assign(v.GetKeyCount() ? &v.GetKey(0) : nullptr, v.GetKeyCount() ? &v.GetKey(0) + v.GetKeyCount() : nullptr);
    // When this returns false, the curve keeps the keys it had.
    const bool readKeys = t.Transfer(keys, "m_Curve", kHideInEditorMask);
    // Starting from the current values means that a field the transfer leaves untouched is set
    // back unchanged below.
    int32_t pre = v.GetPreInfinity();
    int32_t post = v.GetPostInfinity();
    t.Transfer(pre, "m_PreInfinity", kHideInEditorMask);
    t.Transfer(post, "m_PostInfinity", kHideInEditorMask);
    if (t.IsReading())
    {
        if (readKeys)
            v.Assign(keys.begin(), keys.end());
        v.SetPreInfinity(pre);
        v.SetPostInfinity(post);
        // Comes last, so that nothing cached from the former keys or infinity modes outlives the
        // read.
        v.ResetCache();
    }
}
#undef VELTO_VALUE_TRAITS

// Gradient: eight Color32 keys, their times and the two counts.
template <>
struct SerializeTraits<Gradient>
{
    static constexpr bool kIsValueType = true;
    static constexpr int kVersion = 1;
    static constexpr TransferMetaFlags kNodeFlags = 0;
    static constexpr bool kAcceptAnyType = false;
    static const char* TypeName() { return "GradientNEW"; }
    template <class TF>
    static void Transfer(Gradient& v, TF& t)
    {
        static const char* const kKey[8] = {"key0", "key1", "key2", "key3", "key4", "key5", "key6", "key7"};
        static const char* const kC[8] = {"ctime0", "ctime1", "ctime2", "ctime3", "ctime4", "ctime5", "ctime6", "ctime7"};
        static const char* const kA[8] = {"atime0", "atime1", "atime2", "atime3", "atime4", "atime5", "atime6", "atime7"};
        // All eight slots of each array are transferred whatever the key counts say, so the layout
        // has a fixed size and does not depend on counts that come later.
        for (int i = 0; i < 8; ++i)
            t.Transfer(v.key[i], kKey[i], kHideInEditorMask);
        for (int i = 0; i < 8; ++i)
            t.Transfer(v.ctime[i], kC[i], kHideInEditorMask);
        for (int i = 0; i < 8; ++i)
            t.Transfer(v.atime[i], kA[i], kHideInEditorMask);
        t.Transfer(v.m_NumColorKeys, "m_NumColorKeys", kHideInEditorMask);
        t.Transfer(v.m_NumAlphaKeys, "m_NumAlphaKeys", kHideInEditorMask);
        // Runs in both directions, so that a reader skips the same padding a writer put after the
        // counts.
        t.Align();
        if (t.IsReading())
            v.RepairKeyCounts();
    }
};

// Structures with a Transfer member name their type through GetTypeString,
// else through a specialisation of this.
template <class T>
struct SerializeTypeName
{
    static const char* Get()
    {
        // A specialisation replaces this whole struct and therefore wins over a GetTypeString
        // member. Types with neither all share the name "Generic".
        if constexpr (requires { T::GetTypeString(); })
            return T::GetTypeString();
        else
            return "Generic";
    }
};

// Whether transferring a T can meet a persistent reference (visits skip the rest).
template <class T>
constexpr bool MayHoldPPtr()
{
    using namespace serialize_detail;
    // Containers answer for their element, at any depth: a vector of vectors of float gives false,
    // a vector of PPtr gives true. Unrecognised types give true, which at worst costs a needless
    // visit, while a wrong false would hide references. For that reason no type with value traits
    // may contain a PPtr. Color32 is named here because it has no SerializeTraits specialisation
    // above.
    if constexpr (IsBasic<T>::value || IsString<T>::value || std::is_same_v<T, Color32>)
        return false;
    else if constexpr (IsArray<T>::value)
        return MayHoldPPtr<typename IsArray<T>::Element>();
    else if constexpr (SerializeTraits<T>::kIsValueType)
        return false;
    else
        return true;
}
