// The first field map from start to end on the synthetic game disc: the console created as the shell
// creates it, the game runner started at the map with the shell's program creators, and the runner's frames
// run with a scripted pad. The leader walks along the floor, stops at the wall, walks to the other actor
// and opens its window.

#include "Private/Rendering/ModuleShaders.h"
#include "Private/Screens/FieldPictureBuilder.h"
#include "core/assets/PngImage.h"
#include "core/field/FieldSession.h"
#include "core/fielddraw/SceneryDrawing.h"
#include "core/fielddraw/SceneryModel.h"
#include "core/graphics/FixedTransform.h"
#include "core/graphics/GeometryState.h"
#include "core/kernel/GameRunner.h"
#include "core/programs/FieldGameProgram.h"
#include "core/saves/SaveStateRestart.h"
#include "core/sound/SoundDriverHost.h"
#include "core/text/MessageCodec.h"
#include "tests/support/Private/Rendering/GpuPictureChecks.h"
#include "tests/support/base/ProgramFolder.h"
#include "tests/support/base/TempFolder.h"
#include "tests/support/base/Tools.h"
#include "tests/support/platform/Gpu/GpuTestSupport.h"
#include "tests/support/programs/FieldCaptureFixtures.h"
#include "tests/support/programs/SyntheticGameDisc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

constexpr std::uint16_t PadRight = 0x2000;
constexpr std::uint16_t PadLeft = 0x8000;
constexpr std::uint16_t PadUp = 0x1000;
constexpr std::uint16_t PadDown = 0x4000;
constexpr std::uint16_t PadConfirm = 0x0020; // the field's confirm button

struct FPosition
{
    std::int32_t X = 0;
    std::int32_t Y = 0;
    std::int32_t Z = 0;
};

// The game on the synthetic disc, started at its map.
struct FFirstField
{
    FFirstField()
    {
        Console = Support::StartSyntheticConsole();
        TResult<std::unique_ptr<FGameRunner>> started =
            StartGameAtMap(*Console->Context, static_cast<std::uint16_t>(Support::FirstFieldMap),
                           Support::SyntheticProgramCreators());
        if (!started)
            throw std::runtime_error("the runner does not start: " + std::string(started.ErrorText()));
        Runner = std::move(*started);
    }

    // A new console over the same disc, the game started again from the state.
    explicit FFirstField(const FSaveState& state)
    {
        Console = Support::StartSyntheticConsole();
        TResult<std::unique_ptr<FGameRunner>> started =
            CheckStateDisc(*Console->Context, state, Support::SyntheticProgramCreators());
        if (!started)
            throw std::runtime_error("the state does not restore: " + std::string(started.ErrorText()));
        Runner = std::move(*started);
    }

    FFieldGameProgram& Field() const { return Support::RunnerFieldProgram(*Runner); }
    FFieldState& State() const { return Field().Session->State; }

    FPosition Leader() const
    {
        const FFieldState& state = State();
        const FFieldActorScript& leader = state.ActorScripts.at(state.LeaderActor);
        return {leader.Position(0) >> 16, leader.Position(1) >> 16, leader.Position(2) >> 16};
    }

    // One frame of the runner; the fault fails the test.
    void Step(std::uint16_t buttons = 0)
    {
        const FOptionalError error = Support::StepGameRunner(*Runner, buttons);
        ASSERT_FALSE(error) << error->What();
        ASSERT_FALSE(Runner->FaultText()) << *Runner->FaultText();
        ++Frames;
    }

    // Frames until the player has control after the entry.
    void RunToControl()
    {
        for (int frame = 0; frame < 200; ++frame)
        {
            const FFieldSession& session = *Field().Session;
            if (session.Phase == EFieldPhase::Running && session.State.ControlActive &&
                !session.State.Screen.Fades[0].Active)
                return;
            Step();
            if (testing::Test::HasFatalFailure())
                return;
        }
        FAIL() << "the player never gets control";
    }

    std::unique_ptr<Support::FSyntheticConsole> Console;
    std::unique_ptr<FGameRunner> Runner;
    std::int32_t Frames = 0;
};

