// Some serialized fields of the UI library were renamed, and scene data
// written by older builds still uses the former names. The script-field
// reader looks renamed fields up per class name, so a field of a base class
// is registered under every class derived from it.
//
// The input field copies and pastes through the immediate-mode GUI's copy
// buffer; until the GUI's managed classes exist its two internal calls are
// bound here, under the names that GUI gives them.
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingBinding.h"
#include "Runtime/bindings/ScriptingBindingsRegistration.h"
#include "core/log/StartupShutdown.h"
#include "core/utility/SystemCopyBuffer.h"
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

// Fields of a class read under its own name and the name of every class
// derived from it (the graphics, their raycaster, the selectable controls).
constexpr FormerName kInheritedFormerNames[] = {
    {"Graphic", "m_Mat", "m_Material"},
    {"Image", "m_Frame", "m_Sprite"},
    {"RawImage", "m_Tex", "m_SourceTexture"},
    {"Mask", "m_ShowGraphic", "m_ShowMaskGraphic"},
    {"GraphicRaycaster", "ignoreReversedGraphics", "m_IgnoreReversedGraphics"},
    {"GraphicRaycaster", "blockingObjects", "m_BlockingObjects"},
    {"Selectable", "navigation", "m_NavLinks"},
    {"Selectable", "transition", "m_Transition"},
    {"Selectable", "colors", "m_Colors"},
    {"Selectable", "spriteState", "m_StateSprites"},
    {"Selectable", "animationTriggers", "m_TriggerNames"},
    {"Selectable", "highlightGraphic", "m_TintTarget"},
    {"Selectable", "m_HighlightGraphic", "m_TintTarget"},
    {"Toggle", "m_IsActive", "m_SwitchedOn"},
    {"InputField", "text", "m_TextGraphic"},
    {"InputField", "inputType", "m_InputType"},
    {"InputField", "asteriskChar", "m_AsteriskChar"},
    {"InputField", "keyboardType", "m_KeyboardType"},
    {"InputField", "hideMobileInput", "m_HideMobileInput"},
    {"InputField", "validation", "m_CharFilter"},
    {"InputField", "characterLimit", "m_CharacterLimit"},
    {"InputField", "m_OnSubmit", "m_EditEnded"},
    {"InputField", "onSubmit", "m_EditEnded"},
    {"InputField", "onValueChange", "m_OnValueChange"},
    {"InputField", "selectionColor", "m_SelectionColor"},
    {"InputField", "mValue", "m_Text"},
};
} // namespace

// Every former field name of the UI library's classes, once per process.
void RegisterUIEventSerialization()
{
    for (const FormerName& f : kFormerNames)
        RegisterRenamedField(f.type, f.formerName, f.currentName);
    ScriptingImagePtr ui = ScriptingOpenAssembly(nullptr, "VeltoEngine.UI.dll");
    for (const FormerName& f : kInheritedFormerNames)
    {
        RegisterRenamedField(f.type, f.formerName, f.currentName);
        ScriptingClassPtr base = ui != nullptr ? GetScriptingClassFromImage(ui, "VeltoEngine.UI", f.type) : nullptr;
        for (ScriptingClassPtr klass : FindScriptingClassesDerivedFrom(base))
            RegisterRenamedField(ScriptingClassGetName(klass), f.formerName, f.currentName);
    }
}

namespace
{
ScriptingStringPtr GUIUtility_Get_Custom_PropSystemCopyBuffer()
{
    const EngineString text = GetSystemCopyBuffer();
    return NewScriptingStringWithLength(text.data(), text.size());
}

void GUIUtility_Set_Custom_PropSystemCopyBuffer(ICallString value)
{
    SetSystemCopyBuffer(value.ToUTF8());
}

void StartUIEventSerialization(void*)
{
    RegisterUIEventSerialization();
}
void StopUIEventSerialization(void*) {}
} // namespace

void RegisterUIEventBindings()
{
    static const InternalCallEntry kCalls[] = {
        {"VeltoEngine.GUIUtility::get_systemCopyBuffer", &GUIUtility_Get_Custom_PropSystemCopyBuffer},
        {"VeltoEngine.GUIUtility::set_systemCopyBuffer", &GUIUtility_Set_Custom_PropSystemCopyBuffer},
    };
    AddInternalCallTable(kCalls, sizeof(kCalls) / sizeof(kCalls[0]));
    AddStartupShutdownEntry(&StartUIEventSerialization, &StopUIEventSerialization, 0, nullptr);
}
