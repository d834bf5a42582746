#pragma once
// The shader subsystem's registration: its class rows, its start-up entries
// (property names, the shared pass context, the shader language, the runtime)
// and its reload hook. Called once from RegisterEngineModules.
void RegisterShaders();
