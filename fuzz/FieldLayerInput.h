#pragma once

// The input of fuzz_field_layer, read by the target and written by the seed program, and how it is laid
// onto a field state, the drawing tables, the frame's view and the compass's quads.
//
// Every value is little-endian and read in this order; past the input's end every byte reads as 0:
//   draw mode (byte), switches (16-bit: 0x1 a map-change frame, 0x2 the frame continues the last, 0x4 the
//   console's own view, 0x8 the wave stepped, 0x10 high resolution, 0x20 the still, 0x40 the menu fade,
//   0x80 blend on, 0x100 translucent, 0x200 hidden, 0x400 a cockpit layout), frame parity, menu fade level,
//   font (byte: 0 none, 1 fixed, 2 proportional, others none), map (byte: 0 to 7 the maps whose messages
//   name buttons, others that map number);
//   blend levels (two bytes), blend zoom (32-bit), draw area x, y, width, height (16-bit each);
//   each of the two fades: red, green, blue (32-bit), mode (16-bit), active (byte);
//   the map picture (16 bytes); the cockpit's six 32-bit values and two images (u, v, width, height,
//   16-bit each); the compass's quad count (byte); the pause picture's x, y, width, height (16-bit);
//   the wave's six parameters (32-bit) and two phases (16-bit); the view's rotation (nine 16-bit) and
//   translation (three 32-bit) and its distance (32-bit); two actors' positions (three 32-bit each);
//   the tables' four text positions (x, y), eight frame pieces, five cursor and five wait arrow rectangles
//   (x, y, width, height), eight portrait origins (u, v bytes);
//   the marker count (byte, at most 64) and each marker's kind (byte), x and y (16-bit);
//   four windows, each: its bits (16-bit: 0x1 in use, 0x2 pinned, 0x4 follows x, 0x8 follows y, 0x10
//   below, 0x20 a face, 0x40 the cursor, 0x80 the wait arrow, 0x100 a text window, 0x200 a tall one,
//   0x400 a wide one), order, owner, open frames, flags, x, y, box width and height, text x and y, the box
//   (four values), the face area (four), the arrow's and the cursor's places, width and lines in text
//   units, open count (16-bit each), face slot (byte), the text window's width in words (16-bit, taken
//   modulo 512 when wide, else 64) and lines less one (byte, taken modulo 8 unless tall), its highlighted
//   line (byte), its line count (byte) and each line's width (16-bit), glyph count (byte, at most 64) and
//   glyphs (two code bytes and an x, 16-bit).

