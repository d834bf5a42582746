/*
 * Feeds three sliders from a live body and then lets them drive it. Start and Update both go
 * through FindTarget and InitialiseGroups, whose ready flags decide which sliders may write.
 * Values pass from body to slider once and from slider to body in each later Update, so a ready
 * group overwrites changes made to the body elsewhere.
 */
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
// Null stands both for a missing collider and for a collider without a shared material, so callers
// need one test.
PhysicsMaterial2D* SharedMaterialOf(Ref<GameObject> target)
{
    Ref<Collider2D> collider = target->GetComponent<Collider2D>();
    return collider ? collider->get_sharedMaterial() : nullptr;
}
} // namespace

void PhysicsTuningPanel::Start()
{
    // Read before the first Update, which replaces the label texts with formatted values and would
    // leave no placeholder to read.
    gravityFormat = gravityLabel->get_text();
    bounceFormat = bounceLabel->get_text();
    forceFormat = forceLabel->get_text();
    if (!target)
        FindTarget();
    if (target)
        InitialiseGroups();
}

void PhysicsTuningPanel::FindTarget()
{
    if (Ref<ThrownBody> controller = EngineObject::FindObjectOfType<ThrownBody>())
        target = controller->get_gameObject();
}

void PhysicsTuningPanel::InitialiseGroups()
{
    // Each group has its own flag, so a target lacking one component still seeds the other
    // sliders. The flags are not reset: a target found later receives the current slider values
    // instead of reseeding them.
    if (!gravityReady)
        if (Ref<Rigidbody2D> body = target->GetComponent<Rigidbody2D>())
        {
            gravitySlider->set_value(body->get_gravityScale());
            gravityReady = true;
        }
    if (!bounceReady)
        if (Ref<PhysicsMaterial2D> material = SharedMaterialOf(target))
        {
            bounceSlider->set_value(material->get_bounciness());
            bounceReady = true;
        }
    if (!forceReady)
        if (Ref<ThrownBody> controller = target->GetComponent<ThrownBody>())
        {
            forceSlider->set_value(controller->throwForce);
            forceReady = true;
        }
}

void PhysicsTuningPanel::Update()
{
    if (!target)
    {
        FindTarget();
        if (target)
            InitialiseGroups();
    }
    if (target)
    {
        // Without the ready test, a slider that was never seeded would push its scene value onto
        // the body.
        if (Ref<Rigidbody2D> body = target->GetComponent<Rigidbody2D>(); gravityReady && body)
            body->set_gravityScale(gravitySlider->get_value());
        if (Ref<PhysicsMaterial2D> material = SharedMaterialOf(target); bounceReady && material)
            material->set_bounciness(bounceSlider->get_value());
        if (Ref<ThrownBody> controller = target->GetComponent<ThrownBody>(); forceReady && controller)
            controller->throwForce = forceSlider->get_value();
    }
    // Runs without a target too; the labels then show the sliders' own values.
    gravityLabel->set_text(FormatValue(gravityFormat, gravitySlider->get_value()));
    bounceLabel->set_text(FormatValue(bounceFormat, bounceSlider->get_value()));
    forceLabel->set_text(FormatValue(forceFormat, forceSlider->get_value()));
}

String* PhysicsTuningPanel::FormatValue(String* format, float value)
{
    // The formatter takes an object array, so the float is boxed as System.Single. It is the only
    // argument: "Gravity {0}" with 1.5 gives "Gravity 1.5".
    auto* args = static_cast<ambrel::ArrayOf<ambrel::Object*>*>(ambrel::NewArray(ambrel::ClassOf<ambrel::Object>(), 1));
    (*args)[0] = ambrel::Box(ambrel::FindClass(ambrel::GetCorlib(), "System", "Single"), &value);
    return ambrel::StringFormat(format, args);
}
} // namespace Game

AMBREL_CLASSES(GamePhysicsTuningPanel)
{
    using namespace ambrel;
    using namespace Game;
    // The private entries are runtime state filled in by Start and InitialiseGroups.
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
