// The shader-text scanner: modes, longest match, values, comments, lines and
// directives.
#include "Runtime/shaders/ShaderParserTypes.h"
#include "Runtime/shaders/internal/ShaderScanner.h"
#include "tests/shaders/ShaderTestSupport.h"

#include <string>
#include <vector>

using namespace Prismel;

namespace
{
// A scanned token cut down to its kind and its value as text, so that strings, floats and enum
// values can be compared in one table. Kinds that carry no value keep an empty string.
struct Token
{
    int kind;
    std::string value; // text, integer or number, as text
    bool operator==(const Token& o) const { return kind == o.kind && value == o.value; }
};

// Lets gtest print the tokens of a failed comparison. It has to stay in the namespace of Token,
// where argument-dependent lookup finds it. Single-character tokens print as their code, so a
// comma shows as 44.
std::ostream& operator<<(std::ostream& os, const Token& t)
{
    return os << "{" << t.kind << ", " << t.value << "}";
}

// Runs a fresh scanner over the whole text, so each call starts in initial mode at the first line.
// The optional results are copied out at the end and replace what the caller's variables held.
std::vector<Token> Scan(const std::string& text, ShaderErrors* errorsOut = nullptr, int* lastLine = nullptr)
{
    ShaderErrors errors;
    Scanner scanner;
    scanner.BeginText(text.data(), text.size(), &errors);
    std::vector<Token> tokens;
    TokenValue value;
    // Kind 0 ends the loop whether the text ran out or the scanner gave up; a test has to look at
    // the errors to tell these apart.
    for (int kind; (kind = scanner.NextToken(value)) != 0;)
    {
        std::string v;
        // Only the member that belongs to the kind is read; for other kinds the text stays empty,
        // so a value left over from an earlier token can't slip into the comparison. The last
        // branch relies on the order of the enumerators: a kind with an integer value placed
        // outside that range would compare as empty.
        if (kind == kTok_IDENTIFIER || kind == kTok_STRING || kind == kTok_PROPERTY_REF)
            v = value.s;
        else if (kind == kTok_NUMBER)
            v = std::to_string(value.f);
        else if (kind >= kTok_CULL_MODE && kind <= kTok_COLOR_MATERIAL_MODE)
            v = std::to_string(value.i);
        tokens.push_back({kind, v});
    }
    // Taken after the last token, so it is the line where scanning stopped, not the line where the
    // last token began.
    if (lastLine)
        *lastLine = scanner.LineNumber();
    scanner.EndText();
    if (errorsOut)
        *errorsOut = errors;
    return tokens;
}

// Builds an expected token. Punctuation is its own kind, as in K(','), and enum values are given
// as decimal text.
Token K(int kind, const std::string& v = "")
{
    return {kind, v};
}
// Formats the float just as Scan does, with six decimals: 0.3f becomes "0.300000" on both sides.
// Differences beyond the sixth decimal go unseen.
Token Num(float f)
{
    return {kTok_NUMBER, std::to_string(f)};
}
} // namespace

