/*
 * Starts the level a player chose, or else the furthest open one: the spawner turns group and
 * level numbers into a prefab name, instantiates that prefab, and hands its controller to another
 * component through a field found by name. The constructor must have made the group list before
 * Start fills it. Two small components follow: one pushes a colour to sprites and materials and
 * converts it to and from a string-keyed map, the other switches its object off on narrow screens.
 * The registration block at the end describes all three to the managed runtime.
 */
#include "managed/game/level/LevelSpawner.h"

#include "Platform/ambrel/ClassLibrary.h"
#include "core/log/Assert.h"
#include "managed/engine-api/Application.h"
#include "managed/engine-api/Cameras.h"
#include "managed/engine-api/CloudService.h" // the managed name of Dictionary`2
#include "managed/engine-api/Materials.h"
#include "managed/game/common/EventTracker.h"
#include "managed/game/common/GameAssembly.h"
#include "managed/game/common/ShaderProperties.h"
#include "managed/game/play/LevelController.h"
#include "managed/game/services/GameSettings.h"
#include "managed/game/services/PrefabRegistry.h"

namespace Game
{
using namespace VeltoEngine;

namespace
{
// Sets the component's field of that name to the controller, when the field
// takes a level controller.
void HandController(MonoBehaviour* user, LevelController* controller)
{
    // Start calls this only after checking that levelUser is set.
    VELTO_ASSERT(user != nullptr);
    // A class lists its own fields, so the walk goes up through the parents to reach inherited
    // ones. The most derived match wins. The type test runs from LevelController towards the
    // field's type, so a field declared as a base class takes the controller too.
    for (ambrel::Class* k = user->klass; k != nullptr; k = k->parent)
        for (ambrel::Field* f : k->fields)
            if (f->name == LevelSpawner::kLevelControllerField && f->offset >= 0 && f->type->klass != nullptr &&
                ambrel::IsSubclassOf(ambrel::ClassOf<LevelController>(), f->type->klass))
            {
                *reinterpret_cast<LevelController**>(reinterpret_cast<char*>(user) + f->offset) = controller;
                // Leaves both loops, so at most one field is written. A component without a
                // fitting field is left as it was, with no error.
                return;
            }
}

// Accepts the number types that piece and tint data may hold: a map written in memory has Single,
// while parsed data may have wider types. Large or precise values are rounded to the nearest
// float; the Int64 16777217 becomes 16777216.
float ToSingle(ambrel::Object* boxed)
{
    // Only the simple class name is compared, not the namespace.
    const std::string& type = Ref<ambrel::Object>(boxed)->klass->name;
    void* v = ambrel::Unbox(boxed);
    if (type == "Double")
        return float(*static_cast<double*>(v));
    if (type == "Single")
        return *static_cast<float*>(v);
    if (type == "Int64")
        return float(*static_cast<int64_t*>(v));
    if (type == "Int32")
        return float(*static_cast<int32_t*>(v));
    // Reached by every other boxed type, such as a string or a Boolean; nothing is parsed or
    // defaulted.
    ambrel::Raise(ambrel::NewException(ambrel::GetCorlib(), "System", "InvalidCastException",
                                       "Specified cast is not valid."));
}

// Fetches one required number. A missing key raises instead of giving zero, so incomplete data
// stops the caller before it uses the result.
float Read(ambrel::Dictionary* data, const char* key)
{
    ambrel::Object* value = nullptr;
    // The dictionary look-up takes data as it is.
    if (data == nullptr)
        RaiseNullReference();
    // The result tells a missing key from a key stored with a null value; the latter goes on to
    // ToSingle.
    if (!ambrel::DictionaryTryGetValue(data, ambrel::NewString(key), &value))
    {
        const std::string message = std::string("The given key '") + key + "' was not present in the dictionary.";
        ambrel::Raise(ambrel::NewException(ambrel::GetCorlib(), "System.Collections.Generic", "KeyNotFoundException",
                                           message.c_str()));
    }
    return ToSingle(value);
}
} // namespace

// ---- the level spawner --------------------------------------------------------------------------
ambrel::String* LevelSpawner::currentLevelName = nullptr;

// The outer list holds lists, not names; Start adds the five groups to it.
void LevelSpawner::Ctor()
{
    groups = ambrel::NewList(ambrel::ClassOf<ambrel::List>());
}

void LevelSpawner::Start()
{
    // Reset before the early return below: the field is static and would otherwise keep the name
    // from an earlier spawner when no level starts.
    currentLevelName = ambrel::NewString("");
    // The order matters, because a group's position here is its number minus one.
    for (ambrel::List* group : {group1, group2, group3, group4, group5})
        ambrel::ListAdd(groups, group);

    Ref<GameSettings> settings = GameSettings::Instance;
    // The chosen level when both halves of the choice are set, else the
    // furthest open one; the last-level record names the level that starts.
    GroupProgress* group = settings->selectedGroup;
    LevelProgress* level = settings->selectedLevel;
    // Group and level are replaced as a pair. With a chosen group but no chosen level, keeping the
    // group would combine it with a level number that belongs to the current group.
    if (group == nullptr || level == nullptr)
    {
        group = settings->currentGroup;
        level = settings->currentLevel;
    }
    if (group == nullptr || level == nullptr)
    {
        Debug::LogError(ambrel::NewString("No level to start: neither a chosen nor an open level."));
        // Leaves before the last-level record is touched, so it still names the level started
        // before.
        return;
    }
    // Group and level numbers count from 1 and list positions from 0: group 2, level 3 reads
    // position 1 of groups, then position 2 of that list.
    auto* names = static_cast<ambrel::List*>(ambrel::ListGet(groups, group->number - 1));
    auto* prefabName = static_cast<ambrel::String*>(ambrel::ListGet(names, level->number - 1));
    // Recorded before the prefab is looked up and instantiated.
    settings->lastLevelNumber = level->number;
    settings->lastGroupNumber = group->number;

    GameObject* prefab = PrefabRegistry::Find(prefabName);
    GameObject* instance = Instantiate(prefab);
    // Taken from the instance, so it is the object's own name and not necessarily the text in the
    // group list.
    currentLevelName = instance->get_name();
    LevelController* controller = instance->GetComponentInChildren<LevelController>();
    // The receiving component is optional; the level starts without one.
    if (levelUser.Get() != nullptr)
        HandController(levelUser, controller);
    EventTracker::LevelStarted(currentLevelName);
}

// ---- the tint -------------------------------------------------------------------------------------
void TintColor::Ctor()
{
    // Opaque white, the neutral value for a colour that is multiplied onto an image.
    color = Color{1.0f, 1.0f, 1.0f, 1.0f};
}

// Changing the colour field alone shows nothing; this pushes it out. Sprites take it through their
// own colour, other renderers through a material property.
void TintColor::Apply()
{
    // Built on the first call and shared by all later calls, on whichever component.
    static ambrel::String* const main = ambrel::NewString(kMainColorProperty);
    // The null test sits in the loop condition, so a missing list counts as empty and the other
    // one is still handled.
    for (int32_t i = 0; spriteRenderers != nullptr && i < spriteRenderers->size; ++i)
    {
        Ref<SpriteRenderer> sprite = static_cast<SpriteRenderer*>(ambrel::ListGet(spriteRenderers, i));
        sprite->set_color(color);
    }
    for (int32_t i = 0; renderers != nullptr && i < renderers->size; ++i)
    {
        Ref<Renderer> renderer = static_cast<Renderer*>(ambrel::ListGet(renderers, i));
        renderer->get_material()->SetColor(main, color);
    }
}

// Makes a new map on each call, with the channels stored as Single, so FromData reads them back
// without rounding.
ambrel::Dictionary* TintColor::ToData()
{
    ambrel::Class* single = ambrel::FindClass(ambrel::GetCorlib(), "System", "Single");
    ambrel::Dictionary* data = ambrel::NewDictionary(ambrel::ClassOf<ambrel::String>(), ambrel::ClassOf<ambrel::Object>());
    ambrel::DictionarySet(data, ambrel::NewString(kRedKey), ambrel::Box(single, &color.r));
    ambrel::DictionarySet(data, ambrel::NewString(kGreenKey), ambrel::Box(single, &color.g));
    ambrel::DictionarySet(data, ambrel::NewString(kBlueKey), ambrel::Box(single, &color.b));
    ambrel::DictionarySet(data, ambrel::NewString(kAlphaKey), ambrel::Box(single, &color.a));
    return data;
}

// All four channels are read into locals before the field is assigned. A missing key or a wrong
// type therefore raises while the old colour is still whole.
void TintColor::FromData(ambrel::Dictionary* data)
{
    const float a = Read(data, kAlphaKey);
    const float r = Read(data, kRedKey);
    const float g = Read(data, kGreenKey);
    const float b = Read(data, kBlueKey);
    color = Color{r, g, b, a};
    Apply();
}

// ---- the aspect switch ------------------------------------------------------------------------------
void AspectSwitch::Start()
{
    Ref<Camera> main = Camera::get_main();
    // The limit itself counts as tall, so an equal aspect also hides the object. The test runs
    // once at start; a later change of window shape does not bring the object back.
    if (main->get_aspect() <= kTallAspect)
        get_gameObject()->SetActive(false);
}
} // namespace Game

