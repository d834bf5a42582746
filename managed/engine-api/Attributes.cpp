// Attributes the player only carries as data: menu entries, context-menu
// commands, inspector decorations and the API's own markers. The three that
// change behaviour (RequireComponent, DisallowMultipleComponent,
// ExecuteInEditMode) live with the behaviours.
#include "Platform/ambrel/ClassBuilder.h"

namespace VeltoEngine
{
namespace
{
using ambrel::Object;
using ambrel::String;

// Sets the pattern for the types below: a struct laid out like the managed attribute, with Ctor
// methods that are registered as .ctor and do no more than fill the fields. Strings are stored as
// references without a test, so a null text stays null.
struct AddComponentMenu : Object
{
    String* menuName;
    int32_t order;
    void Ctor(String* menu) {
        menuName = menu;
        order = 0;
    }
    // Registered as .ctor beside the one-argument form, which leaves order at 0; the parameter
    // lists tell the two apart.
    void CtorWithOrder(String* menu, int32_t menuOrder) {
        menuName = menu;
        order = menuOrder;
    }
};

struct ContextMenu : Object
{
    String* menuItem;
    void Ctor(String* item) { menuItem = item; }
};

struct Tooltip : Object
{
    String* tooltip;
    void Ctor(String* text) { tooltip = text; }
};

struct Space : Object
{
    float height;
    // Without an argument the height is 8; with one, CtorWithHeight stores it as given, so 20
    // stays 20.
    void Ctor() { height = 8.0f; }
    void CtorWithHeight(float h) { height = h; }
};

struct Header : Object
{
    String* header;
    void Ctor(String* text) { header = text; }
};

// The bounds are kept exactly as passed, with no ordering or comparison, so code that reads them
// cannot take min <= max as given by this type.
struct RangeAttribute : Object
{
    float min;
    float max;
    void Ctor(float lo, float hi) {
        min = lo;
        max = hi;
    }
};

// Like RangeAttribute, this stores both limits unchanged, here as whole line counts.
struct TextArea : Object
{
    int32_t minLines;
    int32_t maxLines;
    void Ctor(int32_t lo, int32_t hi) {
        minLines = lo;
        maxLines = hi;
    }
};

// One layout for two managed attributes that differ in the value their constructor sets: 0 for
// IntFieldMarker and 1 for IntTagAttribute.
struct IntMarker : Object
{
    int32_t value;
    void CtorZero() { value = 0; }
    void CtorOne() { value = 1; }
};
} // namespace
} // namespace VeltoEngine

// Ties each C++ type to its managed name. IntMarker is tied to IntFieldMarker here, although it
// also backs IntTagAttribute, which gets its name only where it is registered.
AMBREL_MANAGED_NAME(VeltoEngine::AddComponentMenu, "VeltoEngine", "AddComponentMenu")
AMBREL_MANAGED_NAME(VeltoEngine::ContextMenu, "VeltoEngine", "ContextMenu")
AMBREL_MANAGED_NAME(VeltoEngine::Tooltip, "VeltoEngine", "Tooltip")
AMBREL_MANAGED_NAME(VeltoEngine::Space, "VeltoEngine", "Space")
AMBREL_MANAGED_NAME(VeltoEngine::Header, "VeltoEngine", "Header")
AMBREL_MANAGED_NAME(VeltoEngine::RangeAttribute, "VeltoEngine", "RangeAttribute")
AMBREL_MANAGED_NAME(VeltoEngine::TextArea, "VeltoEngine", "TextArea")
AMBREL_MANAGED_NAME(VeltoEngine::IntMarker, "VeltoEngine", "IntFieldMarker")

