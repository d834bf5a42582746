/*
 * Declares the handles through which managed code finds shaders and reads or changes material
 * properties. Most traffic runs through Material: a property call given a name asks
 * Shader::PropertyToID for a number and passes it to the overload that takes the number. The main
 * colour and main texture accessors use the same path with IDs from two private helpers. Setters
 * for colours, matrices and texture scales end in static INTERNAL_CALL functions, which take the
 * material first and the value by reference.
 */
#pragma once
// Shaders, materials and sorting layers of the managed API. Members taking a
// property name turn it into its ID once and use the ID form; the engine does
// the work.
#include "managed/engine-api/MathTypes.h"
#include "managed/engine-api/Objects.h"
#include "managed/engine-api/Textures.h"

#include <cstdint>

namespace VeltoEngine
{
// Used here only through a pointer, so the full type isn't needed.
struct ComputeBuffer;

struct Shader : EngineObject
{
    static Shader* Find(String* name);
    bool get_isSupported();
    // A caller that sets the same property often can keep the returned ID and use the integer
    // overloads, sparing this lookup on each call.
    static int32_t PropertyToID(String* name);
};

struct Material : EngineObject
{
    void CtorWithContents(String* contents);
    void CtorWithShader(Shader* shader);
    void CtorWithMaterial(Material* source);
    static void Internal_CreateWithString(Material* mono, String* contents);
    static void Internal_CreateWithShader(Material* mono, Shader* shader);
    static void Internal_CreateWithMaterial(Material* mono, Material* source);

    Shader* get_shader();

    Color GetColor(int32_t nameID);
    Color GetColor(String* propertyName) { return GetColor(Shader::PropertyToID(propertyName)); }
    // The parameter is a copy, and that copy is what the reference binds to, so the caller's own
    // colour can't be altered by the call.
    void SetColor(int32_t nameID, Color color) { INTERNAL_CALL_SetColor(this, nameID, color); }
    void SetColor(String* propertyName, Color color) { SetColor(Shader::PropertyToID(propertyName), color); }
    static void INTERNAL_CALL_SetColor(Material* self, int32_t nameID, Color& color);
    Color get_color() { return GetColor(MainColorID()); }
    void set_color(Color value) { SetColor(MainColorID(), value); }
    // A vector property is written as a colour, unclamped.
    void SetVector(String* propertyName, Vector4 vector)
    {
        // x, y, z and w land in r, g, b and a in that order: (2, -1, 0, 5) is passed on with those
        // same numbers.
        SetColor(propertyName, Color{vector.x, vector.y, vector.z, vector.w});
    }

    Texture* GetTexture(int32_t nameID);
    Texture* GetTexture(String* propertyName) { return GetTexture(Shader::PropertyToID(propertyName)); }
    void SetTexture(int32_t nameID, Texture* texture);
    void SetTexture(String* propertyName, Texture* texture) { SetTexture(Shader::PropertyToID(propertyName), texture); }
    Texture* get_mainTexture() { return GetTexture(MainTextureID()); }
    void set_mainTexture(Texture* value) { SetTexture(MainTextureID(), value); }
    void SetTextureScale(String* propertyName, Vector2 scale)
    {
        // The name itself is passed on here, not an ID as in SetColor or SetFloat.
        INTERNAL_CALL_SetTextureScale(this, propertyName, scale);
    }
    static void INTERNAL_CALL_SetTextureScale(Material* self, String* propertyName, Vector2& scale);

    void SetMatrix(int32_t nameID, Matrix4x4 matrix) { INTERNAL_CALL_SetMatrix(this, nameID, matrix); }
    void SetMatrix(String* propertyName, Matrix4x4 matrix) { SetMatrix(Shader::PropertyToID(propertyName), matrix); }
    static void INTERNAL_CALL_SetMatrix(Material* self, int32_t nameID, Matrix4x4& matrix);

    void SetFloat(int32_t nameID, float value);
    void SetFloat(String* propertyName, float value) { SetFloat(Shader::PropertyToID(propertyName), value); }
    // Integers are stored as floats.
    void SetInt(String* propertyName, int32_t value) { SetFloat(propertyName, static_cast<float>(value)); }

    // By name: the engine turns it into the property ID.
    void SetBuffer(String* propertyName, ComputeBuffer* buffer);

    bool HasProperty(int32_t nameID);
    bool HasProperty(String* propertyName) { return HasProperty(Shader::PropertyToID(propertyName)); }
    int32_t get_passCount();
    bool SetPass(int32_t pass);

    static constexpr const char* kMainColorProperty = "_Color";
    static constexpr const char* kMainTextureProperty = "_MainTex";

private:
    // Shared by get_color and set_color, so both address the same property; MainTextureID does the
    // same for the texture pair.
    static int32_t MainColorID();
    static int32_t MainTextureID();
};

struct SortingLayer
{
    static int32_t GetLayerValueFromID(int32_t id);
};
} // namespace VeltoEngine

AMBREL_MANAGED_NAME(VeltoEngine::Shader, "VeltoEngine", "Shader")
AMBREL_MANAGED_NAME(VeltoEngine::Material, "VeltoEngine", "Material")
