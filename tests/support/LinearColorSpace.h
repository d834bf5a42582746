#pragma once
// Puts the colour-space slots in the linear state a test needs: player
// settings asking for linear, and graphics able to draw it. Clear puts both
// slots back to empty (gamma, the engine's answer without them). Main thread.
#include "core/base/Service.h"
#include "core/math/ColorSpace.h"

namespace velto::test
{
inline void ProvideLinearColorSpace()
{
    static const PlayerSettingsColorSpaceSource kSettingsColorSpace{[](int32_t& space)
                                                                    {
                                                                        space = kLinearColorSpace;
                                                                        return true;
                                                                    }};
    static const GraphicsColorSpaceCapabilitySource kLinearCapable{[] { return true; }};
    Service<const PlayerSettingsColorSpaceSource>::Set(&kSettingsColorSpace);
    Service<const GraphicsColorSpaceCapabilitySource>::Set(&kLinearCapable);
}

inline void ClearColorSpaceSlots()
{
    Service<const PlayerSettingsColorSpaceSource>::Set(nullptr);
    Service<const GraphicsColorSpaceCapabilitySource>::Set(nullptr);
}
} // namespace velto::test
