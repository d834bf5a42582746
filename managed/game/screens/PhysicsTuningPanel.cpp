#include "managed/game/screens/PhysicsTuningPanel.h"

#include "Platform/ambrel/ClassBuilder.h"
#include "Platform/ambrel/ClassLibrary.h"
#include "managed/engine-api/Physics2D.h"
#include "managed/game/common/GameAssembly.h"
#include "managed/game/play/ThrownBody.h"

namespace Game
{
using namespace VeltoEngine;

namespace
{
PhysicsMaterial2D* SharedMaterialOf(GameObject* target)
{
    auto* collider = target->GetComponent<Collider2D>();
    return EngineObject::op_Implicit(collider) ? collider->get_sharedMaterial() : nullptr;
}
} // namespace

void PhysicsTuningPanel::Start()
{
    gravityFormat = gravityLabel->get_text();
    bounceFormat = bounceLabel->get_text();
    forceFormat = forceLabel->get_text();
    if (!EngineObject::op_Implicit(target))
        FindTarget();
    if (EngineObject::op_Implicit(target))
        InitialiseGroups();
}

void PhysicsTuningPanel::FindTarget()
{
    auto* controller = EngineObject::FindObjectOfType<ThrownBody>();
    if (EngineObject::op_Implicit(controller))
        target = controller->get_gameObject();
}

void PhysicsTuningPanel::InitialiseGroups()
{
    if (!gravityReady)
        if (auto* body = target->GetComponent<Rigidbody2D>(); EngineObject::op_Implicit(body))
        {
            gravitySlider->set_value(body->get_gravityScale());
            gravityReady = true;
        }
    if (!bounceReady)
        if (PhysicsMaterial2D* material = SharedMaterialOf(target); EngineObject::op_Implicit(material))
        {
            bounceSlider->set_value(material->get_bounciness());
            bounceReady = true;
        }
    if (!forceReady)
        if (auto* controller = target->GetComponent<ThrownBody>(); EngineObject::op_Implicit(controller))
        {
            forceSlider->set_value(controller->throwForce);
            forceReady = true;
        }
}

void PhysicsTuningPanel::Update()
{
    if (!EngineObject::op_Implicit(target))
    {
        FindTarget();
        if (EngineObject::op_Implicit(target))
            InitialiseGroups();
    }
    if (EngineObject::op_Implicit(target))
    {
        if (auto* body = target->GetComponent<Rigidbody2D>(); gravityReady && EngineObject::op_Implicit(body))
            body->set_gravityScale(gravitySlider->get_value());
        if (PhysicsMaterial2D* material = SharedMaterialOf(target); bounceReady && EngineObject::op_Implicit(material))
            material->set_bounciness(bounceSlider->get_value());
        if (auto* controller = target->GetComponent<ThrownBody>(); forceReady && EngineObject::op_Implicit(controller))
            controller->throwForce = forceSlider->get_value();
    }
    gravityLabel->set_text(FormatValue(gravityFormat, gravitySlider->get_value()));
    bounceLabel->set_text(FormatValue(bounceFormat, bounceSlider->get_value()));
    forceLabel->set_text(FormatValue(forceFormat, forceSlider->get_value()));
}

String* PhysicsTuningPanel::FormatValue(String* format, float value)
{
    auto* args = static_cast<ambrel::ArrayOf<ambrel::Object*>*>(ambrel::NewArray(ambrel::ClassOf<ambrel::Object>(), 1));
    (*args)[0] = ambrel::Box(ambrel::FindClass(ambrel::GetCorlib(), "System", "Single"), &value);
    return ambrel::StringFormat(format, args);
}
} // namespace Game

AMBREL_CLASSES(GamePhysicsTuningPanel)
{
    using namespace ambrel;
    using namespace Game;
    DefineClass<PhysicsTuningPanel>(kGameAssembly, kGameNamespace, "PhysicsTuningPanel")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("target", &PhysicsTuningPanel::target)
        .Field("gravityLabel", &PhysicsTuningPanel::gravityLabel)
        .Field("gravitySlider", &PhysicsTuningPanel::gravitySlider)
        .Field("gravityFormat", &PhysicsTuningPanel::gravityFormat, kFieldPrivate)
        .Field("gravityReady", &PhysicsTuningPanel::gravityReady, kFieldPrivate)
        .Field("bounceLabel", &PhysicsTuningPanel::bounceLabel)
        .Field("bounceSlider", &PhysicsTuningPanel::bounceSlider)
        .Field("bounceFormat", &PhysicsTuningPanel::bounceFormat, kFieldPrivate)
        .Field("bounceReady", &PhysicsTuningPanel::bounceReady, kFieldPrivate)
        .Field("forceLabel", &PhysicsTuningPanel::forceLabel)
        .Field("forceSlider", &PhysicsTuningPanel::forceSlider)
        .Field("forceFormat", &PhysicsTuningPanel::forceFormat, kFieldPrivate)
        .Field("forceReady", &PhysicsTuningPanel::forceReady, kFieldPrivate);
}
