// The layer pass: the map-change frame's layer, the screen wave's switch, the blend values by the frame's
// parity, the overlay and its count outside map changes, and the speech windows' offsets under a turned
// view, found once per opening of a window.

#include "core/field/FieldSession.h"
#include "core/field/FieldState.h"
#include "core/fielddraw/FieldDrawing.h"
#include "core/fielddraw/FieldFrameBuffer.h"
#include "core/fielddraw/FieldPasses.h"
#include "tests/support/field/FieldFixtures.h"
#include "tests/support/field/SessionFixtures.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

using FOffset = std::array<std::int16_t, 2>;

std::int32_t PageXOf(const FScreenPrimitive& primitive)
{
    return primitive.Texture.Page.X;
}

// Whether the layer is exactly the captured picture's five columns, column 4 first, at the level.
bool IsPictureBlend(const FFieldLayer& layer, std::uint8_t level)
{
    if (layer.size() != 5)
        return false;
    for (std::size_t i = 0; i < 5; ++i)
        if (PageXOf(layer[i]) != 960 - 64 * static_cast<std::int32_t>(i) || layer[i].Vertices[0].Red != level)
            return false;
    return true;
}

// A session that has entered no map, its drawing and a frame buffer: the pass reads the session's state
// and phase draw mode, the drawing's view, instruments and window offsets.
struct FLayerPassFixture
{
    FLayerPassFixture()
        : Field(Support::MakeSmallestMapArchive()),
          Drawing(std::make_unique<FFieldDrawing>(FFieldDrawingTables{}, nullptr, nullptr)),
          Frame(std::make_unique<FFieldFrameBuffer>())
    {
        Field.MakeSession();
        Frame->Continuous = 1;
    }

    FFieldSession& Session() { return Field.Session(); }
    FFieldState& State() { return Field.State(); }
    FFieldScreen& Screen() { return Field.State().Screen; }
    void Fill(bool mapChangeFrame) { FillLayer(*Drawing, Session(), mapChangeFrame, *Frame); }

    Support::FFieldSessionFixture Field;
    std::unique_ptr<FFieldDrawing> Drawing;
    std::unique_ptr<FFieldFrameBuffer> Frame;
};

// ---------------------------------------------------------------------------------------------------------
// FillLayer

TEST(LayerPassTest, AMapChangeFrameShowsOnlyTheCapturedPictureUnlessTheKeptAreaIsTheFieldsOwn)
{
    for (const bool hidden : {false, true})
    {
        FLayerPassFixture pass;
        FFieldScreen& screen = pass.Screen();
        // None of these shows in a map-change frame.
        screen.Fades[0].Active = true;
        screen.Fades[1].Active = true;
        screen.Markers = {{0, 10, 10}};
        screen.MenuFadeOn = true;
        screen.BlendOn = false;
        screen.BlendHidden = hidden;
        screen.BlendLevels = {0x30, 0x60};
        pass.State().FrameParity = 1;
        pass.State().MessageWindows[2].InUse = true;
        pass.Frame->Layer.resize(3);
        pass.Frame->OverlayExtras.resize(2);
        pass.Frame->LayerResult = 77;

        pass.Fill(true);
        SCOPED_TRACE(hidden ? "hidden" : "shown");
        if (hidden)
            EXPECT_TRUE(pass.Frame->Layer.empty());
        else
            EXPECT_TRUE(IsPictureBlend(pass.Frame->Layer, 0x60));
        EXPECT_TRUE(pass.Frame->OverlayExtras.empty());
        EXPECT_EQ(pass.Frame->LayerResult, 0u);
        // The blend counts as on in every map-change frame.
        EXPECT_EQ(pass.Frame->BlendOn, 1);
        EXPECT_EQ(pass.Frame->BlendHidden, hidden ? 1 : 0);
        // The windows are not anchored in such a frame.
        EXPECT_EQ(pass.Drawing->WindowAnchored[2], 0);
    }
}

