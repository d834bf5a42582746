#pragma once
// Where the camera image effects' serialized shader fields point: one table
// of (effect class, field, shader file of tools/databuild/shaders/). An
// effect with shaders adds one row per shader field. FillImageEffectShaders
// gives a component of such a class a shader, made from the builder's text,
// in every field the table names for its class (or a base of it).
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
const std::vector<ImageEffectShaderRow>& ImageEffectShaderRows();

// A shader object of the builder's text of that file; null when there is none.
Shader* MakeImageEffectShader(const char* shaderFile);

// Fills the component's shader fields from the rows (the table unless
// given); the shaders made go to made (the caller writes or destroys them).
// Returns how many fields were set.
int FillImageEffectShaders(MonoBehaviour& component, std::vector<Object*>& made,
                           const std::vector<ImageEffectShaderRow>& rows = ImageEffectShaderRows());
} // namespace databuild