TEST(FirstField, TheConsoleStartsOnTheSyntheticDiscAndTheFieldRuns)
{
    FFirstField game;
    EXPECT_EQ(game.Runner->Mode(), RunnerProgramRunning);
    EXPECT_EQ(game.Runner->ProgramCode(), FieldProgramCode);
    game.RunToControl();
    ASSERT_FALSE(HasFatalFailure());
    for (int frame = 0; frame < 30; ++frame)
    {
        game.Step();
        ASSERT_FALSE(HasFatalFailure());
    }
    const FPosition leader = game.Leader();
    EXPECT_EQ(leader.X, Support::FirstFieldLeaderX);
    EXPECT_EQ(leader.Z, Support::FirstFieldLeaderZ);
    EXPECT_EQ(game.Runner->Mode(), RunnerProgramRunning);
}

// The leader walks along +x while right is held, 8 units a frame on the floor, and stops short of the
// room's far wall, where it stays however long right is held.
TEST(FirstField, TheLeaderFollowsThePadAlongTheFloorAndStopsAtTheWall)
{
    FFirstField game;
    game.RunToControl();
    ASSERT_FALSE(HasFatalFailure());
    const FPosition start = game.Leader();
    ASSERT_EQ(start.X, Support::FirstFieldLeaderX);

    FPosition last = start;
    std::int32_t framesMoving = 0;
    for (int frame = 0; frame < 90; ++frame)
    {
        game.Step(PadRight);
        ASSERT_FALSE(HasFatalFailure());
        const FPosition now = game.Leader();
        EXPECT_GE(now.X, last.X) << "frame " << frame << ": right never walks back";
        EXPECT_LE(now.X - last.X, 16) << "frame " << frame << ": a walk's step, not a jump";
        EXPECT_NEAR(now.Z, start.Z, 8) << "frame " << frame << ": right keeps to its line";
        EXPECT_EQ(now.Y, 0) << "frame " << frame << ": on the floor";
        EXPECT_LT(now.X, Support::FirstFieldRoomWidth) << "frame " << frame << ": inside the wall";
        framesMoving += now.X != last.X ? 1 : 0;
        last = now;
    }
    EXPECT_GT(last.X, Support::FirstFieldRoomWidth - 32) << "it walked up to the wall";
    EXPECT_GT(framesMoving, 20) << "it walked for a while";
    EXPECT_LT(framesMoving, 80) << "and then stood at the wall";

    // Left walks back along -x, up along +z.
    game.Step(PadLeft);
    game.Step(PadLeft);
    EXPECT_LT(game.Leader().X, last.X);
    const FPosition beforeUp = game.Leader();
    game.Step(PadUp);
    game.Step(PadUp);
    EXPECT_GT(game.Leader().Z, beforeUp.Z);
}

// Held pad directions walk the leader to the other actor: the touch runs its script, which opens the
// window of its line; the window's box lies on the screen and its text is the line.
TEST(FirstField, TouchingTheOtherActorOpensItsMessageWindow)
{
    FFirstField game;
    game.RunToControl();
    ASSERT_FALSE(HasFatalFailure());
    for (int frame = 0; frame < 40 && game.Leader().X < Support::FirstFieldOtherX - 4; ++frame)
        game.Step(PadRight);
    ASSERT_NEAR(game.Leader().X, Support::FirstFieldOtherX, 8);
    EXPECT_EQ(game.State().OpenWindowMask, 0) << "no window before the touch";

    const auto openWindow = [&game]() -> const FFieldMessageWindow*
    {
        for (const FFieldMessageWindow& window : game.State().MessageWindows)
            if (window.InUse)
                return &window;
        return nullptr;
    };
    for (int frame = 0; frame < 60 && openWindow() == nullptr; ++frame)
    {
        game.Step(PadUp);
        ASSERT_FALSE(HasFatalFailure());
    }
    const FFieldMessageWindow* window = openWindow();
    ASSERT_NE(window, nullptr) << "the touch opened no window; the leader stands at " << game.Leader().X
                               << ", " << game.Leader().Z;
    EXPECT_LT(game.Leader().Z, Support::FirstFieldOtherZ) << "the leader stands in front of the actor";
    EXPECT_EQ(window->Owner, 1) << "the other actor's script opened it";
    EXPECT_EQ(window->MessageNumber, 0);
    EXPECT_EQ(DecodeMessageText(window->Message), Support::FirstFieldLine);

    // Let it open fully, then check its box lies on the 320 x 224 screen.
    for (int frame = 0; frame < 30; ++frame)
        game.Step();
    window = openWindow();
    ASSERT_NE(window, nullptr) << "the window stays open until the player answers it";
    const auto& box = window->Box;
    EXPECT_GT(box[2], 0);
    EXPECT_GT(box[3], 0);
    EXPECT_GE(box[0], 0);
    EXPECT_GE(box[1], 0);
    EXPECT_LE(box[0] + box[2], 320);
    EXPECT_LE(box[1] + box[3], 224);
}