TEST(LayerPassTest, OutsideAMapChangeTheLayerIsTheOverlayOfThePhasesDrawModeWithItsCount)
{
    struct FCase
    {
        std::uint8_t Mode;
        std::size_t Size;
        std::uint32_t Count;
    };
    // Mode 0: the compass's 3 quads and fade 1 below the blend; mode 1: fade 1 alone.
    for (const FCase c : {FCase{0, 9, 4}, FCase{1, 6, 1}})
    {
        FLayerPassFixture pass;
        pass.Session().PhaseDrawMode = c.Mode;
        pass.Drawing->Instrument.Count = 3;
        pass.Screen().Fades[1].Active = true;
        pass.Screen().BlendOn = true;
        pass.Screen().BlendHidden = false;
        pass.Fill(false);
        EXPECT_EQ(pass.Frame->Layer.size(), c.Size) << int{c.Mode};
        EXPECT_EQ(pass.Frame->LayerResult, c.Count) << int{c.Mode};
        EXPECT_EQ(pass.Frame->BlendOn, 1);
    }
}

TEST(LayerPassTest, TheFramesBlendValuesAndDrawAreaComeFromTheScreen)
{
    struct FCase
    {
        bool MapChange;
        bool BlendOn;
        std::uint8_t Parity;
        std::uint8_t FrameBlendOn;
        std::uint8_t Level;
    };
    const FCase cases[] = {
        {false, false, 0, 0, 0x11}, {false, true, 1, 1, 0x99},   {true, false, 2, 1, 0x11},
        {true, true, 3, 1, 0x99},   {false, true, 254, 1, 0x11},
    };
    for (const FCase& c : cases)
    {
        FLayerPassFixture pass;
        FFieldScreen& screen = pass.Screen();
        screen.AreaX = 4;
        screen.AreaY = -2;
        screen.AreaWidth = 300;
        screen.AreaHeight = 200;
        screen.BlendOn = c.BlendOn;
        screen.BlendTranslucent = true;
        screen.BlendHidden = false;
        screen.BlendLevels = {0x11, 0x99};
        screen.BlendZoom = 5000;
        screen.CaptureNumber = 12;
        pass.State().FrameParity = c.Parity;
        pass.Fill(c.MapChange);
        SCOPED_TRACE("map change " + std::to_string(c.MapChange) + ", parity " + std::to_string(c.Parity));
        const FFieldFrameBuffer& frame = *pass.Frame;
        EXPECT_EQ(frame.BlendOn, c.FrameBlendOn);
        EXPECT_EQ(frame.BlendLevel, c.Level);
        EXPECT_EQ(frame.BlendTranslucent, 1);
        EXPECT_EQ(frame.BlendHidden, 0);
        EXPECT_EQ(frame.BlendZoom, 5000);
        EXPECT_EQ(frame.CaptureNumber, 12u);
        EXPECT_EQ((std::array<std::int16_t, 4>{frame.AreaX, frame.AreaY, frame.AreaWidth, frame.AreaHeight}),
                  (std::array<std::int16_t, 4>{4, -2, 300, 200}));
        // The blend drawn is at the same level.
        if (c.FrameBlendOn != 0)
        {
            ASSERT_EQ(frame.Layer.size(), 5u);
            EXPECT_EQ(frame.Layer[0].Vertices[0].Red, c.Level);
        }
    }
}

