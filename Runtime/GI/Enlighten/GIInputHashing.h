#pragma once
// What tells the GI runtime that its inputs changed: the hash of the ambient
// environment as the realtime solver sees it, and the solver-type names that
// solver-dependent GI data files carry as a second extension. Main thread.
#include "core/utility/Hash128.h"

class RenderSettings;

// 0 "ref", 1 "sse", 2 "nil", 3 "ps3", 4 "nil", 5 and -1 "neo"; any other "nil".
const char* GetSolverTypeName(int solverType);

// Zero without ambient light or when a flat sky is black. The skybox form
// follows the skybox material, the sun's direction and the colour space.
Hash128 ComputeEnvironmentHash(const RenderSettings& settings);
Hash128 ComputeSkyboxHash(const RenderSettings& settings);