// --- The pictures ----------------------------------------------------------------------------------------

// One headless start with every module shader for the file's tests, kept to the end of the program.
Support::FTestQueue& GlQueue()
{
    static auto* queue = new Support::FTestQueue(
        Support::StartGlQueue(true, ModuleShaderDeclarations(), ModuleShaderSources()));
    return *queue;
}

constexpr Gpu::FIntPoint WindowSize{640, 448};
constexpr std::int32_t Scale = 2; // the 320 x 224 picture fills the window

// Where the pictures go for a person to look at: beside the program.
std::filesystem::path PictureFolder()
{
    const std::filesystem::path folder = Test::ProgramRelativeFolder("first-field-pictures");
    std::filesystem::create_directories(folder);
    return folder;
}

FRgbaColour Widened(std::uint16_t colour)
{
    const auto widen = [colour](int shift)
    { return static_cast<std::uint8_t>(((colour >> shift) & 31) * 255 / 31); };
    return {widen(0), widen(5), widen(10), 255};
}

bool Near(const FRgbaColour& a, const FRgbaColour& b, int step = 8)
{
    return std::abs(a.R - b.R) <= step && std::abs(a.G - b.G) <= step && std::abs(a.B - b.B) <= step;
}

// The floor's green, whatever its lighting.
bool IsFloor(const FRgbaColour& c)
{
    return c.G > c.R + 30 && c.G > c.B + 30;
}

// The console pixel (x, y) of a window picture: its middle.
FRgbaColour ConsolePixel(const FRgbaImage& window, std::int32_t x, std::int32_t y)
{
    return Support::PixelAt(window, Scale * x + 1, Scale * y + 1);
}

// The console pixels of a colour: their bounding box (left, top, right, bottom, inclusive), none without.
struct FBox
{
    std::int32_t Left = 0, Top = 0, Right = -1, Bottom = -1;
    bool Empty() const { return Right < Left; }
};
FBox BoxOf(const FRgbaImage& window, const FRgbaColour& colour)
{
    FBox box{320, 224, -1, -1};
    for (std::int32_t y = 0; y < 224; ++y)
        for (std::int32_t x = 0; x < 320; ++x)
            if (Near(ConsolePixel(window, x, y), colour))
            {
                box.Left = std::min(box.Left, x);
                box.Top = std::min(box.Top, y);
                box.Right = std::max(box.Right, x);
                box.Bottom = std::max(box.Bottom, y);
            }
    return box;
}

// The game on the synthetic disc with the field picture builder over its Field program.
struct FPicturedField
{
    explicit FPicturedField(Gpu::FRenderCommandQueue& queue) : Queue(queue), Builder(queue) {}

    void Step(std::uint16_t buttons = 0)
    {
        Game.Step(buttons);
        Builder.Update(Game.Field(), First, nullptr);
        First = false;
    }

