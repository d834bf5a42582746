/*
 * Generates the bodies of the EffectProperties accessors from the shared property list, one
 * function per row, each returning the ID of its shader property.
 */
#include "managed/game-support/image-effects/EffectProperties.h"

#include "Platform/ambrel/Strings.h"
#include "managed/engine-api/Materials.h"

namespace ImageEffects
{
// A function-local static: the name is turned into its ID on first use only.
#define VELTO_DEFINE_EFFECT_PROPERTY(Name, Text)                                                                       \
    int32_t EffectProperties::Name()                                                                                   \
    {                                                                                                                  \
        static const int32_t id = VeltoEngine::Shader::PropertyToID(ambrel::NewString(Text));                          \
        return id;                                                                                                     \
    }
// The MainTex row, for example, becomes EffectProperties::MainTex(), which looks up _MainTex. The
// header declares the accessors from the same list, so declarations and definitions stay in step.
VELTO_IMAGE_EFFECT_PROPERTIES(VELTO_DEFINE_EFFECT_PROPERTY)
#undef VELTO_DEFINE_EFFECT_PROPERTY
} // namespace ImageEffects
