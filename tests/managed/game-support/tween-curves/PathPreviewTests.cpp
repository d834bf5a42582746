// The path preview component: its serialized defaults and what it draws at
// the gizmo message.
#include "Platform/ambrel/New.h"
#include "managed/game-support/GameSupportRegistration.h"
#include "managed/game-support/tween/PathPreview.h"
#include "tests/managed/game-support/tween-curves/CurvesTestSupport.h"

namespace
{
using curvestest::GizmoEvent;
using curvestest::GizmoRecorder;
using curvestest::NodesIn;
using curvestest::NodesOf;
using Tween::TweenPathPreview;
using VeltoEngine::Color;
using VeltoEngine::Vector3;

// Checks the preview component from two sides: the state a new one has, both in the object and in
// the runtime's class data, and the gizmo calls it makes when drawn. Each draw gets a
// GizmoRecorder of its own, so its counts start at zero. The drawing test changes fields on one
// component between draws, which shows that each draw uses the fields' current values.
const Color kMagenta{1, 0, 1, 1};

class PathPreview : public testing::Test
{
protected:
    static void SetUpTestSuite() { curvestest::StartRuntime(); }
};

TEST_F(PathPreview, StartsMagentaWithTwoPointsAtTheOrigin)
{
    auto* preview = ambrel::New<TweenPathPreview>();
    EXPECT_EQ(preview->color, kMagenta);
    EXPECT_EQ(NodesIn(preview->points), (std::vector<Vector3>{{0, 0, 0}, {0, 0, 0}}));
    EXPECT_FALSE(preview->hidden);
    EXPECT_EQ(preview->resolution, 50);

    // A script component that receives the gizmo message, its fields serialized in this order.
    const ambrel::Class* klass =
        ambrel::FindClass(ambrel::FindImage(kGameSupportAssembly), "Tween", "TweenPathPreview");
    ASSERT_NE(klass, nullptr);
    EXPECT_EQ(klass->parent->name, "MonoBehaviour");
    std::vector<std::string> fields;
    for (const ambrel::Field* f : klass->fields)
        fields.push_back(f->name);
    // Compares number, names and order at once, so a field added, renamed or moved in the
    // component has to be changed here too.
    EXPECT_EQ(fields, (std::vector<std::string>{"color", "points", "hidden", "resolution"}));
    // Index 1 is points, by the order just checked; its type must be a list of Vector3, not just
    // any list.
    EXPECT_EQ(klass->fields[1]->type->klass->genericArguments.at(0)->name, "Vector3");
    bool receivesGizmos = false;
    // Looks for the exact name without parameters, as a renamed method or one with parameters
    // would not count as the message's receiver.
    for (const ambrel::Method* m : klass->methods)
        receivesGizmos |= m->name == "OnDrawGizmos" && m->params.empty();
    EXPECT_TRUE(receivesGizmos);
}

TEST_F(PathPreview, DrawsItsPointsInItsColourAtEveryGizmoMessage)
{
    auto* preview = ambrel::New<TweenPathPreview>();
    {
        GizmoRecorder gizmos;
        preview->OnDrawGizmos();
        ASSERT_FALSE(gizmos.Events().empty());
        EXPECT_EQ(gizmos.Events()[0].kind, GizmoEvent::kSetColor);
        EXPECT_EQ(gizmos.Events()[0].color, kMagenta);
        const auto lines = gizmos.Lines();
        EXPECT_EQ(lines.size(), 100u) << "2 nodes x 50";
        for (const GizmoEvent& line : lines)
            EXPECT_EQ(line.from, line.to) << "the two points coincide";
    }

    // Nothing is kept: the next message draws the points as they are then.
    preview->points = NodesOf({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 2, 0}});
    // No curve lines at 0, so what is left of the five-node path is its handles.
    preview->resolution = 0;
    preview->color = Color{0, 1, 0, 1};
    {
        GizmoRecorder gizmos;
        preview->OnDrawGizmos();
        const auto lines = gizmos.Lines();
        ASSERT_EQ(lines.size(), 2u) << "only the curve's handles";
        EXPECT_EQ(lines[0].color, (Color{1, 1, 1, 0.3f}));
        // The second handle starts at the last node, which shows the replaced points are the ones
        // drawn.
        EXPECT_EQ(lines[1].from, (Vector3{0, 2, 0}));
        EXPECT_EQ(gizmos.ColorChanges().back().color, (Color{0, 1, 0, 1})) << "the preview's colour restored";
    }

    preview->hidden = true;
    GizmoRecorder gizmos;
    preview->OnDrawGizmos();
    // Hidden means no calls at all, not even a colour change.
    EXPECT_TRUE(gizmos.Events().empty());
}
} // namespace