#include "core/base/Bytes.h"
#include "core/field/CockpitLayout.h"
#include "core/field/FieldDrawingTables.h"
#include "core/field/FieldState.h"
#include "core/fielddraw/FieldFrameBuffer.h"
#include "core/fielddraw/FieldView.h"
#include "fuzz/FuzzReader.h"
#include "tests/support/text/WindowFixtures.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace Varnoth
{

namespace FieldLayerSwitch
{
inline constexpr std::uint16_t MapChangeFrame = 0x0001;
inline constexpr std::uint16_t Continuous = 0x0002;
inline constexpr std::uint16_t ConsoleView = 0x0004;
inline constexpr std::uint16_t WaveStepped = 0x0008;
inline constexpr std::uint16_t HighResolution = 0x0010;
inline constexpr std::uint16_t Still = 0x0020;
inline constexpr std::uint16_t MenuFade = 0x0040;
inline constexpr std::uint16_t BlendOn = 0x0080;
inline constexpr std::uint16_t Translucent = 0x0100;
inline constexpr std::uint16_t Hidden = 0x0200;
inline constexpr std::uint16_t CockpitLayout = 0x0400;
} // namespace FieldLayerSwitch

namespace FieldLayerWindowBit
{
inline constexpr std::uint16_t InUse = 0x0001;
inline constexpr std::uint16_t Pinned = 0x0002;
inline constexpr std::uint16_t FollowX = 0x0004;
inline constexpr std::uint16_t FollowY = 0x0008;
inline constexpr std::uint16_t Below = 0x0010;
inline constexpr std::uint16_t Face = 0x0020;
inline constexpr std::uint16_t Cursor = 0x0040;
inline constexpr std::uint16_t Arrow = 0x0080;
inline constexpr std::uint16_t Text = 0x0100;
inline constexpr std::uint16_t Tall = 0x0200; // the text window's lines from the whole byte, else 1 to 8
inline constexpr std::uint16_t Wide = 0x0400; // its width up to 511 words, else up to 63
} // namespace FieldLayerWindowBit

inline constexpr std::size_t FieldLayerFuzzMarkers = 64;
inline constexpr std::size_t FieldLayerFuzzGlyphs = 64;
// Text windows up to 511 words wide (past the widest the field opens: a byte's width and a face's 17 more)
// and 256 lines when the window asks for it, else up to 63 words and 8 lines: each band's upload of video
// memory costs its texels, and most runs stay quick.
inline constexpr std::uint16_t FieldLayerFuzzTextWidths = 512;
inline constexpr std::uint16_t FieldLayerFuzzNarrowWidths = 64;
inline constexpr std::uint8_t FieldLayerFuzzShortLines = 8;
// The maps whose messages name the pad's buttons.
inline constexpr std::array<std::int32_t, 8> FieldLayerButtonMaps{237, 275, 277, 281, 283, 580, 720, 723};

struct FFieldLayerFuzzGlyph
{
    std::uint8_t First = 0;
    std::uint8_t Second = 0;
    std::int16_t X = 0;

    friend bool operator==(const FFieldLayerFuzzGlyph&, const FFieldLayerFuzzGlyph&) = default;
};

struct FFieldLayerFuzzLine
{
    std::int16_t Width = 0;
    std::vector<FFieldLayerFuzzGlyph> Glyphs; // at most FieldLayerFuzzGlyphs

    friend bool operator==(const FFieldLayerFuzzLine&, const FFieldLayerFuzzLine&) = default;
};

struct FFieldLayerFuzzWindow
{
    std::uint16_t Bits = 0;
    std::int16_t Order = -1;
    std::int16_t Owner = 255;
    std::int16_t OpenFrames = 0;
    std::uint16_t Flags = 0;
    std::int16_t X = 0;
    std::int16_t Y = 0;
    std::uint16_t BoxWidth = 0;
    std::uint16_t BoxHeight = 0;
    std::int16_t TextX = 0;
    std::int16_t TextY = 0;
    std::array<std::uint16_t, 4> Box{};
    std::array<std::int16_t, 4> FaceArea{};
    std::int16_t ArrowX = 0;
    std::int16_t ArrowY = 0;
    std::int16_t CursorX = 0;
    std::int16_t CursorY = 0;
    std::int16_t Width = 0;
    std::int16_t Lines = 0;
    std::uint16_t OpenCount = 0;
    std::uint8_t FaceSlot = 0;
    std::uint16_t TextWidth = 0;
    std::uint8_t TextLinesLessOne = 0;
    std::uint8_t Highlight = 0xFF;
    std::vector<FFieldLayerFuzzLine> TextLines; // at most 255

    friend bool operator==(const FFieldLayerFuzzWindow&, const FFieldLayerFuzzWindow&) = default;
};

struct FFieldLayerFuzzFade
{
    std::int32_t Red = 0;
    std::int32_t Green = 0;
    std::int32_t Blue = 0;
    std::uint16_t Mode = 0;
    std::uint8_t Active = 0;

    friend bool operator==(const FFieldLayerFuzzFade&, const FFieldLayerFuzzFade&) = default;
};

struct FFieldLayerFuzzMarker
{
    std::uint8_t Kind = 0;
    std::int16_t X = 0;
    std::int16_t Y = 0;

    friend bool operator==(const FFieldLayerFuzzMarker&, const FFieldLayerFuzzMarker&) = default;
};

struct FFieldLayerFuzzInput
{
    std::uint8_t DrawMode = 0;
    std::uint16_t Switches = 0;
    std::uint8_t FrameParity = 0;
    std::uint8_t MenuFadeLevel = 0;
    std::uint8_t Font = 0;
    std::uint8_t Map = 8;
    std::array<std::uint8_t, 2> BlendLevels{};
    std::int32_t BlendZoom = 4096;
    std::array<std::int16_t, 4> Area{0, 0, 320, 224};
    std::array<FFieldLayerFuzzFade, 2> Fades{};
    std::array<std::uint8_t, 16> Picture{};
    std::array<std::int32_t, 6> Cockpit{};
    std::array<std::array<std::uint16_t, 4>, 2> CockpitImages{};
    std::uint8_t InstrumentCount = 0;
    std::array<std::int16_t, 4> Pause{};
    std::array<std::int32_t, 6> WaveParameters{};
    std::array<std::int16_t, 2> WavePhases{};
    std::array<std::int16_t, 9> ViewRotation{};
    std::array<std::int32_t, 3> ViewTranslation{};
    std::int32_t ViewDistance = 0;
    std::array<std::array<std::int32_t, 3>, 2> ActorPositions{};
    std::array<std::array<std::int16_t, 2>, 4> TextPositions{};
    std::array<std::array<std::int16_t, 4>, 18> Rectangles{}; // the frame pieces, cursors, wait arrows
    std::array<std::array<std::uint8_t, 2>, 8> Origins{};
    std::vector<FFieldLayerFuzzMarker> Markers; // at most FieldLayerFuzzMarkers
    std::array<FFieldLayerFuzzWindow, 4> Windows{};

    friend bool operator==(const FFieldLayerFuzzInput&, const FFieldLayerFuzzInput&) = default;
};

// Reads or writes every value of the input in its order, through Value (one integer) and Count (a
// vector's length, a byte, held to its most when read).
template <class TIo, class TInput> void VisitFieldLayerFuzzInput(TIo& io, TInput& input)
{
    const auto values = [&io](auto& array)
    {
        for (auto& value : array)
            io.Value(value);
    };
    io.Value(input.DrawMode);
    io.Value(input.Switches);
    io.Value(input.FrameParity);
    io.Value(input.MenuFadeLevel);
    io.Value(input.Font);
    io.Value(input.Map);
    values(input.BlendLevels);
    io.Value(input.BlendZoom);
    values(input.Area);
    for (auto& fade : input.Fades)
    {
        io.Value(fade.Red);
        io.Value(fade.Green);
        io.Value(fade.Blue);
        io.Value(fade.Mode);
        io.Value(fade.Active);
    }
    values(input.Picture);
    values(input.Cockpit);
    for (auto& image : input.CockpitImages)
        values(image);
    io.Value(input.InstrumentCount);
    values(input.Pause);
    values(input.WaveParameters);
    values(input.WavePhases);
    values(input.ViewRotation);
    values(input.ViewTranslation);
    io.Value(input.ViewDistance);
    for (auto& position : input.ActorPositions)
        values(position);
    for (auto& position : input.TextPositions)
        values(position);
    for (auto& rectangle : input.Rectangles)
        values(rectangle);
    for (auto& origin : input.Origins)
        values(origin);
    io.Count(input.Markers, FieldLayerFuzzMarkers);
    for (auto& marker : input.Markers)
    {
        io.Value(marker.Kind);
        io.Value(marker.X);
        io.Value(marker.Y);
    }
    for (auto& w : input.Windows)
    {
        io.Value(w.Bits);
        io.Value(w.Order);
        io.Value(w.Owner);
        io.Value(w.OpenFrames);
        io.Value(w.Flags);
        io.Value(w.X);
        io.Value(w.Y);
        io.Value(w.BoxWidth);
        io.Value(w.BoxHeight);
        io.Value(w.TextX);
        io.Value(w.TextY);
        values(w.Box);
        values(w.FaceArea);
        io.Value(w.ArrowX);
        io.Value(w.ArrowY);
        io.Value(w.CursorX);
        io.Value(w.CursorY);
        io.Value(w.Width);
        io.Value(w.Lines);
        io.Value(w.OpenCount);
        io.Value(w.FaceSlot);
        io.Value(w.TextWidth);
        io.Value(w.TextLinesLessOne);
        io.Value(w.Highlight);
        io.Count(w.TextLines, 255);
        for (auto& line : w.TextLines)
        {
            io.Value(line.Width);
            io.Count(line.Glyphs, FieldLayerFuzzGlyphs);
            for (auto& glyph : line.Glyphs)
            {
                io.Value(glyph.First);
                io.Value(glyph.Second);
                io.Value(glyph.X);
            }
        }
    }
}

struct FFieldLayerFuzzReader
{
    FFuzzReader In;

    template <class T> void Value(T& value)
    {
        static_assert(sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4);
        using TUnsigned = std::make_unsigned_t<T>;
        const std::uint32_t bits = sizeof(T) == 1 ? In.Byte() : sizeof(T) == 2 ? In.Word() : In.Long();
        value = static_cast<T>(static_cast<TUnsigned>(bits));
    }
    template <class T> void Count(std::vector<T>& items, std::size_t most)
    {
        items.resize(In.Byte() % (most + 1));
    }
};

struct FFieldLayerFuzzWriter
{
    FBytes Out;

    template <class T> void Value(T value)
    {
        const auto bits = static_cast<std::make_unsigned_t<T>>(value);
        if constexpr (sizeof(T) == 1)
            AppendU8(Out, bits);
        else if constexpr (sizeof(T) == 2)
            AppendU16Le(Out, bits);
        else
            AppendU32Le(Out, bits);
    }
    template <class T> void Count(const std::vector<T>& items, std::size_t)
    {
        AppendU8(Out, static_cast<std::uint8_t>(items.size()));
    }
};

inline FFieldLayerFuzzInput ReadFieldLayerFuzzInput(const std::uint8_t* data, std::size_t size)
{
    FFieldLayerFuzzReader reader{{data, size}};
    FFieldLayerFuzzInput input;
    VisitFieldLayerFuzzInput(reader, input);
    return input;
}

// The bytes that read back as the input (within its counts' most).
inline FBytes WriteFieldLayerFuzzInput(const FFieldLayerFuzzInput& input)
{
    FFieldLayerFuzzWriter writer;
    VisitFieldLayerFuzzInput(writer, input);
    return writer.Out;
}

// What the input lays onto: the field state's screen, windows, parity, map, font and its first two
// actors (which must exist), the drawing tables, the frame's view and the compass's quads.
struct FFieldLayerFuzzTarget
{
    FFieldState& State;
    FFieldDrawingTables& Tables;
    FFieldView& View;
    FInstrumentQuads& Instrument;
};

inline void ApplyFieldLayerFuzzInput(const FFieldLayerFuzzInput& input, FFieldLayerFuzzTarget target)
{
    namespace Switch = FieldLayerSwitch;
    namespace Bit = FieldLayerWindowBit;
    const auto on = [&input](std::uint16_t bit) { return (input.Switches & bit) != 0; };
    FFieldState& state = target.State;
    state.Screen = FFieldScreen{};
    FFieldScreen& screen = state.Screen;
    screen.HighResolution = on(Switch::HighResolution);
    screen.HighResolutionStill = on(Switch::Still);
    screen.MenuFadeOn = on(Switch::MenuFade);
    screen.MenuFadeLevel = input.MenuFadeLevel;
    screen.BlendOn = on(Switch::BlendOn);
    screen.BlendTranslucent = on(Switch::Translucent);
    screen.BlendHidden = on(Switch::Hidden);
    screen.BlendLevels = input.BlendLevels;
    screen.BlendZoom = input.BlendZoom;
    screen.AreaX = input.Area[0];
    screen.AreaY = input.Area[1];
    screen.AreaWidth = input.Area[2];
    screen.AreaHeight = input.Area[3];
    for (std::size_t k = 0; k < 2; ++k)
    {
        const FFieldLayerFuzzFade& from = input.Fades[k];
        FFieldFade& fade = screen.Fades[k];
        fade.Red = from.Red;
        fade.Green = from.Green;
        fade.Blue = from.Blue;
        fade.Mode = from.Mode;
        fade.Active = from.Active != 0;
    }
    screen.Picture = input.Picture;
    FCockpitInstruments& cockpit = screen.Cockpit;
    cockpit.On = input.Cockpit[0];
    cockpit.Counter = input.Cockpit[1];
    cockpit.Phase = input.Cockpit[2];
    cockpit.Heading = input.Cockpit[3];
    cockpit.Pitch = input.Cockpit[4];
    cockpit.PreviousCounter = input.Cockpit[5];
    for (std::size_t k = 0; k < 6; ++k)
        screen.Wave.Parameters[k] = input.WaveParameters[k];
    screen.Wave.PhaseX = input.WavePhases[0];
    screen.Wave.PhaseY = input.WavePhases[1];
    screen.Wave.Active = on(Switch::WaveStepped) ? 1 : 0;
    screen.Wave.Stepped = on(Switch::WaveStepped) ? 1 : 0;
    for (std::size_t k = 0; k < screen.MarkerColours.size(); ++k)
        screen.MarkerColours[k] = {static_cast<std::uint8_t>(k * 7), static_cast<std::uint8_t>(255 - k),
                                   static_cast<std::uint8_t>(k * 40)};
    for (const FFieldLayerFuzzMarker& marker : input.Markers)
        screen.Markers.push_back({marker.Kind, marker.X, marker.Y});

    state.FrameParity = input.FrameParity;
    state.MapNumber = input.Map < FieldLayerButtonMaps.size() ? FieldLayerButtonMaps[input.Map] : input.Map;
    state.TextOptions.Font = input.Font == 1   ? &Test::WindowFont()
                             : input.Font == 2 ? &Test::ProportionalWindowFont()
                                               : nullptr;
    for (std::size_t a = 0; a < 2; ++a)
    {
        FFieldActor& actor = state.Actors[a];
        actor.Matrix = {4096, 0, 0, 0, 4096, 0, 0, 0, 4096};
        actor.Position = {input.ActorPositions[a][0], input.ActorPositions[a][1], input.ActorPositions[a][2]};
    }

    for (std::size_t k = 0; k < state.MessageWindows.size(); ++k)
    {
        const FFieldLayerFuzzWindow& from = input.Windows[k];
        FFieldMessageWindow& w = state.MessageWindows[k];
        w = FFieldMessageWindow{};
        w.InUse = (from.Bits & Bit::InUse) != 0;
        w.Pinned = (from.Bits & Bit::Pinned) != 0;
        w.FollowX = (from.Bits & Bit::FollowX) != 0;
        w.FollowY = (from.Bits & Bit::FollowY) != 0;
        w.Below = (from.Bits & Bit::Below) != 0;
        w.FaceShown = (from.Bits & Bit::Face) != 0;
        w.CursorShown = (from.Bits & Bit::Cursor) != 0;
        w.WaitArrowShown = (from.Bits & Bit::Arrow) != 0;
        w.Order = from.Order;
        w.Owner = from.Owner;
        w.OpenFrames = from.OpenFrames;
        w.Flags = from.Flags;
        w.X = from.X;
        w.Y = from.Y;
        w.BoxWidth = static_cast<std::int16_t>(from.BoxWidth);
        w.BoxHeight = static_cast<std::int16_t>(from.BoxHeight);
        w.TextX = from.TextX;
        w.TextY = from.TextY;
        for (std::size_t i = 0; i < 4; ++i)
            w.Box[i] = static_cast<std::int16_t>(from.Box[i]);
        w.FaceArea = from.FaceArea;
        w.WaitArrowX = from.ArrowX;
        w.WaitArrowY = from.ArrowY;
        w.CursorX = from.CursorX;
        w.CursorY = from.CursorY;
        w.Width = from.Width;
        w.Lines = from.Lines;
        w.OpenCount = from.OpenCount;
        w.FaceSlot = from.FaceSlot;
        if ((from.Bits & Bit::Text) == 0)
            continue;
        const std::int32_t width =
            from.TextWidth %
            ((from.Bits & Bit::Wide) != 0 ? FieldLayerFuzzTextWidths : FieldLayerFuzzNarrowWidths);
        const std::int32_t lines =
            ((from.Bits & Bit::Tall) != 0 ? from.TextLinesLessOne
                                          : from.TextLinesLessOne % FieldLayerFuzzShortLines) +
            1;
        FMessageWindow& text = w.Text.emplace(width, lines);
        text.Highlight = from.Highlight;
        const std::size_t filled = std::min(from.TextLines.size(), text.ShownLines.size());
        for (std::size_t i = 0; i < filled; ++i)
        {
            FMessageLine& line = text.ShownLines[i];
            line.X = from.TextLines[i].Width;
            for (const FFieldLayerFuzzGlyph& glyph : from.TextLines[i].Glyphs)
                line.Glyphs.push_back({glyph.First, glyph.Second, glyph.X, 0});
        }
        text.ShownLineCount = static_cast<std::int16_t>(text.ShownLines.size());
        text.CurrentLine = static_cast<std::int16_t>(filled);
    }

    FFieldDrawingTables& tables = target.Tables;
    for (std::size_t k = 0; k < 4; ++k)
        tables.WindowTextPositions[k] = input.TextPositions[k];
    const auto rectangle = [&input](std::size_t k)
    {
        const std::array<std::int16_t, 4>& r = input.Rectangles[k];
        return FTableRectangle{r[0], r[1], r[2], r[3]};
    };
    for (std::size_t k = 0; k < 8; ++k)
        tables.WindowFramePieces[k] = rectangle(k);
    for (std::size_t k = 0; k < 5; ++k)
    {
        tables.CursorRectangles[k] = rectangle(8 + k);
        tables.WaitArrowRectangles[k] = rectangle(13 + k);
    }
    for (std::size_t k = 0; k < 8; ++k)
        tables.PortraitTextureOrigins[k] = {input.Origins[k][0], input.Origins[k][1]};
    tables.PausePicture.X = input.Pause[0];
    tables.PausePicture.Y = input.Pause[1];
    tables.PausePicture.Width = input.Pause[2];
    tables.PausePicture.Height = input.Pause[3];
    tables.CockpitLayout.reset();
    if (on(Switch::CockpitLayout))
    {
        FCockpitLayout layout;
        for (const std::array<std::uint16_t, 4>& image : input.CockpitImages)
            layout.Images.push_back({image[0], image[1], image[2], image[3]});
        for (std::size_t i = 0; i < CockpitPieceCount; ++i)
            layout.Pieces[i] = {static_cast<std::int16_t>(3 * i), static_cast<std::int16_t>(2 * i),
                                static_cast<std::uint16_t>(i % 3),
                                static_cast<std::uint16_t>((i * 0x13) & 0xF3)};
        tables.CockpitLayout = std::move(layout);
    }

    FFieldView& view = target.View;
    view = FFieldView{};
    view.ConsoleView = on(Switch::ConsoleView);
    std::copy(input.ViewRotation.begin(), input.ViewRotation.end(), view.DerivedViews[0].Matrix.begin());
    view.DerivedViews[0].Translation = {input.ViewTranslation[0], input.ViewTranslation[1],
                                        input.ViewTranslation[2]};
    view.Distance = input.ViewDistance;

    FInstrumentQuads& instrument = target.Instrument;
    instrument = FInstrumentQuads{};
    instrument.Count = input.InstrumentCount;
    for (std::size_t i = 0; i < instrument.Quads.size(); ++i)
    {
        FInstrumentQuad& quad = instrument.Quads[i];
        const auto at = static_cast<std::int16_t>(10 * i);
        quad.Corners = {{{at, 0},
                         {static_cast<std::int16_t>(at + 8), 0},
                         {at, 8},
                         {static_cast<std::int16_t>(at + 8), 8}}};
        quad.TexturePoints = {{{0, 0}, {8, 0}, {0, 8}, {8, 8}}};
        quad.Texture = {static_cast<std::uint16_t>(i & 1), 640, 256, 256, 242};
        quad.Translucent = static_cast<std::uint8_t>(i % 3 == 0);
    }
}

} // namespace Varnoth