// A word's token depends on the command before it: "Less" alone is an identifier, while "LEqual"
// after ZTest is comparison 4. In the Stencil row the Pass inside the braces is kTokStencilPass,
// and the one after the closing brace is kTokPass again.
TEST(Scanner, WordsAndValuesByMode)
{
    // Numbers take a leading minus but no plus, so "+1" is '+' and 1, and a second point starts a
    // new number: "1.5.3" gives 1.5 and 0.3. "[_Color]" is one token, but "[1x]" falls apart into
    // bracket, number, identifier and bracket.
    struct Case
    {
        const char* text;
        // Longest match shows in "Onx", which is one identifier and not On followed by x. It also
        // depends on exact spacing: "Previous Alpha" with one space is source 4, while with two
        // spaces it is source 0 and an identifier.
        std::vector<Token> tokens;
    } cases[] = {
        {"ZTest LEqual", {K(kTokZTest), K(kTok_COMPARISON, "4")}},
        {"ztest lequal", {K(kTokZTest), K(kTok_COMPARISON, "4")}},
        {"Less", {K(kTok_IDENTIFIER, "Less")}},
        {"ColorMask RGB", {K(kTokColorMask), K(kTok_COLOR_MASK, "14")}},
        {"ColorMask 0", {K(kTokColorMask), K(kTok_COLOR_MASK, "0")}},
        {"ColorMask A", {K(kTokColorMask), K(kTok_COLOR_MASK, "1")}},
        {"ColorMask Blend", {K(kTokColorMask), K(kTokBlend)}},
        {"Blend One OneMinusSrcAlpha", {K(kTokBlend), K(kTok_BLEND_FACTOR, "1"), K(kTok_BLEND_FACTOR, "10")}},
        {"Blend ConstantColor OneMinusConstantColor", {K(kTokBlend), K(kTok_BLEND_FACTOR, "1"), K(kTok_BLEND_FACTOR, "0")}},
        {"BlendOp Max, HSLLuminosity", {K(kTokBlendOp), K(kTok_BLEND_OP, "4"), K(','), K(kTok_BLEND_OP, "35")}},
        {"Fog { Mode Global }", {K(kTokFog), K('{'), K(kTokMode), K(kTok_FOG_MODE, "-1"), K('}')}},
        {"[_Color] [1x]", {K(kTok_PROPERTY_REF, "_Color"), K('['), Num(1), K(kTok_IDENTIFIER, "x"), K(']')}},
        {"-.25 +1 1. 1.5.3", {Num(-0.25f), K('+'), Num(1), Num(1), Num(1.5f), Num(0.3f)}},
        {"On One Onx dot3 #", {K(kTokOn), K(kTok_BLEND_FACTOR, "1"), K(kTok_IDENTIFIER, "Onx"), K(kTok_IDENTIFIER, "dot3"),
                               K(kTok_IDENTIFIER, "#")}},
        {"SetTexture [_MainTex] { Pass combine texture * primary double }",
         {K(kTokSetTexture), K(kTok_PROPERTY_REF, "_MainTex"), K('{'), K(kTok_IDENTIFIER, "Pass"), K(kTokCombine),
          K(kTok_COMBINER_SOURCE, "1"), K('*'), K(kTok_COMBINER_SOURCE, "3"), K(kTokDouble), K('}')}},
        {"SetTexture [_T] { combine Previous Alpha, Previous  Alpha }",
         {K(kTokSetTexture), K(kTok_PROPERTY_REF, "_T"), K('{'), K(kTokCombine), K(kTok_COMBINER_SOURCE, "4"), K(','),
          K(kTok_COMBINER_SOURCE, "0"), K(kTok_IDENTIFIER, "Alpha"), K('}')}},
        {"ColorMaterial   AmbientAndDiffuse", {K(kTokColorMaterial), K(kTok_COLOR_MATERIAL_MODE, "2")}},
        {"ColorMaterial xyz Emission", {K(kTokColorMaterial), K(kTok_COLOR_MATERIAL_MODE, "1")}},
        {"ZTest Always SetTexture [_MainTex]",
         {K(kTokZTest), K(kTok_COMPARISON, "8"), K(kTokSetTexture), K(kTok_PROPERTY_REF, "_MainTex")}},
        {"Stencil { Ref 2 Comp Equal Pass Replace } Pass",
         {K(kTokStencil), K('{'), K(kTokRef), Num(2), K(kTokComp), K(kTok_COMPARISON, "3"), K(kTokStencilPass),
          K(kTok_STENCIL_OP, "2"), K('}'), K(kTokPass)}},
        {"Bind \"normal\", normal", {K(kTokBind), K(kTok_STRING, "normal"), K(','), K(kTok_CHANNEL, "2")}},
        {"Bind \"x\", texcoord7 Bind \"y\", attr15", {K(kTokBind), K(kTok_STRING, "x"), K(','), K(kTok_CHANNEL, "11"),
                                                   K(kTokBind), K(kTok_STRING, "y"), K(','), K(kTok_CHANNEL, "27")}},
        {"/* a /* b */ c */ Pass", {K(kTokPass)}},
        {"// line\nPass", {K(kTokPass)}},
        {"2D 3d Cube", {K(kTok_TEXTURE_DIMENSION, "2"), K(kTok_TEXTURE_DIMENSION, "3"), K(kTok_TEXTURE_DIMENSION, "4")}},
    };
    // The text is added to the message because the printed tokens show kinds only as numbers.
    for (const Case& c : cases)
        EXPECT_EQ(Scan(c.text), c.tokens) << c.text;
}

