#pragma once
// A recording stand-in for the GL entry points: every call is kept with its
// arguments (pointers as 0), queries answer from tables the test fills, and
// object names come from one counter. One instance is current at a time.
#include "Runtime/gfx/gles/EntryPointsGLES.h"

#include <map>
#include <string>
#include <vector>

namespace fakegl
{
struct Call
{
    std::string name;
    std::vector<double> args;
};

class FakeGL
{
public:
    FakeGL();
    ~FakeGL();
    static FakeGL& Current();

    // Entry points for the call layer; names listed in missing stay null.
    GLEntryPointSource Source();

    size_t Count(const std::string& name) const;
    std::vector<Call> Calls(const std::string& name) const;
    void ClearCalls() { calls.clear(); }

    std::vector<Call> calls;
    std::string vendor = "Fake Vendor";
    std::string renderer = "Fake Renderer";
    std::string version = "OpenGL ES 3.0 Fake";
    std::vector<std::string> extensions;
    // ES 2 contexts answer GL_EXTENSIONS with this string when it is set.
    std::string extensionString;
    std::map<unsigned, int> integers;
    std::vector<std::string> missing;
    int compileStatus = 1;
    int linkStatus = 1;
    std::string infoLog;
    GLenum framebufferStatus = GL_FRAMEBUFFER_COMPLETE;
    // What a wait on any fence answers: by default the work is still running.
    GLenum syncStatus = GL_TIMEOUT_EXPIRED;
    unsigned nextName = 1;
    std::vector<unsigned char> mapped;
    // Active uniforms the program reports: name, size, type.
    struct Uniform
    {
        std::string name;
        int size;
        GLenum type;
        int location;
    };
    std::vector<Uniform> uniforms;

    void Record(const char* name, std::vector<double> args) { calls.push_back({name, std::move(args)}); }
    std::string joinedExtensions;
};
} // namespace fakegl
