/*
 * Gathers what is to be shown over the game view and turns one overlay into pixels and a place on
 * the screen. Sources register under a layer, and CollectShellOverlays asks them in drawing order.
 * PlaceShellOverlay converts a frame from points to pixels and yields the scale;
 * ComposeShellOverlay paints a rectangle of a given size into a fresh buffer. The registry is the
 * only state kept between calls and has no lock.
 */
#include "Classes/ShellOverlays.h"

#include "Runtime/ios/ShellFunctions.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

namespace
{
struct Entry
{
    int layer;
    ShellOverlaySource source;
};
// Keyed by the id handed out. Ids count up from 1 and are not given out again after a removal, so
// an old id cannot hit a newer source.
std::map<int, Entry> g_Sources;
int g_NextSource = 1;

// 5 x 7 letters, one byte per row, the top row first, bit 4 the leftmost
// pixel: the few characters ad labels use (lower case is drawn as upper).
struct Glyph
{
    char c;
    uint8_t rows[7];
};
constexpr Glyph kGlyphs[] = {
    {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}}, {'B', {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}},
    {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}}, {'D', {0x1C, 0x12, 0x11, 0x11, 0x11, 0x12, 0x1C}},
    {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}}, {'F', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}},
    {'G', {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}}, {'H', {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}}, {'J', {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C}},
    {'K', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}}, {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}},
    {'M', {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}}, {'N', {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11}},
    {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}},
    {'Q', {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D}}, {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}},
    {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}}, {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
    {'U', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'V', {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}},
    {'W', {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A}}, {'X', {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11}},
    {'Y', {0x11, 0x11, 0x0A, 0x04, 0x04, 0x04, 0x04}}, {'Z', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F}},
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}}, {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}}, {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}}, {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}}, {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}}, {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {'(', {0x02, 0x04, 0x08, 0x08, 0x08, 0x04, 0x02}}, {')', {0x08, 0x04, 0x02, 0x02, 0x02, 0x04, 0x08}},
    {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}}, {'-', {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}},
};

const Glyph* FindGlyph(char c)
{
    if (c >= 'a' && c <= 'z')
        c = static_cast<char>(c - 'a' + 'A');
    for (const Glyph& g : kGlyphs)
        if (g.c == c)
            return &g;
    return nullptr; // drawn as a space
}

