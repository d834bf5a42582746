#pragma once
// A threaded or unthreaded client over a tracing device, made current for
// the length of a test.
#include "Runtime/gfx/GfxDeviceCreation.h"
#include "Runtime/gfx/threaded/GfxDeviceClient.h"
#include "Runtime/gfx/threaded/GfxDeviceWorker.h"
#include "tests/gfx/threaded/TracingGfxDevice.h"
#include "tests/support/ScopedLogCapture.h"

#include <gtest/gtest.h>

namespace threaded_test
{
class ClientTest : public testing::Test
{
protected:
    void SetUp() override { SetGfxDeviceFactory(kGfxFactoryGLES, &TracingGfxDevice::Make); }
    void TearDown() override
    {
        Destroy();
        SetGfxDeviceFactory(kGfxFactoryGLES, nullptr);
        TracingGfxDevice::failCreation.store(false);
    }
    GfxDeviceClient& Make(bool threaded)
    {
        Destroy();
        velto::test::ScopedLogCapture quiet(velto::test::ScopedLogCapture::Source::kConsoleOnly);
        GfxDevice* device = CreateClientGfxDevice(kGfxRendererOpenGLES3x, threaded ? kGfxClientThreaded : 0u);
        client = static_cast<GfxDeviceClient*>(device);
        SetGfxDevice(client);
        real = TracingGfxDevice::last.load();
        return *client;
    }
    void Destroy()
    {
        if (client == nullptr)
            return;
        SetGfxDevice(nullptr);
        delete client;
        client = nullptr;
        real = nullptr;
    }
    // The real device once the worker has replayed everything written.
    TracingGfxDevice& Real()
    {
        client->FinishRendering();
        return *real;
    }

    GfxDeviceClient* client = nullptr;
    TracingGfxDevice* real = nullptr;
};
} // namespace threaded_test
