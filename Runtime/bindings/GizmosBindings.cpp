// Gizmos draw only in the editor: in the player every call is inert and the
// getters answer constants.
#include "Runtime/Mono/ScriptingBinding.h"
#include "Runtime/bindings/ScriptingBindingsRegistration.h"
#include "core/math/Color.h"
#include "core/math/Matrix4x4.h"
#include "core/math/Vector3.h"

namespace
{
// Stubs that let scripts with gizmo code run in the player: the draw calls and the setter have
// empty bodies, and both getters write a fixed value through their out pointer. No state is kept
// between calls.
void Gizmos_CUSTOM_INTERNAL_CALL_DrawLine(const Vector3f*, const Vector3f*) {}

void Gizmos_CUSTOM_INTERNAL_CALL_DrawWireSphere(const Vector3f*, float) {}

void Gizmos_CUSTOM_INTERNAL_CALL_DrawSphere(const Vector3f*, float) {}

void Gizmos_CUSTOM_INTERNAL_CALL_DrawWireCube(const Vector3f*, const Vector3f*) {}

void Gizmos_CUSTOM_INTERNAL_CALL_DrawCube(const Vector3f*, const Vector3f*) {}

// White whatever was set before: after set_color with red, this still answers (1, 1, 1, 1).
void Gizmos_CUSTOM_INTERNAL_get_color(ColorRGBA* out)
{
    *out = ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f);
}

void Gizmos_CUSTOM_INTERNAL_set_color(const ColorRGBA*) {}

// The whole matrix is written, so the caller never reads an unset result.
void Gizmos_CUSTOM_INTERNAL_get_matrix(Matrix4x4f* out)
{
    *out = Matrix4x4f::identity;
}
} // namespace

void RegisterGizmosBindings()
{
    // The inert calls are registered too, so that their managed names still resolve to a function.
    static const InternalCallEntry kCalls[] = {
        {"VeltoEngine.Gizmos::INTERNAL_CALL_DrawLine", &Gizmos_CUSTOM_INTERNAL_CALL_DrawLine},
        {"VeltoEngine.Gizmos::INTERNAL_CALL_DrawWireSphere", &Gizmos_CUSTOM_INTERNAL_CALL_DrawWireSphere},
        {"VeltoEngine.Gizmos::INTERNAL_CALL_DrawSphere", &Gizmos_CUSTOM_INTERNAL_CALL_DrawSphere},
        {"VeltoEngine.Gizmos::INTERNAL_CALL_DrawWireCube", &Gizmos_CUSTOM_INTERNAL_CALL_DrawWireCube},
        {"VeltoEngine.Gizmos::INTERNAL_CALL_DrawCube", &Gizmos_CUSTOM_INTERNAL_CALL_DrawCube},
        {"VeltoEngine.Gizmos::INTERNAL_get_color", &Gizmos_CUSTOM_INTERNAL_get_color},
        {"VeltoEngine.Gizmos::INTERNAL_set_color", &Gizmos_CUSTOM_INTERNAL_set_color},
        {"VeltoEngine.Gizmos::INTERNAL_get_matrix", &Gizmos_CUSTOM_INTERNAL_get_matrix},
    };
    // Entry count, derived from the array's size.
    AddInternalCallTable(kCalls, sizeof(kCalls) / sizeof(kCalls[0]));
}