TEST(LayerPassTest, TheScreenWaveIsBuiltOnlyInAContinuousFrameInWhichItStepped)
{
    const FWaveCell sentinel{{{{1, 2}, {3, 4}, {5, 6}, {7, 8}}}};
    // With all parameters 0 the grids are the regular 16-pixel grids.
    const FWaveCell firstScreenCell{{{{0, 0}, {16, 0}, {0, 16}, {16, 16}}}};
    const FWaveCell firstWideCell{{{{-288, 0}, {-272, 0}, {-288, 16}, {-272, 16}}}};
    struct FCase
    {
        std::uint8_t Continuous;
        std::uint8_t Stepped;
    };
    for (const FCase c : {FCase{1, 1}, FCase{0, 1}, FCase{1, 0}, FCase{0, 0}})
    {
        FLayerPassFixture pass;
        pass.Frame->Continuous = c.Continuous;
        pass.Screen().Wave.Active = 1;
        pass.Screen().Wave.Stepped = c.Stepped;
        pass.Frame->ScreenWave.fill(sentinel);
        pass.Frame->WideWaveGrid.assign(WideWaveCells, sentinel);
        const std::size_t capacity = pass.Frame->WideWaveGrid.capacity();
        pass.Fill(false);
        const bool on = c.Continuous != 0 && c.Stepped != 0;
        SCOPED_TRACE("continuous " + std::to_string(c.Continuous) + ", stepped " + std::to_string(c.Stepped));
        const FFieldFrameBuffer& frame = *pass.Frame;
        EXPECT_EQ(frame.ScreenWaveOn, on);
        EXPECT_EQ(frame.WideWaveGrid.capacity(), capacity);
        if (on)
        {
            EXPECT_EQ(frame.ScreenWave[0], firstScreenCell);
            ASSERT_EQ(frame.WideWaveGrid.size(), WideWaveCells);
            EXPECT_EQ(frame.WideWaveGrid[0], firstWideCell);
        }
        else
        {
            // The screen grid keeps the last one built; the wide grid is emptied.
            EXPECT_EQ(frame.ScreenWave[0], sentinel);
            EXPECT_TRUE(frame.WideWaveGrid.empty());
        }
    }
}

TEST(LayerPassTest, TheLayerKeepsItsStorageFromFrameToFrame)
{
    FLayerPassFixture pass;
    pass.Frame->Layer.reserve(500);
    const FScreenPrimitive* storage = pass.Frame->Layer.data();
    pass.Screen().Fades[0].Active = true;
    for (const bool mapChange : {false, true, false})
    {
        pass.Fill(mapChange);
        EXPECT_EQ(pass.Frame->Layer.data(), storage);
        EXPECT_EQ(pass.Frame->Layer.capacity(), 500u);
    }
}

// ---------------------------------------------------------------------------------------------------------
// AnchorWindowsToView

// A view whose derived view 0 is unturned and moved by (x, y, 512), with the projection distance 512: a
// point 64 units above the origin of an actor at the map's origin shows at (160 + x, 48 + y).
FFieldView ViewMovedBy(std::int32_t x, std::int32_t y, bool console)
{
    FFieldView view;
    view.DerivedViews[0] = FFixedTransform::Identity();
    view.DerivedViews[0].Translation = {x, y, 512};
    view.Distance = 512;
    view.ConsoleView = console;
    return view;
}

const FFieldView TurnedView = ViewMovedBy(40, 100, false);

// Two script actors, actor 0 at the origin and actor 1 30 units to its left, and window k an open speech
// window of actor 0 that follows it: 20 units wide, 2 lines above it, placed at (100, 50). Under the
// turned view the field would have placed it at (152, 84): offset (52, 84 - 50 - 8 = 26).
struct FAnchorFixture
{
    FAnchorFixture()
        : Field({}, 2), Drawing(std::make_unique<FFieldDrawing>(FFieldDrawingTables{}, nullptr, nullptr))
    {
        for (FFieldActor& actor : Field.State->Actors)
            actor.Matrix = {4096, 0, 0, 0, 4096, 0, 0, 0, 4096};
        Field.State->Actors[1].Position = {-30, 0, 0};
    }

