#include "managed/ui/PropertySetter.h"

#include "managed/ui/UIComponentBase.h"

// A static class; its value and reference setters are templates, one
// instance per property type, and have no registration of their own.
AMBREL_CLASSES(VeltoUIPropertySetter)
{
    using namespace ambrel;
    using VeltoEngine::UI::PropertySetter;
    DefineClass(VeltoEngine::UI::kUIAssembly, VeltoEngine::UI::kUINamespace, "PropertySetter", sizeof(Object))
        .Flags(kTypeSealed | kTypeAbstract)
        .Method<&PropertySetter::SetColor>("SetColor", kMethodPublic | kMethodStatic);
}
