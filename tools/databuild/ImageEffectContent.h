#pragma once
// Where the camera image effects' serialized shader fields point: one table
// of (effect class, field, shader file of tools/databuild/shaders/). An
// effect with shaders adds one row per shader field. FillImageEffectShaders
// gives a component of such a class a shader, made from the builder's text,
// in every field the table names for its class (or a base of it).
#include <cstddef>
#include <string>
#include <vector>

class MonoBehaviour;
class Object;
class Shader;

namespace databuild
{
struct ImageEffectShaderRow
{
    const char* className;  // managed class name ("ImageEffects" namespace)
    const char* field;      // serialized Shader field of the class or a base
    const char* shaderFile; // "ImageEffects-<Name>.shader"
};
// The table, with the rows of any ScopedImageEffectShaderRows alive.
const std::vector<ImageEffectShaderRow>& ImageEffectShaderRows();

// Rows added to the table for the scope (tests of classes of their own).
class ScopedImageEffectShaderRows
{
public:
    explicit ScopedImageEffectShaderRows(const std::vector<ImageEffectShaderRow>& rows);
    ~ScopedImageEffectShaderRows();
    ScopedImageEffectShaderRows(const ScopedImageEffectShaderRows&) = delete;
    ScopedImageEffectShaderRows& operator=(const ScopedImageEffectShaderRows&) = delete;

private:
    size_t m_Count;
};

// A shader object of the builder's text of that file; null when there is none.
Shader* MakeImageEffectShader(const char* shaderFile);

// The data builder calls it for every script component it writes, and
// writes the shaders beside it.
// Fills the component's shader fields from the rows (the table unless
// given); the shaders made go to made (the caller writes or destroys them).
// Returns how many fields were set.
int FillImageEffectShaders(MonoBehaviour& component, std::vector<Object*>& made,
                           const std::vector<ImageEffectShaderRow>& rows = ImageEffectShaderRows());
} // namespace databuild