    FFieldMessageWindow& Window(std::size_t k) { return Field.State->MessageWindows[k]; }
    FFieldMessageWindow& OpenSpeech(std::size_t k)
    {
        FFieldMessageWindow& window = Window(k);
        window.InUse = true;
        window.Owner = 0;
        window.FollowX = true;
        window.FollowY = true;
        window.Below = false;
        window.Width = 20;
        window.Lines = 2;
        window.X = 100;
        window.Y = 50;
        window.OpenCount = static_cast<std::uint16_t>(window.OpenCount + 1);
        return window;
    }
    FOffset Anchor(const FFieldView& view, std::size_t k = 0)
    {
        AnchorWindowsToView(*Drawing, *Field.State, view);
        return Drawing->WindowOffsets[k];
    }

    Support::FFieldStateFixture Field;
    std::unique_ptr<FFieldDrawing> Drawing;
};

TEST(LayerPassTest, AWindowOpenedUnderTheUnturnedCameraStaysPutUntilItIsOpenedAgain)
{
    FAnchorFixture anchor;
    anchor.OpenSpeech(0);
    EXPECT_EQ(anchor.Anchor(ViewMovedBy(40, 100, true)), (FOffset{0, 0}));
    EXPECT_EQ(anchor.Drawing->WindowAnchored[0], 1);
    // The player turns the camera while the window is open: it stays where the field placed it.
    EXPECT_EQ(anchor.Anchor(TurnedView), (FOffset{0, 0}));
    anchor.Field.State->Actors[0].Position = {50, 0, 0};
    EXPECT_EQ(anchor.Anchor(TurnedView), (FOffset{0, 0}));

    // Opened again (the next message of its speaker) under the turned view: it follows the speaker once.
    anchor.Field.State->Actors[0].Position = {};
    anchor.OpenSpeech(0);
    EXPECT_EQ(anchor.Anchor(TurnedView), (FOffset{52, 26}));
    anchor.Field.State->Actors[0].Position = {-30, 0, 0};
    EXPECT_EQ(anchor.Anchor(TurnedView), (FOffset{52, 26}));
    EXPECT_EQ(anchor.Anchor(ViewMovedBy(40, 100, true)), (FOffset{52, 26}));

    // Closed: no offset, and the next opening is anchored afresh.
    anchor.Window(0).InUse = false;
    EXPECT_EQ(anchor.Anchor(TurnedView), (FOffset{0, 0}));
    EXPECT_EQ(anchor.Drawing->WindowAnchored[0], 0);
    anchor.OpenSpeech(0);
    EXPECT_EQ(anchor.Anchor(TurnedView), (FOffset{22, 26}));
}

struct FFollowCase
{
    const char* What;
    bool FollowX;
    bool FollowY;
    std::int16_t Owner;
    bool Below;
    std::int32_t ViewX;
    FOffset Offset;
};

TEST(LayerPassTest, AFollowingWindowUnderATurnedViewTakesItsOffsetOnTheAxesItFollows)
{
    const FFollowCase cases[] = {
        {"both axes", true, true, 0, false, 40, {52, 26}},
        {"x alone (the script gave y)", true, false, 0, false, 40, {52, 0}},
        {"y alone (the script gave x)", false, true, 0, false, 40, {0, 26}},
        {"neither", false, false, 0, false, 40, {0, 0}},
        {"the other actor", true, true, 1, false, 40, {22, 26}},
        // Below the speaker at 196: held inside the screen at 204 - 14 x 2 = 176.
        {"below", true, true, 0, true, 40, {52, 118}},
        // Far to the right at 560: held at 292 - 4 x 20 = 212.
        {"off the screen", true, true, 0, false, 400, {112, 26}},
        {"no owner", true, true, 255, false, 40, {0, 0}},
        {"an owner past the script actors", true, true, 2, false, 40, {0, 0}},
        {"a negative owner", true, true, -1, false, 40, {0, 0}},
    };
    std::size_t k = 0;
    for (const FFollowCase& c : cases)
    {
        FAnchorFixture anchor;
        FFieldMessageWindow& window = anchor.OpenSpeech(k);
        window.FollowX = c.FollowX;
        window.FollowY = c.FollowY;
        window.Owner = c.Owner;
        window.Below = c.Below;
        EXPECT_EQ(anchor.Anchor(ViewMovedBy(c.ViewX, 100, false), k), c.Offset) << c.What;
        // The console's own view never moves a window.
        FAnchorFixture console;
        FFieldMessageWindow& same = console.OpenSpeech(k);
        same.FollowX = c.FollowX;
        same.FollowY = c.FollowY;
        same.Owner = c.Owner;
        same.Below = c.Below;
        EXPECT_EQ(console.Anchor(ViewMovedBy(c.ViewX, 100, true), k), (FOffset{0, 0})) << c.What;
        k = (k + 1) % FieldMessageWindowCount;
    }
}