// Values outside 0..1 are clamped first, since a cast of a larger number would wrap. 0.5 gives
// 127.5, rounded to 128.
uint8_t ToByte(float v)
{
    return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

// Borrows the buffer, which must outlive it and hold width x height x 4 bytes, rows without
// padding.
struct Canvas
{
    std::vector<uint8_t>& pixels;
    int width, height;
    void Fill(int x0, int y0, int x1, int y1, const uint8_t rgba[4])
    {
        // x1 and y1 are exclusive. Clipping here lets callers pass rectangles that reach outside;
        // one left empty draws nothing. Pixels are overwritten, alpha included, not blended.
        x0 = std::max(x0, 0), y0 = std::max(y0, 0), x1 = std::min(x1, width), y1 = std::min(y1, height);
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                std::copy(rgba, rgba + 4, pixels.data() + (size_t(y) * size_t(width) + size_t(x)) * 4);
    }
};

// Where a picture of size w x h goes in the canvas by the scaling mode.
void PlacePicture(int mode, int w, int h, int cw, int ch, double scale, double& x, double& y, double& pw, double& ph)
{
    pw = w * scale, ph = h * scale; // its own size, in points
    if (mode == 3)
        pw = cw, ph = ch;
    else if (mode == 1 || mode == 2)
    {
        // For a 200 x 100 picture in a 100 x 100 canvas, mode 1 takes the smaller ratio 0.5 and
        // gives 100 x 50 at y 25. Mode 2 takes the larger ratio 1 and gives 200 x 100 at x -50,
        // cut off at both sides.
        const double fit =
            mode == 1 ? std::min(double(cw) / w, double(ch) / h) : std::max(double(cw) / w, double(ch) / h);
        pw = w * fit, ph = h * fit;
    }
    x = (cw - pw) / 2, y = (ch - ph) / 2;
}

void DrawPicture(Canvas& canvas, const avf::CVPixelBuffer& picture, int mode, double scale)
{
    // The copy below reads four bytes a pixel by bytesPerRow, so another format, a row too short
    // or a buffer too small would send it outside the data. Such a picture is left out and the
    // fill stays.
    if (picture.width <= 0 || picture.height <= 0 || picture.pixelFormat != avf::kCVPixelFormatType_32BGRA ||
        picture.bytesPerRow < picture.width * 4 ||
        picture.data.size() < size_t(picture.bytesPerRow) * size_t(picture.height))
        return;
    double px, py, pw, ph;
    PlacePicture(mode, picture.width, picture.height, canvas.width, canvas.height, scale, px, py, pw, ph);
    // The pixels whose centres it covers.
    const int x0 = std::max(0, int(std::lround(px))), x1 = std::min(canvas.width, int(std::lround(px + pw)));
    const int y0 = std::max(0, int(std::lround(py))), y1 = std::min(canvas.height, int(std::lround(py + ph)));
    for (int y = y0; y < y1; ++y)
    {
        // Takes the nearest source row to the pixel's centre, without smoothing. Two rows drawn
        // over four give 0, 0, 1, 1. The clamp catches rounding at the edges.
        const int sy = std::clamp(int((y + 0.5 - py) * picture.height / ph), 0, picture.height - 1);
        const uint8_t* row = picture.data.data() + size_t(sy) * size_t(picture.bytesPerRow);
        uint8_t* out = canvas.pixels.data() + size_t(y) * size_t(canvas.width) * 4;
        for (int x = x0; x < x1; ++x)
        {
            const int sx = std::clamp(int((x + 0.5 - px) * picture.width / pw), 0, picture.width - 1);
            const uint8_t* bgra = row + size_t(sx) * 4;
            uint8_t* o = out + size_t(x) * 4;
            // Turns BGRA into RGBA. The picture's own alpha is dropped, so it covers the fill
            // fully.
            o[0] = bgra[2], o[1] = bgra[1], o[2] = bgra[0], o[3] = 255;
        }
    }
}

void DrawLabel(Canvas& canvas, const std::string& text)
{
    if (text.empty())
        return;
    // Each letter takes 6 x 8 cells with its spacing; as large as fits in
    // nine tenths of the width and half the height, in whole pixels per cell.
    const int columns = int(text.size()) * 6 - 1;
    // The last letter needs no gap, hence the minus 1 in columns. Two letters on 320 x 50 take 11
    // columns: the width allows 26 pixels a cell, the height 3, so k is 3 and the text is 33 x 21
    // pixels.
    const int k = std::min(canvas.width * 9 / 10 / columns, canvas.height / 2 / 7);
    // Too little room for one pixel a cell: the label is left out rather than cut.
    if (k < 1)
        return;
    const uint8_t ink[4] = {26, 26, 26, 255};
    const int left = (canvas.width - columns * k) / 2, top = (canvas.height - 7 * k) / 2;
    for (size_t i = 0; i < text.size(); ++i)
    {
        // Goes byte by byte. A character without a glyph still takes its column, so the letters
        // after it keep their places.
        const Glyph* glyph = FindGlyph(text[i]);
        if (glyph == nullptr)
            continue;
        const int gx = left + int(i) * 6 * k;
        // Bit 0x10 is column 0 and 0x01 is column 4; a set bit becomes a square of k x k pixels.
        for (int row = 0; row < 7; ++row)
            for (int col = 0; col < 5; ++col)
                if (glyph->rows[row] & (0x10 >> col))
                    canvas.Fill(gx + col * k, top + row * k, gx + (col + 1) * k, top + (row + 1) * k, ink);
    }
}
} // namespace

int AddShellOverlaySource(int layer, ShellOverlaySource source)
{
    // Keep the id: it is the one handle by which the source can be removed.
    const int id = g_NextSource++;
    g_Sources[id] = Entry{layer, std::move(source)};
    return id;
}

void RemoveShellOverlaySource(int id)
{
    g_Sources.erase(id);
}

std::vector<ShellOverlay> CollectShellOverlays()
{
    // The order is copied out before a source runs, so sources may add or remove others without
    // upsetting the loop. One added meanwhile is first asked in the next call.
    std::vector<std::pair<int, int>> order; // layer, id
    for (const auto& [id, entry] : g_Sources)
        order.emplace_back(entry.layer, id);
    // Pairs sort by layer, then by id, so within a layer the source added later is drawn on top.
    std::sort(order.begin(), order.end());
    std::vector<ShellOverlay> out;
    for (const auto& [layer, id] : order)
    {
        (void)layer;
        // A source may go away while another one is asked.
        auto it = g_Sources.find(id);
        if (it != g_Sources.end())
            it->second.source(out);
    }
    return out;
}

