#pragma once
// The managed text generator: TextGenerationSettings (with the equality that
// lets a repeated Populate skip the native work), UICharInfo, UILineInfo, the
// anchor and wrap-mode enumerations, and TextGenerator, which owns a native
// generator and fills its result lists lazily, at most once per layout.
#include "managed/engine-api/Canvas.h"
#include "managed/engine-api/Fonts.h"
#include "managed/engine-api/MathTypes.h"

#include <cstdint>


namespace VeltoEngine
{
enum class TextAnchor : int32_t
{
    UpperLeft = 0,
    UpperCenter = 1,
    UpperRight = 2,
    MiddleLeft = 3,
    MiddleCenter = 4,
    MiddleRight = 5,
    LowerLeft = 6,
    LowerCenter = 7,
    LowerRight = 8,
};

enum class VerticalWrapMode : int32_t
{
    Truncate = 0,
    Overflow = 1,
};

enum class HorizontalWrapMode : int32_t
{
    Wrap = 0,
    Overflow = 1,
};

// 96 bytes; bools sit in 4-byte slots by alignment.
struct TextGenerationSettings
{
    Font* font;
    Color color;
    int32_t fontSize;
    float lineSpacing;
    bool richText;
    float scaleFactor;
    FontStyle fontStyle;
    TextAnchor textAnchor;
    bool resizeTextForBestFit;
    int32_t resizeTextMinSize;
    int32_t resizeTextMaxSize;
    bool updateBounds;
    VerticalWrapMode verticalOverflow;
    HorizontalWrapMode horizontalOverflow;
    Vector2 generationExtents;
    Vector2 pivot;
    bool generateOutOfBounds;

    // Every field but generateOutOfBounds, floats by Mathf.Approximately, the
    // fonts by engine-object equality; field by field in declaration order.
    bool Equals(TextGenerationSettings other);
};
static_assert(sizeof(TextGenerationSettings) == 96, "the settings' layout");
static_assert(offsetof(TextGenerationSettings, generationExtents) == 72, "the settings' layout");
static_assert(offsetof(TextGenerationSettings, generateOutOfBounds) == 88, "the settings' layout");

struct UICharInfo
{
    Vector2 cursorPos;
    float charWidth;
};
static_assert(sizeof(UICharInfo) == 12, "the engine fills UICharInfo lists");

struct UILineInfo
{
    int32_t startCharIdx;
    int32_t height;
};
static_assert(sizeof(UILineInfo) == 8, "the engine fills UILineInfo lists");

struct TextGenerator : ambrel::Object
{
    void* m_Ptr; // +16: the native generator
    String* m_LastString;
    TextGenerationSettings m_LastSettings;
    bool m_HasGenerated;
    bool m_LastValid;
    ambrel::List* m_Verts;
    ambrel::List* m_Characters;
    ambrel::List* m_Lines;
    bool m_CachedVerts;
    bool m_CachedCharacters;
    bool m_CachedLines;

    static constexpr const char* kSizeAndStyleWarning =
        "Font size and style overrides are only supported for dynamic fonts.";
    static constexpr const char* kBestFitWarning = "BestFit is only supported for dynamic fonts.";

    void Ctor();
    void CtorWithCapacity(int32_t initialCapacity);
    void Init();
    void Dispose_cpp();
    void Dispose();
    void Invalidate() { m_HasGenerated = false; }
    bool Populate(String* str, TextGenerationSettings settings);
    bool PopulateAlways(String* str, TextGenerationSettings settings);
    TextGenerationSettings ValidatedSettings(TextGenerationSettings settings);
    float GetPreferredWidth(String* str, TextGenerationSettings settings);
    float GetPreferredHeight(String* str, TextGenerationSettings settings);
    // The native population with the fields of v (colour through a local).
    bool Populate_Internal(String* str, TextGenerationSettings v);
    Rect get_rectExtents();
    int32_t get_vertexCount();
    int32_t get_characterCount();
    int32_t get_characterCountVisible();
    int32_t get_lineCount();
    int32_t get_fontSizeUsedForBestFit();
    void GetVertices(ambrel::List* vertices);
    void GetCharacters(ambrel::List* characters);
    void GetLines(ambrel::List* lines);
    ambrel::ArrayOf<UIVertex>* GetVerticesArray();
    ambrel::ArrayOf<UICharInfo>* GetCharactersArray();
    ambrel::ArrayOf<UILineInfo>* GetLinesArray();
    ambrel::List* get_verts();
    ambrel::List* get_characters();
    ambrel::List* get_lines();
};
} // namespace VeltoEngine

AMBREL_MANAGED_NAME(VeltoEngine::TextAnchor, "VeltoEngine", "TextAnchor")
AMBREL_MANAGED_NAME(VeltoEngine::VerticalWrapMode, "VeltoEngine", "VerticalWrapMode")
AMBREL_MANAGED_NAME(VeltoEngine::HorizontalWrapMode, "VeltoEngine", "HorizontalWrapMode")
AMBREL_MANAGED_NAME(VeltoEngine::TextGenerationSettings, "VeltoEngine", "TextGenerationSettings")
AMBREL_MANAGED_NAME(VeltoEngine::UICharInfo, "VeltoEngine", "UICharInfo")
AMBREL_MANAGED_NAME(VeltoEngine::UILineInfo, "VeltoEngine", "UILineInfo")
AMBREL_MANAGED_NAME(VeltoEngine::TextGenerator, "VeltoEngine", "TextGenerator")
