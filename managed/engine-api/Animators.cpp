// The Animator, its controller's wrapper, the state, transition and clip
// records it hands out and the avatar description records.
#include "managed/engine-api/Animations.h"

namespace VeltoEngine
{
namespace
{
// Booleans cross the internal call boundary as 32-bit integers. Converting explicitly gives the
// native side exactly 1 or 0 in the full width, and GetBoolString does the reverse with its
// comparison to zero.
inline int32_t ToICallBool(bool value)
{
    return value ? 1 : 0;
}
} // namespace

// ---- Animator --------------------------------------------------------------------------------------
int32_t Animator::StringToHash(String* name)
{
    // Needs no Animator instance, which lets the records below hash a name although they hold no
    // reference to the component that produced them.
    return AMBREL_ICALL("VeltoEngine.Animator::StringToHash(System.String)", int32_t(*)(String*))(name);
}

// The public SetFloat in the header only forwards here, and the same holds for the other methods
// ending in String. The name travels as a string on each call, so no hash is kept on this side.
void Animator::SetFloatString(String* name, float value)
{
    AMBREL_ICALL("VeltoEngine.Animator::SetFloatString(System.String,System.Single)",
                 void (*)(Animator*, String*, float))
    (this, name, value);
}

bool Animator::GetBoolString(String* name)
{
    // The call is declared as returning int32_t, not bool, so the whole value is tested and not
    // just its lowest byte.
    return AMBREL_ICALL("VeltoEngine.Animator::GetBoolString(System.String)",
                        int32_t(*)(Animator*, String*))(this, name) != 0;
}

void Animator::SetBoolString(String* name, bool value)
{
    // The managed signature says System.Boolean while the native parameter is int32_t; ToICallBool
    // bridges the two.
    AMBREL_ICALL("VeltoEngine.Animator::SetBoolString(System.String,System.Boolean)",
                 void (*)(Animator*, String*, int32_t))
    (this, name, ToICallBool(value));
}

void Animator::SetIntegerString(String* name, int32_t value)
{
    AMBREL_ICALL("VeltoEngine.Animator::SetIntegerString(System.String,System.Int32)",
                 void (*)(Animator*, String*, int32_t))
    (this, name, value);
}

void Animator::SetTriggerString(String* name)
{
    // A trigger takes no value, so setting and resetting are two separate internal calls and not
    // one call with a flag.
    AMBREL_ICALL("VeltoEngine.Animator::SetTriggerString(System.String)", void (*)(Animator*, String*))(this, name);
}

void Animator::ResetTriggerString(String* name)
{
    AMBREL_ICALL("VeltoEngine.Animator::ResetTriggerString(System.String)", void (*)(Animator*, String*))(this, name);
}

// The engine builds the array and this side only returns it. Its elements are 8-byte records
// stored inline, each with an instance ID and a weight, and not references to clips. The layer
// index is passed on unchecked.
ambrel::ArrayOf<AnimatorClipInfo>* Animator::GetCurrentAnimatorClipInfo(int32_t layerIndex)
{
    return AMBREL_ICALL("VeltoEngine.Animator::GetCurrentAnimatorClipInfo(System.Int32)",
                        ambrel::ArrayOf<AnimatorClipInfo> * (*)(Animator*, int32_t))(this, layerIndex);
}

RuntimeAnimatorController* Animator::get_runtimeAnimatorController()
{
    return AMBREL_ICALL("VeltoEngine.Animator::get_runtimeAnimatorController()",
                        RuntimeAnimatorController * (*)(Animator*))(this);
}

// ---- the records -----------------------------------------------------------------------------------
bool AnimatorStateInfo::MatchesName(String* name)
{
    // The name is hashed once and compared with three stored hashes, so a caller may give the
    // short name, the path or the full path. If the hash is 7 and only m_Path is 7, the last
    // comparison makes it a match. Since only hashes are compared, two different names with the
    // same hash cannot be told apart.
    const int32_t hash = Animator::StringToHash(name);
    return hash == m_FullPath || hash == m_Name || hash == m_Path;
}

bool AnimatorStateInfo::MatchesTag(String* tag)
{
    return Animator::StringToHash(tag) == m_Tag;
}

bool AnimatorTransitionInfo::MatchesName(String* name)
{
    // Accepts the transition's name or its full path, but not its user name, which has its own
    // method below. The string is hashed a second time only when the first comparison fails.
    return Animator::StringToHash(name) == m_Name || Animator::StringToHash(name) == m_FullPath;
}

bool AnimatorTransitionInfo::MatchesUserName(String* name)
{
    return Animator::StringToHash(name) == m_UserName;
}

// Resolves the clip on demand from its instance ID. ID 0 gives null without entering the engine,
// while an ID such as 42 goes through the internal call on each use, as the result is not stored
// in the record.
AnimationClip* AnimatorClipInfo::get_clip()
{
    return m_ClipInstanceID != 0 ? ClipInstanceToScriptingObject(m_ClipInstanceID) : nullptr;
}

// Static, because the ID alone identifies the clip; neither the record nor an Animator is passed
// to the engine.
AnimationClip* AnimatorClipInfo::ClipInstanceToScriptingObject(int32_t instanceID)
{
    return AMBREL_ICALL("VeltoEngine.AnimatorClipInfo::ClipInstanceToScriptingObject(System.Int32)",
                        AnimationClip * (*)(int32_t))(instanceID);
}
} // namespace VeltoEngine

