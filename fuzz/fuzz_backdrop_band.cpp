// Backdrop bands from the input, as scripts, mods and save states may leave them: two bands with every
// member (their settings too) from the input interpolated at any fraction (any float, NaN included), the
// band of a frame made from settings, an eye, a target and a camera of the input, each tiled between a
// left and a right screen x of the input (far outside the screen too), and the texture regions of the
// settings' strip over a small upload log of the input. Every run ends (the fuzzer's timeout would catch
// one that did not) and reads nothing out of bounds. Checked on every run: an inactive band gives no
// quads; a band never gives more than its three fills and the tiles of its caps (8 on the screen, 64 on
// each side); no tile's page word carries colour depth 3; the interpolation keeps the current band but
// for scroll, horizon, ground and zoom; the frame's band is active with the settings, and its zoom lies
// in 0..256 when the distance scale is not 0 (else it is left alone).
//
// Input, little-endian; past the end every value reads as 0:
//   the fraction (32-bit float), then left and right x (32-bit each), then three settings records: the
//   previous band's, the current band's and the frame's, each: on, faded (bytes), texture x, texture y,
//   width, height, palette x, palette y, colour depth, turn factor (16-bit each), the three horizon values
//   (32-bit each), colours A, B, C (9 bytes), ground scale, distance scale, distance start (16-bit each),
//   fills (32-bit); after the first two, the band's active byte and scroll, horizon, ground, zoom and
//   depth limit (32-bit each); after the third, the eye and target (3 x 32-bit each), the camera's nine
//   matrix entries (16-bit each), translation (3 x 32-bit), screen offsets (32-bit each) and projection
//   distance (16-bit), the frame band's zoom before (32-bit); then up to four upload-log entries:
//   x, y, width, height (16-bit each) and pixel kind (byte, mod 3).

#include "FuzzReader.h"

#include "core/field/BackdropBand.h"
#include "tests/support/graphics/ArctangentFixture.h"

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <vector>

using namespace Varnoth;

namespace
{

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

constexpr std::size_t MostQuads = 3 + 8 + 64 + 64;
constexpr std::size_t LogEntries = 4;

FBackdropSettings ReadSettings(FFuzzReader& in)
{
    FBackdropSettings s;
    s.On = static_cast<std::uint8_t>(in.Byte());
    s.Faded = static_cast<std::uint8_t>(in.Byte());
    s.TextureX = static_cast<std::int16_t>(in.Word());
    s.TextureY = static_cast<std::int16_t>(in.Word());
    s.Width = static_cast<std::uint16_t>(in.Word());
    s.Height = static_cast<std::uint16_t>(in.Word());
    s.PaletteX = static_cast<std::uint16_t>(in.Word());
    s.PaletteY = static_cast<std::uint16_t>(in.Word());
    s.ColourDepth = static_cast<std::uint16_t>(in.Word());
    s.TurnFactor = static_cast<std::uint16_t>(in.Word());
    for (std::int32_t& value : s.Horizon)
        value = in.Signed();
    for (std::array<std::uint8_t, 3>* colour : {&s.ColourA, &s.ColourB, &s.ColourC})
        for (std::uint8_t& channel : *colour)
            channel = static_cast<std::uint8_t>(in.Byte());
    s.GroundScale = static_cast<std::uint16_t>(in.Word());
    s.DistanceScale = static_cast<std::uint16_t>(in.Word());
    s.DistanceStart = static_cast<std::uint16_t>(in.Word());
    s.Fills = in.Long();
    return s;
}

FBackdropBand ReadBand(FFuzzReader& in)
{
    FBackdropBand band;
    band.Settings = ReadSettings(in);
    band.Active = static_cast<std::uint8_t>(in.Byte());
    band.Scroll = in.Signed();
    band.Horizon = in.Signed();
    band.Ground = in.Signed();
    band.Zoom = in.Signed();
    band.DepthLimit = in.Signed();
    return band;
}

FLongVector ReadVector(FFuzzReader& in)
{
    FLongVector v;
    v.X = in.Signed();
    v.Y = in.Signed();
    v.Z = in.Signed();
    return v;
}

void CheckTiles(const FBackdropBand& band, std::int32_t left, std::int32_t right)
{
    std::vector<FBackdropQuad> quads(2);
    TileBackdropBand(band, left, right, quads);
    if (band.Active == 0)
        Check(quads.empty());
    Check(quads.size() <= MostQuads);
    for (const FBackdropQuad& q : quads)
    {
        Check(q.Kind <= BackdropQuadTextured);
        if (q.Kind == BackdropQuadTextured)
            Check((q.Texpage & 0x180) != 0x180);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const FArctangentTable table = Test::MakeTestArctangentTable();
    FFuzzReader in{data, size};
    const float fraction = std::bit_cast<float>(in.Long());
    const std::int32_t left = in.Signed();
    const std::int32_t right = in.Signed();

    const FBackdropBand previous = ReadBand(in);
    const FBackdropBand current = ReadBand(in);
    const FBackdropBand between = InterpolateBackdropBand(previous, current, fraction);
    FBackdropBand kept = between;
    kept.Scroll = current.Scroll;
    kept.Horizon = current.Horizon;
    kept.Ground = current.Ground;
    kept.Zoom = current.Zoom;
    Check(kept == current);
    CheckTiles(previous, left, right);
    CheckTiles(current, left, right);
    CheckTiles(between, left, right);

    const FBackdropSettings settings = ReadSettings(in);
    const FLongVector eye = ReadVector(in);
    const FLongVector target = ReadVector(in);
    FGeometryState camera;
    for (std::int16_t& entry : camera.Transform.Matrix)
        entry = static_cast<std::int16_t>(in.Word());
    camera.Transform.Translation = ReadVector(in);
    camera.ScreenOffsetX = in.Signed();
    camera.ScreenOffsetY = in.Signed();
    camera.ProjectionDistance = static_cast<std::uint16_t>(in.Word());
    FBackdropBand frame;
    frame.Zoom = in.Signed();
    const std::int32_t zoomBefore = frame.Zoom;
    MakeFoggedSpriteDrawContext(settings, eye, target, camera, table, frame);
    Check(frame.Active == 1 && frame.Settings == settings);
    if (settings.DistanceScale != 0)
        Check(frame.Zoom >= 0 && frame.Zoom <= 256);
    else
        Check(frame.Zoom == zoomBefore);
    CheckTiles(frame, left, right);

    std::vector<FUploadLogEntry> log;
    for (std::size_t k = 0; k < LogEntries && !in.Empty(); ++k)
    {
        FUploadLogEntry entry;
        entry.Rect.X = static_cast<std::int16_t>(in.Word());
        entry.Rect.Y = static_cast<std::int16_t>(in.Word());
        entry.Rect.Width = static_cast<std::int16_t>(in.Word());
        entry.Rect.Height = static_cast<std::int16_t>(in.Word());
        entry.PixelKind = static_cast<std::uint8_t>(in.Byte() % 3);
        log.push_back(entry);
    }
    for (const FBackdropSettings* s : {&previous.Settings, &current.Settings, &settings})
    {
        std::vector<FTextureRegion> regions;
        CollectImageTexturePages(*s, FUploadLog(log), regions);
        // One region per entry and page column at most: the strip's words span at most 1,024 columns of
        // 64 words, plus one for a start inside a column.
        Check(regions.size() <= log.size() * (65535 / 64 + 2));
        if (s->Width == 0 || s->Height == 0)
            Check(regions.empty());
    }
    return 0;
}
