#pragma once
// The solver's view of the scene's lights: which lights feed GI, their
// change-detection hash, and the conversion of a light into the kit's input
// light record. Main thread.
#include "core/math/Vector4.h"
#include "core/utility/Hash128.h"
#include "Runtime/objects/ObjectDefines.h"

#include <vector>

class Light;
namespace Enlighten
{
struct InputLight;
}

// Appends every enabled light of an active game object that is not a stored
// asset and whose lightmapping mode has no bit outside mask; the count added.
int CollectGILights(std::vector<Light*>& lights, int mask);
// Equal for equal inputs; values are rounded to thousandths, and a
// directional light's position does not count.
Hash128 ComputeLightHash(const Light& light);
// The live light of that ID, or null; never loads.
Light* FindLightForGI(InstanceID instanceID);

// The world forward axis, w 0; (0, 0, 0, 0) for point lights.
Vector4f GetLightDirectionForGI(const Light& light);
// False for lights of another type and lights whose bounce intensity is 0.
// falloffTable is sent with the record.
bool ConvertLightToInputLight(const Light& light, Enlighten::InputLight& record, const float* falloffTable);
