#pragma once
// The scanner of shader text: tokens by the mode the previous words left it
// in, longest match first, nested block comments, and the "#LINE", "#error"
// and "#warning" directives.
#include "Runtime/shaders/internal/ShaderTokens.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

class ShaderErrors;

namespace Prismel
{
struct TokenValue
{
    int i;
    float f;
    char* s;
};

enum ScannerMode
{
    kScanInitial = 0,
    kScanTexture,
    kScanTexGen,
    kScanFog,
    kScanStencil,
    kScanColorMaterial,
    kScanBind,
    kScanComparison,
    kScanColorMask,
};

class Scanner
{
public:
    // Messages go to errors (may be null).
    void BeginText(const char* text, size_t length, ShaderErrors* errors);
    // The next token kind (0 at the end of the input); fills value.
    int NextToken(TokenValue& value);
    void EndText();
    int LineNumber() const { return m_Line; }
    int Mode() const { return m_Mode; }
    // "Parse error: <text>" at the current line.
    void ReportParseError(const char* text);

private:
    int Scan(TokenValue& value);
    int ScanColorMaterial(TokenValue& value);
    int ScanString(TokenValue& value);
    int ScanWord(TokenValue& value, size_t runLength);
    char* CopyText(const char* begin, size_t length);
    bool SkipBlockComment();
    bool ReadLineDirective();
    bool ReadMessageDirective(bool error);
    void CountLineBreak();
    // One more line; "#LINE" may have set the counter to the int maximum,
    // where it stays.
    void AdvanceLine()
    {
        if (m_Line < 2147483647)
            ++m_Line;
    }

    std::vector<char> m_Buffer;
    size_t m_Pos = 0;
    size_t m_End = 0;
    int m_Mode = kScanInitial;
    int m_Line = 1;
    bool m_Ended = false;
    ShaderErrors* m_Errors = nullptr;
    std::vector<std::unique_ptr<char[]>> m_Texts;
    // A texture property's "= <default>" ends without options: back to
    // initial mode before the next token.
    int m_TexturePropertyStep = 0;
    // A program's "SetTexture <index> [name] <dimension>" ends in initial mode.
    int m_ProgramTextureStep = 0;
};
} // namespace Prismel
