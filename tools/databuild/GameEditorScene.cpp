/*
 * Describes the level editor's scene as a list of objects, rectangles and scripts, each named by
 * its path, and leaves the wiring between them to setup and fill callbacks. EditorUi writes the
 * small widgets (labels, fields, buttons, panels) and DescribeEditor arranges them on two canvases
 * around the level area, while DescribeEditorKinds turns the plain kinds of DescribeKinds into
 * ones a person can select and reshape. Callbacks find other objects by path through SceneRefs,
 * and some name objects that are described further down, so they can only run once the whole scene
 * has been described. Code that touches objects.back() relies on the object pushed just before it.
 * Anchoring to the screen's edges comes near the end because it reads the rectangles already in
 * the list.
 */
#include "managed/kits/curvy/Curvy.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/camera/Camera.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/meshes/MeshRenderer.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/physics/Collider2D.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/Shader.h"
#include "Runtime/text/Font.h"
#include "Runtime/textures/Sprite.h"
#include "Runtime/textures/Texture2D.h"
#include "Runtime/ui/Canvas.h"
#include "managed/engine-api/Events.h"
#include "managed/engine-api/Sprites.h"
#include "managed/game/editor/EditorFiles.h"
#include "managed/game/editor/EditorGizmos.h"
#include "managed/game/editor/EditorInspector.h"
#include "managed/game/editor/EditorLevel.h"
#include "managed/game/editor/EditorPalette.h"
#include "managed/game/level/EditorObject.h"
#include "managed/game/editor/EditorShortcuts.h"
#include "managed/game/level/LevelFileKeys.h"
#include "managed/game/level/LevelPiece.h"
#include "managed/game/level/PointHandleSync.h"
#include "managed/game/level/SplinePathDrawer.h"
#include "managed/ui/CanvasScaler.h"
#include "managed/ui/Image.h"
#include "managed/ui/InputField.h"
#include "managed/ui/LayoutElement.h"
#include "managed/ui/LayoutFitters.h"
#include "managed/ui/LayoutGroupBase.h"
#include "managed/ui/ScrollRect.h"
#include "managed/ui/Text.h"
#include "managed/ui/Toggle.h"
#include "tools/databuild/GameAssets.h"
#include "tools/databuild/GameContentParts.h"
#include "tools/databuild/ShaderContent.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace databuild
{
namespace VE = VeltoEngine;
namespace ui = VeltoEngine::UI;

namespace
{
// Where the editor's panels sit on the 640 x 960 canvas (origin at its
// centre): the toolbar along the top, the level's settings in the left
// column, the selection's panels in the right one, the palette at the
// bottom; the level shows between them and through their backdrops.
constexpr float kToolbarY = 446.0f;
// The distance of both columns from the centre. With a width of 170 a column spans 146 to 316,
// which leaves 4 units to the canvas edge at 320.
constexpr float kColumnX = 231.0f;
constexpr float kColumnWidth = 170.0f;
// Two controls side by side in a column, and where their centres are.
constexpr float kHalfWidth = 79.0f;
// Two controls of 79 units at -41 and 41 span -80.5 to -1.5 and 1.5 to 80.5: a gap of 3 between
// them and 4.5 to either side of the column.
constexpr float kHalfX = 41.0f;
// The size of the panels' texts: at the default window a person reads them.
constexpr int kTextSize = 14;
constexpr int kTitleSize = 16;
// The centre of row 0. Its row reaches up to 409, just under the toolbar, which is 60 high and so
// ends at 416.
constexpr float kRowTop = 392.0f;
// The distance from one row to the next. Controls are made 4 or 6 units lower than this, which is
// what keeps the rows apart.
constexpr float kRow = 34.0f;
// The palette is 100 high, so it spans -470 to -370. The lowest column row in use is 18, centred
// at -220, and stays clear of it.
constexpr float kPaletteY = -420.0f;
// The inactive holder of the editor scene's prefabs.
constexpr const char* kEditorHolder = "Editor prefabs";

const VE::Color kPanelColor{0.12f, 0.14f, 0.18f, 0.72f};
const VE::Color kButtonColor{0.85f, 0.87f, 0.9f, 1.0f};
const VE::Color kFieldColor{1.0f, 1.0f, 1.0f, 1.0f};
const VE::Color kDarkText{0.08f, 0.09f, 0.12f, 1.0f};
const VE::Color kLightText{0.95f, 0.96f, 0.98f, 1.0f};

// The centre of a row on the canvas, falling as the number rises: row 0 is 392, row 2 is 324.
// Children of a panel are placed relative to it, so they use the difference of two rows instead.
float RowY(int row)
{
    return kRowTop - kRow * float(row);
}

// Takes the colour by value, so the caller's own colour keeps its alpha.
VE::Color Faded(VE::Color c, float alpha)
{
    c.a = alpha;
    return c;
}

// A texture of size x size drawn by shade(u, v) with u, v in [0, 1).
Texture2D* DrawnTexture(const char* name, int size, const std::function<Color32(float, float)>& shade)
{
    // The texture is returned without being registered with the builder; DescribeEditor passes it
    // to b.Asset before a sprite is made from it.
    Texture2D* texture = CreateTexture2DObject(kMemTexture);
    texture->SetName(name);
    texture->InitTexture(size, size, kTexFormatRGBA32);
    std::vector<Color32> pixels(size_t(size) * size);
    // Samples at pixel centres, so shade never sees exactly 0 or 1: at size 32 the first value is
    // 0.5 / 32, about 0.016, and the last about 0.984. The index runs row by row, y being the
    // outer loop.
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            pixels[size_t(y) * size + x] = shade((float(x) + 0.5f) / float(size), (float(y) + 0.5f) / float(size));
    texture->SetPixels32(0, pixels.data(), int(pixels.size()));
    texture->Apply(false, false);
    return texture;
}

// Reads only the width and uses it for both sides of the rectangle, so the texture has to be
// square, as those of DrawnTexture are. The pivot is the middle, so an icon is centred on its
// position.
Sprite* SpriteOf(Texture2D* texture, const char* name)
{
    Sprite* sprite = NewObject<Sprite>();
    sprite->Reset();
    sprite->SetName(name);
    const float size = float(texture->GetDataWidth());
    sprite->Initialize(texture, Rectf(0, 0, size, size), Vector2f(0.5f, 0.5f), size, 0, kSpriteMeshFullRect,
                       Vector4f(0, 0, 0, 0));
    return sprite;
}

// The lower edges belong to the rectangle and the upper ones do not, so two rectangles that share
// an edge never both claim a pixel.
bool Inside(float u, float v, float x0, float y0, float x1, float y1)
{
    return u >= x0 && u < x1 && v >= y0 && v < y1;
}

// The icons of the editor: a folder and a level file for the file dialogs,
// a wall, an area, a target and a marker for the palette.
struct IconRecipe
{
    // Names the texture and the sprite and is also the key under which DescribeEditor stores the
    // sprite. The palette kinds and the dialog entry ask for icons by this exact text, so a change
    // here has to be made there too.
    const char* name;
    std::function<Color32(float, float)> shade;
};

// Alpha zero: what lies outside an icon's shape stays transparent, so the button or row behind it
// shows.
const Color32 kClear(0, 0, 0, 0);

std::vector<IconRecipe> IconRecipes()
{
    return {
        {"Folder icon",
         [](float u, float v)
         {
             // Tested before the body because the two overlap between v 0.72 and 0.74; there the
             // tab's colour wins.
             if (Inside(u, v, 0.08f, 0.72f, 0.45f, 0.84f))
                 return Color32(226, 170, 60, 255); // the tab
             return Inside(u, v, 0.08f, 0.16f, 0.92f, 0.74f) ? Color32(240, 190, 80, 255) : kClear;
         }},
        {"Level file icon",
         [](float u, float v)
         {
             if (!Inside(u, v, 0.2f, 0.08f, 0.8f, 0.92f))
                 return kClear;
             // The text lines repeat every 0.16 of the height and are 0.05 thick. At v 0.33, 3.3
             // mod 1.6 is 0.1, so it is a line; at v 0.40, 4.0 mod 1.6 is 0.8, so it is paper.
             const bool line = Inside(u, v, 0.3f, 0.2f, 0.7f, 0.74f) && std::fmod(v * 10.0f, 1.6f) < 0.5f;
             return line ? Color32(70, 110, 170, 255) : Color32(245, 245, 250, 255);
         }},
        {"Piece icon", [](float u, float v)
         { return (v > 0.15f && v < 0.85f - std::fabs(u - 0.5f) * 1.2f) ? Color32(120, 130, 150, 255) : kClear; }},
        {"Force area icon",
         [](float u, float v)
         {
             if (!Inside(u, v, 0.12f, 0.12f, 0.88f, 0.88f))
                 return kClear;
             // Six pairs of stripes would fill the whole height, so each stripe is a twelfth of
             // it; the square's margins cut off the outer ones.
             return std::fmod(v * 6.0f, 1.0f) < 0.5f ? Color32(90, 200, 230, 255) : Color32(60, 150, 200, 255);
         }},
        {"Target icon",
         [](float u, float v)
         {
             // The distance from the centre picks the ring. At 0.05 it gives 0.35 and red, at 0.1
             // it gives 0.7 and white. The last ring before the cut at 0.42 is white, since 0.42 *
             // 7 is 2.94.
             const float d = std::sqrt((u - 0.5f) * (u - 0.5f) + (v - 0.5f) * (v - 0.5f));
             if (d > 0.42f)
                 return kClear;
             return std::fmod(d * 7.0f, 1.0f) < 0.5f ? Color32(230, 70, 70, 255) : Color32(250, 250, 250, 255);
         }},
    };
}

Sprite* Icon(const SceneRefs& refs, const char* name)
{
    // The cast is unchecked, so name must belong to an asset stored as a Sprite. The camera's
    // setup in DescribeEditor stores the icons, which means it has to run before a fill that asks
    // for one.
    return static_cast<Sprite*>(refs.Asset(name));
}

VE::Sprite* ManagedIcon(const SceneRefs& refs, const char* name)
{
    // Script fields hold the managed object, not the native one, so the sprite's wrapper is handed
    // out. The same step is taken wherever a fill stores a font or a renderer.
    return reinterpret_cast<VE::Sprite*>(ManagedWrapperOf(Icon(refs, name)));
}

// A flat quad of that size about the origin, facing the camera.
Mesh* MakeQuadMesh(const char* name, float width, float height)
{
    Mesh* mesh = NewObject<Mesh>();
    mesh->SetName(name);
    const float x = width * 0.5f, y = height * 0.5f;
    const Vector3f positions[] = {Vector3f(-x, -y, 0), Vector3f(x, -y, 0), Vector3f(x, y, 0), Vector3f(-x, y, 0)};
    const Vector3f normals[4] = {Vector3f(0, 0, -1), Vector3f(0, 0, -1), Vector3f(0, 0, -1), Vector3f(0, 0, -1)};
    const float uvs[] = {0, 0, 1, 0, 1, 1, 0, 1};
    // Sprites/Default multiplies the material's colour by the vertex colour, so white vertices
    // leave the material's tint as it was given.
    const ColorRGBA colors[4] = {ColorRGBA(1, 1, 1, 1), ColorRGBA(1, 1, 1, 1), ColorRGBA(1, 1, 1, 1),
                                 ColorRGBA(1, 1, 1, 1)};
    // Both triangles run clockwise seen from negative z, where the camera stands: bottom left, top
    // right, bottom right, then bottom left, top left, top right. This agrees with the normals;
    // the reverse order would turn the faces away.
    const uint32_t indices[] = {0, 2, 1, 0, 3, 2};
    mesh->SetVertices(positions, 4);
    mesh->SetNormals(normals, 4);
    mesh->SetColors(colors, 4);
    mesh->SetUv(0, uvs, 4, 2);
    mesh->SetIndices(indices, 6, 0, kMeshTopologyTriangles, 0);
    // Bounds follow from the vertices, so they are computed after those are set.
    mesh->RecalculateBounds();
    return mesh;
}

// The editor's own drawing of the panels: labels, fields, buttons, toggles.
class EditorUi
{
public:
    // The widgets and the code that uses them append to the same scene; DescribeEditor mixes calls
    // on this object, on its d and on the scene itself.
    explicit EditorUi(SceneObjects& scene) : d(scene) {}

    // A label of that size, centred or from the left, in the builder's font.
    void Label(const std::string& path, const std::string& text, Vector2f size, Vector2f at, int fontSize,
               VE::Color color, bool centred = true)
    {
        d.Rect(path, size, at);
        // Everything the callback needs is captured by value, because it runs after this call has
        // returned and its parameters are gone. The other widgets do the same.
        d.UI(path, "Text",
             [=](MonoBehaviour& c, const SceneRefs& refs)
             {
                 auto* t = InstanceAs<ui::Text>(c);
                 t->m_Text = ambrel::NewString(text.c_str());
                 t->m_Color = color;
                 t->m_FontData->font = reinterpret_cast<VE::Font*>(ManagedWrapperOf(refs.font));
                 t->m_FontData->fontSize = fontSize;
                 t->m_FontData->alignment = centred ? VE::TextAnchor::MiddleCenter : VE::TextAnchor::MiddleLeft;
                 // A label lets touches through; otherwise the text on a button or in a field
                 // would catch the press meant for the control below it.
                 t->m_RaycastTarget = false;
             });
    }

    // The image does not take touches, so a backdrop is only something to look at; a press on a
    // panel's empty room is not stopped by it.
    void Backdrop(const std::string& path, Vector2f size, Vector2f at, VE::Color color, bool active = true)
    {
        d.Rect(path, size, at, active);
        Fill(path, color, false);
    }

    // An image of that colour (and sprite), taking touches when raycast.
    void Fill(const std::string& path, VE::Color color, bool raycast, const char* sprite = nullptr)
    {
        // Copied into a string so that the callback does not depend on the caller's pointer, and
        // so that null becomes an empty name, which means an image without a sprite.
        const std::string spriteName = sprite != nullptr ? sprite : "";
        d.UI(path, "Image",
             [=](MonoBehaviour& c, const SceneRefs& refs)
             {
                 auto* image = InstanceAs<ui::Image>(c);
                 image->m_Color = color;
                 image->m_RaycastTarget = raycast;
                 if (!spriteName.empty())
                     image->m_Sprite = ManagedIcon(refs, spriteName.c_str());
             });
    }

    // A button with its label; a click calls the method of the script on
    // target when one is given (the toolbar wires its own buttons).
    using ButtonWiring = std::function<void(ui::Button&, const SceneRefs&)>;
    // Puts an image, a button and a child Label at the path. The image takes the touches and is
    // also what the button tints. The target and its class are read only when a method is given,
    // and wire runs in either case, before the listener is added.
    void Button(const std::string& path, const std::string& label, Vector2f size, Vector2f at,
                const std::string& target = {}, const char* targetClass = nullptr, const char* method = nullptr,
                ButtonWiring wire = nullptr)
    {
        d.Rect(path, size, at);
        Fill(path, kButtonColor, true);
        // A std::string must not be made from null, so a missing class or method becomes an empty
        // text; the empty method is what the callback checks.
        const std::string targetClassName = targetClass != nullptr ? targetClass : "";
        const std::string methodName = method != nullptr ? method : "";
        d.UI(path, "Button",
             [=](MonoBehaviour& c, const SceneRefs& refs)
             {
                 auto* button = InstanceAs<ui::Button>(c);
                 // Found at the button's own path, so the Fill above has to put an Image there.
                 button->m_TintTarget = refs.Script<ui::Image>(path);
                 if (wire)
                     wire(*button, refs);
                 // Without a method the button gets no listener here. That is the case for the
                 // toolbar, most piece buttons, Delete and Duplicate, whose scripts are given the
                 // button itself.
                 if (methodName.empty())
                     return;
                 auto* listener = static_cast<VE::Events::PersistentListener*>(
                     ambrel::NewObject(VE::ManagedClassOf<VE::Events::PersistentListener>()));
                 // Runs before the fields are written, so that nothing it sets can replace the
                 // values given below.
                 listener->Ctor();
                 listener->m_Target =
                     reinterpret_cast<VE::EngineObject*>(refs.ScriptOn(target, targetClassName.c_str()));
                 // The method is bound by its name as text. Renaming it in the script breaks the
                 // click without an error from the compiler.
                 listener->m_MethodName = ambrel::NewString(methodName.c_str());
                 listener->m_Mode = VE::Events::ListenerMode::NoArgument;
                 ambrel::ListAdd(button->get_onClick()->m_PersistentListenerGroup->m_ListenerList, listener);
             });
        Label(path + "/Label", label, size, Vector2f(0, 0), kTextSize, kDarkText);
    }

    // A labelled text field in a column row; answers the field's path.
    // A wide field (for a name) takes the room of a shorter label.
    std::string Field(const std::string& panel, const std::string& name, const std::string& label, int row,
                      int firstRow, bool wide = false)
    {
        // Both rows are counted on the whole column, and the field needs its offset from the
        // panel's title row: row 8 of a panel that starts at row 6 lies at -68.
        const float y = RowY(row) - RowY(firstRow);
        // Either pair adds up to 154, which with a margin of 4 on both sides leaves 8 between
        // label and field. For the narrow field the label spans -81 to 11 and the field 19 to 81.
        const float labelWidth = wide ? 48.0f : 92.0f, fieldWidth = wide ? 106.0f : 62.0f;
        // The label's object takes the suffix " label" so that the plain name stays free for the
        // field, whose path callers use to find it.
        Label(panel + "/" + name + " label", label, Vector2f(labelWidth, kRow - 4),
              Vector2f(-kColumnWidth * 0.5f + 4.0f + labelWidth * 0.5f, y), kTextSize, kLightText, false);
        const std::string path = panel + "/" + name;
        InputBox(path, Vector2f(fieldWidth, kRow - 6), Vector2f(kColumnWidth * 0.5f - 4.0f - fieldWidth * 0.5f, y));
        return path;
    }

    void InputBox(const std::string& path, Vector2f size, Vector2f at)
    {
        d.Rect(path, size, at);
        Fill(path, kFieldColor, true);
        // The text starts empty and is 8 units narrower than the box, so it keeps 4 units from
        // either side.
        Label(path + "/Text", "", Vector2f(size.x - 8, size.y), Vector2f(0, 0), kTextSize, kDarkText, false);
        d.UI(path, "InputField",
             [path](MonoBehaviour& c, const SceneRefs& refs)
             {
                 auto* field = InstanceAs<ui::InputField>(c);
                 // The field uses two scripts: the Image on its own path for the tint and the Text
                 // on the child for what is typed. Both have to be described for the path.
                 field->m_TintTarget = refs.Script<ui::Image>(path);
                 field->m_TextGraphic = refs.Script<ui::Text>(path + "/Text");
             });
    }

    // Only the box's image takes touches; the check mark and the caption let them through. Across
    // the 160-unit row the box spans -77 to -53 and the caption -46 to 74.
    void Toggle(const std::string& path, const std::string& label, Vector2f at)
    {
        d.Rect(path, Vector2f(kColumnWidth - 10, kRow - 6), at);
        d.Rect(path + "/Box", Vector2f(24, 24), Vector2f(-65, 0));
        Fill(path + "/Box", kFieldColor, true);
        d.Rect(path + "/Box/Check", Vector2f(14, 14));
        Fill(path + "/Box/Check", kDarkText, false);
        Label(path + "/Label", label, Vector2f(120, kRow - 6), Vector2f(14, 0), kTextSize, kLightText, false);
        d.UI(path, "Toggle",
             [path](MonoBehaviour& c, const SceneRefs& refs)
             {
                 auto* toggle = InstanceAs<ui::Toggle>(c);
                 toggle->m_TintTarget = refs.Script<ui::Image>(path + "/Box");
                 toggle->checkGraphic = refs.Script<ui::Image>(path + "/Box/Check");
                 // The toggle starts switched on, so the check mark and the state agree from the
                 // beginning.
                 toggle->m_SwitchedOn = true;
             });
    }

    // A panel of the right or left column from firstRow to lastRow, with
    // its title; inactive panels wait for a selection that has what they
    // edit. The panel's own rect is its title row, so its rows are placed
    // from there; its backdrop reaches down to the last row.
    void Panel(const std::string& path, const std::string& title, float x, int firstRow, int lastRow,
               bool active = true)
    {
        // Both rows count: rows 0 to 10 are eleven rows, 374 units.
        const float height = kRow * float(lastRow - firstRow + 1);
        d.Rect(path, Vector2f(kColumnWidth, kRow), Vector2f(x, RowY(firstRow)), active);
        // The backdrop hangs from the title row, so its centre moves down by half of the extra
        // height. With 374 units it is at -170, and its top edge at -170 + 187 = 17 meets the top
        // of the 34-unit title row.
        Backdrop(path + "/Backdrop", Vector2f(kColumnWidth, height), Vector2f(0, (kRow - height) * 0.5f), kPanelColor);
        Label(path + "/Title", title, Vector2f(kColumnWidth - 10, kRow - 4), Vector2f(0, 0), kTitleSize, kLightText);
    }

    SceneDescription d;
};

// The editor's canvases: an overlay canvas without its own event system.
void PlainCanvas(SceneDescription& d, const std::string& path, int sortingOrder)
{
    d.Scene().objects.push_back({path, {"Canvas"}, Centred(Vector2f(640, 960))});
    // Belongs to the canvas pushed on the line before. Pushing another object in between would
    // give the setup to the wrong one.
    d.Scene().objects.back().setup = [sortingOrder](Velto::GameObject& go, SampleBuilder&, SceneRefs&)
    {
        auto* canvas = static_cast<::UI::Canvas*>(go.FindComponentExact(kClassCanvas));
        canvas->SetRenderMode(::UI::kRenderOverlay);
        // The higher number is drawn on top: the panels use 0 and the toolbar's canvas 10, so the
        // file dialogs and the drag preview cover the panels.
        canvas->SetSortingOrder(sortingOrder);
    };
    // Without a raycaster the canvas would be drawn but its controls would receive no touches.
    d.UI(path, "GraphicRaycaster");
}

// The canvas keeps the 640-unit width of its design on every screen, so the
// columns and the toolbar always fit across; a taller screen gives height.
void ScaleToWidth(SceneDescription& d, const std::string& canvas)
{
    d.UI(canvas, "CanvasScaler",
         [](MonoBehaviour& c, const SceneRefs&)
         {
             auto* scaler = InstanceAs<ui::CanvasScaler>(c);
             scaler->m_ScaleMode = ui::CanvasScaleMode::ScreenSizeRelative;
             scaler->m_DesignResolution = VE::Vector2{640.0f, 960.0f};
             scaler->m_AspectMatchMode = ui::AspectMatchMode::BlendWidthHeight;
             // Zero matches the width alone. On a 1080 x 2400 screen the scale is 1080 / 640 =
             // 1.6875, so the canvas is 640 wide and about 1422 high.
             scaler->m_WidthHeightBlend = 0.0f;
         });
}

// The canvas's parts, laid out on the 640 x 960 design about its centre,
// keep their distance to the design's top edge (or to its bottom edge, for
// the parts named) on a canvas of any height; parts as large as the design
// (the dialogs' screens) cover the whole canvas.
void AnchorToEdges(SceneObjects& scene, const std::string& canvas, const std::vector<std::string>& atBottom)
{
    // Run this once for a canvas: the shift further down is added to the position, so a second run
    // would move every part again.
    for (SceneObject& o : scene.objects)
    {
        // Accepts direct children only. For the canvas "Toolbar" that is "Toolbar/Bar" but not
        // "Toolbar/Bar/New", whose place is relative to the bar and moves with it.
        const bool child = o.path.rfind(canvas + "/", 0) == 0 && o.path.find('/', canvas.size() + 1) == std::string::npos;
        // Objects without a rectangle, such as the one that holds the menu script, have no anchors
        // to set.
        if (!child || !o.rect)
            continue;
        RectPlace& place = *o.rect;
        if (place.size.x >= 640.0f && place.size.y >= 960.0f)
        {
            place.anchorMin = Vector2f(0, 0);
            place.anchorMax = Vector2f(1, 1);
            // With the anchors at opposite corners the size is what is added to the parent's own,
            // so zero makes the part exactly as large as the canvas.
            place.size = Vector2f(0, 0);
            continue;
        }
        // The names in atBottom are relative to the canvas and must match a child's name exactly;
        // a name that matches nothing has no effect and its part goes to the top edge.
        const std::string name = o.path.substr(canvas.size() + 1);
        const bool bottom = std::find(atBottom.begin(), atBottom.end(), name) != atBottom.end();
        // The horizontal anchor stays in the middle, so x keeps its meaning from the design.
        place.anchorMin = place.anchorMax = Vector2f(0.5f, bottom ? 0.0f : 1.0f);
        // Changes the distance from the centre into one from the edge, half the design height
        // away. The bar at 446 becomes -34, that is 34 below the top; the palette at -420 becomes
        // 60 above the bottom.
        place.position.y += bottom ? 480.0f : -480.0f;
    }
}

// The file dialog at path: a title, the list of the folder's entries, the
// name field and the confirm button; hidden until the toolbar shows it.
void DescribeFileDialog(EditorUi& u, const std::string& path, const std::string& itemPrefab, const char* extension)
{
    SceneDescription& d = u.d;
    // Over the whole screen: while the dialog is shown nothing below takes touches.
    d.Rect(path, Vector2f(640, 960), Vector2f(0, 0), false);
    u.Fill(path, VE::Color{0.0f, 0.0f, 0.0f, 0.45f}, true);
    u.Backdrop(path + "/Panel", Vector2f(460, 620), Vector2f(0, 10), VE::Color{0.1f, 0.12f, 0.16f, 0.97f});
    d.Object(path + "/Title");
    // Sets the rectangle of the Title object added just before. Title itself has no text; the
    // child Caption does.
    d.Scene().objects.back().rect = Centred(Vector2f(440, 40), Vector2f(0, 290));
    u.Label(path + "/Title/Caption", "", Vector2f(440, 40), Vector2f(0, 0), 24, kLightText);
    // The folder listed, between the title and the list.
    u.Label(path + "/Folder", "", Vector2f(420, 24), Vector2f(0, 264), 16, kLightText);
    const std::string list = path + "/List", content = list + "/Content";
    u.Backdrop(list, Vector2f(420, 420), Vector2f(0, 40), VE::Color{0.2f, 0.22f, 0.27f, 1.0f});
    // Clips the entries to the list's box, so those scrolled past its ends do not show over the
    // title or the name field.
    d.UI(list, "RectMask2D");
    d.Object(content);
    {
        RectPlace place;
        // The content hangs from the list's top edge and is as wide as the list. With the pivot on
        // top as well, growing taller extends it downwards and the first entry stays where it is.
        place.anchorMin = Vector2f(0, 1);
        place.anchorMax = Vector2f(1, 1);
        place.pivot = Vector2f(0.5f, 1);
        place.size = Vector2f(0, 420);
        d.Scene().objects.back().rect = place;
    }
    d.UI(content, "VerticalLayoutGroup",
         [](MonoBehaviour& c, const SceneRefs&)
         {
             auto* column = InstanceAs<ui::VerticalLayoutGroup>(c);
             column->m_ItemSpacing = 4.0f;
             // Entries keep their own height instead of sharing out the spare room. Without
             // padding, ten entries of 36 with gaps of 4 need 396 units and fit the 420-unit list;
             // eleven need 436 and have to scroll.
             column->m_ExpandChildHeight = false;
         });
    // As tall as its entries, so that a long folder scrolls.
    d.UI(content, "ContentSizeFitter",
         [](MonoBehaviour& c, const SceneRefs&)
         { InstanceAs<ui::ContentSizeFitter>(c)->m_HeightFit = ui::SizeFitMode::Preferred; });
    d.UI(list, "ScrollRect",
         [content](MonoBehaviour& c, const SceneRefs& refs)
         {
             auto* scroll = InstanceAs<ui::ScrollRect>(c);
             // The transform to move is the content's, found by its path; the clipped box around
             // it stays in place.
             scroll->m_Content = reinterpret_cast<VE::RectTransform*>(refs.TransformOf(content));
             scroll->m_ScrollsHorizontally = false;
         });
    // The name field, Confirm and Cancel share a line: -210 to 30, 40 to 120 and 130 to 210. The
    // gaps are 10 units and together they are as wide as the list above.
    u.InputBox(path + "/File name", Vector2f(240, 40), Vector2f(-90, -220));
    u.Button(path + "/Confirm", Game::FileDialogTexts::kButtonText, Vector2f(80, 40), Vector2f(80, -220), path,
             "FileDialog", "Confirm");
    // Cancel hides the dialog and calls nobody back.
    u.Button(path + "/Cancel", "Cancel", Vector2f(80, 40), Vector2f(170, -220), {}, nullptr, nullptr,
             [path](ui::Button& button, const SceneRefs& refs)
             {
                 auto* listener = static_cast<VE::Events::PersistentListener*>(
                     ambrel::NewObject(VE::ManagedClassOf<VE::Events::PersistentListener>()));
                 listener->Ctor();
                 // The target is the dialog's game object rather than a script on it, since
                 // SetActive is a method of the game object.
                 listener->m_Target = refs.GameObject<VE::EngineObject>(path);
                 listener->m_MethodName = ambrel::NewString("SetActive");
                 // This mode passes the stored bool to the method, so with false below it the
                 // click amounts to SetActive(false).
                 listener->m_Mode = VE::Events::ListenerMode::BoolArgument;
                 listener->m_Arguments->m_BoolArgument = false;
                 ambrel::ListAdd(button.get_onClick()->m_PersistentListenerGroup->m_ListenerList, listener);
             });
    // The callback keeps its own copy, and the comparison with the level extension is by text and
    // not by pointer. That comparison alone decides the folder: the level extension means the
    // levels, anything else, such as "png", the images.
    const std::string ext = extension;
    d.Game(path, "FileDialog",
           [=](MonoBehaviour& c, const SceneRefs& refs)
           {
               auto* dialog = InstanceAs<Game::FileDialog>(c);
               dialog->extension = ambrel::NewString(ext.c_str());
               // Levels go to the player's own data, wherever it was started.
               dialog->inLevelsFolder = ext == Game::FileDialogTexts::kLevelExtension;
               // Images come from there too, never from the folder the player started in.
               dialog->inImagesFolder = !dialog->inLevelsFolder;
               dialog->folderLabel = refs.Script<ui::Text>(path + "/Folder");
               // The title and the confirm button are handed over as game objects. Their texts are
               // on children, Caption and Label.
               dialog->titleLabel = refs.GameObject<VE::GameObject>(path + "/Title");
               dialog->buttonLabel = refs.GameObject<VE::GameObject>(path + "/Confirm");
               dialog->fileNameField = refs.Script<ui::InputField>(path + "/File name");
               // Both dialogs are given the same entry prefab. The path must be one that
               // DescribeDialogItem has written, as the FileDialogItem script is looked up on it.
               dialog->itemPrefab = refs.Script<Game::FileDialogItem>(itemPrefab);
           });
}

// The prefab of a dialog's entry: its button, the icon and the name.
void DescribeDialogItem(EditorUi& u, const std::string& path)
{
    SceneDescription& d = u.d;
    d.Rect(path, Vector2f(400, 36));
    // Takes the touches for the whole row; the icon and the name on top of it let them through.
    u.Fill(path, VE::Color{0.3f, 0.33f, 0.4f, 1.0f}, true);
    d.UI(path, "Button",
         [path](MonoBehaviour& c, const SceneRefs& refs)
         { InstanceAs<ui::Button>(c)->m_TintTarget = refs.Script<ui::Image>(path); });
    d.UI(path, "LayoutElement",
         [](MonoBehaviour& c, const SceneRefs&)
         {
             auto* element = InstanceAs<ui::LayoutElement>(c);
             // The size the list's column works with. It repeats the rectangle above, so change
             // both together.
             element->m_WidthPreferred = 400.0f;
             element->m_HeightPreferred = 36.0f;
         });
    // The icon spans -192 to -164 and the name -150 to 190, inside a row that reaches from -200 to
    // 200.
    d.Rect(path + "/Icon", Vector2f(28, 28), Vector2f(-178, 0));
    u.Fill(path + "/Icon", VE::Color{1, 1, 1, 1}, false);
    u.Label(path + "/Label", "", Vector2f(340, 32), Vector2f(20, 0), 18, kLightText, false);
    d.Game(path, "FileDialogItem",
           [path](MonoBehaviour& c, const SceneRefs& refs)
           {
               auto* item = InstanceAs<Game::FileDialogItem>(c);
               item->icon = refs.Script<ui::Image>(path + "/Icon");
               item->label = refs.Script<ui::Text>(path + "/Label");
               // The item receives both icons, while its image is described without a sprite, so
               // the choice between folder and file is left to the item.
               item->folderIcon = ManagedIcon(refs, "Folder icon");
               item->fileIcon = ManagedIcon(refs, "Level file icon");
           });
}

struct PaletteKind
{
    // The kind as the rest of the game spells it, one of kGameKinds; it also names the entry's
    // object. The label is the text a person reads, and the icon has to be the name of an
    // IconRecipe.
    const char* kind;
    const char* label;
    const char* icon;
};
// The kinds a person places; the level's marker comes with every level.
const PaletteKind kPaletteKinds[] = {
    {"Piece", "Wall", "Piece icon"},
    {"ForceArea", "Force area", "Force area icon"},
    {"Target", "Target", "Target icon"},
};

// The keys of the editor: each a chord, the message and who hears it.
struct Shortcut
{
    // Not a unique key: two of the commands are called "Delete", one for each key that triggers
    // it.
    const char* name;
    int32_t key;
    bool modifier;
    // Tells apart commands on the same key: Z with the modifier is Undo, and with shift as well it
    // is Redo. S does the same for Save and Save as.
    bool shift;
    // Set only for the command that starts and stops playing, which has to work in both states.
    bool whilePlaying;
    // Called by name on the object at target, a path from the scene's root. Renaming the method or
    // moving the object has to be followed here by hand.
    const char* method;
    const char* target;
};
// The codes are the ASCII values of the keys' characters, with letters in lower case: z is 122,
// Delete 127 and Backspace 8.
constexpr int32_t kKeyZ = 122, kKeyS = 115, kKeyO = 111, kKeyN = 110, kKeyD = 100, kKeyP = 112, kKeyDelete = 127,
                  kKeyBackspace = 8;
} // namespace

// The gizmo the editor's kinds carry while selected: a move handle at the
// object's centre and a rotate handle beside it, drawn as discs.
void DescribeEditorGizmo(SceneObjects& scene, const std::string& path)
{
    // Only a way to write into the scene passed in: objects added through d and those pushed onto
    // scene.objects end up in the same list.
    SceneDescription d(scene);
    d.Object(path);
    d.Game(path, "GizmoRoot");
    const struct
    {
        const char* name;
        const char* className;
        // Relative to the gizmo. Negative z brings the handles nearer to the camera than the
        // object they belong to, so a press on a handle meets it first.
        Vector3f at;
        // Used for the disc as well as for its collider, so a person can grab exactly what is
        // drawn. The move disc ends at 0.35 and the rotate disc starts at 0.9 - 0.2 = 0.7, so they
        // do not overlap.
        float radius;
        ColorRGBA color;
    } handles[] = {
        {"Move handle", "MoveHandle", Vector3f(0, 0, -1), 0.35f, ColorRGBA(0.2f, 0.8f, 0.3f, 0.8f)},
        {"Rotate handle", "RotateHandle", Vector3f(0.9f, 0, -1), 0.2f, ColorRGBA(0.95f, 0.6f, 0.15f, 0.9f)},
    };
    for (const auto& h : handles)
    {
        const std::string handle = path + "/" + h.name;
        scene.objects.push_back({handle, {"CircleCollider2D", "MeshFilter", "MeshRenderer"}});
        scene.objects.back().position = h.at;
        // Copies for the callback: the table of handles is local to this function and gone by the
        // time the setup runs.
        const float radius = h.radius;
        const ColorRGBA color = h.color;
        const std::string name = h.name;
        scene.objects.back().setup = [=](Velto::GameObject& go, SampleBuilder& b, SceneRefs&)
        {
            go.QueryComponent<CircleCollider2D>()->SetRadius(radius);
            // A trigger can be found by a touch but does not push the bodies that pass through it.
            go.QueryComponent<CircleCollider2D>()->SetIsTrigger(true);
            Mesh* mesh = b.Asset(MakeGameDiscMesh((name + " disc").c_str(), radius, 24));
            go.QueryComponent<MeshFilter>()->SetSharedMesh(mesh->GetInstanceID());
            Shader* shader = b.MakeShader("Sprites/Default", FindBuiltinShaderSource("Sprites-Default.shader"));
            Material* material = b.MakeMaterial(shader, (name + " material").c_str(), color, nullptr);
            auto* renderer = go.QueryComponent<MeshRenderer>();
            // The slot has to exist before a material can be put into it.
            renderer->SetMaterialCount(1);
            renderer->SetMaterial(material->GetInstanceID(), 0);
        };
        d.Game(handle, h.className);
    }
}

// The editor's kinds: as DescribeKinds writes them, with the gizmo, pieces
// whose points a person drags, and a force area that shows its push panel.
void DescribeEditorKinds(SceneObjects& scene, const std::string& holder)
{
    const std::string gizmo = holder + "/Editor gizmo";
    DescribeEditorGizmo(scene, gizmo);
    // Both marks are taken after the gizmo and before DescribeKinds, so the loops below reach the
    // kinds' objects and scripts but not the gizmo's. Moving the gizmo below them would matter,
    // since its path also starts with the holder and "Editor ".
    const size_t first = scene.scripts.size();
    const size_t firstObject = scene.objects.size();
    DescribeKinds(scene, holder, true);
    // Every editor object takes touches on a circle of its own (the gizmo
    // keeps that far from the level's edges); a target has its own already.
    for (size_t i = firstObject; i < scene.objects.size(); ++i)
    {
        SceneObject& object = scene.objects[i];
        // Picks the root of a kind, such as "Editor Piece" right under the holder. Its child
        // "Shape" has one more slash and is left alone.
        const bool kindRoot = object.path.rfind(holder + "/Editor ", 0) == 0 &&
                              object.path.find('/', holder.size() + 1) == std::string::npos;
        if (!kindRoot || object.path == holder + "/Editor Target")
            continue;
        // Goes together with the setup below, which looks this component up and uses it without a
        // check.
        object.components.push_back("CircleCollider2D");
        // The setup is replaced, so the old one is copied first and called from the new one.
        // Without that the kind would lose what DescribeKinds prepared for it.
        auto setup = object.setup;
        object.setup = [setup](Velto::GameObject& go, SampleBuilder& b, SceneRefs& refs)
        {
            if (setup)
                setup(go, b, refs);
            auto* circle = go.QueryComponent<CircleCollider2D>();
            circle->SetRadius(0.5f);
            circle->SetIsTrigger(true);
        };
    }
    // A new wall is a triangle and a new force area a square, to be reshaped
    // by their points; a level file's pieces replace these with their own.
    const struct
    {
        const char* kind;
        std::vector<Vector2f> corners;
    } shapes[] = {
        {"Piece", {Vector2f(-1.0f, -0.7f), Vector2f(1.0f, -0.7f), Vector2f(0.0f, 0.9f)}},
        {"ForceArea", {Vector2f(-1.0f, -1.0f), Vector2f(1.0f, -1.0f), Vector2f(1.0f, 1.0f), Vector2f(-1.0f, 1.0f)}},
    };
    SceneDescription d(scene);
    for (const auto& shape : shapes)
    {
        // The child on which DescribePiece puts the spline; the points become its children.
        const std::string spline = holder + "/Editor " + shape.kind + "/Shape";
        for (size_t i = 0; i < shape.corners.size(); ++i)
        {
            // Numbering starts at 1, so the triangle has points 1 to 3 and the square 1 to 4.
            const std::string point = spline + "/" + Numbered("Point", int32_t(i + 1));
            d.Object(point);
            scene.objects.back().position = Vector3f(shape.corners[i].x, shape.corners[i].y, 0.0f);
            // The names of the two markers come from LevelPiece, so the scene and the script that
            // looks for them cannot drift apart.
            d.Object(point + "/" + Game::LevelPiece::kInHandleMarkerName);
            d.Object(point + "/" + Game::LevelPiece::kOutHandleMarkerName);
            // The handles of a point are independent, because each point has an in marker and an
            // out marker of its own.
            Curvy(scene, point, "ControlPoint",
                  [](MonoBehaviour& c, const SceneRefs&)
                  { InstanceAs<Curvy::ControlPoint>(c)->independentHandles = true; });
            d.Game(point, "PointHandleSync",
                   [point](MonoBehaviour& c, const SceneRefs& refs)
                   {
                       auto* sync = InstanceAs<Game::PointHandleSync>(c);
                       sync->point = refs.Script<Curvy::ControlPoint>(point);
                       sync->inMarker =
                           refs.Transform<VE::Transform>(point + "/" + Game::LevelPiece::kInHandleMarkerName);
                       sync->outMarker =
                           refs.Transform<VE::Transform>(point + "/" + Game::LevelPiece::kOutHandleMarkerName);
                   });
        }
    }
    // Also passes over the point scripts added just above, but changes only the two classes it
    // asks for. Nothing is appended in this loop, so the reference to the script stays valid.
    for (size_t i = first; i < scene.scripts.size(); ++i)
    {
        SceneScript& script = scene.scripts[i];
        auto fill = script.fill;
        if (script.className == "EditorObject")
        {
            // Of the kinds only the force area shows the extra panel, the one DescribeEditor gives
            // to the inspector as extraPanel1.
            const bool area = script.path == holder + "/Editor ForceArea";
            script.fill = [fill, gizmo, area](MonoBehaviour& c, const SceneRefs& refs)
            {
                // The original fill comes first, so the values set below it are the ones that
                // stay.
                if (fill)
                    fill(c, refs);
                auto* object = InstanceAs<Game::EditorObject>(c);
                object->gizmoPrefab = refs.Script<Game::GizmoRoot>(gizmo);
                object->showExtraPanel1 = area;
            };
        }
        else if (script.className == "LevelPiece")
            script.fill = [fill](MonoBehaviour& c, const SceneRefs& refs)
            {
                if (fill)
                    fill(c, refs);
                InstanceAs<Game::LevelPiece>(c)->editable = true;
            };
    }
}

// The level editor: the edited level with its container, marker and play
// prefabs (the editor's kind prefabs are among the boot scene's resources),
// the toolbar and its file dialogs over everything, the palette and the
// inspector, the shortcuts, the drop area and the spawn target by name, a
// background, and the camera whose 2D raycaster brings touches to the objects.
void DescribeEditor(SceneObjects& scene)
{
    EditorUi u(scene);
    SceneDescription& d = u.d;
    // The listener the force areas' and other placed sounds need.
    scene.objects.push_back({"Main Camera", {"Camera", "AudioListener"}});
    // The camera looks along positive z from -10. The level is at 0, with the level area at 5, the
    // spawn target at 6 and the background at 8 behind it.
    scene.objects.back().position = Vector3f(0.0f, 0.0f, -10.0f);
    scene.objects.back().tag = "MainCamera";
    scene.objects.back().setup = [](Velto::GameObject& go, SampleBuilder& b, SceneRefs& refs)
    {
        auto* camera = go.QueryComponent<Camera>();
        camera->SetOrthographic(true);
        // Half of the visible height: 20 units are in view, just enough for the playing area of
        // 19.9.
        camera->SetOrthographicSize(10.0f);
        camera->SetBackgroundColor(ColorRGBA(0.16f, 0.18f, 0.22f, 1.0f));
        // The scene's icons, for the palette and the dialogs.
        for (const IconRecipe& recipe : IconRecipes())
        {
            // Registered before the sprite is made, as the sprite refers to the texture.
            Texture2D* texture = b.Asset(DrawnTexture(recipe.name, 32, recipe.shade));
            refs.assets[recipe.name] = b.Asset(SpriteOf(texture, recipe.name));
        }
    };
    d.UI("Main Camera", "Physics2DRaycaster");

    // The level's backdrop: the playing area, which a loaded image replaces.
    scene.objects.push_back({"Background", {"MeshFilter", "MeshRenderer"}});
    scene.objects.back().position = Vector3f(0.0f, 0.0f, 8.0f);
    scene.objects.back().setup = [](Velto::GameObject& go, SampleBuilder& b, SceneRefs&)
    {
        // The size of the playing area. The spawn target and the level area use the same 11.2 x
        // 19.9, so what is seen and what can be touched agree; change all three together.
        Mesh* mesh = b.Asset(MakeQuadMesh("Editor background", 11.2f, 19.9f));
        go.QueryComponent<MeshFilter>()->SetSharedMesh(mesh->GetInstanceID());
        Shader* shader = b.MakeShader("Sprites/Default", FindBuiltinShaderSource("Sprites-Default.shader"));
        Material* material = b.MakeMaterial(shader, "Editor background", ColorRGBA(0.55f, 0.62f, 0.7f, 1.0f), nullptr);
        auto* renderer = go.QueryComponent<MeshRenderer>();
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(material->GetInstanceID(), 0);
    };
    // Behind the level area, so reached only while the level is played: a
    // press brings the next body, and a drop made then must hit it to reach
    // the play level's drop spawner.
    scene.objects.push_back({Game::EditorDropNames::kSpawnTarget, {"BoxCollider2D"}});
    scene.objects.back().position = Vector3f(0.0f, 0.0f, 6.0f);
    scene.objects.back().setup = [](Velto::GameObject& go, SampleBuilder&, SceneRefs&)
    {
        auto* box = go.QueryComponent<BoxCollider2D>();
        box->SetSize(Vector2f(11.2f, 19.9f));
        box->SetIsTrigger(true);
    };
    d.Game(Game::EditorDropNames::kSpawnTarget, "TapSpawner");

    // The prefabs the scene instantiates.
    const std::string holder = kEditorHolder;
    // Inactive, so the prefabs below it do nothing in the scene themselves and only serve to be
    // copied.
    d.Object(holder, {}, false);
    DescribeEditorGizmo(scene, holder + "/Gizmo");
    // The body and the launcher are put under the holder because DescribePlayPrefab is given that
    // holder to throw bodies from.
    DescribeThrownBody(scene, holder + "/Body");
    DescribeLauncher(scene, holder + "/Launcher");
    d.Object(holder + "/Container");
    // The level's marker, moved by its gizmo like any editor object.
    scene.objects.push_back({holder + "/Marker", {"CircleCollider2D"}});
    scene.objects.back().setup = [](Velto::GameObject& go, SampleBuilder&, SceneRefs&)
    {
        auto* circle = go.QueryComponent<CircleCollider2D>();
        circle->SetRadius(0.5f);
        circle->SetIsTrigger(true);
    };
    d.Game(holder + "/Marker", "EditorObject",
           [](MonoBehaviour& c, const SceneRefs& refs)
           {
               auto* marker = InstanceAs<Game::EditorObject>(c);
               marker->kind = ambrel::NewString(Game::LevelFile::kMarkerKind);
               // Moving and scaling are the only two abilities switched on here; others keep the
               // default of the class.
               marker->canMove = true;
               marker->canScale = true;
               // The path is built from the constant because this callback captures nothing. It
               // has to match the gizmo described above.
               marker->gizmoPrefab = refs.Script<Game::GizmoRoot>(std::string(kEditorHolder) + "/Gizmo");
           });
    d.Object(holder + "/Play");
    DescribePlayPrefab(scene, holder, holder + "/Play");
    const std::string dialogItem = holder + "/Dialog item";
    DescribeDialogItem(u, dialogItem);

    // Hidden while the level is played: the level area, the palette and the inspector.
    const std::string editing = "Editor UI";
    // Everything that disappears during play hangs below this one object, which the editor's level
    // script receives as editorUi. The shortcuts spell out paths that begin with this name.
    d.Object(editing);
    // The level area behind the level: palette entries dropped there are
    // made there; a click on it clears the selection (or adds a point).
    const std::string area = editing + "/" + Game::EditorDropNames::kDropArea;
    scene.objects.push_back({area, {"BoxCollider2D"}});
    // Between the level's objects at 0 and the spawn target at 6: while editing, a press that
    // misses the objects ends here. Once this branch is hidden for play, the same press reaches
    // the spawn target.
    scene.objects.back().position = Vector3f(0.0f, 0.0f, 5.0f);
    scene.objects.back().setup = [](Velto::GameObject& go, SampleBuilder&, SceneRefs&)
    {
        auto* box = go.QueryComponent<BoxCollider2D>();
        box->SetSize(Vector2f(11.2f, 19.9f));
        box->SetIsTrigger(true);
    };
    d.Game(area, "BackgroundClick");
    // The selected piece's path.
    d.Object(editing + "/Path");
    d.Game(editing + "/Path", "SplinePathDrawer");

    const std::string panels = editing + "/Panels";
    PlainCanvas(d, panels, 0);

    // The palette: one entry per kind, tapped or dragged out onto the level.
    const std::string palette = panels + "/Palette", entries = palette + "/Entries";
    u.Backdrop(palette, Vector2f(300, 100), Vector2f(0, kPaletteY), kPanelColor);
    d.Object(entries);
    d.Scene().objects.back().rect = Centred(Vector2f(300, 100));
    d.UI(palette, "ScrollRect",
         [entries](MonoBehaviour& c, const SceneRefs& refs)
         {
             auto* scroll = InstanceAs<ui::ScrollRect>(c);
             scroll->m_Content = reinterpret_cast<VE::RectTransform*>(refs.TransformOf(entries));
             // The entries move sideways only; the palette is as high as its content.
             scroll->m_ScrollsVertically = false;
         });
    // Entries are 84 wide and 100 apart, so the three span -142 to 142 within the 300-unit
    // palette. Another kind needs a wider Entries rectangle.
    float x = -100.0f;
    for (const PaletteKind& kind : kPaletteKinds)
    {
        const std::string entry = entries + "/" + kind.kind;
        // The button calls the PaletteItem on its own object. That script is described further
        // down, which works because the listener looks it up only when the scene is filled.
        u.Button(entry, "", Vector2f(84, 84), Vector2f(x, 0), entry, "PaletteItem", "OnClick");
        d.Rect(entry + "/Icon", Vector2f(48, 48), Vector2f(0, 10));
        u.Fill(entry + "/Icon", VE::Color{1, 1, 1, 1}, false, kind.icon);
        // The name sits below the icon instead of in the button's centred label, which stays
        // empty. The icon spans -14 to 34 and the name -40 to -16 in a button that reaches from
        // -42 to 42.
        d.Scene().objects.push_back({entry + "/Name", {"CanvasRenderer"}, Centred(Vector2f(84, 24), Vector2f(0, -28))});
        u.d.UI(entry + "/Name", "Text",
               [label = std::string(kind.label)](MonoBehaviour& c, const SceneRefs& refs)
               {
                   auto* t = InstanceAs<ui::Text>(c);
                   t->m_Text = ambrel::NewString(label.c_str());
                   t->m_Color = kDarkText;
                   t->m_FontData->font = reinterpret_cast<VE::Font*>(ManagedWrapperOf(refs.font));
                   t->m_FontData->fontSize = kTextSize;
                   t->m_FontData->alignment = VE::TextAnchor::MiddleCenter;
                   t->m_RaycastTarget = false;
               });
        d.Game(entry, "PaletteEntryView",
               [entry](MonoBehaviour& c, const SceneRefs& refs)
               {
                   auto* view = InstanceAs<Game::PaletteEntryView>(c);
                   view->image = refs.Script<ui::Image>(entry + "/Icon");
                   view->label = refs.Script<ui::Text>(entry + "/Name");
               });
        d.Game(entry, "PaletteItem");
        // Captures a copy of the table's row, not the loop's reference; the texts it points to are
        // literals and outlive the callback.
        d.Game(entry, "PaletteKindEntry",
               [kind](MonoBehaviour& c, const SceneRefs& refs)
               {
                   auto* k = InstanceAs<Game::PaletteKindEntry>(c);
                   k->kind = ambrel::NewString(kind.kind);
                   k->label = ambrel::NewString(kind.label);
                   k->icon = ManagedIcon(refs, kind.icon);
               });
        x += 100.0f;
    }

    // The level's own settings, the left column.
    const std::string levelPanel = panels + "/Level";
    // Row 0 is the title, rows 1 to 8 hold the eight fields and row 9 the mode; the backdrop runs
    // one row further, to row 10.
    u.Panel(levelPanel, "Level", -kColumnX, 0, 10);
    const struct
    {
        // The name of the field's object, by which the inspector's fill looks it up further down,
        // so both have to change together. The label is only the caption: "Force" is shown as
        // "Throw force".
        const char* name;
        const char* label;
    } levelFields[] = {{"Name", "Name"},
                       {"Throws", "Throws"},
                       {"Gravity", "Gravity"},
                       {"Bounce 1", "Bounce 1"},
                       {"Friction 1", "Friction 1"},
                       {"Force", "Throw force"},
                       {"Friction 2", "Friction 2"},
                       {"Bounce 2", "Bounce 2"}};
    int row = 1;
    for (const auto& f : levelFields)
    {
        // Only the first field, the level's name, is a wide one.
        u.Field(levelPanel, f.name, f.label, row, 0, row == 1);
        ++row;
    }
    u.Button(levelPanel + "/Mode", "Next mode", Vector2f(84, kRow - 6), Vector2f(39, RowY(row) - RowY(0)),
             levelPanel + "/Mode", "ModePanel", "Next");
    u.Label(levelPanel + "/Mode label", "Mode", Vector2f(70, kRow - 4), Vector2f(-46, RowY(row) - RowY(0)),
            kTextSize, kLightText, false);
    d.Game(levelPanel + "/Mode", "ModePanel",
           [levelPanel](MonoBehaviour& c, const SceneRefs& refs)
           {
               auto* mode = InstanceAs<Game::ModePanel>(c);
               mode->label = refs.Script<ui::Text>(levelPanel + "/Mode label");
               // The object "Editor" is described at the very end of this function; the toolbar
               // looks it up by the same name.
               mode->level = refs.Script<Game::EditorLevel>("Editor");
               mode->modeCount = 1;
           });
    ++row;
    // The selection's own notes below the level's settings.
    u.Panel(panels + "/Marker", "Level marker", -kColumnX, 12, 12, false);
    u.Panel(panels + "/Target kind", "Target", -kColumnX, 12, 12, false);

    // The selection's panels, the right column: place, then what its kind has.
    const std::string place = panels + "/Transform";
    // Rows 0 to 5 of the right column. Like the other panels of a selection it starts hidden, and
    // the inspector is given it to show.
    u.Panel(place, "Transform", kColumnX, 0, 5, false);
    const std::string px = u.Field(place, "X", "X", 1, 0), py = u.Field(place, "Y", "Y", 2, 0),
                      pr = u.Field(place, "Rotation", "Rotation", 3, 0), ps = u.Field(place, "Scale", "Scale", 4, 0);
    u.Toggle(place + "/Gizmo", "Gizmo", Vector2f(0, RowY(5) - RowY(0)));
    d.Game(place, "TransformPanel",
           [=](MonoBehaviour& c, const SceneRefs& refs)
           {
               auto* p = InstanceAs<Game::TransformPanel>(c);
               p->xField = refs.Script<ui::InputField>(px);
               p->yField = refs.Script<ui::InputField>(py);
               p->rotationField = refs.Script<ui::InputField>(pr);
               p->scaleField = refs.Script<ui::InputField>(ps);
               p->gizmoToggle = refs.Script<ui::Toggle>(place + "/Gizmo");
           });

    const std::string shaded = panels + "/Push";
    // Takes rows 6 to 11, the same room as Hits on 6 and 7 with Tint on 8 to 11. Shown together
    // with either of them it would overlap.
    u.Panel(shaded, "Force area", kColumnX, 6, 11, false);
    const std::string sa = u.Field(shaded, "Angle", "Angle", 7, 6), sn = u.Field(shaded, "Strength", "Strength", 8, 6),
                      sr = u.Field(shaded, "Red", "Red", 9, 6), sg = u.Field(shaded, "Green", "Green", 10, 6),
                      sb = u.Field(shaded, "Blue", "Blue", 11, 6);
    d.Game(shaded, "ShadedPanel",
           [=](MonoBehaviour& c, const SceneRefs& refs)
           {
               auto* p = InstanceAs<Game::ShadedPanel>(c);
               p->angleField = refs.Script<ui::InputField>(sa);
               p->secondNumberField = refs.Script<ui::InputField>(sn);
               p->redField = refs.Script<ui::InputField>(sr);
               p->greenField = refs.Script<ui::InputField>(sg);
               p->blueField = refs.Script<ui::InputField>(sb);
           });
    const std::string count = panels + "/Count";
    u.Panel(count, "Hits", kColumnX, 6, 7, false);
    const std::string cc = u.Field(count, "Count", "Count", 7, 6);
    d.Game(count, "CountPanel",
           [=](MonoBehaviour& c, const SceneRefs& refs)
           { InstanceAs<Game::CountPanel>(c)->countField = refs.Script<ui::InputField>(cc); });
    const std::string tint = panels + "/Tint";
    u.Panel(tint, "Tint", kColumnX, 8, 11, false);
    // Red, Green and Blue are also names in the force area's panel; the panel's path in front
    // keeps them apart.
    const std::string tr = u.Field(tint, "Red", "Red", 9, 8), tg = u.Field(tint, "Green", "Green", 10, 8),
                      tb = u.Field(tint, "Blue", "Blue", 11, 8);
    d.Game(tint, "TintPanel",
           [=](MonoBehaviour& c, const SceneRefs& refs)
           {
               auto* p = InstanceAs<Game::TintPanel>(c);
               p->redField = refs.Script<ui::InputField>(tr);
               p->greenField = refs.Script<ui::InputField>(tg);
               p->blueField = refs.Script<ui::InputField>(tb);
           });

    const std::string piece = panels + "/Piece";
    u.Panel(piece, "Piece", kColumnX, 12, 16, false);
    u.Label(piece + "/State", "", Vector2f(kColumnWidth - 10, kRow - 6), Vector2f(0, RowY(13) - RowY(12)),
            kTextSize, kLightText);
    const struct
    {
        const char* name;
        const char* label;
        int row;
        float x;
        // For ToggleLineMode this is the method the click calls. For the other five it is only
        // compared with that name, and the script receives the buttons themselves.
        const char* method;
    } pieceButtons[] = {{"Add point", "Add point", 14, -kHalfX, "AddPoint"},
                        {"Remove point", "Remove pt", 14, kHalfX, "RemovePoint"},
                        {"Clear", "Clear", 15, -kHalfX, "Clear"},
                        {"Line mode", "Line/curve", 15, kHalfX, "ToggleLineMode"},
                        {"Mirror X", "Mirror X", 16, -kHalfX, "MirrorX"},
                        {"Mirror Y", "Mirror Y", 16, kHalfX, "MirrorY"}};
    for (const auto& b : pieceButtons)
    {
        // The panel wires its own buttons; the line mode is bound here.
        const bool bound = std::string(b.method) == "ToggleLineMode";
        // The rows are absolute, and the panel starts at row 12, so row 14 lies 68 units below its
        // title.
        u.Button(piece + "/" + b.name, b.label, Vector2f(kHalfWidth, kRow - 6), Vector2f(b.x, RowY(b.row) - RowY(12)),
                 bound ? piece : std::string(), bound ? "PiecePanel" : nullptr, bound ? b.method : nullptr);
    }
    d.Game(piece, "PiecePanel",
           [=](MonoBehaviour& c, const SceneRefs& refs)
           {
               auto* p = InstanceAs<Game::PiecePanel>(c);
               p->stateLabel = refs.Script<ui::Text>(piece + "/State");
               p->addPointButton = refs.Script<ui::Button>(piece + "/Add point");
               p->removePointButton = refs.Script<ui::Button>(piece + "/Remove point");
               p->clearButton = refs.Script<ui::Button>(piece + "/Clear");
               p->mirrorXButton = refs.Script<ui::Button>(piece + "/Mirror X");
               p->mirrorYButton = refs.Script<ui::Button>(piece + "/Mirror Y");
           });

    const std::string actions = panels + "/Selection";
    d.Rect(actions, Vector2f(kColumnWidth, kRow), Vector2f(kColumnX, RowY(18)));
    // No method is given, since DeleteButton receives the button below; Duplicate works the same
    // way. The shortcuts send OnClick to these two objects by path.
    u.Button(actions + "/Delete", "Delete", Vector2f(kHalfWidth, kRow - 6), Vector2f(-kHalfX, 0));
    d.Game(actions + "/Delete", "DeleteButton",
           [actions](MonoBehaviour& c, const SceneRefs& refs)
           { InstanceAs<Game::DeleteButton>(c)->button = refs.Script<ui::Button>(actions + "/Delete"); });
    u.Button(actions + "/Duplicate", "Duplicate", Vector2f(kHalfWidth, kRow - 6), Vector2f(kHalfX, 0));
    d.Game(actions + "/Duplicate", "DuplicateButton",
           [actions](MonoBehaviour& c, const SceneRefs& refs)
           { InstanceAs<Game::DuplicateButton>(c)->button = refs.Script<ui::Button>(actions + "/Duplicate"); });

    // Described after the panels because it captures their paths. It sits on the left column's
    // panel but switches the panels of both columns.
    d.Game(levelPanel, "LevelInspector",
           [=](MonoBehaviour& c, const SceneRefs& refs)
           {
               auto* inspector = InstanceAs<Game::LevelInspector>(c);
               const auto field = [&](const char* name)
               { return refs.Script<ui::InputField>(levelPanel + "/" + name); };
               inspector->nameField = field("Name");
               inspector->throwsField = field("Throws");
               inspector->gravityField = field("Gravity");
               inspector->firstBouncinessField = field("Bounce 1");
               inspector->firstFrictionField = field("Friction 1");
               inspector->throwForceField = field("Force");
               inspector->secondFrictionField = field("Friction 2");
               inspector->secondBouncinessField = field("Bounce 2");
               inspector->transformPanel = refs.GameObject<VE::GameObject>(place);
               inspector->piecePanel = refs.GameObject<VE::GameObject>(piece);
               inspector->countPanel = refs.GameObject<VE::GameObject>(count);
               // The panel for kinds with showExtraPanel1, which DescribeEditorKinds sets for the
               // force area.
               inspector->extraPanel1 = refs.GameObject<VE::GameObject>(shaded);
               inspector->extraPanel2 = nullptr;
               inspector->markerPanel = refs.GameObject<VE::GameObject>(panels + "/Marker");
               inspector->specialKindPanel = refs.GameObject<VE::GameObject>(panels + "/Target kind");
               inspector->tintPanel = refs.GameObject<VE::GameObject>(tint);
           });

    // The toolbar with its file dialogs and the drag preview, over all and
    // shown while playing too (Stop is on it).
    const std::string top = "Toolbar";
    d.Canvas(top);
    // Finds the canvas by its path instead of using back(), so it does not matter what else
    // d.Canvas adds. The assignment replaces whatever setup the object had.
    for (SceneObject& o : d.Scene().objects)
        if (o.path == top)
            o.setup = [](Velto::GameObject& go, SampleBuilder&, SceneRefs&)
            {
                auto* canvas = static_cast<::UI::Canvas*>(go.FindComponentExact(kClassCanvas));
                canvas->SetRenderMode(::UI::kRenderOverlay);
                canvas->SetSortingOrder(10);
            };
    const std::string bar = top + "/Bar";
    u.Backdrop(bar, Vector2f(640, 60), Vector2f(0, kToolbarY), VE::Color{0.1f, 0.11f, 0.14f, 0.92f});
    const struct
    {
        const char* name;
        const char* label;
        float x;
    } tools[] = {{"New", "New", -280},        {"Open", "Open", -200}, {"Save", "Save", -120},
                 {"Save as", "Save as", -40}, {"Undo", "Undo", 40},   {"Redo", "Redo", 120},
                 {"Play", "Play", 200},       {"Stop", "Stop", 200},  {"Background", "Image", 280}};
    // The buttons are 72 wide and 80 apart, so the row spans -316 to 316. Play and Stop have the
    // same place and must not be visible together.
    for (const auto& t : tools)
        u.Button(bar + "/" + t.name, t.label, Vector2f(72, 44), Vector2f(t.x, 0));
    // Stop starts hidden under the same path the toolbar uses to find it, which leaves Play in
    // their common place.
    for (SceneObject& o : d.Scene().objects)
        if (o.path == bar + "/Stop")
            o.active = false;
    // Back to the game's menu, through the hud's menu load.
    d.Object(top + "/Menu");
    d.Game(top + "/Menu", "GameHud");
    // Below the left column at the bottom, from -310 to -230, clear of the palette that begins at
    // -150. AnchorToEdges is told its name so that it stays at the bottom edge.
    u.Button(top + "/Menu button", "Menu", Vector2f(80, 44), Vector2f(-270, -440), top + "/Menu", "GameHud",
             "LoadMenuButton");
    // A thin strip on the bar's lower edge, 30 units below its centre. The toolbar receives it as
    // the play indicator.
    d.Rect(bar + "/Playing", Vector2f(640, 4), Vector2f(0, -30));
    u.Fill(bar + "/Playing", VE::Color{0.5f, 0.5f, 0.5f, 1.0f}, false);
    d.Game(bar + "/Playing", "DropForwarder");

    const std::string levelDialog = top + "/Level dialog", imageDialog = top + "/Image dialog";
    // The two dialogs differ only in their path and extension, and the extension selects the
    // folder they list.
    DescribeFileDialog(u, levelDialog, dialogItem, Game::FileDialogTexts::kLevelExtension);
    DescribeFileDialog(u, imageDialog, dialogItem, "png");

    d.Rect(top + "/Drag preview", Vector2f(64, 64));
    // Takes no touches, so that the picture under the pointer does not hide the place where an
    // entry is dropped. The fading keeps the level visible through it.
    u.Fill(top + "/Drag preview", Faded(VE::Color{1, 1, 1, 1}, 0.7f), false);
    d.Game(top + "/Drag preview", "DragPreview",
           [top](MonoBehaviour& c, const SceneRefs& refs)
           { InstanceAs<Game::DragPreview>(c)->image = refs.Script<ui::Image>(top + "/Drag preview"); });

    d.Game(bar, "EditorToolbar",
           [=](MonoBehaviour& c, const SceneRefs& refs)
           {
               auto* t = InstanceAs<Game::EditorToolbar>(c);
               const auto button = [&](const char* name) { return refs.Script<ui::Button>(bar + "/" + name); };
               t->newButton = button("New");
               t->openButton = button("Open");
               t->saveButton = button("Save");
               t->saveAsButton = button("Save as");
               t->undoButton = button("Undo");
               t->redoButton = button("Redo");
               t->playButton = button("Play");
               t->stopButton = button("Stop");
               t->backgroundButton = button("Background");
               t->playIndicator = refs.GameObject<VE::GameObject>(bar + "/Playing");
               t->levelDialog = refs.Script<Game::FileDialog>(levelDialog);
               t->imageDialog = refs.Script<Game::FileDialog>(imageDialog);
               t->level = refs.Script<Game::EditorLevel>("Editor");
               // Searches by the base class, as the Background carries a MeshRenderer and the
               // field holds any renderer. Neither lookup is checked, so the Background object and
               // its renderer must exist.
               t->background = reinterpret_cast<VE::Renderer*>(
                   ManagedWrapperOf(refs.Object("Background")->FindComponentDerivedFrom(kClassRenderer)));
               t->currentPath = ambrel::NewString("");
           });

    // The keys: every command the editor offers a chord for.
    const std::string keys = "Shortcuts";
    d.Object(keys);
    // Modifier, shift and while playing are the three flags, in this order. Targets are full
    // paths, so renaming the bar or the selection's buttons has to be repeated here.
    const Shortcut shortcuts[] = {
        {"Undo", kKeyZ, true, false, false, "Undo", "Toolbar/Bar"},
        {"Redo", kKeyZ, true, true, false, "Redo", "Toolbar/Bar"},
        {"Save", kKeyS, true, false, false, "Save", "Toolbar/Bar"},
        {"Save as", kKeyS, true, true, false, "SaveAs", "Toolbar/Bar"},
        {"Open", kKeyO, true, false, false, "Open", "Toolbar/Bar"},
        {"New", kKeyN, true, false, false, "New", "Toolbar/Bar"},
        {"Play or stop", kKeyP, true, false, true, "TogglePlay", "Toolbar/Bar"},
        {"Duplicate", kKeyD, true, false, false, "OnClick", "Editor UI/Panels/Selection/Duplicate"},
        {"Delete", kKeyDelete, false, false, false, "OnClick", "Editor UI/Panels/Selection/Delete"},
        {"Delete", kKeyBackspace, false, false, false, "OnClick", "Editor UI/Panels/Selection/Delete"},
    };
    // A copy for the callback, which runs when the local table no longer exists.
    std::vector<Shortcut> list(std::begin(shortcuts), std::end(shortcuts));
    d.Game(keys, "EditorShortcuts",
           [list](MonoBehaviour& c, const SceneRefs& refs)
           {
               auto* s = InstanceAs<Game::EditorShortcuts>(c);
               s->commands = ambrel::NewList(VE::ManagedClassOf<Game::KeyCommand>());
               for (const Shortcut& k : list)
               {
                   auto* command =
                       static_cast<Game::KeyCommand*>(ambrel::NewObject(VE::ManagedClassOf<Game::KeyCommand>()));
                   command->name = ambrel::NewString(k.name);
                   command->keyCode = k.key;
                   command->needsModifier = k.modifier;
                   command->needsShift = k.shift;
                   command->allowedWhilePlaying = k.whilePlaying;
                   command->methodName = ambrel::NewString(k.method);
                   // A command holds a list of targets; here each gets exactly one, looked up by
                   // its path.
                   command->targets = ambrel::NewList(VE::ManagedClassOf<VE::GameObject>());
                   ambrel::ListAdd(command->targets, refs.GameObject<VE::GameObject>(k.target));
                   ambrel::ListAdd(s->commands, command);
               }
           });

    // Done when both canvases have all their parts. A part added to either of them below this
    // would stay anchored as it was described and drift from the edge on taller screens.
    ScaleToWidth(d, panels);
    AnchorToEdges(scene, panels, {"Palette"});
    ScaleToWidth(d, top);
    AnchorToEdges(scene, top, {"Menu button"});

    d.Object("Editor");
    d.Game("Editor", "EditorLevel",
           [holder, editing](MonoBehaviour& c, const SceneRefs& refs)
           {
               auto* level = InstanceAs<Game::EditorLevel>(c);
               // The prefabs are taken from the inactive holder by the names they were given
               // above; the editor UI is the live object itself, not a prefab.
               level->containerPrefab = refs.GameObject<VE::GameObject>(holder + "/Container");
               level->markerPrefab = refs.GameObject<VE::GameObject>(holder + "/Marker");
               level->playPrefab = refs.GameObject<VE::GameObject>(holder + "/Play");
               level->editorUi = refs.GameObject<VE::GameObject>(editing);
           });
}
} // namespace databuild
