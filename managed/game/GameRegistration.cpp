#include "managed/game/GameRegistration.h"

#include "Platform/ambrel/ClassBuilder.h"

void AMBREL_CLASSES_FUNCTION(SampleScripts)();

void RegisterGameClasses()
{
    ambrel::AddRegistrationFunction(&AMBREL_CLASSES_FUNCTION(SampleScripts));
}