AMBREL_CLASSES(VeltoEngineAnimators)
{
    using namespace ambrel;
    using namespace VeltoEngine;
    // StringToHash has no object argument, so it has to be registered as static; the other
    // Animator methods take the instance first.
    constexpr uint16_t kStatic = kMethodPublic | kMethodStatic;
    constexpr uint16_t kPrivate = kMethodPrivate;

    DefineClass<RuntimeAnimatorController>(kEngineAssembly, "VeltoEngine", "RuntimeAnimatorController")
        .Parent("VeltoEngine", "Object")
        .Flags(kTypePublic);

    using A = Animator;
    // Both layers are registered: the public methods scripts call, and the private ones ending in
    // String that carry the internal calls. A new parameter type needs an entry in each.
    DefineClass<Animator>(kEngineAssembly, "VeltoEngine", "Animator")
        .Parent("VeltoEngine", "Behaviour")
        .Flags(kTypePublic | kTypeSealed)
        .Method<&A::StringToHash>("StringToHash", kStatic)
        .Method<&A::SetFloat>("SetFloat")
        .Method<&A::GetBool>("GetBool")
        .Method<&A::SetBool>("SetBool")
        .Method<&A::SetInteger>("SetInteger")
        .Method<&A::SetTrigger>("SetTrigger")
        .Method<&A::ResetTrigger>("ResetTrigger")
        .Method<&A::GetCurrentAnimatorClipInfo>("GetCurrentAnimatorClipInfo")
        .Method<&A::get_runtimeAnimatorController>("get_runtimeAnimatorController")
        .Method<&A::SetFloatString>("SetFloatString", kPrivate)
        .Method<&A::GetBoolString>("GetBoolString", kPrivate)
        .Method<&A::SetBoolString>("SetBoolString", kPrivate)
        .Method<&A::SetIntegerString>("SetIntegerString", kPrivate)
        .Method<&A::SetTriggerString>("SetTriggerString", kPrivate)
        .Method<&A::ResetTriggerString>("ResetTriggerString", kPrivate);

    using S = AnimatorStateInfo;
    // The fields follow the order of the struct: nine members of four bytes make the 36 bytes that
    // the header asserts. m_Loop is stored as an integer and becomes a bool only in get_loop.
    DefineValueType<AnimatorStateInfo>(kEngineAssembly, "VeltoEngine", "AnimatorStateInfo")
        .Field("m_Name", &S::m_Name, kFieldPrivate)
        .Field("m_Path", &S::m_Path, kFieldPrivate)
        .Field("m_FullPath", &S::m_FullPath, kFieldPrivate)
        .Field("m_NormalizedTime", &S::m_NormalizedTime, kFieldPrivate)
        .Field("m_Length", &S::m_Length, kFieldPrivate)
        .Field("m_Speed", &S::m_Speed, kFieldPrivate)
        .Field("m_SpeedMultiplier", &S::m_SpeedMultiplier, kFieldPrivate)
        .Field("m_Tag", &S::m_Tag, kFieldPrivate)
        .Field("m_Loop", &S::m_Loop, kFieldPrivate)
        .Method<&S::MatchesName>("MatchesName")
        .Method<&S::MatchesTag>("MatchesTag")
        .Method<&S::get_fullPathHash>("get_fullPathHash")
        .Method<&S::get_pathHash>("get_pathHash")
        .Method<&S::get_shortNameHash>("get_shortNameHash")
        .Method<&S::get_normalizedTime>("get_normalizedTime")
        .Method<&S::get_length>("get_length")
        .Method<&S::get_speed>("get_speed")
        .Method<&S::get_speedMultiplier>("get_speedMultiplier")
        .Method<&S::get_tagHash>("get_tagHash")
        .Method<&S::get_loop>("get_loop");

    using T = AnimatorTransitionInfo;
    // m_AnyState is one byte in C++, and the three bytes of padding after it put m_TransitionType
    // at offset 20, for 24 in total. The type is read as bits: 2 means entry and 4 means exit, so
    // a value of 6 makes both getters true.
    DefineValueType<AnimatorTransitionInfo>(kEngineAssembly, "VeltoEngine", "AnimatorTransitionInfo")
        .Field("m_FullPath", &T::m_FullPath, kFieldPrivate)
        .Field("m_UserName", &T::m_UserName, kFieldPrivate)
        .Field("m_Name", &T::m_Name, kFieldPrivate)
        .Field("m_NormalizedTime", &T::m_NormalizedTime, kFieldPrivate)
        .Field("m_AnyState", &T::m_AnyState, kFieldPrivate)
        .Field("m_TransitionType", &T::m_TransitionType, kFieldPrivate)
        .Method<&T::MatchesName>("MatchesName")
        .Method<&T::MatchesUserName>("MatchesUserName")
        .Method<&T::get_fullPathHash>("get_fullPathHash")
        .Method<&T::get_nameHash>("get_nameHash")
        .Method<&T::get_userNameHash>("get_userNameHash")
        .Method<&T::get_normalizedTime>("get_normalizedTime")
        .Method<&T::get_anyState>("get_anyState")
        .Method<&T::get_entry>("get_entry")
        .Method<&T::get_exit>("get_exit");

    using C = AnimatorClipInfo;
    // The conversion from ID to clip combines the private and static flags, so scripts get the
    // clip through get_clip, which handles ID 0 first.
    DefineValueType<AnimatorClipInfo>(kEngineAssembly, "VeltoEngine", "AnimatorClipInfo")
        .Field("m_ClipInstanceID", &C::m_ClipInstanceID, kFieldPrivate)
        .Field("m_Weight", &C::m_Weight, kFieldPrivate)
        .Method<&C::get_clip>("get_clip")
        .Method<&C::get_weight>("get_weight")
        .Method<&C::ClipInstanceToScriptingObject>("ClipInstanceToScriptingObject", kPrivate | kMethodStatic);

    // This record has fields only and no accessors, so the registered names are what scripts use
    // to reach the data. Renaming a C++ member must leave the quoted name as it is.
    DefineValueType<SkeletonBone>(kEngineAssembly, "VeltoEngine", "SkeletonBone")
        .Field("name", &SkeletonBone::name)
        .Field("position", &SkeletonBone::position)
        .Field("rotation", &SkeletonBone::rotation)
        .Field("scale", &SkeletonBone::scale)
        .Field("transformModified", &SkeletonBone::transformModified);

    // Three vectors of 12 bytes, a float and an integer add up to the asserted 44 bytes.
    // useDefaultValues is an int32_t, which keeps it at four bytes.
    DefineValueType<HumanBoneLimit>(kEngineAssembly, "VeltoEngine", "HumanBoneLimit")
        .Field("min", &HumanBoneLimit::min)
        .Field("max", &HumanBoneLimit::max)
        .Field("center", &HumanBoneLimit::center)
        .Field("axisLength", &HumanBoneLimit::axisLength)
        .Field("useDefaultValues", &HumanBoneLimit::useDefaultValues);

    // The two names are private fields behind accessors, whereas limit is registered without the
    // private flag and is read and written directly as a nested value.
    DefineValueType<HumanBone>(kEngineAssembly, "VeltoEngine", "HumanBone")
        .Field("m_BoneName", &HumanBone::m_BoneName, kFieldPrivate)
        .Field("m_HumanName", &HumanBone::m_HumanName, kFieldPrivate)
        .Field("limit", &HumanBone::limit)
        .Method<&HumanBone::get_boneName>("get_boneName")
        .Method<&HumanBone::set_boneName>("set_boneName")
        .Method<&HumanBone::get_humanName>("get_humanName")
        .Method<&HumanBone::set_humanName>("set_humanName");
}
