/*
 * Registers two managed classes with the runtime: a scriptable-object base with no members of its
 * own, and a sealed attribute which, lacking a C++ struct, is given a bare object's size.
 */
#include "managed/engine-api/StateMachineBehaviours.h"

#include "Platform/ambrel/ClassBuilder.h"

AMBREL_CLASSES(VeltoEngineStateMachineBehaviours)
{
    ambrel::DefineClass<VeltoEngine::StateMachineBehaviour>("VeltoEngine.dll", "VeltoEngine", "StateMachineBehaviour")
        .Parent("VeltoEngine", "ScriptableObject");
    // Marks a behaviour whose one instance every animator shares.
    ambrel::DefineClass("VeltoEngine.dll", "VeltoEngine", "SharedBetweenAnimatorsAttribute", sizeof(ambrel::Object))
        .Parent("System", "Attribute")
        .Flags(ambrel::kTypePublic | ambrel::kTypeSealed);
}
