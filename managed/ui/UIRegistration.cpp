/*
 * Hands the registration functions of the UI classes to the class library. VELTO_UI_BLOCKS is the
 * single list of block names, and it is expanded twice with a different helper macro: once at file
 * scope to declare the functions, and once inside RegisterUIClasses to add their addresses.
 * Because both passes read the same list, a declaration and its registration cannot drift apart. A
 * new AMBREL_CLASSES block takes part once its identifier is added to the list, spelled exactly as
 * in the block itself.
 */
#include "managed/ui/UIRegistration.h"

#include "Platform/ambrel/ClassBuilder.h"

// One AMBREL_CLASSES block per file, by file name.
#define VELTO_UI_BLOCKS(X)                                                                                             \
    X(VeltoUIComponentBase)                                                                                            \
    X(VeltoUIEventData)                                                                                                \
    X(VeltoUIEventDispatch)                                                                                            \
    X(VeltoUIEventSystem)                                                                                              \
    X(VeltoUIEventTrigger)                                                                                             \
    X(VeltoUIInputModuleBase)                                                                                          \
    X(VeltoUINavigationRecord)                                                                                         \
    X(VeltoUIPhysicsRaycasters)                                                                                        \
    X(VeltoUIPointerInputModuleBase)                                                                                   \
    X(VeltoUIPooledCollections)                                                                                        \
    X(VeltoUIRaycasters)                                                                                               \
    X(VeltoUIStandaloneInputModule)                                                                                    \
    X(VeltoUITouchInputModule)                                                                                         \
    X(VeltoUITweens)                                                                                                   \
    X(VeltoUIVertexHelper)                                                                                             \
    X(VeltoUICanvasUpdateRegistry)                                                                                     \
    X(VeltoUILayoutRebuild)                                                                                            \
    X(VeltoUILayoutElement)                                                                                            \
    X(VeltoUILayoutGroupBase)                                                                                          \
    X(VeltoUIGridLayoutGroup)                                                                                          \
    X(VeltoUILayoutFitters)                                                                                            \
    X(VeltoUICanvasScaler)                                                                                             \
    X(VeltoUIGraphic)                                                                                                  \
    X(VeltoUIGraphicIndex)                                                                                             \
    X(VeltoUIGraphicRaycaster)                                                                                         \
    X(VeltoUIDestroyRoutines)                                                                                          \
    X(VeltoUIMaskHierarchy)                                                                                            \
    X(VeltoUIMaskAwareGraphic)                                                                                         \
    X(VeltoUIMask)                                                                                                     \
    X(VeltoUIRawImage)                                                                                                 \
    X(VeltoUIImage)                                                                                                    \
    X(VeltoUIFontSettings)                                                                                             \
    X(VeltoUIText)                                                                                                     \
    X(VeltoUIMeshEffects)                                                                                              \
    X(VeltoUIStencilMaterial)                                                                                          \
    X(VeltoUIClipAreaRegistry)                                                                                         \
    X(VeltoUIRectMask2D)                                                                                               \
    X(VeltoUIPropertySetter)                                                                                           \
    X(VeltoUISelectable)                                                                                               \
    X(VeltoUIButton)                                                                                                   \
    X(VeltoUIToggleGroup)                                                                                              \
    X(VeltoUIToggle)                                                                                                   \
    X(VeltoUISlider)                                                                                                   \
    X(VeltoUIScrollbar)                                                                                                \
    X(VeltoUIScrollRect)                                                                                               \
    X(VeltoUIDropdown)                                                                                                 \
    X(VeltoUIInputField)                                                                                               \
    X(VeltoUIStandardControlFactory)

// Turns one list entry into a function declaration: X(VeltoUITweens) becomes void
// AMBREL_CLASSES_FUNCTION(VeltoUITweens)(); with the inner macro supplying the real function name.
// The semicolon belongs to the helper because the list puts nothing between its entries.
#define VELTO_DECLARE_BLOCK(Id) void AMBREL_CLASSES_FUNCTION(Id)();
// Expanded outside any namespace, to match the AMBREL_CLASSES blocks, which stand at global scope
// after their files' namespaces are closed. A misspelled identifier still compiles here, since it
// merely declares another function; it shows up at link time, when its address is needed and no
// definition exists.
VELTO_UI_BLOCKS(VELTO_DECLARE_BLOCK)
#undef VELTO_DECLARE_BLOCK

void RegisterUIClasses()
{
// Takes the function's address and does not call it, so no class is defined by this line itself;
// the library receives a pointer to run. Naming each function here also makes the linker bring in
// the object file that defines it, even from a static library where nothing else refers to that
// file.
#define VELTO_ADD_BLOCK(Id) ambrel::AddRegistrationFunction(&AMBREL_CLASSES_FUNCTION(Id));
    // Adds the blocks in list order, starting with VeltoUIComponentBase, the block of the common
    // base class; VeltoUIPointerInputModuleBase likewise stands ahead of VeltoUITouchInputModule,
    // whose class names it as parent. References between classes are given as strings, so a block
    // can mention a type listed further down: the m_Members field in VeltoUIToggleGroup names
    // Toggle, while VeltoUIToggle follows it. One call of RegisterUIClasses covers the whole list.
    VELTO_UI_BLOCKS(VELTO_ADD_BLOCK)
#undef VELTO_ADD_BLOCK
}
