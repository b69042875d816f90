// The stage palette effects: the rectangle of the stage model's palette images, the colour record of one
// channel in every mode, start and stop (the scene's palette animation, the saved and restored layer
// colours, absent layers), and the frame's step over the recording host's video memory (when it runs, how
// many colours it copies, the channels in order with mode 4 replacing what came before, the layers and
// the back colour following every active channel, band slot 1 left alone).

#include "core/battledraw/StagePalette.h"

#include "core/battledraw/BattleObjects.h"
#include "core/graphics/Vram.h"
#include "tests/support/battledraw/BattleObjectsFixture.h"
#include "tests/support/battledraw/BattleStageWriter.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace Varnoth
{
namespace
{

using FColours = std::vector<std::uint16_t>;
using Test::FRecordedHostCall;
using Test::FRecordingBattleObjectsHost;

// Console colours of (red, green, blue).
constexpr std::uint16_t Rgb(std::uint16_t r, std::uint16_t g, std::uint16_t b)
{
    // Red takes bits 0-4, green 5-9 and blue 10-14, so each part must stay within 0 to 31: a
    // larger one would run into its neighbour. Rgb(10, 20, 5) is 10 + 640 + 5,120 = 5,770, or
    // 0x168A. Bit 15 stays clear.
    return static_cast<std::uint16_t>(r | (g << 5) | (b << 10));
}
// Expectations add it by hand, because a recoloured palette colour carries this bit while a scaled
// one does not. Black with the bit is 0x8000 and so differs from the transparent 0.
constexpr std::uint16_t Bit15 = 0x8000;

constexpr std::int16_t PaletteX = 64;
constexpr std::int16_t PaletteY = 480;
// The stage's palette: two rows of four, with a transparent 0.
const FColours Palette = {Rgb(10, 20, 5), Rgb(31, 0, 16), 0, Rgb(2, 4, 6), Rgb(8, 8, 8), Rgb(0, 31, 31),
                          Rgb(1, 1, 1),   Rgb(12, 12, 24)};

// Writes row by row: colour i goes to row y + i / width and column x + i % width, so with width 4
// colour 5 lands at (x + 1, y + 1). The list's length decides the number of rows; the caller keeps
// width above 0 and the rectangle inside video memory.
void PutRect(FRecordingBattleObjectsHost& host, std::int32_t x, std::int32_t y, std::int32_t width,
             const FColours& colours)
{
    for (std::size_t i = 0; i < colours.size(); ++i)
        host.Vram.Texels[(static_cast<std::size_t>(y) + i / static_cast<std::size_t>(width)) * VramWidth +
                         static_cast<std::size_t>(x) + i % static_cast<std::size_t>(width)] = colours[i];
}

FColours ReadRect(const FRecordingBattleObjectsHost& host, std::int32_t x, std::int32_t y, std::int32_t width,
                  std::size_t count)
{
    FColours colours(count);
    for (std::size_t i = 0; i < count; ++i)
        colours[i] =
            host.Vram.Texels[(static_cast<std::size_t>(y) + i / static_cast<std::size_t>(width)) * VramWidth +
                             static_cast<std::size_t>(x) + i % static_cast<std::size_t>(width)];
    return colours;
}

// Selector 0 makes a page image, which the bounds pass over; the tests use 1 and 2 for palette
// images. Place and offset stay separate because the bounds add them.
FModelTexture Image(std::uint8_t selector, std::int16_t x, std::int16_t y, std::int16_t offsetX,
                    std::int16_t offsetY, std::int16_t width, std::int16_t height)
{
    FModelTexture image;
    image.PlaceSelector = selector;
    image.X = x;
    image.Y = y;
    image.OffsetX = offsetX;
    image.OffsetY = offsetY;
    image.Width = width;
    image.Height = height;
    return image;
}

FStageLayer LayerOfKind(std::int16_t kind)
{
    FStageLayer layer;
    layer.L = {1, 100, 4000, 7};
    for (std::size_t k = 0; k < layer.W.size(); ++k)
        layer.W[k] = static_cast<std::int16_t>(k + 1);
    // Has to follow the loop, which has just put 5 here. The kind decides what the reader makes of
    // the entry: 1 and 2 fill band slots, 3 gives the plane and 0 gives nothing.
    layer.W[4] = kind;
    return layer;
}

// Layers read from a record whose entries 0-2 are a band picture, a plane and a fogged picture (the
// pictures fill the band slots in order), with or without the plane and with 0-2 pictures; every colour is
// then set apart from all the others.
FStageLayers MakeLayers(bool plane, int bands)
{
    // The kinds go into a raw record that is then parsed, so the layers reach the tests in the
    // state the reader leaves them in, presence flags included.
    FBytes bytes = Test::MakeStageRecordBytes(3);
    Test::WriteStageLayer(bytes, 0, LayerOfKind(bands > 0 ? 1 : 0));
    Test::WriteStageLayer(bytes, 1, LayerOfKind(plane ? 3 : 0));
    Test::WriteStageLayer(bytes, 2, LayerOfKind(bands > 1 ? 2 : 0));
    for (std::size_t n = 3; n < 6; ++n)
        Test::WriteStageLayer(bytes, n, LayerOfKind(0));
    FStageLayers layers = ReadSceneImageEntries(Test::MakeStageRecord(bytes));
    EXPECT_EQ(layers.PlanePresent, plane);
    EXPECT_EQ(layers.BandPresent[0], bands > 0);
    EXPECT_EQ(layers.BandPresent[1], bands > 1);
    // Absent layers get their colours too: the stop test needs them to tell a layer left alone
    // from one overwritten.
    layers.Plane.ColourA = {11, 12, 13};
    layers.Plane.ColourB = {21, 22, 23};
    layers.Plane.ColourC = {31, 32, 33};
    layers.Plane.ColourD = {41, 42, 43};
    layers.Plane.ColourE = {51, 52, 53};
    for (std::size_t slot = 0; slot < 2; ++slot)
    {
        // Slot 0 counts from 100 and slot 1 from 150. The largest value is 150 + 22 = 172, which
        // still fits a byte, and the two slots share no value, so a mix-up shows in the
        // comparison.
        const auto tag = static_cast<std::uint8_t>(100 + 50 * slot);
        layers.Bands[slot].ColourA = {tag, static_cast<std::uint8_t>(tag + 1),
                                      static_cast<std::uint8_t>(tag + 2)};
        layers.Bands[slot].ColourB = {static_cast<std::uint8_t>(tag + 10),
                                      static_cast<std::uint8_t>(tag + 11),
                                      static_cast<std::uint8_t>(tag + 12)};
        layers.Bands[slot].ColourC = {static_cast<std::uint8_t>(tag + 20),
                                      static_cast<std::uint8_t>(tag + 21),
                                      static_cast<std::uint8_t>(tag + 22)};
    }
    return layers;
}

// All colours of the layers in saved-triple order, then band slot 1's.
std::vector<FStageColour> LayerColours(const FStageLayers& layers, const FStageColour& back)
{
    // The index in this list carries meaning for the callers: 0-4 are the plane, 5-7 band slot 0,
    // 8 the back colour and 9-11 band slot 1. Their conditions such as n < 5 or n < 9 depend on
    // that order.
    const FStageHorizonPlane& p = layers.Plane;
    const FBackdropSettings& b0 = layers.Bands[0];
    const FBackdropSettings& b1 = layers.Bands[1];
    return {p.ColourA,  p.ColourB,  p.ColourC, p.ColourD,  p.ColourE,  b0.ColourA,
            b0.ColourB, b0.ColourC, back,      b1.ColourA, b1.ColourB, b1.ColourC};
}

// The leading 1 marks the channel active; a test that wants an inactive one writes the fields out
// itself. With the offsets left at 0, mode and factor alone decide the result.
FStageEffectChannel Channel(std::uint8_t mode, std::uint8_t factor, std::int8_t r = 0, std::int8_t g = 0,
                            std::int8_t b = 0)
{
    return {1, mode, factor, r, g, b};
}

// Runs the record function on a channel placed in entry 0 and returns the changed copy. The step
// tests use it as their reference for layer colours; its own numbers are pinned down in
// TheColourRecordRecoloursATripleByMode.
FStageColour Recoloured(const FStageEffectChannel& channel, FStageColour colour)
{
    FStageEffectChannels channels;
    channels.Channels[0] = channel;
    ReadStageColourRecord(channels, 0, colour);
    return colour;
}

// The objects over the recording host, the palette in video memory, built layers with every slot, and the
// state's rectangle measured around the palette image (a page image beside it is passed over).
struct FStagePaletteFixture : Test::FBattleObjectsFixture
{
    // The palette has to be in video memory before a test calls Start, which takes it from there
    // into the scene's animation, and the bounds have to be measured, because Start takes the
    // rectangle from State. The palette image's place (60, 470) plus its offset (4, 10) gives (64,
    // 480).
    FStagePaletteFixture() : Layers(MakeLayers(true, 2))
    {
        PutRect(Host, PaletteX, PaletteY, 4, Palette);
        const std::vector<FModelTexture> images = {Image(0, 0, 0, 0, 0, 64, 256),
                                                   Image(1, 60, 470, 4, 10, 4, 2)};
        ComputeInstanceBounds(State, images);
        EXPECT_EQ((std::array<std::int16_t, 4>{State.X, State.Y, State.Width, State.Height}),
                  (std::array<std::int16_t, 4>{PaletteX, PaletteY, 4, 2}));
    }

    void Start()
    {
        StartStageEffects(State, Channels, Objects, Layers, Back);
        // Drops what starting recorded, so that uploads counted afterwards belong to the steps and
        // the stop.
        Host.Calls.clear();
    }

    void Step() { StepStagePalette(State, Channels, Objects.SceneClutAnimation, &Host, Layers, Back); }

    FColours Shown() const { return ReadRect(Host, PaletteX, PaletteY, 4, Palette.size()); }

    FStagePaletteState State;
    FStageEffectChannels Channels;
    FStageLayers Layers;
    FStageColour Back{200, 150, 100};
};

TEST(StagePaletteTest, TheBoundsCoverThePaletteImagesOnly)
{
    struct FCase
    {
        const char* Name;
        std::vector<FModelTexture> Images;
        std::array<std::int16_t, 4> Expected;
    };
    // Two palettes span columns 100-116 and 96-352 and rows 490-492 and 480-481: the union begins
    // at (96, 480) and measures 352 - 96 = 256 by 492 - 480 = 12. With no palette image the near
    // edges keep their start of 2,048 and the sizes come to -4,096, as if the far edges were
    // -2,048. In the unsigned case the right edge is 65,534 + 4 + 2 = 65,540; less 2,048 that is
    // 63,492, or -2,044 as a signed 16-bit word.
    const FCase cases[] = {
        {"no image", {}, {2048, 2048, -4096, -4096}},
        {"page images only", {Image(0, 10, 10, 0, 0, 4, 4)}, {2048, 2048, -4096, -4096}},
        {"one palette at its place plus offset", {Image(1, 60, 470, 4, 10, 16, 1)}, {64, 480, 16, 1}},
        {"two palettes and a page image between",
         {Image(2, 100, 490, 0, 0, 16, 2), Image(0, 0, 0, 0, 0, 512, 512), Image(1, 0, 480, 96, 0, 256, 1)},
         {96, 480, 256, 12}},
        // X -2 reads as 65,534: past 2,048, so the left edge stays at the start's.
        {"words read unsigned", {Image(1, -2, 10, 4, 0, 2, 1)}, {2048, 10, -2044, 1}},
        {"a width of 32,768 is cut to 16 bits", {Image(1, 0, 0, 0, 0, -32768, 1)}, {0, 0, -32768, 1}},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FStagePaletteState state;
        state.SavedColours.fill(9);
        ComputeInstanceBounds(state, c.Images);
        EXPECT_EQ((std::array<std::int16_t, 4>{state.X, state.Y, state.Width, state.Height}), c.Expected);
        for (const std::uint8_t byte : state.SavedColours)
            EXPECT_EQ(byte, 9); // the saved colours are not the bounds' business
    }
}

// A worked case for mode 1 and factor 16: red becomes 16 + 100 / 2 = 66, then moves back by (100 -
// 66) * 16 / 32 = 17 and gives 83. Blue is 8 + 5 = 13, moves by -1.5, cut to -1, and gives 12.
// Green passes through -24 + 20 = -4 and still ends at -4 + 22 = 18, so the limit of 0 to 255
// applies after the move and not before.
TEST(StagePaletteTest, TheColourRecordRecoloursATripleByMode)
{
    struct FCase
    {
        const char* Name;
        FStageEffectChannel Channel;
        FStageColour Colour;
        FStageColour Expected;
    };
    // Offsets (2, -3, 1) make the base (16, -24, 8) before the mode's share of the colour.
    const FCase cases[] = {
        {"mode 0 adds the colour", Channel(0, 16, 2, -3, 1), {100, 40, 10}, {108, 28, 14}},
        {"mode 1 adds half (a quotient rounded toward 0)",
         Channel(1, 16, 2, -3, 1),
         {100, 40, 10},
         {83, 18, 12}},
        {"mode 2 adds a quarter", Channel(2, 16, 2, -3, 1), {100, 40, 10}, {70, 13, 10}},
        {"mode 3 adds the average", Channel(3, 16, 2, -3, 1), {100, 40, 10}, {83, 33, 34}},
        {"mode 4 starts from 0", Channel(4, 16, 2, -3, 1), {100, 40, 10}, {50, 20, 5}},
        {"higher modes start from the offsets", Channel(5, 16, 2, -3, 1), {100, 40, 10}, {58, 8, 9}},
        {"factor 32 keeps the colour", Channel(3, 32, 9, 9, 9), {100, 40, 10}, {100, 40, 10}},
        {"factor 0 gives the base", Channel(0, 0, 2, -3, 1), {100, 40, 10}, {116, 16, 18}},
        {"kept within 0 to 255", Channel(0, 0, 127, -128, 0), {200, 10, 0}, {255, 0, 0}},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(Recoloured(c.Channel, c.Colour), c.Expected);
    }

    // The channel number picks the entry; numbers past the four leave the triple alone.
    FStageEffectChannels channels;
    // Numbers -1 and 4 lie just outside the valid 0 to 3 on either side. Number 2 is the control
    // that shows the entry does change a colour when it is reached.
    channels.Channels[2] = Channel(4, 16);
    for (const std::int32_t number : {2, -1, 4})
    {
        FStageColour colour{100, 40, 10};
        ReadStageColourRecord(channels, number, colour);
        EXPECT_EQ(colour, (number == 2 ? FStageColour{50, 20, 5} : FStageColour{100, 40, 10})) << number;
    }
}

TEST(StagePaletteTest, StartRunsTheScenesAnimationAndSavesTheLayerColours)
{
    for (const bool running : {false, true})
    {
        SCOPED_TRACE(running ? "the animation runs already" : "the animation starts");
        FStagePaletteFixture fx;
        if (running)
            fx.Objects.StartSceneClutAnimation({PaletteX, PaletteY, 4, 2});
        // Set beforehand so that clearing it can be seen. Start clears the mark when it starts the
        // animation itself and leaves it when one is running already; the layer colours are saved
        // in both cases.
        fx.Channels.Changed = 1;
        fx.Start();
        const FClutAnimation& scene = fx.Objects.SceneClutAnimation;
        EXPECT_EQ(scene.Active, 1);
        EXPECT_EQ((std::array<std::int16_t, 4>{scene.X, scene.Y, scene.Width, scene.Rows}),
                  (std::array<std::int16_t, 4>{PaletteX, PaletteY, 4, 2}));
        EXPECT_EQ(scene.FirstColours, Palette);
        EXPECT_EQ(fx.Channels.Changed, running ? 1 : 0);
        // The 27 bytes are nine triples: five of the plane, three of band slot 0, then the back
        // colour. Band slot 1 is present here and yet missing from the list.
        EXPECT_EQ(fx.State.SavedColours,
                  (FStageSavedColours{11, 12,  13,  21,  22,  23,  31,  32,  33,  41,  42,  43,  51, 52,
                                      53, 100, 101, 102, 110, 111, 112, 120, 121, 122, 200, 150, 100}));
        EXPECT_FALSE(fx.Objects.HasFault());
    }
}

TEST(StagePaletteTest, StopPutsThePaletteAndThePresentLayersColoursBack)
{
    struct FCase
    {
        const char* Name;
        bool Plane;
        bool Band0;
    };
    const FCase cases[] = {
        {"every layer", true, true},
        {"no horizon plane", false, true},
        {"no band", true, false},
        {"neither", false, false},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FStagePaletteFixture fx;
        // Either both band slots are filled or neither, so in the cases with a band slot 1 is
        // present as well, and the final check shows that its presence does not get it restored.
        fx.Layers = MakeLayers(c.Plane, c.Band0 ? 2 : 0);
        const std::vector<FStageColour> before = LayerColours(fx.Layers, fx.Back);
        fx.Start();
        for (std::size_t triple = 0; triple < 9; ++triple)
        {
            // Absent layers leave zeros in their triples; the back colour, triple 8, has no
            // presence flag and is saved in each case.
            const bool kept = triple < 5 ? c.Plane : triple < 8 ? c.Band0 : true;
            for (std::size_t k = 0; k < 3; ++k)
                EXPECT_EQ(fx.State.SavedColours[3 * triple + k], kept ? before[triple][k] : 0)
                    << "triple " << triple;
        }

        // A tint and other changes in the meantime.
        fx.Channels.Channels[0] = Channel(3, 8, 4, 4, 4);
        fx.Channels.Changed = 1;
        fx.Step();
        ASSERT_NE(fx.Shown(), Palette);
        // Picked from the plane, both bands and the back colour, whether present or not, so that a
        // restore of the wrong layer would be visible. The snapshot is taken afterwards because it
        // records what the stop must leave alone.
        for (FStageColour* colour : {&fx.Layers.Plane.ColourA, &fx.Layers.Plane.ColourE,
                                     &fx.Layers.Bands[0].ColourB, &fx.Layers.Bands[1].ColourC, &fx.Back})
            *colour = {1, 2, 3};
        const std::vector<FStageColour> tinted = LayerColours(fx.Layers, fx.Back);

        StopStageEffects(fx.State, fx.Objects, fx.Layers, fx.Back);
        EXPECT_EQ(fx.Objects.SceneClutAnimation.Active, 0);
        EXPECT_EQ(fx.Shown(), Palette);
        const std::vector<FRecordedHostCall> uploads = fx.Host.CallsOf(26);
        // The step has already uploaded once, so the stop's write is the last one in the list.
        ASSERT_FALSE(uploads.empty());
        EXPECT_EQ(uploads.back().Args, (std::vector<std::int64_t>{PaletteX, PaletteY, 4, 2}));
        // Present layers and the back colour come back; absent ones and band slot 1 are left as they were.
        const std::vector<FStageColour> after = LayerColours(fx.Layers, fx.Back);
        for (std::size_t n = 0; n < after.size(); ++n)
        {
            const bool restored = n < 5 ? c.Plane : n < 8 ? c.Band0 : n == 8;
            EXPECT_EQ(after[n], restored ? before[n] : tinted[n]) << "colour " << n;
        }
        EXPECT_FALSE(fx.Objects.HasFault());
    }
}

TEST(StagePaletteTest, TheStepRunsOnlyWhenSomethingChangedWhileTheAnimationRuns)
{
    // Either mark is enough to run the step, but neither counts while the animation is inactive;
    // in that case both marks stay as they were.
    struct FCase
    {
        std::uint8_t ChannelsChanged;
        std::uint8_t Fed;
        bool Active;
        bool Runs;
    };
    const FCase cases[] = {
        {0, 0, true, false}, {1, 0, true, true}, {0, 1, true, true}, {1, 1, true, true}, {1, 1, false, false},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << int{c.ChannelsChanged} << int{c.Fed} << c.Active);
        FStagePaletteFixture fx;
        fx.Start();
        // An active channel that halves the colours, so a step that runs changes the palette list
        // and the layers; without it a run and a skipped step would look alike in the layers.
        fx.Channels.Channels[1] = Channel(4, 16);
        fx.Channels.Changed = c.ChannelsChanged;
        FClutAnimation& scene = fx.Objects.SceneClutAnimation;
        scene.Fed = c.Fed;
        scene.Active = c.Active ? 1 : 0;
        const FColours work = scene.SecondColours;
        fx.Step();
        EXPECT_EQ(fx.Host.CallsOf(26).size(), c.Runs ? 1u : 0u);
        EXPECT_EQ(fx.Channels.Changed, c.Runs ? 0 : c.ChannelsChanged);
        EXPECT_EQ(scene.Fed, c.Runs ? 0 : c.Fed);
        EXPECT_EQ(scene.SecondColours != work, c.Runs);
        EXPECT_EQ(fx.Layers.Plane.ColourA != (FStageColour{11, 12, 13}), c.Runs);
    }
}

TEST(StagePaletteTest, WithoutAnActiveChannelTheStepCopiesAndUploadsButLeavesTheLayers)
{
    FStagePaletteFixture fx;
    fx.Start();
    fx.Channels.Channels[0] = {0, 4, 0, 0, 0, 0}; // inactive: not applied
    fx.Channels.Changed = 1;
    // Colours the layers hold now, unlike the saved ones.
    fx.Layers.Plane.ColourB = {7, 7, 7};
    fx.Back = {1, 1, 1};
    const std::vector<FStageColour> layers = LayerColours(fx.Layers, fx.Back);
    // Overwrites the palette in video memory with another colour: the step must bring back the
    // list kept in the animation and not read the current contents.
    PutRect(fx.Host, PaletteX, PaletteY, 4, FColours(8, 0x1234));
    fx.Step();
    EXPECT_EQ(fx.Objects.SceneClutAnimation.SecondColours, Palette);
    EXPECT_EQ(fx.Shown(), Palette);
    const std::vector<FRecordedHostCall> uploads = fx.Host.CallsOf(26);
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].Args, (std::vector<std::int64_t>{PaletteX, PaletteY, 4, 2}));
    EXPECT_EQ(LayerColours(fx.Layers, fx.Back), layers);
}

