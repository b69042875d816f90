#pragma once

// The field frame benchmark's stage of the field picture builder; included once, by bench_field_frame.cpp.
//
// The busy field of the scene stage (bench/FieldFrameScene.h) as the Field program shows it to the game
// screen's picture builder (a faked query over its two frame buffers, its scenery, gears and video
// memory), each frame buffer's layer holding a help line of text with four button pictures on it (Cross,
// Circle, Triangle and Square) in an Xbox controller's style. The game thread's work per 60 Hz game frame:
// one Update (the covers, the static scene kept, video memory followed, the writes compared, the screen
// lists matched), then for each of its four 240 Hz display frames one GetPicture (the scene arrays and
// order at the display frame's fraction, the screen lists, the help line's glyphs replaced, the camera
// corrections). The render commands go to the recording device on a render thread of their own, as the
// game thread hands them over. Printed per display frame: the median of Update / 4 + GetPicture against
// the goal of 1 ms, as their ratio.

#include "Private/Screens/FieldPictureBuilder.h"
#include "bench/BenchTiming.h"
#include "bench/FieldFrameScene.h"
#include "tests/support/Private/Screens/FakeButtonGlyphs.h"
#include "tests/support/fielddraw/FakeFieldPictureQuery.h"
#include "tests/support/platform/Gpu/GpuTestSupport.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace Varnoth::Bench
{

namespace FieldPictureStage
{

inline constexpr int GameFrames = 500;
inline constexpr std::uint32_t HelpLineId = 0x7001;

// A help line of text, one textured quad 288 pixels wide at the foot of the screen, with four buttons.
inline void AddHelpLine(FFieldFrameBuffer& frame)
{
    FScreenPrimitive line;
    line.VertexCount = 4;
    line.Textured = 1;
    line.Texture.Page = FTexturePage{512, 0, ColourDepthIndex4, 0};
    line.Texture.Palette = FClutPosition{0, 480};
    const float x0 = 16, x1 = 304, y0 = 196, y1 = 208;
    const float corners[4][2] = {{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}};
    for (int k = 0; k < 4; ++k)
    {
        FScreenVertex& v = line.Vertices[static_cast<std::size_t>(k)];
        v.X = corners[k][0];
        v.Y = corners[k][1];
        v.U = corners[k][0] - x0;
        v.V = corners[k][1] - y0 + 64;
        v.Red = v.Green = v.Blue = 128;
    }
    line.Clip = VramClipRect;
    line.InterpolationId = HelpLineId;
    frame.Layer.push_back(line);
    const auto entry = static_cast<std::int32_t>(frame.Layer.size() - 1);
    const EPadButton buttons[4] = {EPadButton::Cross, EPadButton::Circle, EPadButton::Triangle,
                                   EPadButton::Square};
    for (int k = 0; k < 4; ++k)
    {
        FButtonGlyphPlace place;
        place.Entry = entry;
        place.X = static_cast<std::int16_t>(24 + 64 * k);
        place.Width = 12;
        place.Button = buttons[k];
        frame.OverlayExtras.push_back(place);
    }
}

} // namespace FieldPictureStage

inline void PrintFieldPictureComparison()
{
    using namespace FieldPictureStage;
    using FieldSceneStage::FBusyField;
    using FieldSceneStage::GoalMs; // the same 1 ms
    using FieldSceneStage::MakeBusyField;
    using FieldSceneStage::TimedMs;
    const std::unique_ptr<FBusyField> field = MakeBusyField();
    if (field->Setup)
    {
        std::printf("field picture: %s\n", field->Setup->c_str());
        return;
    }
    for (const std::unique_ptr<FFieldFrameBuffer>& frame : field->Frames)
        AddHelpLine(*frame);

    Test::FTestQueue queue = Test::StartRecordingQueue(true);
    if (!queue.Queue)
    {
        std::printf("field picture: no render queue: %s\n", queue.SkipReason.c_str());
        return;
    }
    // An Xbox controller: its pictures differ from the game's own, so every button is replaced.
    Test::FFakeButtonGlyphs glyphs;
    glyphs.Set(EGlyphStyle::Xbox, {{12, "Y"}, {13, "B"}, {14, "A"}, {15, "X"}});
    Test::FFakeFieldPictureQuery query;
    query.Current = &field->Current();
    query.Other = &field->Previous();
    query.Previous = &field->Previous();
    query.Vram = &field->Vram;
    query.Scenery = &field->Scenery;
    query.GearsHash = FieldSceneStage::GearHash;
    query.Pieces = field->Pieces;

    std::size_t listLength = 0;
    std::string error;
    {
        FFieldPictureBuilder builder(*queue.Queue);
        builder.SetGlyphSource(&glyphs);
        builder.Update(query, true, nullptr);
        std::vector<double> times;
        for (int frame = 0; frame < GameFrames && error.empty(); ++frame)
        {
            const double update = TimedMs([&] { builder.Update(query, false, nullptr); });
            for (const float fraction : FieldSceneStage::DisplayFractions)
            {
                std::shared_ptr<FFieldPicture> picture;
                const double get = TimedMs([&] { picture = builder.GetPicture(query, fraction); });
                if (!picture)
                {
                    error = "the builder made no picture";
                    break;
                }
                listLength = picture->List.size();
                if (frame >= 20) // warmed up
                    times.push_back(update / 4.0 + get);
            }
        }
        if (!error.empty())
        {
            std::printf("field picture: %s\n", error.c_str());
            return;
        }
        const double median = Median(std::move(times));
        std::printf("field picture per display frame (Update / 4 + GetPicture of the busy field, its help "
                    "line's four button pictures replaced, %zu screen primitives after): median %.4f ms; goal: "
                    "1 ms or less, median / goal = %.3f, %s\n",
                    listLength, median, median / GoalMs, median <= GoalMs ? "met" : "not met");
    }
    queue.Queue->Flush();
}

} // namespace Varnoth::Bench
