/*
 * Keeps the chosen character skin and builds its model. SkinCollection restores the stored index
 * at wake, passes the skin to SelectSkin, and writes the index back when the application pauses or
 * quits. SkinModel reads the static Instance and current at its own start, or takes a model from
 * its fallback list when no collection is alive. The collection must therefore have woken before a
 * SkinModel that should show the selected skin starts.
 */
#include "managed/game/services/Skins.h"

#include "Platform/ambrel/ClassBuilder.h"
#include "managed/engine-api/Application.h"
#include "managed/game/common/GameAssembly.h"
#include "managed/game/common/GameMessenger.h"

namespace Game
{
using VeltoEngine::EngineObject;
using VeltoEngine::PlayerPrefs;

SkinCollection* SkinCollection::Instance = nullptr;
SkinItem* SkinCollection::current = nullptr;
int32_t SkinModel::fallbackIndex = 0;

namespace
{
[[noreturn]] void RaiseIndexOutOfRange()
{
    ambrel::Raise(ambrel::NewException(ambrel::GetCorlib(), "System", "IndexOutOfRangeException",
                                       "Index was outside the bounds of the array."));
}

// A null array counts as empty, so the range checks of the callers reject each index instead of
// reading through null.
int32_t Length(ambrel::Array* array)
{
    return array != nullptr ? static_cast<int32_t>(array->length) : 0;
}
} // namespace

void SkinCollection::Awake()
{
    // Set before SelectSkin broadcasts, so a listener can already reach this collection.
    Instance = this;
    int32_t index = PlayerPrefs::GetInt(ambrel::NewString(kSelectionKey), 0);
    if (index < 0 || index >= Length(skins))
        index = 0;
    // With no skins nothing is selected or announced, and current keeps its value.
    if (Length(skins) > 0)
        SelectSkin((*skins)[size_t(index)]);
    EngineObject::DontDestroyOnLoad(get_gameObject());
}

void SkinCollection::OnApplicationPause(bool)
{
    // The pause argument is ignored, so the selection is saved on both kinds of pause
    // notification.
    SaveSelection();
}

void SkinCollection::OnApplicationQuit()
{
    SaveSelection();
}

void SkinCollection::SelectSkin(SkinItem* item)
{
    // Assigned before the broadcast, so listeners that read current see the new skin.
    current = item;
    GameMessenger::Broadcast(GameMessenger::ItemSelectedEvent, item);
}

void SkinCollection::SaveSelection()
{
    int32_t index = -1;
    // Compares object identity, not ids. The third skin stores 2; a skin outside the list stores
    // -1, which Awake later turns into 0.
    for (int32_t i = 0; i < Length(skins); ++i)
        if ((*skins)[size_t(i)] == current)
        {
            index = i;
            break;
        }
    PlayerPrefs::SetInt(ambrel::NewString(kSelectionKey), index);
    PlayerPrefs::Save();
}

void SkinModel::Start()
{
    VeltoEngine::GameObject* prefab = nullptr;
    if (ambrel::IsAlive(SkinCollection::Instance))
        prefab = ambrel::Ref<SkinItem>(SkinCollection::current)->model;
    else
    {
        // Raised before the index is checked against no list.
        if (fallbackModels == nullptr)
            VeltoEngine::RaiseNullReference();
        // With three fallback models the indices 0 to 2 pass, and 3 raises.
        if (fallbackIndex < 0 || fallbackIndex >= Length(fallbackModels))
            RaiseIndexOutOfRange();
        prefab = (*fallbackModels)[size_t(fallbackIndex)];
    }
    VeltoEngine::GameObject* model = EngineObject::Instantiate(prefab);
    VeltoEngine::Transform* t = model->get_transform();
    // The parent is set first, because the position and rotation that follow are relative to it.
    t->SetParent(get_transform());
    t->set_localPosition(VeltoEngine::Vector3{0.0f, 0.0f, modelOffset});
    t->set_localRotation(VeltoEngine::Quaternion::get_identity());
}
} // namespace Game

AMBREL_CLASSES(GameSkins)
{
    using namespace ambrel;
    using namespace Game;
    DefineClass<SkinItem>(kGameAssembly, kGameNamespace, "SkinItem")
        .Flags(kTypePublic | kTypeSerializable)
        .Field("id", &SkinItem::id)
        .Field("model", &SkinItem::model)
        .Field("sprite", &SkinItem::sprite)
        .Field("owned", &SkinItem::owned);
    DefineClass<SkinCollection>(kGameAssembly, kGameNamespace, "SkinCollection")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("skins", &SkinCollection::skins)
        .StaticField("Instance", &SkinCollection::Instance)
        .StaticField("current", &SkinCollection::current)
        .Method<&SkinCollection::SelectSkin>("SelectSkin")
        .Method<&SkinCollection::SaveSelection>("SaveSelection");
    DefineClass<SkinModel>(kGameAssembly, kGameNamespace, "SkinModel")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("fallbackModels", &SkinModel::fallbackModels)
        .Field("modelOffset", &SkinModel::modelOffset)
        .StaticField("fallbackIndex", &SkinModel::fallbackIndex)
        .Method<&SkinModel::Ctor>(".ctor");
}