TEST(StagePaletteTest, TheStagesOwnAnimationFeedsThePaletteTheStepRecolours)
{
    FStagePaletteFixture fx;
    // The stage's fade over its palette at half level, started before the effects take it over.
    FBattleObject& stage = fx.Objects.Slots[StageObjectSlot].Make();
    stage.ClutAnimations.resize(1);
    FClutAnimationDesc fade;
    fade.Kind = ClutFade;
    fade.Flags = ClutFlag::First | ClutFlag::Output | ClutSourceRectangle;
    fade.FirstSource = {PaletteX, PaletteY, 0};
    fade.X = PaletteX;
    fade.Y = PaletteY;
    fade.Width = 4;
    fade.Rows = 2;
    fade.Divisor = 1;
    // Level 16 halves each part and drops the remainder: 31 becomes 15 and 5 becomes 2. (1, 1, 1)
    // would come to the transparent 0 and is kept as 1 instead.
    fade.BaseLevel = 16;
    fade.Curve = 2;
    fx.Objects.StartClutAnimation(stage.ClutAnimations[0], fade);
    // Comes after the fade has started, since the test is about taking over an animation already
    // running. From then on the fade's output goes into the scene's FirstColours instead of video
    // memory.
    fx.Start();
    ASSERT_EQ(stage.ClutAnimations[0].Link, ClutLinkScene);

    fx.Objects.StepStageClutAnimations(0);
    const FColours halved = {Rgb(5, 10, 2), Rgb(15, 0, 8),  0, Rgb(1, 2, 3),
                             Rgb(4, 4, 4),  Rgb(0, 15, 15), 1, Rgb(6, 6, 12)};
    const FClutAnimation& scene = fx.Objects.SceneClutAnimation;
    EXPECT_EQ(scene.Fed, 1);
    EXPECT_EQ(scene.FirstColours, halved);
    EXPECT_EQ(fx.Shown(), Palette); // the feed itself writes nothing

    // Changed is not set here: the Fed mark alone has to make the step run. The quarters are taken
    // of the halved colours, so (10, 20, 5) goes to (5, 10, 2) and then to (1, 2, 0). The layers
    // are not part of the fade, and the plane's (11, 12, 13) goes straight to (2, 3, 3).
    fx.Channels.Channels[0] = Channel(2, 0);
    fx.Step();
    EXPECT_EQ(scene.Fed, 0);
    EXPECT_EQ(fx.Shown(), (FColours{Rgb(1, 2, 0) | Bit15, Rgb(3, 0, 2) | Bit15, 0, Rgb(0, 0, 0) | Bit15,
                                    Rgb(1, 1, 1) | Bit15, Rgb(0, 3, 3) | Bit15, Rgb(0, 0, 0) | Bit15,
                                    Rgb(1, 1, 3) | Bit15}));
    EXPECT_EQ(fx.Layers.Plane.ColourA, (FStageColour{2, 3, 3}));
    EXPECT_FALSE(fx.Objects.HasFault());
}

