// The UI event layer has no internal calls; some of its serialized fields
// were renamed, and scene data written by older builds still uses the former
// names. The script-field reader looks renamed fields up per class name.
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/bindings/ScriptingBindingsRegistration.h"
#include "Runtime/core/log/StartupShutdown.h"
#include "Runtime/objects/serialize/TypeCheckedReadTransfer.h"

namespace
{
struct FormerName
{
    const char* type;
    const char* formerName;
    const char* currentName;
};

constexpr FormerName kFormerNames[] = {
    {"AnimationTriggerNames", "normalTrigger", "m_NormalTrigger"},
    {"AnimationTriggerNames", "m_SelectedTrigger", "m_HighlightedTrigger"},
    {"AnimationTriggerNames", "highlightedTrigger", "m_HighlightedTrigger"},
    {"AnimationTriggerNames", "pressedTrigger", "m_PressedTrigger"},
    {"AnimationTriggerNames", "disabledTrigger", "m_DisabledTrigger"},
    {"Button", "onClick", "m_OnClick"},
    {"ColorTintBlock", "normalColor", "m_NormalColor"},
    {"ColorTintBlock", "m_SelectedColor", "m_HighlightedColor"},
    {"ColorTintBlock", "highlightedColor", "m_HighlightedColor"},
    {"ColorTintBlock", "pressedColor", "m_PressedColor"},
    {"ColorTintBlock", "disabledColor", "m_DisabledColor"},
    {"ColorTintBlock", "fadeDuration", "m_FadeDuration"},
    {"EventSystem", "m_Selected", "m_InitialSelection"},
    {"EventTrigger", "delegates", "m_Triggers"},
    {"NavigationRecord", "mode", "m_Mode"},
    {"NavigationRecord", "selectOnUp", "m_SelectOnUp"},
    {"NavigationRecord", "selectOnDown", "m_SelectOnDown"},
    {"NavigationRecord", "selectOnLeft", "m_SelectOnLeft"},
    {"NavigationRecord", "selectOnRight", "m_SelectOnRight"},
    {"StandaloneInputModule", "m_AllowActivationOnMobileDevice", "m_ForceModuleActive"},
    {"SpriteState", "m_SelectedSprite", "m_HoverSprite"},
    {"SpriteState", "highlightedSprite", "m_HoverSprite"},
    {"SpriteState", "pressedSprite", "m_DownSprite"},
    {"SpriteState", "disabledSprite", "m_InactiveSprite"},
    {"TouchInputModule", "m_AllowActivationOnStandalone", "m_ForceModuleActive"},
};

// The selectable's own fields, read under the name of the control's class:
// the selectable's and every class derived from it.
struct SelectableFormerName
{
    const char* formerName;
    const char* currentName;
};

constexpr SelectableFormerName kSelectableFormerNames[] = {
    {"navigation", "m_NavLinks"},
    {"transition", "m_Transition"},
    {"colors", "m_Colors"},
    {"spriteState", "m_StateSprites"},
    {"animationTriggers", "m_TriggerNames"},
    {"highlightGraphic", "m_TintTarget"},
    {"m_HighlightGraphic", "m_TintTarget"},
};

void RegisterSelectableFormerNames(const char* type)
{
    for (const SelectableFormerName& f : kSelectableFormerNames)
        RegisterRenamedField(type, f.formerName, f.currentName);
}
} // namespace

// Every former field name of the event layer's classes, once per process.
void RegisterUIEventSerialization()
{
    for (const FormerName& f : kFormerNames)
        RegisterRenamedField(f.type, f.formerName, f.currentName);
    RegisterSelectableFormerNames("Selectable");
    ScriptingClassPtr selectable = GetScriptingClassFromImage(ScriptingOpenAssembly(nullptr, "VeltoEngine.UI.dll"),
                                                              "VeltoEngine.UI", "Selectable");
    for (ScriptingClassPtr klass : FindScriptingClassesDerivedFrom(selectable))
        RegisterSelectableFormerNames(ScriptingClassGetName(klass));
}

namespace
{
void StartUIEventSerialization(void*)
{
    RegisterUIEventSerialization();
}
void StopUIEventSerialization(void*) {}
} // namespace

void RegisterUIEventBindings()
{
    AddStartupShutdownEntry(&StartUIEventSerialization, &StopUIEventSerialization, 0, nullptr);
}