    // The picture of the current frame, drawn into the window and read back, and written as a PNG file.
    FRgbaImage Draw(const std::string& name)
    {
        const std::shared_ptr<FFieldPicture> picture = Builder.GetPicture(Game.Field(), 1.0f);
        EXPECT_NE(picture, nullptr) << name;
        if (picture == nullptr)
            return {};
        FRgbaImage drawn = Support::DrawGameWindow(Queue, picture, WindowSize, 0);
        const FOptionalError written =
            WritePngFile(PictureFolder() / ("first-field-" + name + ".png"), drawn);
        EXPECT_FALSE(written) << written->What();
        return drawn;
    }

    // Where actor a's place projects through the camera of the current frame record.
    std::pair<std::int32_t, std::int32_t> Projected(std::int32_t actor) const
    {
        const FFieldFrameBuffer* frame = Game.Field().GetCurrentFrameBuffer();
        const FFieldActor& record = Game.State().Actors.at(static_cast<std::size_t>(actor));
        FFixedTransform placed;
        placed.Translation = record.Position;
        placed.Matrix = {4096, 0, 0, 0, 4096, 0, 0, 0, 4096};
        FGeometryState geometry;
        geometry.Transform = ComposeTransforms(frame->DerivedViews[0], placed);
        geometry.ScreenOffsetX = 160 << 16;
        geometry.ScreenOffsetY = 112 << 16;
        geometry.ProjectionDistance = static_cast<std::uint16_t>(frame->Distance);
        const FProjectedVertex point = ProjectToScreen(geometry, FShortVector{0, 0, 0});
        return {point.ScreenX, point.ScreenY};
    }

    // Actor a's sprite stands where its place projects (its foot's middle within a few pixels), drawn in
    // front of the floor, which shows on both sides of it.
    void ExpectSpriteInPlace(const FRgbaImage& drawn, std::int32_t actor, std::uint16_t colour,
                             const std::string& what)
    {
        SCOPED_TRACE(what + ", actor " + std::to_string(actor));
        const FBox box = BoxOf(drawn, Widened(colour));
        ASSERT_FALSE(box.Empty()) << "the sprite is drawn";
        const auto [x, y] = Projected(actor);
        EXPECT_NEAR((box.Left + box.Right) / 2, x, 3) << "the sprite's middle over the actor's place";
        EXPECT_NEAR(box.Bottom, y, 3) << "the sprite standing on the actor's place";
        EXPECT_GT(box.Right - box.Left, 8) << "a sprite of its size";
        // Just above its foot the sprite covers the floor, which shows beside it (on one side at least: an
        // actor at the wall stands at the floor's edge).
        const std::int32_t row = box.Bottom - 1;
        EXPECT_TRUE(Near(ConsolePixel(drawn, (box.Left + box.Right) / 2, row), Widened(colour)))
            << "the sprite covers the floor behind it";
        EXPECT_TRUE(IsFloor(ConsolePixel(drawn, box.Left - 3, row)) ||
                    IsFloor(ConsolePixel(drawn, box.Right + 3, row)))
            << "the floor beside the sprite's foot";
    }

    Gpu::FRenderCommandQueue& Queue;
    FFirstField Game;
    FFieldPictureBuilder Builder;
    bool First = true;
};

// The field drawn on the headless GL context at chosen frames: the leader standing at its start and at the
// wall. Each picture is written under the build folder.
TEST(FirstField, ThePicturesShowTheSpritesInPlaceOverTheScenery)
{
    Support::FTestQueue& gl = GlQueue();
    VARNOTH_SKIP_WITHOUT_GPU(gl);
    FPicturedField field(*gl.Queue);
    for (int frame = 0;
         frame < 200 && !(field.Game.Field().Session->Phase == EFieldPhase::Running &&
                          field.Game.State().ControlActive && !field.Game.State().Screen.Fades[0].Active);
         ++frame)
    {
        field.Step();
        ASSERT_FALSE(HasFatalFailure());
    }
    for (int frame = 0; frame < 10; ++frame)
        field.Step();

    const FRgbaImage standing = field.Draw("standing");
    ASSERT_FALSE(standing.Pixels.empty());
    field.ExpectSpriteInPlace(standing, 0, Support::FirstFieldLeaderColour, "standing");
    field.ExpectSpriteInPlace(standing, 1, Support::FirstFieldOtherColour, "standing");

    for (int frame = 0; frame < 70; ++frame)
        field.Step(PadRight);
    for (int frame = 0; frame < 20; ++frame)
        field.Step(); // the camera catches up
    const FRgbaImage wall = field.Draw("at-the-wall");
    field.ExpectSpriteInPlace(wall, 0, Support::FirstFieldLeaderColour, "at the wall");
}

