#include "tests/managed/game-support/image-effects/DepthEffectTestSupport.h"

#include "Runtime/GI/RenderSettings.h"
#include "Runtime/objects/BaseObject.h"
#include "Runtime/objects/GameManager.h"

#include <algorithm>

namespace effecttest
{
void DepthEffectTest::TearDown()
{
    if (m_Settings != nullptr)
    {
        SetManagerSlot(kRenderSettingsSlot, nullptr);
        DestroySingleObject(m_Settings);
        m_Settings = nullptr;
    }
    MiscEffectTest::TearDown();
}

::RenderSettings& DepthEffectTest::SceneSettings()
{
    if (m_Settings == nullptr)
    {
        m_Settings = NewObject<::RenderSettings>();
        m_Settings->Reset();
        m_Settings->SetFogEnabled(false);
        SetManagerSlot(kRenderSettingsSlot, m_Settings);
    }
    return *m_Settings;
}

DepthEffectTest::Images::Images(int w, int h)
    : source(VeltoEngine::RenderTexture::GetTemporary(w, h)),
      destination(VeltoEngine::RenderTexture::GetTemporary(w, h))
{
}

DepthEffectTest::Images::~Images()
{
    VeltoEngine::RenderTexture::ReleaseTemporary(destination);
    VeltoEngine::RenderTexture::ReleaseTemporary(source);
}
} // namespace effecttest
