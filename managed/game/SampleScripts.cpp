/*
 * Throws a body on the first touch and reacts to bodies that strike a target, each with its own
 * sounds. The two scripts share no state: the engine calls them separately, and the block at the
 * end registers their types and fields with the managed runtime.
 */
#include "managed/game/SampleScripts.h"

#include "managed/engine-api/Audio.h"
#include "managed/engine-api/Input.h"

namespace sample
{
using namespace VeltoEngine;

void Launcher::Update()
{
    // The touch count is tested before GetTouch(0), so touch 0 is read only when it exists.
    if (thrown || Input::get_touchCount() == 0 || Input::GetTouch(0).get_phase() != TouchPhase::Began)
        return;
    Rigidbody2D* body = GetComponent<Rigidbody2D>();
    // thrown is still false on this exit, so a later touch can try again.
    if (body == nullptr)
        return;
    // The ball waits weightless until the throw.
    thrown = true;
    body->set_gravityScale(1.0f);
    body->set_velocity(throwVelocity);
    if (Ref<AudioSource> source = GetComponent<AudioSource>())
        source->Play();
    if (launchChirp)
        AudioSource::PlayClipAtPoint(launchChirp, get_transform()->get_position());
}

void Target::OnCollisionEnter2D(Collision2D* collision)
{
    // Only a moving body counts, not the ground the target stands on.
    if (collision == nullptr || collision->get_rigidbody() == nullptr)
        return;
    ++hits;
    if (material.Get() != nullptr)
        material->set_color(hitColor);
    // hits has already been raised, so the first counted collision sees 1; the second sees 2 and
    // goes on to the thud.
    if (hits == 1)
    {
        if (Ref<AudioSource> source = GetComponent<AudioSource>())
            source->Play();
    }
    else if (thud)
        AudioSource::PlayClipAtPoint(thud, get_transform()->get_position());
}
} // namespace sample

AMBREL_CLASSES(SampleScripts)
{
    using namespace ambrel;
    using sample::Launcher;
    using sample::Target;
    DefineClass<Launcher>(sample::kSampleAssembly, sample::kSampleNamespace, "Launcher")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("throwVelocity", &Launcher::throwVelocity)
        .Field("launchChirp", &Launcher::launchChirp)
        .Field("thrown", &Launcher::thrown, kFieldPrivate | kFieldNotSerialized);
    DefineClass<Target>(sample::kSampleAssembly, sample::kSampleNamespace, "Target")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("material", &Target::material)
        .Field("hitColor", &Target::hitColor)
        .Field("thud", &Target::thud)
        .Field("hits", &Target::hits, kFieldPrivate | kFieldNotSerialized);
}