// The window that the touch opens, drawn: what it changes lies in its box, and its line's glyphs are in
// it. The steady follow is off: it eases the picture's camera on toward the leader for many frames after
// the console's camera stops, so two pictures taken apart would differ by a fraction of a pixel along every
// edge whatever the window did.
TEST(FirstField, TheOpenWindowShowsItsLineInItsBox)
{
    Support::FTestQueue& gl = GlQueue();
    VARNOTH_SKIP_WITHOUT_GPU(gl);
    FPicturedField field(*gl.Queue);
    field.Game.Console->Context->Settings.CameraSteadyFollow = 0;
    field.Game.RunToControl();
    ASSERT_FALSE(HasFatalFailure());
    for (int frame = 0; frame < 40 && field.Game.Leader().X < Support::FirstFieldOtherX; ++frame)
        field.Step(PadRight);

    // To the other actor: back along -x to its x, then up to it.
    for (int frame = 0; frame < 80 && field.Game.Leader().X > Support::FirstFieldOtherX; ++frame)
        field.Step(PadLeft);
    for (int frame = 0; frame < 60 && field.Game.State().OpenWindowMask == 0; ++frame)
        field.Step(PadUp);
    ASSERT_NE(field.Game.State().OpenWindowMask, 0) << "the touch opened the window";
    const auto openWindow = [&field]() -> const FFieldMessageWindow*
    {
        for (const FFieldMessageWindow& w : field.Game.State().MessageWindows)
            if (w.InUse)
                return &w;
        return nullptr;
    };
    // The line typed out, the window waits for the player.
    const auto typed = [&openWindow]
    {
        const FFieldMessageWindow* w = openWindow();
        return w != nullptr && w->Text && w->WaitingForInput &&
               w->Text->CountGlyphs() >= static_cast<int>(std::string(Support::FirstFieldLine).size()) - 1;
    };
    for (int frame = 0; frame < 300 && openWindow() != nullptr && !typed(); ++frame)
        field.Step();
    const FFieldMessageWindow* window = openWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->WaitingForInput) << "the line is typed out";
    ASSERT_EQ(openWindow(), window);
    const FRgbaImage open = field.Draw("window-open");
    ASSERT_FALSE(open.Pixels.empty());
    // Where the picture shows it: the drawing moves a window that follows its speaker to where the
    // frame's view places the speaker.
    const std::size_t windowIndex =
        static_cast<std::size_t>(window - field.Game.State().MessageWindows.data());
    const std::array<std::int16_t, 2> shift = field.Game.Field().Drawing->WindowOffsets.at(windowIndex);
    const std::int32_t left = window->Box[0] + shift[0], top = window->Box[1] + shift[1];
    const std::int32_t right = left + window->Box[2], bottom = top + window->Box[3];
    SCOPED_TRACE(testing::Message() << "the window's box " << left << ", " << top << " to " << right << ", "
                                    << bottom);
    EXPECT_GT(window->Box[2], 8 * static_cast<std::int32_t>(std::string(Support::FirstFieldLine).size()) / 2);
    EXPECT_GE(left, 0);
    EXPECT_GE(top, 0);
    EXPECT_LE(right, 320);
    EXPECT_LE(bottom, 224);

    // The button closes it; the field behind it is as it was, so what the window changed lies in its box.
    field.Step(PadConfirm);
    for (int frame = 0; frame < 30 && openWindow() != nullptr; ++frame)
        field.Step();
    ASSERT_EQ(openWindow(), nullptr) << "the button closed the window";
    field.Step();
    const FRgbaImage closed = field.Draw("window-closed");
    ASSERT_FALSE(closed.Pixels.empty());
    std::int32_t changedOutside = 0, changedInside = 0;
    for (std::int32_t y = 0; y < 224; ++y)
        for (std::int32_t x = 0; x < 320; ++x)
        {
            if (Near(ConsolePixel(closed, x, y), ConsolePixel(open, x, y), 2))
                continue;
            const bool inside = x >= left - 2 && x < right + 2 && y >= top - 2 && y < bottom + 2;
            (inside ? changedInside : changedOutside) += 1;
        }
    EXPECT_EQ(changedOutside, 0) << "pixels outside the window's box that the window changed";
    EXPECT_GT(changedInside, (right - left) * (bottom - top) / 2) << "the window covers its box";

    // The line: glyph pixels of their own colours inside the box, on the panel's inside, across the line.
    std::map<std::uint32_t, std::int32_t> colours;
    const auto key = [](const FRgbaColour& c)
    { return std::uint32_t{c.R} << 16 | std::uint32_t{c.G} << 8 | c.B; };
    for (std::int32_t y = top + 4; y < bottom - 4; ++y)
        for (std::int32_t x = left + 4; x < right - 4; ++x)
            ++colours[key(ConsolePixel(open, x, y))];
    ASSERT_FALSE(colours.empty());
    const auto panel = std::max_element(colours.begin(), colours.end(),
                                        [](const auto& a, const auto& b) { return a.second < b.second; });
    std::int32_t ink = 0, inkLeft = 320, inkRight = -1;
    for (std::int32_t y = top + 4; y < bottom - 4; ++y)
        for (std::int32_t x = left + 4; x < right - 4; ++x)
            if (key(ConsolePixel(open, x, y)) != panel->first)
            {
                ++ink;
                inkLeft = std::min(inkLeft, x);
                inkRight = std::max(inkRight, x);
            }
    EXPECT_GT(ink, 40) << "the glyphs' pixels";
    EXPECT_GT(inkRight - inkLeft, 4 * static_cast<std::int32_t>(std::string(Support::FirstFieldLine).size()))
        << "the glyphs run along the line";
}

