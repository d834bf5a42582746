// The buffered trigger and contact reports of a step, sent as messages once
// the step is over: triggers, trigger stay, contacts. Script code run by a
// message may change colliders, so every pass re-reads its buffer's bounds.
#include "Runtime/objects/BaseObject.h"
#include "Runtime/objects/MessageHandler.h"
#include "Runtime/physics/physics3d/Colliders.h"
#include "Runtime/physics/physics3d/PhysicsManager.h"
#include "Runtime/physics/physics3d/Rigidbody.h"

namespace
{
// Picks the object whose message interest counts for a collider: the attached body's object when
// there is a body, otherwise the collider's own.
Velto::GameObject* SideGameObject(Collider* collider)
{
    if (Rigidbody* body = collider->GetAttachedRigidbody())
        return body->GetGameObjectPtr();
    return collider->GetGameObjectPtr();
}

// For a child collider under a body, the interest tested is that of the body's object, not the
// child's. A missing object counts as no interest.
bool WantsTriggerStay(Collider* collider)
{
    Velto::GameObject* go = SideGameObject(collider);
    return go != nullptr && (go->GetMessageInterest() & kInterestTriggerStay) != 0;
}

void Send(Velto::Component& to, const EngineMessage& message, Collider* data)
{
    MessageData d = MessageData::Pointer(data, kClassCollider);
    to.SendMessage(message, d);
}

// The trigger hears about the other collider first, then the other side hears about the trigger,
// through its body if it has one. Two extra sends cover colliders that sit on a different object
// from their body. For a trigger on a child of body B touching a collider without a body, three
// messages go out: to the trigger, to the other collider, and to B.
void SendTriggerMessage(Collider* trigger, Collider* other, const EngineMessage& message)
{
    Send(*trigger, message, other);
    Rigidbody* otherBody = other->GetAttachedRigidbody();
    if (otherBody != nullptr)
        Send(*otherBody, message, trigger);
    else
        Send(*other, message, trigger);
    // The other collider is told as well as its body only when it is itself a trigger on a
    // separate object; a plain child collider is represented by its body alone.
    if (otherBody != nullptr && otherBody->GetGameObjectPtr() != other->GetGameObjectPtr() && other->GetIsTrigger())
        Send(*other, message, trigger);
    Rigidbody* triggerBody = trigger->GetAttachedRigidbody();
    if (triggerBody != nullptr && triggerBody->GetGameObjectPtr() != trigger->GetGameObjectPtr())
        Send(*triggerBody, message, other);
}
} // namespace

// Copies the collider's quiet pairs into the stay map so that TriggerStayPass starts to report
// them. The quiet entry remains, so a pair can be in both maps. Assigning by key means that
// repeated calls overwrite the entry and add no duplicate.
void PhysicsManager::ReportTriggerPairsForStay(Collider& collider)
{
    for (const auto& [key, value] : m_QuietTriggerPairs)
    {
        if (value.triggerCollider == nullptr || value.otherCollider == nullptr)
            continue;
        if (value.triggerCollider != &collider && value.otherCollider != &collider)
            continue;
        // The key is built from the colliders' present shapes, because TriggerStayPass drops an
        // entry whose key no longer matches them.
        const TriggerPairKey stayKey{value.triggerCollider->GetShape(), value.otherCollider->GetShape()};
        m_StayTriggerPairs[stayKey] = TriggerPairValue{1, value.triggerCollider, value.otherCollider};
    }
}

void PhysicsManager::RemoveQuietTriggerPairs(Collider* collider)
{
    // Without this return, null would match entries whose collider pointer is null.
    if (collider == nullptr)
        return;
    for (auto it = m_QuietTriggerPairs.begin(); it != m_QuietTriggerPairs.end();)
    {
        if (it->second.triggerCollider == collider || it->second.otherCollider == collider)
            it = m_QuietTriggerPairs.erase(it);
        else
            ++it;
    }
}