TEST(StagePaletteTest, EachModeRecoloursThePaletteAndTheLayersFromTheirSavedColours)
{
    // The first colour (10, 20, 5) reduced by the mode, offset, moved back towards itself by factor / 32
    // and marked with bit 15; 0 stays 0. Mode 4 scales and keeps bit 15 as it was; higher modes leave the
    // palette as the stage has it.
    struct FCase
    {
        const char* Name;
        FStageEffectChannel Channel;
        std::uint16_t First;
    };
    // Palette offsets count in steps of the five-bit parts and are not multiplied by 8 as they are
    // for the layers: (10, 20, 5) with (1, -1, 2) is (11, 19, 7). Grey is (10 + 20 + 5) / 3 = 11
    // with the remainder dropped. A factor of 200 would overshoot the original colour if it were
    // not held at 32.
    const FCase cases[] = {
        {"mode 0 with offsets", Channel(0, 0, 1, -1, 2), Rgb(11, 19, 7) | Bit15},
        {"mode 1 halves", Channel(1, 0), Rgb(5, 10, 2) | Bit15},
        {"mode 2 quarters", Channel(2, 0), Rgb(2, 5, 1) | Bit15},
        {"mode 3 greys", Channel(3, 0), Rgb(11, 11, 11) | Bit15},
        {"factor 32 is the colour as it was", Channel(2, 32), Rgb(10, 20, 5) | Bit15},
        {"a factor past 32 counts as 32", Channel(1, 200), Rgb(10, 20, 5) | Bit15},
        {"mode 4 scales", Channel(4, 16), Rgb(5, 10, 2)},
        {"mode 6 leaves the palette", Channel(6, 0, 3, 3, 3), Rgb(10, 20, 5)},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FStagePaletteFixture fx;
        fx.Start();
        fx.Channels.Channels[2] = c.Channel;
        fx.Channels.Changed = 1;
        // Taken once before the loop, so both rounds are compared with the same colours. If a step
        // worked on its own earlier result, mode 1 would show (2, 5, 1) after the second round
        // instead of (5, 10, 2).
        const std::vector<FStageColour> saved = LayerColours(fx.Layers, fx.Back);
        // Twice: the second step starts again from the palette and the saved colours.
        for (int step = 0; step < 2; ++step)
        {
            fx.Channels.Changed = 1;
            fx.Step();
            const FColours shown = fx.Shown();
            EXPECT_EQ(shown[0], c.First);
            EXPECT_EQ(shown[2], 0);
            EXPECT_EQ(fx.Objects.SceneClutAnimation.SecondColours, shown);
            const std::vector<FStageColour> layers = LayerColours(fx.Layers, fx.Back);
            for (std::size_t n = 0; n < 9; ++n)
                EXPECT_EQ(layers[n], Recoloured(c.Channel, saved[n])) << "colour " << n;
            for (std::size_t n = 9; n < 12; ++n)
                EXPECT_EQ(layers[n], saved[n]) << "band slot 1's colour " << n;
        }
        EXPECT_EQ(fx.Objects.SceneClutAnimation.FirstColours, Palette);
    }
}

