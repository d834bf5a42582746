/*
 * Wires the object model into the engine: it queues the start-up entries, hands over the class
 * rows and fills two service slots with the transfer framework's functions. Nothing is started
 * here by the rows themselves; they only carry function pointers for the class registry to use.
 */
#include "core/base/Service.h"
#include "Runtime/objects/ObjectModelRegistration.h"

#include "Runtime/objects/Behaviour.h"
#include "Runtime/objects/ClassRegistry.h"
#include "Runtime/objects/DelayedCallManager.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/NamedObject.h"
#include "Runtime/objects/RectTransform.h"
#include "Runtime/objects/TagManager.h"
#include "Runtime/objects/Texture.h"
#include "Runtime/objects/Transform.h"

namespace
{
// A row gives the class ID and its register function, then optional functions, null where a class
// has none. RectTransform needs its InitializeClass entry: that function subscribes the handler
// which turns position changes into anchored positions.
const ClassRegistrationRow kObjectModelClassRows[] = {
    {kClassGameObject, &Velto::GameObject::RegisterClass, &Velto::GameObject::InitializeClass, nullptr,
     &Velto::GameObject::CleanupClass},
    {kClassComponent, &Velto::Component::RegisterClass, nullptr, nullptr, nullptr},
    {kClassLevelGameManager, &LevelGameManager::RegisterClass, nullptr, nullptr, nullptr},
    {kClassTransform, &Transform::RegisterClass, nullptr, nullptr, nullptr},
    {kClassGlobalGameManager, &GlobalGameManager::RegisterClass, nullptr, nullptr, nullptr},
    {kClassBehaviour, &Behaviour::RegisterClass, &Behaviour::InitializeClass, nullptr, &Behaviour::CleanupClass},
    {kClassGameManager, &GameManager::RegisterClass, nullptr, nullptr, nullptr},
    {kClassEditorExtension, &EditorExtension::RegisterClass, nullptr, nullptr, nullptr},
    {kClassTexture, &Texture::RegisterClass, nullptr, nullptr, nullptr},
    {kClassTagManager, &TagManager::RegisterClass, nullptr, nullptr, nullptr},
    {kClassDelayedCallManager, &DelayedCallManager::RegisterClass, nullptr, nullptr, nullptr},
    {kClassNamedObject, &NamedObject::RegisterClass, nullptr, nullptr, nullptr},
    {kClassRectTransform, &UI::RectTransform::RegisterClass, &UI::RectTransform::InitializeClass, nullptr, nullptr},
};
} // namespace

void RegisterObjectModel()
{
    // Entries of equal order run in the order they are added: the registry
    // and its strings before the tables built on them.
    AddObjectModelStartupEntry();
    AddCommonStringsStartupEntry();
    AddComponentRequirementsStartupEntry();
    AddLevelLoadingStartupEntry();
    AddMessageListStartupEntry();
    AddTransferRegistriesStartupEntry();
    AddClassRegistrationRows(kObjectModelClassRows);
    // The transfer framework's reference walk and clone copy replace the
    // object model's structural defaults.
    Service<const ReferencedObjectCollector>::Set(&kStrongReferenceCollector);
    // Object cloning looks this slot up at each copy and skips the data step while it is empty,
    // leaving clones with the values production gave them.
    Service<const CloneDataCopy>::Set(&kTransferCloneDataCopy);
}