void PhysicsManager::TriggerPass()
{
    for (size_t i = 0; i < m_TriggerEvents.size(); ++i)
    {
        // Taken by value, since a message sent below may grow the event list and move its
        // elements.
        const TriggerEvent event = m_TriggerEvents[i];
        if (event.triggerCollider == nullptr || event.otherCollider == nullptr ||
            event.triggerCollider->GetShape() == nullptr || event.otherCollider->GetShape() == nullptr)
            continue;
        const TriggerPairKey key{event.triggerCollider->GetShape(), event.otherCollider->GetShape()};
        if (event.status == physx::PxPairFlag::eNOTIFY_TOUCH_LOST)
        {
            // Erased from both maps, as ReportTriggerPairsForStay may have put the pair in each,
            // and before the exit message, so its handler runs with the pair already gone.
            m_StayTriggerPairs.erase(key);
            m_QuietTriggerPairs.erase(key);
            SendTriggerMessage(event.triggerCollider, event.otherCollider, kOnTriggerExit);
        }
        else if (event.status == physx::PxPairFlag::eNOTIFY_TOUCH_FOUND)
        {
            const TriggerPairValue value{1, event.triggerCollider, event.otherCollider};
            // Interest on either side is enough for the stay map. The pair is stored before the
            // enter message goes out, so changes made by that handler act on the stored entry.
            if (WantsTriggerStay(event.triggerCollider) || WantsTriggerStay(event.otherCollider))
                m_StayTriggerPairs[key] = value;
            else
                m_QuietTriggerPairs[key] = value;
            SendTriggerMessage(event.triggerCollider, event.otherCollider, kOnTriggerEnter);
        }
    }
    m_TriggerEvents.clear();
}

void PhysicsManager::TriggerStayPass()
{
    // A message may add or erase entries; walk by key, re-finding each time.
    std::vector<TriggerPairKey> keys;
    // Pairs added by a message during the walk are not in this list and wait for the next pass.
    keys.reserve(m_StayTriggerPairs.size());
    for (const auto& [key, value] : m_StayTriggerPairs)
        keys.push_back(key);
    for (const TriggerPairKey& key : keys)
    {
        auto it = m_StayTriggerPairs.find(key);
        if (it == m_StayTriggerPairs.end())
            continue;
        it->second.active = 0;
        // Both pointers are copied out before sending, because a handler may erase the entry that
        // the iterator refers to.
        Collider* trigger = it->second.triggerCollider;
        Collider* other = it->second.otherCollider;
        // A collider that has lost or replaced its shape no longer matches the key, so the entry
        // is stale and is dropped without a message.
        if (trigger == nullptr || other == nullptr || trigger->GetShape() == nullptr || other->GetShape() == nullptr ||
            trigger->GetShape() != key.trigger || other->GetShape() != key.other)
        {
            m_StayTriggerPairs.erase(it);
            continue;
        }
        SendTriggerMessage(trigger, other, kOnTriggerStay);
    }
}

void PhysicsManager::ContactPass()
{
    // The table order is the send order within one report. A report with both the found and
    // persists bits sends enter to both sides, then stay to both sides.
    const struct
    {
        int bit;
        const EngineMessage* message;
    } kinds[] = {{physx::PxPairFlag::eNOTIFY_TOUCH_FOUND, &kOnCollisionEnter},
                 {physx::PxPairFlag::eNOTIFY_TOUCH_LOST, &kOnCollisionExit},
                 {physx::PxPairFlag::eNOTIFY_TOUCH_PERSISTS, &kOnCollisionStay}};
    for (size_t i = 0; i < m_ContactReports.size(); ++i)
        for (const auto& kind : kinds)
        {
            if ((m_ContactReports[i].events & kind.bit) == 0)
                continue;
            for (uint8_t side = 0; side < 2 && i < m_ContactReports.size(); ++side)
            {
                // The record is looked up again for each side, since the first side's handler may
                // have changed the report list.
                CollisionRecord& record = m_ContactReports[i];
                // Set before sending because the message carries a pointer to this same record;
                // side 1 therefore reads it with swapped at 1.
                record.swapped = side;
                Velto::Component* target = side == 0 ? (record.body0 ? record.body0 : record.collider0)
                                                      : (record.body1 ? record.body1 : record.collider1);
                if (target == nullptr)
                    continue;
                MessageData data = MessageData::Pointer(&record, kMessageParamCollision);
                target->SendMessage(*kind.message, data);
            }
        }
    FreeContactReports();
}

void PhysicsManager::DispatchSimulationEvents()
{
    const int forbidden = IsImmediateDestroyForbidden();
    // Raised while the passes hold raw collider and body pointers across handler calls. The
    // earlier value is put back at the end, so a caller that had already set it keeps its setting.
    SetImmediateDestroyForbidden(1);
    TriggerPass();
    // Runs after TriggerPass, so a pair entered in this step can get its first stay message in the
    // same dispatch, while a pair that was lost gets none after its exit.
    TriggerStayPass();
    ContactPass();
    m_BrokenJoints.clear();
    SetImmediateDestroyForbidden(forbidden);
}
