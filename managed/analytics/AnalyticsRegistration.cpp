/*
 * Expands one list of block names twice: first to declare each block's function, then to add it to
 * the registry when RegisterAnalyticsClasses runs.
 */
#include "managed/analytics/AnalyticsRegistration.h"

#include "Platform/ambrel/ClassBuilder.h"

#define VELTO_ANALYTICS_BLOCKS(X) X(VeltoEngineAnalyticsClient)

#define VELTO_DECLARE_BLOCK(Id) void AMBREL_CLASSES_FUNCTION(Id)();
VELTO_ANALYTICS_BLOCKS(VELTO_DECLARE_BLOCK)
#undef VELTO_DECLARE_BLOCK

void RegisterAnalyticsClasses()
{
#define VELTO_ADD_BLOCK(Id) ambrel::AddRegistrationFunction(&AMBREL_CLASSES_FUNCTION(Id));
    VELTO_ANALYTICS_BLOCKS(VELTO_ADD_BLOCK)
#undef VELTO_ADD_BLOCK
}