// Commands that end without a word of their mode go back to initial mode,
// so that what follows scans as it would after any other command.
TEST(Scanner, CommandsEndingWithoutTheirModeWordReturnToInitialMode)
{
    // Most rows put a command word right after the unfinished command. In "ColorMask Off Blend",
    // Off is no colour mask, yet Blend must still come out as kTokBlend.
    struct Case
    {
        const char* text;
        std::vector<Token> tokens;
    } cases[] = {
        {"ZTest On SetTexture", {K(kTokZTest), K(kTokOn), K(kTokSetTexture)}},
        {"AlphaTest [_Mode] [_Cut] SetTexture", {K(kTokAlphaTest), K(kTok_PROPERTY_REF, "_Mode"),
                                                 K(kTok_PROPERTY_REF, "_Cut"), K(kTokSetTexture)}},
        {"ColorMask Off Blend", {K(kTokColorMask), K(kTokOff), K(kTokBlend)}},
        {"ColorMask [_M] SetTexture", {K(kTokColorMask), K(kTok_PROPERTY_REF, "_M"), K(kTokSetTexture)}},
        {"_T (\"t\", 2D) = \"white\" _C (\"c\", Color) = (1,1,1,1)",
         {K(kTok_IDENTIFIER, "_T"), K('('), K(kTok_STRING, "t"), K(','), K(kTok_TEXTURE_DIMENSION, "2"), K(')'), K('='),
          K(kTok_STRING, "white"), K(kTok_IDENTIFIER, "_C"), K('('), K(kTok_STRING, "c"), K(','), K(kTokColor), K(')'),
          K('='), K('('), Num(1), K(','), Num(1), K(','), Num(1), K(','), Num(1), K(')')}},
        {"_T (\"t\", 2D) = \"white\" { TexGen SphereMap }",
         {K(kTok_IDENTIFIER, "_T"), K('('), K(kTok_STRING, "t"), K(','), K(kTok_TEXTURE_DIMENSION, "2"), K(')'), K('='),
          K(kTok_STRING, "white"), K('{'), K(kTokTexGen), K(kTok_TEXGEN_MODE, "0"), K('}')}},
        {"SetTexture 0 [_A] 2D 0 Bind \"v\" vertex", {K(kTokSetTexture), Num(0), K(kTok_PROPERTY_REF, "_A"),
                                                     K(kTok_TEXTURE_DIMENSION, "2"), Num(0), K(kTokBind),
                                                     K(kTok_STRING, "v"), K(kTok_CHANNEL, "0")}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Scan(c.text), c.tokens) << c.text;
}

TEST(Scanner, LinesAndDirectives)
{
    int line = 0;
    Scan("a\r\nb\n\rc\rd\ne", nullptr, &line);
    EXPECT_EQ(line, 5);
    Scan("\"x\ny\nz\"", nullptr, &line);
    EXPECT_EQ(line, 3) << "a string over three lines";
    // The line feed that closes the directive isn't counted: the number names the line that
    // follows, so Pass is on 40 and not 41.
    Scan("#LINE 40\nPass", nullptr, &line);
    EXPECT_EQ(line, 40);
    Scan("#LINE 2147483647\nPass\n\r\nPass\n", nullptr, &line);
    EXPECT_EQ(line, 2147483647) << "the counter stays at the largest line";
    // A number too large for an int is held at the largest int instead of wrapping.
    Scan("#LINE 99999999999\n\n", nullptr, &line);
    EXPECT_EQ(line, 2147483647);
    ShaderErrors errors;
    // The message is the rest of the line without the directive word and the space after it.
    // Scanning then goes on, so Pass still arrives.
    EXPECT_EQ(Scan("#warning check\nPass", &errors), std::vector<Token>{K(kTokPass)});
    ASSERT_EQ(errors.GetErrors().size(), 1u);
    EXPECT_EQ(errors.GetErrors().begin()->message, "check");
    EXPECT_TRUE(errors.GetErrors().begin()->warning);
    EXPECT_FALSE(errors.HasErrors());
}

// Inside a block comment the byte after "/", after a run of "*" and after a
// closing "*/" of an inner level is taken unexamined: a line feed there is
// not a line.
TEST(Scanner, BlockCommentsCountOnlyTheLineBreaksTheyExamine)
{
    struct Case
    {
        const char* text;
        int line;
    } cases[] = {
        {"/* a\nb\rc\r\nd */ Pass", 4},
        {"/* a /\n b */ Pass", 1},
        {"/* a *\n b */ Pass", 1},
        {"/* a **\n b */ Pass", 1},
        {"/* /* a */\n b */ Pass", 1},
        {"/* a /\r\n b */ Pass", 2},
        {"/* a *\r\r b */ Pass", 2},
        {"/* a\r\r b */ Pass", 3},
    };
    for (const Case& c : cases)
    {
        int line = 0;
        // The tokens are checked along with the line, as a swallowed byte must not hide the end of
        // the comment.
        EXPECT_EQ(Scan(c.text, nullptr, &line), std::vector<Token>{K(kTokPass)}) << c.text;
        EXPECT_EQ(line, c.line) << c.text;
    }
}

TEST(Scanner, ScannerErrorsEndTheTokens)
{
    struct Case
    {
        const char* text;
        const char* message;
        int line;
    } cases[] = {
        {"Pass /* open", "Parse error: Block comment not closed (EOF in comment)", 1},
        {"#LINE 12", "Parse error: EOF in #LINE directive", 1},
        {"#error\nPass", "Parse error: #error not terminated", 1},
        {"#warning text", "Parse error: #warning not terminated", 1},
    };
    for (const Case& c : cases)
    {
        ShaderErrors errors;
        const std::vector<Token> tokens = Scan(c.text, &errors);
        // Has to be an ASSERT, because the next lines dereference begin().
        ASSERT_EQ(errors.GetErrors().size(), 1u) << c.text;
        EXPECT_EQ(errors.GetErrors().begin()->message, c.message);
        EXPECT_EQ(errors.GetErrors().begin()->line, c.line) << c.text;
        // The first row has a token in front of its error, so the bound is one and not zero.
        EXPECT_LE(tokens.size(), 1u) << c.text;
    }
    ShaderErrors errors;
    // The length is passed because a string made from the bare literal would end at the zero byte:
    // 4 + 1 + 4 = 9.
    EXPECT_EQ(Scan(std::string("Pass\0Pass", 9), &errors), std::vector<Token>{K(kTokPass)}) << "a zero byte ends the text";
    // 0x80 and 0xFF are the two ends of the high range. Unlike the failures above, these bytes end
    // the text without a message.
    for (const char* text : {"Pass\n\xC3\xA9 Pass", "Pass \x80", "Pass\xFF"})
    {
        ShaderErrors high;
        EXPECT_EQ(Scan(text, &high), std::vector<Token>{K(kTokPass)}) << "a byte above 0x7F ends the text";
        EXPECT_TRUE(high.GetErrors().empty()) << text;
    }
}
