#pragma once
// The engine's own shaders (tools/databuild/shaders/*.shader, compiled into
// the builder) and where they go: the built-in resources file holds the
// internal shaders and "Sprites-Default.mat"; "mainData" holds "Standard",
// "UI/Default", the GI debug overlay's shaders and the ScriptMapper that
// names them all.
#include <cstdint>
#include <string>
#include <vector>

class Object;
class SerializedFileWriter;

namespace databuild
{
struct BuiltinShaderSource
{
    const char* fileName; // "Internal-Clear.shader"
    const char* text;
};
const std::vector<BuiltinShaderSource>& BuiltinShaderSources();
// Null when the builder has no such shader.
const char* FindBuiltinShaderSource(const std::string& fileName);
// The name a shader text gives itself ("" when it names none).
std::string ShaderNameOfText(const char* text);

// The files of the shaders "mainData" holds itself, in the order written.
const std::vector<const char*>& MainDataShaderFiles();

// A built-in resource just made and named: a shader gets its text, the
// sprite material its shader.
void FillBuiltinResource(Object& object, const char* resourceName);
// For the ScriptMapper of "mainData": adds the Standard shader to the file
// and names every shader; for the graphics settings: lists the built-in
// shaders as always included. made receives the objects to delete afterwards.
void AddShaderContent(Object& manager, SerializedFileWriter& writer, int64_t& pathID, std::vector<Object*>& made);
} // namespace databuild
