#pragma once
// The built-in game skin of the immediate-mode GUI: its background textures
// ("GameSkin/*.png", drawn from code) and the skin asset
// "GameSkin/GameSkin.guiskin" whose twenty styles use them.
#include <string>

class Object;
class MonoBehaviour;
class MonoScript;

// Fills one of the skin's texture rows; false for any other name.
bool FillGUISkinTexture(Object& texture, const std::string& name);
// Makes the skin's styles on a behaviour bound to the "GUISkin" script; the
// textures are looked up by resource name among the made objects. False
// without the managed runtime.
using GUISkinTextureLookup = Object* (*)(const char* name, void* context);
bool FillGUISkin(MonoBehaviour& skin, MonoScript& script, GUISkinTextureLookup lookup, void* context);
