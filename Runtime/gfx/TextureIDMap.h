#pragma once
// Process-wide map from texture IDs to the back end's native texture records.
// Created by device creation; used on the device's thread.
#include "Runtime/objects/GfxDeviceServices.h"

#include <cstddef>

namespace TextureIDMap
{
void Initialize();
void Cleanup();
// Inserts or replaces.
void Register(TextureID texture, NativeTexturePtr native);
void Unregister(TextureID texture);
// 0 when absent.
NativeTexturePtr Query(TextureID texture);
size_t Count();
} // namespace TextureIDMap
