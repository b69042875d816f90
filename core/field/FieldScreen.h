#pragma once

// The field's screen state: everything about the picture that is not scenery, actors or windows. The
// script opcodes set its colours, fog, backdrop, lights and fades; the game logic queues video-memory
// requests here rather than writing video memory; the field drawing reads it and executes the requests
// at fixed points of its frame. The record's data with its constructor's defaults, the fades and the
// request queues (core/field/FieldScreen.cpp), and the cockpit instruments' step (core/field/FieldHud.cpp).

#include "core/formats/TimImage.h"
#include "core/graphics/FixedAngle.h"
#include "core/graphics/FixedTransform.h"
#include "core/graphics/GeometryState.h"
#include "core/graphics/ModelLightSetup.h"
#include "core/graphics/Vram.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace Varnoth
{

struct FFieldCamera;

// The settings of a sky backdrop.
struct FBackdropSettings
{
    std::uint8_t On = 0;
    std::uint8_t Faded = 0; // the field came back faded from a movie or the menu
    std::int16_t TextureX = 0;
    std::int16_t TextureY = 0; // may pass 511
    std::uint16_t Width = 320; // the strip's repeat period, at least 1
    std::uint16_t Height = 0;  // its low byte is the texture's v extent
    std::uint16_t PaletteX = 0;
    std::uint16_t PaletteY = 0;
    std::uint16_t ColourDepth = 0; // 0 4-bit, 1 8-bit, 2 16-bit
    std::uint16_t TurnFactor = 0;  // not 0: the strip also covers the sides and scrolls with the view
    // The horizon operands in stored order: carried along, the height h, the reach r.
    std::array<std::int32_t, 3> Horizon{0, 0, 4096};
    // A fills above the strip, B at the horizon grades into C, C fills below.
    std::array<std::uint8_t, 3> ColourA{};
    std::array<std::uint8_t, 3> ColourB{};
    std::array<std::uint8_t, 3> ColourC{0, 0, 32};
    std::uint16_t GroundScale = 0; // 256ths
    std::uint16_t DistanceScale = 0;
    std::uint16_t DistanceStart = 0;
    std::uint32_t Fills = 1; // not 0: the colour fills are drawn

    friend bool operator==(const FBackdropSettings&, const FBackdropSettings&) = default;
};

// A light that follows an actor.
struct FFieldPointLight
{
    std::int16_t ActorIndex = -1; // -1: off
    std::array<std::int16_t, 3> ColourA{};
    std::array<std::int16_t, 3> ColourB{};
    std::int32_t Radius = 0;
    FShortVector Position;

    friend bool operator==(const FFieldPointLight&, const FFieldPointLight&) = default;
};

// The field's light block as a map entry and the snapshot reset it: light 0 along (504, -4033, -504),
// grey at one half, ambient 30, point lights off.
FModelLightSetup DefaultFieldLightSetup() noexcept;

// One of the two fade entries. Colours carry 8 fraction bits (0xFF00 = 255.0).
struct FFieldFade
{
    std::int32_t Red = 0;
    std::int32_t Green = 0;
    std::int32_t Blue = 0;
    std::int32_t StepRed = 0;
    std::int32_t StepGreen = 0;
    std::int32_t StepBlue = 0;
    std::uint16_t Mode = 2; // blend mode of the fade's quad: 1 toward white, 2 toward black
    bool Active = false;
    std::int16_t Frames = 0;

    // Mode 2, colour and the red step 0, inactive, no frames.
    void Reset() noexcept;
    // Toward the target colour (8-bit components) over the frames in the mode: each step is
    // (target x 256 - current) / frames; with 0 frames +1 when the target lies below, else -1.
    void Start(const std::array<std::uint8_t, 3>& target, std::int32_t frames, std::uint16_t mode) noexcept;
    // The components' integer parts as bytes.
    std::array<std::uint8_t, 3> Colour() const noexcept;

    friend bool operator==(const FFieldFade&, const FFieldFade&) = default;
};

// A queued video-memory request: 0 copy, 1 clear, 2 upload from the pixel buffer, 3 save, 4 restore,
// 5 set up a row fade, 6 one row of it.
struct FVramRequest
{
    std::uint16_t Kind = 0;
    std::int16_t X = 0;
    std::int16_t Y = 0;
    std::int16_t Width = 0;
    std::int16_t Height = 0;
    std::int16_t TargetX = 0;
    std::int16_t TargetY = 0;
    std::uint32_t Offset = 0; // kind 2: first texel in the pixel buffer
    std::int32_t Row = 0;     // kind 6
    std::int32_t Factor = 0;  // kind 6: 0 to 32, 32 unchanged
    std::uint8_t Brightness = 128;

    friend bool operator==(const FVramRequest&, const FVramRequest&) = default;
};

// A line scroll: rows of a video-memory rectangle copied each frame at their own speeds.
struct FLineScroll
{
    std::int16_t X = 0;
    std::int16_t Y = 0;
    std::uint16_t Width = 0;
    std::int16_t Height = 0;
    std::int16_t RowHeight = 0;
    std::uint16_t TargetX = 0;
    std::uint16_t TargetY = 0;
    std::vector<std::int8_t> Speeds;   // sixteenths of a unit a frame, per row
    std::vector<std::int16_t> Offsets; // sixteenths, per row

    friend bool operator==(const FLineScroll&, const FLineScroll&) = default;
};

// An actor's texture scroll; du and dv wrap at 8 bits.
struct FModelUvScroll
{
    std::int16_t Actor = 0;
    std::int8_t Du = 0;
    std::int8_t Dv = 0;

    friend bool operator==(const FModelUvScroll&, const FModelUvScroll&) = default;
};

// One cell of a wave grid: its corners top-left, top-right, bottom-left, bottom-right, each x and y.
struct FWaveCell
{
    std::array<std::array<std::int32_t, 2>, 4> Corners{};

    friend bool operator==(const FWaveCell&, const FWaveCell&) = default;
};

inline constexpr std::size_t ScreenWaveCells = 20 * 14;
inline constexpr std::size_t WideWaveCells = 56 * 14;

// The screen wave; parameters are 16.16 and only their integer parts are used.
struct FScreenWave
{
    std::uint8_t Active = 0;
    std::uint8_t Stopping = 0;
    std::int16_t GlideFrames = 0;
    // x amplitude, y amplitude, x frequency, y frequency, x speed, y speed.
    std::array<std::int32_t, 6> Parameters{};
    std::array<std::int32_t, 6> Steps{};
    std::int16_t PhaseX = 0;
    std::int16_t PhaseY = 0;
    std::uint8_t Stepped = 0;

    // Glides the six parameters to the integer targets over the frames (1 for 0).
    void GlideTo(const std::array<std::int32_t, 6>& targets, std::int32_t frames) noexcept;
    // Once a tick: the glide, the stop after it, the phases.
    void Step() noexcept;
    // The destination quads of the screen's 20 x 14 cells and of the wide picture's 56 x 14 cells,
    // row-major (core/field/ScreenWave.cpp).
    void BuildScreenGrid(std::span<FWaveCell, ScreenWaveCells> cells) const noexcept;
    void BuildWideGrid(std::span<FWaveCell, WideWaveCells> cells) const noexcept;

    friend bool operator==(const FScreenWave&, const FScreenWave&) = default;
};

struct FCockpitInstruments
{
    std::int32_t On = 0;
    std::int32_t Counter = 0;
    std::int32_t Phase = 0;
    std::int32_t Heading = 0;
    std::int32_t Pitch = 0;
    std::int32_t PreviousCounter = 0;

    // Switched on (ShowCockpitHud) with the blink phase at 0; the frame counter runs on.
    void Show() noexcept;
    // Once a tick while on: the heading from the camera's view yaw, the pitch from the eye toward the
    // target, the blink phase every 16 frames, and the counters.
    void Step(const FFieldCamera& camera, const FArctangentTable& table) noexcept;

    friend bool operator==(const FCockpitInstruments&, const FCockpitInstruments&) = default;
};

// A screen marker placed this tick.
struct FScreenMarkerPlacement
{
    std::uint16_t Kind = 0;
    std::int16_t X = 0;
    std::int16_t Y = 0;

    friend bool operator==(const FScreenMarkerPlacement&, const FScreenMarkerPlacement&) = default;
};

inline constexpr std::int32_t ScreenMarkerKinds = 33;

// The rectangle that the video-memory backup saves and restores, and the kept area that holds the
// field's own last picture.
inline constexpr FVramRect VramBackupRect{960, 256, 64, 256};
inline constexpr FVramRect KeptPictureRect{704, 256, 320, 224};

// The image that a script shows over part of video memory: its shown number (0 none), its file and the
// parts of file 2,050 laid over it (bits 0 to 4).
struct FShownImage
{
    std::uint8_t Shown = 0;
    std::int32_t File = 0;
    std::uint8_t PartMask = 0;

    friend bool operator==(const FShownImage&, const FShownImage&) = default;
};

struct FFieldScreen
{
    // Empties the frame's request queues, pixel buffer and markers and clears RowFadeDrawn: the drawing has
    // executed the previous frame's requests.
    void BeginFrame();
    // The screen fade (entry 0). StartFadeOut acts only while not faded out, StartFadeIn only while faded
    // out; the white fades of the map change act always and last one frame more.
    void StartFadeOut(std::int32_t frames) noexcept;
    void StartFadeIn(std::int32_t frames) noexcept;
    void StartWhiteFadeOut(std::int32_t frames) noexcept;
    void StartWhiteFadeIn(std::int32_t frames) noexcept;
    // One frame of both fade entries; `slowRise` is "fix.slow_fades_rise_from_black".
    void StepFades(bool slowRise) noexcept;
    // The backup of VramBackupRect (when none is held) and its one restore (when one is held).
    void QueueVramBackup();
    void QueueVramRestore();
    // An upload of the image's units from the pixel buffer, then the note of its rectangle.
    void QueueImageUpload(const FVramImage& image);
    // A write that reaches the kept area (x 705 to 1,023, y 256 to 479) shows the blend again.
    void NoteVramWrite(const FVramRect& rect) noexcept;
    // The drawing uploads the field's textures again.
    void RequestTextureRefresh() noexcept;

    std::array<std::uint8_t, 3> ClearColour{};
    std::int16_t AreaX = 0;
    std::int16_t AreaY = 0;
    std::int16_t AreaWidth = 320;
    std::int16_t AreaHeight = 224;
    std::uint16_t Word12 = 1824; // the scenery's far clip depth, read unsigned
    std::uint16_t Word14 = 0;
    std::int32_t CullMarginX = 0;
    std::int32_t CullMarginY = 0;
    std::uint8_t FogOn = 0;
    // The tint of flat-colour polygons, then the fog's far colour.
    std::array<std::uint8_t, 6> FogColours{0x80, 0x80, 0x80, 0xFF, 0xFF, 0xFF};
    std::int16_t FogNear = 5600;
    std::int16_t FogFar = 12300;
    FBackdropSettings Backdrop;
    FBackdropSettings BackdropCurrent;
    std::uint32_t EntryCopyFlag = 0;
    std::uint32_t TextureRefreshCount = 0;
    FModelLightSetup Light = DefaultFieldLightSetup();
    std::array<FFieldPointLight, 3> PointLights{};
    std::uint8_t SceneryScrollMode = 0;
    FShortVector SceneryScroll;
    FLongVector SceneryScrollTotal;
    std::array<FFieldFade, 2> Fades{}; // 0 the screen fade, 1 the scripts' colour fade
    bool FadedOut = true;
    bool BlendOn = false;
    bool BlendTranslucent = false;
    bool BlendHidden = true; // the kept area holds the field's own last picture
    std::array<std::uint8_t, 2> BlendLevels{0x80, 0x80};
    std::int32_t BlendZoom = 4096;
    std::uint32_t CaptureNumber = 0;
    std::array<std::uint8_t, 16> Picture{}; // the map picture
    bool PictureOn = false;                 // the map picture is drawn this frame
    bool MenuFadeOn = false;
    std::uint8_t MenuFadeLevel = 0;
    std::int16_t HudAngle = 0;
    bool HudVisible = false;
    bool HighResolution = false;
    bool HighResolutionStill = false;
    std::vector<FVramRequest> LateRequests;
    std::vector<FVramRequest> Requests;
    std::vector<std::uint16_t> PixelBuffer;
    std::vector<FLineScroll> LineScrolls;
    std::vector<FVramRequest> LineScrollRequests;
    std::vector<FModelUvScroll> UvScrolls;
    FScreenWave Wave;
    bool VramBackupHeld = false;
    bool RowFadeOn = false;
    std::array<std::int16_t, 4> RowFade{}; // x, y, width, height
    bool RowFadePending = false;
    bool RowFadeDrawn = false;
    bool MarkersOn = false;
    std::array<std::array<std::uint8_t, 3>, ScreenMarkerKinds> MarkerColours{};
    std::vector<FScreenMarkerPlacement> Markers;
    FCockpitInstruments Cockpit;
    FShownImage ShownImage;

    friend bool operator==(const FFieldScreen&, const FFieldScreen&) = default;
};

} // namespace Varnoth
