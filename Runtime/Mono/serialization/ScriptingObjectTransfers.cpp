// The six transfer operations of the scripting bridge's engine classes.
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/TextAsset.h"
#include "Runtime/objects/serialize/Transfer.h"

VELTO_IMPLEMENT_OBJECT_TRANSFERS(TextAsset)
VELTO_IMPLEMENT_OBJECT_TRANSFERS(MonoScript)
VELTO_IMPLEMENT_OBJECT_TRANSFERS(MonoManager)
VELTO_IMPLEMENT_OBJECT_TRANSFERS(MonoBehaviour)