AMBREL_CLASSES(GameLevelSpawner)
{
    using namespace ambrel;
    using namespace Game;
    const char* dll = kGameAssembly;
    // Shared by the string lists and renderer lists below, whose C++ members are plain lists
    // without an element type.
    const TypeRef list{"System.Collections.Generic", "List`1"};
    const TypeRef str{"System", "String"};
    // The five group lists keep default flags, while groups is private and not serialized because
    // Start fills it from them.
    DefineClass<LevelSpawner>(dll, "Game", "LevelSpawner")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("levelUser", &LevelSpawner::levelUser)
        .FieldOfGenericType("group1", list, {str}, detail::MemberOffset(&LevelSpawner::group1))
        .FieldOfGenericType("group2", list, {str}, detail::MemberOffset(&LevelSpawner::group2))
        .FieldOfGenericType("group3", list, {str}, detail::MemberOffset(&LevelSpawner::group3))
        .FieldOfGenericType("group4", list, {str}, detail::MemberOffset(&LevelSpawner::group4))
        .FieldOfGenericType("group5", list, {str}, detail::MemberOffset(&LevelSpawner::group5))
        .Field("groups", &LevelSpawner::groups, kFieldPrivate | kFieldNotSerialized)
        .StaticField("currentLevelName", &LevelSpawner::currentLevelName, kFieldPublic | kFieldStatic)
        .Method<&LevelSpawner::Ctor>(".ctor");
    // ToData and FromData are listed by name, so code that knows the component only through its
    // managed class can store and restore the tint.
    DefineClass<TintColor>(dll, "Game", "TintColor")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("color", &TintColor::color)
        .FieldOfGenericType("spriteRenderers", list, {TypeRef{"VeltoEngine", "SpriteRenderer"}},
                            detail::MemberOffset(&TintColor::spriteRenderers))
        .FieldOfGenericType("renderers", list, {TypeRef{"VeltoEngine", "Renderer"}},
                            detail::MemberOffset(&TintColor::renderers))
        .Method<&TintColor::Ctor>(".ctor")
        .Method<&TintColor::Apply>("Apply")
        .Method<&TintColor::ToData>("ToData")
        .Method<&TintColor::FromData>("FromData");
    DefineClass<AspectSwitch>(dll, "Game", "AspectSwitch").Parent("VeltoEngine", "MonoBehaviour");
}