TEST(StagePaletteTest, ScalingReplacesTheEarlierChannelsInThePaletteButNotInTheLayers)
{
    FStagePaletteFixture fx;
    fx.Start();
    // Applied in turn to (10, 20, 5), channel 0 would give (5 + 3, 10, 2) and the scale then (4,
    // 5, 1); the palette shows (5, 10, 2), scaled from the source. The layers do go through both:
    // the plane's (11, 12, 13) becomes (5 + 24, 6, 6) = (29, 6, 6) and then (14, 3, 3).
    fx.Channels.Channels[0] = Channel(1, 0, 3, 0, 0);
    fx.Channels.Channels[1] = Channel(4, 16);
    fx.Channels.Changed = 1;
    const std::vector<FStageColour> saved = LayerColours(fx.Layers, fx.Back);
    fx.Step();
    // Every channel halved by the scale, bit 15 clear: nothing is left of channel 0's halving and offset
    // (which sets bit 15); (1, 1, 1) becomes 1 rather than the transparent 0.
    const FColours scaled = {Rgb(5, 10, 2), Rgb(15, 0, 8),  0, Rgb(1, 2, 3),
                             Rgb(4, 4, 4),  Rgb(0, 15, 15), 1, Rgb(6, 6, 12)};
    EXPECT_EQ(fx.Shown(), scaled);
    const std::vector<FStageColour> layers = LayerColours(fx.Layers, fx.Back);
    for (std::size_t n = 0; n < 9; ++n)
        EXPECT_EQ(layers[n], Recoloured(Channel(4, 16), Recoloured(Channel(1, 0, 3, 0, 0), saved[n])))
            << "colour " << n;
}

