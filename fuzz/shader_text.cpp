// Shader text through the scanner and grammar, render-queue texts and
// keyword strings, from any bytes. The first byte picks the entry and the
// renderer. A parse never crashes, never reads past the text, and what it
// returns is consistent; queue and keyword parsing are repeatable.
#include "core/log/LogAssert.h"
#include "Runtime/shaders/ShaderKeywords.h"
#include "Runtime/shaders/ShaderParserTypes.h"
#include "Runtime/shaders/ShaderRuntime.h"

#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// The registry is process-wide: start again before it fills up.
void KeepKeywordRoom()
{
    if (GetShaderKeywordCount() > 100)
    {
        CleanupShaderKeywords();
        InitializeShaderKeywords();
        ClearLogMessageOnceSet();
    }
}

int Quiet(int, const char*, va_list)
{
    return 0;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    SetConsoleHook(&Quiet);
    KeepKeywordRoom();
    const int selector = data[0];
    // A copy of exactly the input, so a read past its end is seen.
    std::vector<char> text(reinterpret_cast<const char*>(data + 1), reinterpret_cast<const char*>(data + size));
    const char* begin = text.empty() ? nullptr : text.data();
    switch (selector % 3)
    {
        case 0:
        {
            static const int kRenderers[] = {kGfxRendererNull, kGfxRendererOpenGLES3x, 2, 16};
            ShaderErrors errors;
            std::unique_ptr<Prismel::ParserShader> shader =
                Prismel::ParseShaderText(begin != nullptr ? begin : "", text.size(), kRenderers[(selector / 3) % 4], errors);
            if (shader)
            {
                Check(shader->name == Prismel::CurrentParsedShaderName());
                for (const auto& sub : shader->subShaders)
                    Check(!sub->passes.empty());
            }
            else
                Check(!errors.GetErrors().empty());
            break;
        }
        case 1:
        {
            const std::string queue(text.begin(), text.end());
            int first = 0, second = 0;
            const bool ok = Prismel::ParseRenderQueue(queue.c_str(), &first);
            Check(ok == Prismel::ParseRenderQueue(queue.c_str(), &second));
            Check(!ok || first == second);
            break;
        }
        default:
        {
            const std::string keywords(text.begin(), text.end());
            ShaderKeywordSet set;
            ParseShaderKeywordString(keywords.c_str(), set);
            size_t pieces = 0;
            bool inPiece = false;
            for (char c : std::string(keywords.c_str()))
            {
                if (c != ' ' && !inPiece)
                    ++pieces;
                inPiece = c != ' ';
            }
            Check(static_cast<size_t>(ShaderKeywordSetCount(set)) <= pieces);
            std::string back;
            ShaderKeywordSetToString(set, back);
            ShaderKeywordSet again;
            ParseShaderKeywordString(back, again);
            Check(again == set);
            break;
        }
    }
    SetConsoleHook(nullptr);
    return 0;
}
