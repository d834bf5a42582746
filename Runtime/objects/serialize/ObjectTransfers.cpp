// The six transfer operations of the object model's classes with a field routine.
#include "Runtime/objects/Behaviour.h"
#include "Runtime/objects/DelayedCallManager.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/NamedObject.h"
#include "Runtime/objects/RectTransform.h"
#include "Runtime/objects/TagManager.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/objects/serialize/Transfer.h"

template <>
struct SerializeTypeName<Velto::ComponentPair>
{
    // The name reported for a component pair is the literal "pair", not the C++ name, so renaming
    // the struct leaves this string as it is.
    static const char* Get() { return "pair"; }
};
template <>
struct SerializeTypeName<SortingLayerEntry>
{
    static const char* Get() { return "SortingLayerEntry"; }
};

// C++ wants an explicit specialization declared before the first use that would instantiate it, so
// further SerializeTypeName specializations belong above these lines.
VELTO_IMPLEMENT_OBJECT_TRANSFERS(EditorExtension)
VELTO_IMPLEMENT_OBJECT_TRANSFERS(NamedObject)
VELTO_IMPLEMENT_OBJECT_TRANSFERS(Velto::GameObject)
VELTO_IMPLEMENT_OBJECT_TRANSFERS(Velto::Component)
VELTO_IMPLEMENT_OBJECT_TRANSFERS(Transform)
VELTO_IMPLEMENT_OBJECT_TRANSFERS(UI::RectTransform)
VELTO_IMPLEMENT_OBJECT_TRANSFERS(Behaviour)
VELTO_IMPLEMENT_OBJECT_TRANSFERS(TagManager)
VELTO_IMPLEMENT_OBJECT_TRANSFERS(GameManager)
VELTO_IMPLEMENT_OBJECT_TRANSFERS(DelayedCallManager)