TEST(StagePaletteTest, TheRectanglesAreaBoundsTheColoursCopied)
{
    struct FCase
    {
        const char* Name;
        std::vector<FModelTexture> Images; // the state's rectangle around them
        FColours Work;
    };
    // The copy is limited by the area and by the four source colours. With an empty state the area
    // is -4,096 times -4,096 = 16,777,216, positive and large, so four are copied and the fifth 9
    // stays. -32,768 times 1 is negative and copies nothing.
    const FCase cases[] = {
        {"a width of 0 copies none", {Image(1, 0, 500, 0, 0, 0, 2)}, {9, 9, 9, 9, 9}},
        {"a height of 0 copies none", {Image(1, 0, 500, 0, 0, 4, 0)}, {9, 9, 9, 9, 9}},
        {"an area of 3 copies three", {Image(1, 0, 500, 0, 0, 3, 1)}, {1, 2, 3, 9, 9}},
        {"a negative area copies none", {Image(1, 0, 500, 0, 0, -32768, 1)}, {9, 9, 9, 9, 9}},
        {"no image: -4,096 x -4,096 lets all through", {}, {1, 2, 3, 4, 9}},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FStagePaletteState state;
        ComputeInstanceBounds(state, c.Images);
        FRecordingBattleObjectsHost host;
        FClutAnimation animation;
        animation.Active = 1;
        animation.Fed = 1;
        animation.X = 16;
        animation.Y = 500;
        animation.Width = 5;
        // The animation has its own rectangle, apart from the one measured in the state: the
        // state's area limits the copy, while the upload covers these five colours at (16, 500),
        // 9s included.
        animation.Rows = 1;
        animation.FirstColours = {1, 2, 3, 4};
        animation.SecondColours = {9, 9, 9, 9, 9};
        FStageEffectChannels channels;
        FStageLayers layers = MakeLayers(true, 1);
        FStageColour back{};
        StepStagePalette(state, channels, animation, &host, layers, back);
        EXPECT_EQ(animation.SecondColours, c.Work);
        EXPECT_EQ(ReadRect(host, 16, 500, 5, 5), c.Work);
    }
}

} // namespace
} // namespace Varnoth