// Goes by the flag the source set, not by the frame or the fill. An empty list covers nothing.
bool ShellOverlaysCoverView(const std::vector<ShellOverlay>& overlays)
{
    return std::any_of(overlays.begin(), overlays.end(), [](const ShellOverlay& o) { return o.coversView; });
}

std::vector<uint8_t> ComposeShellOverlay(const ShellOverlay& overlay, int width, int height, double scale)
{
    if (width <= 0 || height <= 0)
        return {};
    // Painted from back to front: fill, picture, border, label. Each step overwrites the one
    // before, so changing the order would hide the border or the letters.
    std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4);
    Canvas canvas{pixels, width, height};
    const uint8_t fill[4] = {ToByte(overlay.fill[0]), ToByte(overlay.fill[1]), ToByte(overlay.fill[2]),
                             ToByte(overlay.fill[3])};
    canvas.Fill(0, 0, width, height, fill);
    if (overlay.picture)
        DrawPicture(canvas, *overlay.picture, overlay.scalingMode, scale);
    if (overlay.outlined)
    {
        const uint8_t edge[4] = {64, 64, 64, 255};
        // One point thick, in whole pixels and at least one: scale 2.6 gives 2, scale 0.5 gives 1.
        const int t = std::max(1, int(scale));
        canvas.Fill(0, 0, width, t, edge);
        canvas.Fill(0, height - t, width, height, edge);
        canvas.Fill(0, 0, t, height, edge);
        canvas.Fill(width - t, 0, width, height, edge);
    }
    DrawLabel(canvas, overlay.label);
    return pixels;
}

bool PlaceShellOverlay(const ShellOverlay& overlay, int width, int height, double pointsWidth, double pointsHeight,
                       ShellOverlayPlacement& out)
{
    // Written as !(x > 0) so that NaN is refused along with zero and negatives, ahead of the
    // divisions.
    if (width <= 0 || height <= 0 || !(pointsWidth > 0) || !(pointsHeight > 0))
        return false;
    const double sx = width / pointsWidth, sy = height / pointsHeight;
    ShellOverlayPlacement p;
    p.scale = sx;
    // Both edges are rounded, not an origin and a size, so two overlays that touch in points also
    // touch in pixels. At 2 pixels a point, x -10 with width 50 gives x0 -20 and x1 80, and the
    // part on the screen is 0 to 80.
    p.x0 = int(std::lround(overlay.frame.origin.x * sx));
    p.y0 = int(std::lround(overlay.frame.origin.y * sy));
    p.x1 = int(std::lround((overlay.frame.origin.x + overlay.frame.size.width) * sx));
    p.y1 = int(std::lround((overlay.frame.origin.y + overlay.frame.size.height) * sy));
    p.cx0 = std::max(p.x0, 0), p.cy0 = std::max(p.y0, 0);
    p.cx1 = std::min(p.x1, width), p.cy1 = std::min(p.y1, height);
    // The size limit is twice the screen in either direction: on 640 pixels a width of 1280 passes
    // and 1281 does not. out is left alone on failure.
    if (p.cx1 <= p.cx0 || p.cy1 <= p.cy0 || p.x1 - p.x0 > 2 * width || p.y1 - p.y0 > 2 * height)
        return false;
    out = p;
    return true;
}

void MainViewPointSize(int width, int height, double& pointsWidth, double& pointsHeight)
{
    const uikit::UIView* view = ShellGetMainView();
    const uikit::CGSize size = view != nullptr ? view->GetBounds().size : uikit::UIScreen::MainScreen().GetBounds().size;
    // Width and height fall back separately. With the pixel size in place of points, the scale
    // comes out as 1.
    pointsWidth = size.width > 0 ? size.width : double(width);
    pointsHeight = size.height > 0 ? size.height : double(height);
}

uikit::CGRect FrameInRootView(const uikit::UIView& view)
{
    uikit::CGRect frame = view.GetFrame();
    // Adds the origins of the parents but stops before the top view, whose own origin is no part
    // of its coordinates. A view at (10, 20) in a parent at (5, 100) directly below the top gives
    // (15, 120). The size is not changed.
    for (const uikit::UIView* parent = view.GetSuperview(); parent != nullptr && parent->GetSuperview() != nullptr;
         parent = parent->GetSuperview())
    {
        frame.origin.x += parent->GetFrame().origin.x;
        frame.origin.y += parent->GetFrame().origin.y;
    }
    return frame;
}