TEST(LayerPassTest, EachWindowIsAnchoredOnItsOwnOpenings)
{
    FAnchorFixture anchor;
    anchor.OpenSpeech(1);
    anchor.OpenSpeech(3).Owner = 1;
    AnchorWindowsToView(*anchor.Drawing, *anchor.Field.State, TurnedView);
    EXPECT_EQ(anchor.Drawing->WindowOffsets,
              (std::array<FOffset, 4>{FOffset{0, 0}, FOffset{52, 26}, FOffset{0, 0}, FOffset{22, 26}}));
    EXPECT_EQ(anchor.Drawing->WindowAnchored, (std::array<std::uint8_t, 4>{0, 1, 0, 1}));
    EXPECT_EQ(anchor.Drawing->WindowOpenCounts, (std::array<std::uint16_t, 4>{0, 1, 0, 1}));

    // Window 3 opens again while its speaker has moved; window 1 keeps its offset.
    anchor.Field.State->Actors[1].Position = {-60, 0, 0};
    anchor.OpenSpeech(3).Owner = 1;
    AnchorWindowsToView(*anchor.Drawing, *anchor.Field.State, TurnedView);
    EXPECT_EQ(anchor.Drawing->WindowOffsets[1], (FOffset{52, 26}));
    EXPECT_EQ(anchor.Drawing->WindowOffsets[3], (FOffset{-8, 26}));
    EXPECT_EQ(anchor.Drawing->WindowOpenCounts[3], 2);
}

// Needs the window drawing: the layer pass moves a following window's box by the offset it found.
TEST(LayerPassTest, TheLayerShowsAFollowingWindowWhereItsSpeakerStandsUnderTheTurnedView)
{
    FLayerPassFixture pass;
    FFieldState& state = pass.State();
    state.ActorScripts.resize(1);
    state.Actors.resize(1);
    state.Actors[0].Matrix = {4096, 0, 0, 0, 4096, 0, 0, 0, 4096};
    FFieldMessageWindow& window = state.MessageWindows[0];
    window.InUse = true;
    window.Order = 0;
    window.Owner = 0;
    window.FollowX = true;
    window.FollowY = true;
    window.Width = 20;
    window.Lines = 2;
    window.X = 100;
    window.Y = 50;
    window.Flags = 0x01;
    window.BoxWidth = 96;
    window.BoxHeight = 44;
    window.Box = {100, 50, 96, 44};
    window.OpenCount = 1;
    pass.Drawing->View = TurnedView;
    pass.Fill(false);
    EXPECT_EQ(pass.Drawing->WindowOffsets[0], (FOffset{52, 26}));
    // The box is drawn at (B.x, B.y + 1), moved by the offset.
    ASSERT_FALSE(pass.Frame->Layer.empty());
    const FScreenPrimitive& box = pass.Frame->Layer[0];
    EXPECT_EQ(box.InterpolationId, 0x10001u);
    EXPECT_EQ(box.Vertices[0].X, 152.0f);
    EXPECT_EQ(box.Vertices[0].Y, 77.0f);
}

} // namespace
} // namespace Varnoth
