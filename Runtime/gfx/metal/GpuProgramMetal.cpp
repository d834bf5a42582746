// GPU programs compiled at run time from Metal source.
#include "core/log/LogAssert.h"
#include "Runtime/gfx/GpuProgramParamSet.h"
#include "Runtime/gfx/metal/DeviceMetal.h"

#include <cstring>
#include <string>

namespace
{
// The console takes lines of at most 1023 characters.
void ConsolePrintSource(const char* source)
{
    // A null pointer becomes an empty string here, since building a std::string from null is
    // undefined; empty text prints nothing.
    const std::string text = source != nullptr ? source : "";
    size_t pos = 0;
    while (pos < text.size())
    {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        // Splits one long line into pieces the console accepts: 2000 characters go out as 1023 and
        // then 977.
        for (size_t start = pos; start < end; start += 1023)
            ConsolePrintf("%s\n", text.substr(start, std::min<size_t>(1023, end - start)).c_str());
        // The inner loop does not run for an empty line, so the blank is printed here.
        if (end == pos)
            ConsolePrintf("\n");
        pos = end + 1;
    }
}
} // namespace

mtl::Ref<mtl::Library> CompileMetalLibrary(const char* source)
{
    GfxDeviceMetal* device = GetCurrentDeviceMetal();
    if (device == nullptr || source == nullptr)
        return nullptr;
    mtl::Ref<mtl::Error> error;
    // Metal can fill in the error for mere warnings too, so the error is only logged and the
    // library pointer alone tells the caller whether compiling worked.
    mtl::Ref<mtl::Library> library = device->GetMetalDevice()->NewLibraryWithSource(source, &error);
    if (error)
    {
        ConsolePrintf("%s\n%s\n\n",
                      error->HasLocalizedDescription() ? error->LocalizedDescription().c_str() : "<unknown>",
                      error->HasLocalizedFailureReason() ? error->LocalizedFailureReason().c_str() : "");
        ConsolePrintSource(source);
    }
    return library;
}

bool GetShaderFunctionMetal(GpuProgramMetal& program, mtl::Library* library, const char* name)
{
    mtl::Ref<mtl::Function> function = library != nullptr ? library->NewFunctionWithName(name) : nullptr;
    // Stored before the check, so a failed lookup also replaces any function the program held.
    program.SetFunction(function);
    if (!function)
    {
        ConsolePrintf("Metal: Failed to get shader entry point '%s'\n", name);
        return false;
    }
    return true;
}

GpuProgramMetal::GpuProgramMetal(const char* source)
{
    m_Value = 2;
    const bool vertex = source != nullptr && std::strncmp(source, "metal_vs", 8) == 0;
    m_Stage = vertex ? kShaderVertex : kShaderFragment;
    m_ImplType = m_Stage;
    // Skips the eight-character stage tag and one separator, so the Metal text starts at index 9.
    // Null or shorter input compiles as empty text.
    const char* text = source != nullptr && std::strlen(source) >= 9 ? source + 9 : "";
    mtl::Ref<mtl::Library> library = CompileMetalLibrary(text);
    // Failure is recorded in the flag, so the creator below still returns an object.
    if (!library || !GetShaderFunctionMetal(*this, library.get(), "xlatMtlMain"))
        m_NotSupported = true;
}

void GpuProgramMetal::ApplyGpuProgram(const GpuProgramParamSet& params, const uint8_t* values)
{
    GfxDeviceMetal* device = GetCurrentDeviceMetal();
    if (device != nullptr)
        device->WriteProgramConstants(m_Stage, params, values);
}

GpuProgram* CreateGpuProgramMetal(const char* source, GpuProgramCreationInfo& /*info*/)
{
    return new GpuProgramMetal(source);
}

void GfxDeviceMetal::SetGpuProgramName(GpuProgram* program, const char* name)
{
    // The constructor copies the stage into the implementation type, and this range test relies on
    // that to justify the downcast.
    if (program != nullptr && program->GetImplType() >= kShaderVertex && program->GetImplType() <= kShaderFragment)
        static_cast<GpuProgramMetal*>(program)->SetLabel(name);
}