// --- The sound ---------------------------------------------------------------------------------------------

constexpr std::int32_t OutputRate = 44100;

// The sound host's output while the game runs: after each runner frame as many stereo frames as its
// vertical blanks last at 60 a second, rendered on the test's thread.
struct FSoundTap
{
    explicit FSoundTap(FSoundDriverHost& host) : Host(host) {}

    void AfterFrame(std::int32_t vblanks)
    {
        Carry += static_cast<std::int64_t>(vblanks) * OutputRate;
        const std::int64_t frames = Carry / 60;
        Carry %= 60;
        std::vector<std::int16_t> block(static_cast<std::size_t>(2 * frames));
        Host.Render(block);
        Samples.insert(Samples.end(), block.begin(), block.end());
    }

    // The left channel's frequency over its last `seconds`, from the rising zero crossings; 0 when silent.
    double Frequency(double seconds) const
    {
        const std::size_t frames = Samples.size() / 2;
        const std::size_t count = std::min(frames, static_cast<std::size_t>(seconds * OutputRate));
        const std::size_t begin = frames - count;
        std::optional<double> first;
        double last = 0;
        std::int32_t crossings = 0;
        for (std::size_t i = begin + 1; i < frames; ++i)
        {
            const double a = Samples[2 * (i - 1)], b = Samples[2 * i];
            if (a < 0 && b >= 0)
            {
                const double at = static_cast<double>(i - 1) + (-a) / (b - a);
                if (!first)
                    first = at;
                else
                    ++crossings;
                last = at;
            }
        }
        if (!first || crossings == 0)
            return 0;
        return crossings * OutputRate / (last - *first);
    }

    std::int32_t Peak(double seconds) const
    {
        const std::size_t count =
            std::min(Samples.size(), static_cast<std::size_t>(2 * seconds * OutputRate));
        std::int32_t peak = 0;
        for (std::size_t i = Samples.size() - count; i < Samples.size(); ++i)
            peak = std::max(peak, std::abs(std::int32_t{Samples[i]}));
        return peak;
    }

