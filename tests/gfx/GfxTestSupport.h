#pragma once
// A recording device made current for the length of a test.
#include "Runtime/gfx/GfxCaps.h"
#include "Runtime/gfx/GfxDevice.h"
#include "tests/support/RecordingGfxDevice.h"

#include <gtest/gtest.h>
#include <memory>

namespace gfx_test
{
class CurrentDeviceTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_SavedCaps = GetGfxCaps();
        device = std::make_unique<velto::test::RecordingGfxDevice>();
        SetGfxDevice(device.get());
    }
    void TearDown() override
    {
        SetGfxDevice(nullptr);
        device.reset();
        GetGfxCaps() = m_SavedCaps;
    }
    // Some capabilities are read when the device is made.
    void RemakeDevice()
    {
        SetGfxDevice(nullptr);
        device = std::make_unique<velto::test::RecordingGfxDevice>();
        SetGfxDevice(device.get());
    }

    std::unique_ptr<velto::test::RecordingGfxDevice> device;

private:
    GfxCaps m_SavedCaps;
};
} // namespace gfx_test
