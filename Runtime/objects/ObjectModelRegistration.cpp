#include "Runtime/objects/ObjectModelRegistration.h"

void RegisterObjectModel()
{
    // Entries of equal order run in the order they are added: the registry
    // and its strings before the tables built on them.
    AddObjectModelStartupEntry();
    AddCommonStringsStartupEntry();
    AddComponentRequirementsStartupEntry();
    AddLevelLoadingStartupEntry();
    AddMessageListStartupEntry();
    AddTransferRegistriesStartupEntry();
}
