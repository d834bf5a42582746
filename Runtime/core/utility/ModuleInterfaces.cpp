/*
 * Keeps one atomic pointer per module type and generates the getter and setter that read and write
 * it. A setter goes through StoreSlot and a getter through LoadSlot; both reach the same
 * ModuleSlot<T>::value, so the type alone picks the slot. The getters for modules without a slot
 * return null directly.
 */
#include "Runtime/core/utility/ModuleInterfaces.h"

#include <atomic>

namespace
{
// Release/acquire so a thread that sees a module also sees it constructed.
template <typename T> struct ModuleSlot
{
    // constinit forces the null to be set at compile time, so a module stored during another
    // file's static initialisation cannot be overwritten by a late initialiser of this slot.
    constinit static inline std::atomic<T*> value{nullptr};
};

template <typename T> T* LoadSlot()
{
    return ModuleSlot<T>::value.load(std::memory_order_acquire);
}

template <typename T> void StoreSlot(T* module)
{
    ModuleSlot<T>::value.store(module, std::memory_order_release);
}
} // namespace

// Type has to differ in each use: two uses with one type would share a slot, and the second setter
// would replace the first one's module. A setter only replaces the pointer; it neither deletes nor
// notifies the object that was there before.
#define VELTO_MODULE_SLOT(Type, Getter, Setter)                                                                        \
    Type* Getter()                                                                                                     \
    {                                                                                                                  \
        return LoadSlot<Type>();                                                                                       \
    }                                                                                                                  \
    void Setter(Type* module)                                                                                          \
    {                                                                                                                  \
        StoreSlot<Type>(module);                                                                                       \
    }

VELTO_MODULE_SLOT(IAnimationStateNetworkProvider, GetIAnimationStateNetworkProvider, SetIAnimationStateNetworkProvider)
VELTO_MODULE_SLOT(IAnimation, GetIAnimation, SetIAnimation)
VELTO_MODULE_SLOT(IEnlighten, GetIEnlighten, SetIEnlighten)
VELTO_MODULE_SLOT(IIMGUI, GetIIMGUI, SetIIMGUI)
VELTO_MODULE_SLOT(IPhysics2D, GetIPhysics2D, SetIPhysics2D)
VELTO_MODULE_SLOT(IPhysics, GetIPhysics, SetIPhysics)
VELTO_MODULE_SLOT(TextRendering::ITextRendering, GetTextRenderingModule, SetTextRenderingModule)
VELTO_MODULE_SLOT(IRaycast, GetIRaycast, SetIRaycast)
VELTO_MODULE_SLOT(IAudio, GetIAudio, SetIAudio)
VELTO_MODULE_SLOT(IParticleSystem, GetIParticleSystem, SetIParticleSystem)

#undef VELTO_MODULE_SLOT

// Nothing in this build provides these modules, so nothing can store into
// their slots.
IOptionalPlayerModule* GetOptionalPlayerModule()
{
    return nullptr;
}

IOptionalCullingModule* GetOptionalCullingModule()
{
    return nullptr;
}

IOptionalLightingModule* GetOptionalLightingModule()
{
    return nullptr;
}

IOptionalPlayerLoopModule* GetOptionalPlayerLoopModule()
{
    return nullptr;
}

IOptionalDisplayModule* GetOptionalDisplayModule()
{
    return nullptr;
}