AMBREL_CLASSES(VeltoEngineDataAttributes)
{
    using namespace ambrel;
    using namespace VeltoEngine;
    constexpr const char* kEngine = "VeltoEngine.dll";
    // Used for the attributes that nothing derives from. PropertyAttribute must stay without it,
    // because the field decorations name it as their parent.
    constexpr uint32_t kSealed = kTypePublic | kTypeSealed;
    // Both fields are private here, unlike the fields of the other attributes below, which are
    // registered without that flag.
    DefineClass<AddComponentMenu>(kEngine, "VeltoEngine", "AddComponentMenu")
        .Parent("System", "Attribute")
        .Flags(kSealed)
        .Field("menuName", &AddComponentMenu::menuName, kFieldPrivate)
        .Field("order", &AddComponentMenu::order, kFieldPrivate)
        .Method<&AddComponentMenu::Ctor>(".ctor")
        .Method<&AddComponentMenu::CtorWithOrder>(".ctor");
    DefineClass<ContextMenu>(kEngine, "VeltoEngine", "ContextMenu")
        .Parent("System", "Attribute")
        .Flags(kSealed)
        .Field("menuItem", &ContextMenu::menuItem)
        .Method<&ContextMenu::Ctor>(".ctor");

    // Field decorations.
    DefineClass(kEngine, "VeltoEngine", "PropertyAttribute", sizeof(Object)).Parent("System", "Attribute").Abstract();
    DefineClass<Tooltip>(kEngine, "VeltoEngine", "Tooltip")
        .Parent("VeltoEngine", "PropertyAttribute")
        .Flags(kSealed)
        .Field("tooltip", &Tooltip::tooltip)
        .Method<&Tooltip::Ctor>(".ctor");
    // Two constructors share the name .ctor: the empty one for the default height and the one that
    // takes a float.
    DefineClass<Space>(kEngine, "VeltoEngine", "Space")
        .Parent("VeltoEngine", "PropertyAttribute")
        .Flags(kSealed)
        .Field("height", &Space::height)
        .Method<&Space::Ctor>(".ctor")
        .Method<&Space::CtorWithHeight>(".ctor");
    DefineClass<Header>(kEngine, "VeltoEngine", "Header")
        .Parent("VeltoEngine", "PropertyAttribute")
        .Flags(kSealed)
        .Field("header", &Header::header)
        .Method<&Header::Ctor>(".ctor");
    DefineClass<RangeAttribute>(kEngine, "VeltoEngine", "RangeAttribute")
        .Parent("VeltoEngine", "PropertyAttribute")
        .Flags(kSealed)
        .Field("min", &RangeAttribute::min)
        .Field("max", &RangeAttribute::max)
        .Method<&RangeAttribute::Ctor>(".ctor");
    DefineClass<TextArea>(kEngine, "VeltoEngine", "TextArea")
        .Parent("VeltoEngine", "PropertyAttribute")
        .Flags(kSealed)
        .Field("minLines", &TextArea::minLines)
        .Field("maxLines", &TextArea::maxLines)
        .Method<&TextArea::Ctor>(".ctor");

    // Markers.
    DefineClass<IntMarker>(kEngine, "VeltoEngine", "IntFieldMarker")
        .Parent("System", "Attribute")
        .Flags(kSealed)
        .Field("value", &IntMarker::value)
        .Method<&IntMarker::CtorZero>(".ctor");
    // Reuses the IntMarker layout but registers CtorOne, so a constructed instance holds 1.
    // Changing the struct changes both marker classes.
    DefineClass<IntMarker>(kEngine, "VeltoEngine", "IntTagAttribute")
        .Parent("System", "Attribute")
        .Flags(kSealed)
        .Field("value", &IntMarker::value)
        .Method<&IntMarker::CtorOne>(".ctor");
    // These four carry no data, so their size is that of a bare Object and no field or constructor
    // is registered for them.
    for (const char* marker : {"FieldMarker", "ComponentClassMarker", "EngineMemberMarker", "InternalCallMarker"})
        DefineClass(kEngine, "VeltoEngine", marker, sizeof(Object)).Parent("System", "Attribute").Flags(kSealed);
}
