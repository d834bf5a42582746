#pragma once
// The texture subsystem: formats and images (TextureFormat.h,
// ImageOperations.h), textures (Texture2D.h, Cubemap.h, Texture3D.h,
// RenderTexture.h), decoding (ImageDecoders.h), built-ins
// (BuiltinTextures.h), sprites (Sprite.h) and shader clears (ShaderClear.h).

// Called once by the engine's module registration: adds the texture classes'
// rows, fills the object model's sprite slots, the sprite outline generator,
// the device's reloaders and the GLES back end's compressed-format decoder.
void RegisterTextures();