    FSoundDriverHost& Host;
    std::int64_t Carry = 0;
    std::vector<std::int16_t> Samples;
};

// The game on the synthetic disc with the sound host's output taken after each frame: a second standing,
// then a second walking right.
struct FSongRecording
{
    void Run()
    {
        const auto step = [&](std::uint16_t buttons)
        {
            const std::int32_t vblanks = Game.Runner->GetFrameVBlanks();
            Game.Step(buttons);
            Tap.AfterFrame(vblanks);
        };
        for (int frame = 0; frame < 60; ++frame)
        {
            step(0);
            ASSERT_FALSE(testing::Test::HasFatalFailure());
        }
        for (int frame = 0; frame < 60; ++frame)
            step(PadRight);
    }

    FFirstField Game;
    FSoundTap Tap{*Game.Console->Session->Host()};
};

// The room's song sounds over the walk: its tone, a single-cycle sine, measured at its frequency within 1%.
TEST(FirstField, TheSessionsSoundCarriesTheRoomsSongAtItsTone)
{
    FSongRecording recording;
    recording.Run();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_GT(recording.Tap.Peak(1.0), 1000) << "the song sounds";
    const double frequency = recording.Tap.Frequency(1.0);
    EXPECT_NEAR(frequency, Support::FirstFieldToneHz, Support::FirstFieldToneHz * 0.01);
}

// sox hears the same tone in the last second of the walk's output.
TEST(FirstField, SoxHearsTheRoomsSongAtItsTone)
{
    const auto sox = Support::FindTool("sox");
    if (!sox)
        GTEST_SKIP() << "sox is not installed";
    FSongRecording recording;
    recording.Run();
    ASSERT_FALSE(HasFatalFailure());
    const std::vector<std::int16_t>& samples = recording.Tap.Samples;
    const std::size_t count = std::min<std::size_t>(samples.size(), 2 * OutputRate);
    FBytes raw;
    for (std::size_t i = samples.size() - count; i < samples.size(); ++i)
        AppendU16Le(raw, static_cast<std::uint16_t>(samples[i]));
    const Support::FTempFolder folder;
    const auto file = folder.Write("walk.raw", raw);
    const auto stat =
        Support::RunTool(*sox, {"-t", "raw", "-r", std::to_string(OutputRate), "-e", "signed", "-b", "16",
                                "-c", "2", file.string(), "-n", "remix", "1", "stat"});
    ASSERT_EQ(stat.ExitCode, 0) << stat.Errors;
    const auto frequency = Support::ReportFigure(stat.Errors, "Rough   frequency");
    ASSERT_TRUE(frequency) << stat.Errors;
    EXPECT_NEAR(*frequency, Support::FirstFieldToneHz, Support::FirstFieldToneHz * 0.01);
}

// --- The save state ----------------------------------------------------------------------------------------

// The game saved while the leader walks, and the state restored into a new console over the same disc; then,
// once the restored field has given the player control again, the same pad held in both for 40 frames. Run
// checks the places on the way.
struct FSavedAndRestored
{
    void Run()
    {
        Game.RunToControl();
        if (testing::Test::HasFatalFailure())
            return;
        for (int frame = 0; frame < 12; ++frame)
            Game.Step(PadRight);
        ASSERT_NE(Game.State().ActorScripts.at(Game.State().LeaderActor).MoveStep(0), 0) << "saved mid-walk";
        const TResult<std::optional<FSaveState>> captured =
            CaptureSaveState(*Game.Runner, *Game.Console->Context);
        ASSERT_TRUE(captured) << captured.ErrorText();
        ASSERT_TRUE(captured->has_value()) << "the field can be saved here";
        const FPosition saved = Game.Leader();
        ASSERT_GT(saved.X, Support::FirstFieldLeaderX) << "the walk moved the leader";

        Restored = std::make_unique<FFirstField>(**captured);
        EXPECT_EQ(Restored->Leader().X, saved.X);
        EXPECT_EQ(Restored->Leader().Z, saved.Z);
        // The restored field's entry runs its frames (the fade in, the camera following on); the saved
        // game stands as many.
        Restored->RunToControl();
        if (testing::Test::HasFatalFailure())
            return;
        for (std::int32_t frame = 0; frame < Restored->Frames; ++frame)
            Game.Step();
        EXPECT_EQ(Restored->Leader().X, saved.X);
        EXPECT_EQ(Restored->Leader().Z, saved.Z);
        EXPECT_EQ(Game.Leader().X, saved.X) << "the saved game stood meanwhile";
        EXPECT_EQ(Game.State().Camera.Target, Restored->State().Camera.Target) << "the camera's place";
        EXPECT_EQ(Game.State().Camera.Eye, Restored->State().Camera.Eye) << "the camera's place";

        for (int frame = 0; frame < 40; ++frame)
        {
            const std::uint16_t buttons = frame < 20 ? PadUp : PadLeft;
            Game.Step(buttons);
            Restored->Step(buttons);
            if (testing::Test::HasFatalFailure())
                return;
            ASSERT_EQ(Game.Leader().X, Restored->Leader().X) << "frame " << frame;
            ASSERT_EQ(Game.Leader().Z, Restored->Leader().Z) << "frame " << frame;
        }
    }

