#include "managed/engine-api/StateMachineBehaviours.h"

#include "Platform/ambrel/ClassBuilder.h"

AMBREL_CLASSES(VeltoEngineStateMachineBehaviours)
{
    ambrel::DefineClass<VeltoEngine::StateMachineBehaviour>("VeltoEngine.dll", "VeltoEngine", "StateMachineBehaviour")
        .Parent("VeltoEngine", "ScriptableObject");
}
