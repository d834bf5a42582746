/*
 * Checks the depth limits of the matrix stack and how a polygon's paths are edited or generated
 * from a sprite. The stack tests push matrices tagged with a number, read the tag back after
 * popping and count the messages in the captured log. The sprite test registers a stub generator
 * through Service; the stub writes two known paths and records its arguments in globals for the
 * test to check.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "core/math/MatrixStack.h"
#include "core/math/Polygon2D.h"
#include "core/base/Service.h"

namespace
{
// Whatever the log writes, on either stream.
class LogCapture
{
public:
    LogCapture()
    {
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
    }
    // Ends both captures, so call it once per object; another LogCapture can only be created after
    // that.
    std::string Text()
    {
        const std::string err = testing::internal::GetCapturedStderr();
        return testing::internal::GetCapturedStdout() + err;
    }
};

size_t Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1))
        ++n;
    return n;
}

Polygon2D::Path MakePath(std::initializer_list<Vector2f> points)
{
    Polygon2D::Path path;
    path.assign(points.begin(), points.end());
    return path;
}

// Order counts: the same outline listed from another corner does not match.
bool SamePoints(const Polygon2D::Path& a, const Polygon2D::Path& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

Matrix4x4f Numbered(float n)
{
    Matrix4x4f m;
    m.MakeTranslation(Vector3f(n, 0, 0));
    return m;
}
}

TEST(MatrixStack, FifteenPushesThenFullAndEmpty)
{
    MatrixStack stack;
    EXPECT_TRUE(stack.GetMatrix().IsIdentity(0.0f));
    LogCapture log;
    // Depth starts at 1, so 15 pushes reach 16 and the last one is refused with a log message.
    // Push fills the current slot and steps on, so the first pop shows 14, not 13.
    for (int i = 0; i < 16; ++i)
        stack.Push(Numbered(float(i)));
    EXPECT_EQ(stack.GetDepth(), 16);
    for (int i = 14; i >= 0; --i)
    {
        stack.Pop();
        EXPECT_EQ(stack.GetMatrix().GetPosition().x, float(i));
    }
    stack.Pop();
    EXPECT_EQ(stack.GetDepth(), 1);
    const std::string text = log.Text();
    EXPECT_EQ(Count(text, "Matrix stack full depth reached"), 1u);
    EXPECT_EQ(Count(text, "Matrix stack empty"), 1u);
    // Position 0 holds the first push now.
    EXPECT_EQ(stack.GetMatrix().GetPosition().x, 0.0f);
}

TEST(MatrixStack, PopReturnsTheMatchingPush)
{
    MatrixStack stack;
    stack.Push(Numbered(1));
    stack.Push(Numbered(2));
    stack.Pop();
    EXPECT_EQ(stack.GetMatrix().GetPosition().x, 2.0f);
    stack.Pop();
    EXPECT_EQ(stack.GetMatrix().GetPosition().x, 1.0f);
    EXPECT_NE(&GetViewMatrixStack(), &GetWorldMatrixStack());
    EXPECT_EQ(GetProjectionMatrixStack().GetDepth(), 1);
}

TEST(Polygon2D, DefaultAndPathEditing)
{
    Polygon2D polygon;
    ASSERT_EQ(polygon.GetPathCount(), 1);
    const Polygon2D::Path expected = MakePath({{-1, -1}, {-1, 1}, {1, 1}, {1, -1}});
    EXPECT_TRUE(SamePoints(polygon.GetPath(0), expected));

    const Polygon2D::Path triangle = MakePath({{0, 0}, {1, 0}, {0, 1}});
    // With no paths, index 0 creates the first one; further down, index 2 of 2 paths is refused.
    polygon.SetPathCount(0);
    polygon.SetPath(0, triangle);
    ASSERT_EQ(polygon.GetPathCount(), 1);
    EXPECT_TRUE(SamePoints(polygon.GetPath(0), triangle));
    polygon.SetPath(0, polygon.GetPath(0));
    EXPECT_TRUE(SamePoints(polygon.GetPath(0), triangle));

    // Growing keeps path 0 and adds an empty one, hence the total of 3 points below.
    polygon.SetPathCount(2);
    EXPECT_TRUE(polygon.GetPath(1).empty());
    {
        LogCapture log;
        polygon.SetPath(2, triangle);
        polygon.SetPath(-1, triangle);
        EXPECT_EQ(Count(log.Text(), "Failed setting path. Index is out of bounds."), 2u);
    }
    EXPECT_EQ(polygon.GetPathCount(), 2);
    EXPECT_EQ(polygon.GetTotalPointCount(), 3);

    polygon.SetOnePath(expected.data(), 2);
    ASSERT_EQ(polygon.GetPathCount(), 1);
    EXPECT_EQ(polygon.GetPath(0).size(), 2u);
    polygon.Default();
    EXPECT_TRUE(SamePoints(polygon.GetPath(0), expected));
}

namespace
{
int g_Parameters[2];
float g_Parameter2;
// Stub generator; it expects the caller to have emptied the polygon first.
bool WriteTwoPaths(Sprite&, int p0, int p1, float p2, Polygon2D& out)
{
    g_Parameters[0] = p0;
    g_Parameters[1] = p1;
    g_Parameter2 = p2;
    EXPECT_EQ(out.GetPathCount(), 0);
    out.SetPathCount(2);
    out.SetPath(0, MakePath({{1, 2}, {3, 4}, {5, 6}}));
    out.SetPath(1, MakePath({{-1, 0}, {0, -1}, {1, 1}}));
    return true;
}
}

TEST(Polygon2D, GenerateFromSpriteMovesEveryPoint)
{
    // Provides just an address for the reference; the stub never reads the sprite.
    alignas(8) char storage[8] = {};
    Sprite& sprite = *reinterpret_cast<Sprite*>(storage);
    Polygon2D polygon;
    Service<const SpriteOutlineGeneration>::Set(nullptr);
    // With no generator registered the call fails and also drops the default path, leaving none.
    EXPECT_FALSE(polygon.GenerateFromSprite(sprite, Vector2f(0, 0), 200, 1, 0.25f));
    EXPECT_EQ(polygon.GetPathCount(), 0);

    static const SpriteOutlineGeneration kTwoPaths{WriteTwoPaths};
    Service<const SpriteOutlineGeneration>::Set(&kTwoPaths);
    ASSERT_TRUE(polygon.GenerateFromSprite(sprite, Vector2f(0.5f, 0), 200, 1, 0.25f));
    EXPECT_EQ(g_Parameters[0], 200);
    EXPECT_EQ(g_Parameters[1], 1);
    EXPECT_EQ(g_Parameter2, 0.25f);
    ASSERT_EQ(polygon.GetPathCount(), 2);
    // The offset (0.5, 0) is added to what the stub wrote: (1, 2) becomes (1.5, 2).
    EXPECT_EQ(polygon.GetPath(0)[0], Vector2f(1.5f, 2));
    EXPECT_EQ(polygon.GetPath(1)[2], Vector2f(1.5f, 1));
    // The registration outlives the test, so it is cleared for whatever runs next.
    Service<const SpriteOutlineGeneration>::Set(nullptr);
}