    FFirstField Game;
    std::unique_ptr<FFirstField> Restored;
};

// A state taken in the field and restored gives the same place at once, and the same pad then moves both
// games alike frame for frame.
TEST(FirstField, ASaveStateTakenInTheFieldRestoresTheSamePlaceAndFrames)
{
    FSavedAndRestored games;
    games.Run();
}

// ... and the same next picture, read back alike: the camera stands where the player saw it (the entry's
// party placement would set its target to the leader's feet, and the follow stops a few units short of
// the lift).
TEST(FirstField, ASaveStateTakenInTheFieldRestoresTheSameNextPicture)
{
    Support::FTestQueue& gl = GlQueue();
    VARNOTH_SKIP_WITHOUT_GPU(gl);
    FSavedAndRestored games;
    games.Run();
    ASSERT_FALSE(HasFatalFailure());
    const auto picture = [&gl](FFirstField& run)
    {
        FFieldPictureBuilder builder(*gl.Queue);
        run.Step();
        builder.Update(run.Field(), true, nullptr);
        const std::shared_ptr<FFieldPicture> built = builder.GetPicture(run.Field(), 1.0f);
        EXPECT_NE(built, nullptr);
        return built ? Support::DrawGameWindow(*gl.Queue, built, WindowSize, 0) : FRgbaImage{};
    };
    const FRgbaImage original = picture(games.Game);
    const FRgbaImage again = picture(*games.Restored);
    ASSERT_FALSE(original.Pixels.empty());
    Support::ExpectSamePicture(again, original, "the restored game's next picture");
}

// ... and the same next sound: the room's song plays on in the restored game at its tone (the sound
// driver's own state is not part of a save state, so the song starts again from its beginning).
TEST(FirstField, ASaveStateTakenInTheFieldRestoresTheSameNextSound)
{
    FSavedAndRestored games;
    games.Run();
    ASSERT_FALSE(HasFatalFailure());
    FSoundTap saved{*games.Game.Console->Session->Host()};
    FSoundTap restored{*games.Restored->Console->Session->Host()};
    for (int frame = 0; frame < 60; ++frame)
    {
        const std::int32_t savedVBlanks = games.Game.Runner->GetFrameVBlanks();
        const std::int32_t restoredVBlanks = games.Restored->Runner->GetFrameVBlanks();
        games.Game.Step();
        games.Restored->Step();
        ASSERT_FALSE(HasFatalFailure());
        saved.AfterFrame(savedVBlanks);
        restored.AfterFrame(restoredVBlanks);
    }
    EXPECT_GT(restored.Peak(0.5), 1000) << "the song sounds";
    EXPECT_NEAR(restored.Frequency(0.5), Support::FirstFieldToneHz, Support::FirstFieldToneHz * 0.01);
    EXPECT_NEAR(restored.Frequency(0.5), saved.Frequency(0.5), Support::FirstFieldToneHz * 0.01);
}

} // namespace
} // namespace Varnoth
