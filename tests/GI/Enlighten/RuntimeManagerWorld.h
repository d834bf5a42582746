#pragma once
// A runtime manager of the test's own in the module's slot, beside render
// settings and the scene mapping the test fills (gMapping); the module's own
// manager and the empty mapping come back after the test.
#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"
#include "Runtime/GI/EnlightenSceneMapping.h"
#include "Runtime/GI/RenderSettings.h"
#include "Runtime/objects/GameManager.h"
#include "core/base/Service.h"
#include "tests/GI/LightTestSupport.h"

#include <memory>

namespace gi_test
{
inline EnlightenSceneMapping gMapping;
inline const EnlightenSceneMapping* TestMapping()
{
    return &gMapping;
}
inline const GISceneMappingSource kMappingSource{&TestMapping};

class RuntimeManagerWorld : public LightFixture
{
protected:
    void SetUp() override
    {
        render = NewObject<RenderSettings>();
        render->Reset();
        SetManagerSlot(kRenderSettingsSlot, render);
        manager = std::make_unique<EnlightenRuntimeManager>();
        moduleManager = GetEnlightenRuntimeManager();
        SetEnlightenRuntimeManager(manager.get());
        Service<const GISceneMappingSource>::Set(&kMappingSource);
    }
    void TearDown() override
    {
        manager.reset();
        SetEnlightenRuntimeManager(moduleManager);
        Service<const GISceneMappingSource>::Set(nullptr);
        gMapping = EnlightenSceneMapping();
        SetManagerSlot(kRenderSettingsSlot, nullptr);
        DestroySingleObject(render);
        LightFixture::TearDown();
    }

    RenderSettings* render = nullptr;
    std::unique_ptr<EnlightenRuntimeManager> manager;
    EnlightenRuntimeManager* moduleManager = nullptr;
};
} // namespace gi_test
