// The field picture builder over a fake Field program: the pictures of a moment with and without the frame
// before, the covers of captured screens and their map, the captured screens written into video memory only
// when something changed, the static scene following the map and the gears, the upscaling following the
// filters, the still picture of the in-game menu, and the cover's place among the screen primitives when
// button pictures are cut into a line below it. On the recording device.

#include "Private/Rendering/ModuleShaders.h"
#include "Private/Screens/FieldPictureBuilder.h"
#include "core/settings/GameSettings.h"
#include "tests/support/Private/Screens/FakeButtonGlyphs.h"
#include "tests/support/fielddraw/FakeFieldPictureQuery.h"
#include "tests/support/fielddraw/FieldSceneFixtures.h"
#include "tests/support/platform/Gpu/GpuTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

// The picture that was on screen before the field's.
class FMarkerPicture final : public IScreenPicture
{
  public:
    // The tests tell this picture by its pointer, so it has nothing to draw.
    void Render(Gpu::FRenderGraphBuilder&, Gpu::FRdgTexture*, const FPictureTarget&) override {}
    Gpu::FIntPoint GetSize() const override { return {320, 224}; }
};

// A textured quad of a line of text over x0..x1 (the u running with x), carrying an interpolation id.
FScreenPrimitive LineQuad(float x0, float x1, std::uint32_t id = 0)
{
    FScreenPrimitive quad;
    quad.VertexCount = 4;
    quad.Textured = 1;
    quad.HasTexelBounds = 1;
    quad.InterpolationId = id;
    const float xs[4] = {x0, x1, x0, x1};
    // Corners go top left, top right, bottom left, bottom right, one texel to a unit. LineQuad(10,
    // 60) gives x 10, 60, 10, 60 with u 0, 50, 0, 50, and y 20, 20, 32, 32 with v 0, 0, 12, 12.
    for (std::size_t i = 0; i < 4; ++i)
    {
        quad.Vertices[i].X = xs[i];
        quad.Vertices[i].Y = i >= 2 ? 32.0f : 20.0f;
        quad.Vertices[i].U = xs[i] - x0;
        quad.Vertices[i].V = i >= 2 ? 12.0f : 0.0f;
    }
    return quad;
}

// Order and duplicates are kept, so comparing two id lists also checks the order in which
// primitives are drawn.
std::vector<std::uint32_t> IdsOf(const std::vector<FScreenPrimitive>& list)
{
    std::vector<std::uint32_t> ids;
    for (const FScreenPrimitive& primitive : list)
        ids.push_back(primitive.InterpolationId);
    return ids;
}

// The destination rectangle is fixed, so two writes differ by generation or brightness alone. The
// generation goes into Picture, which is matched with the keys of the builder's cover map.
FFieldScreenWrite ScreenWrite(std::uint32_t generation, std::uint8_t brightness = 128)
{
    FFieldScreenWrite write;
    write.X = 640;
    write.Y = 0;
    write.Width = 64;
    write.Height = 32;
    write.Brightness = brightness;
    write.Picture = generation;
    return write;
}

class FieldPictureBuilderTest : public testing::Test
{
  public:
    void SetUp() override
    {
        Test = Support::StartRecordingQueue(false, ModuleShaderDeclarations(), ModuleShaderSources());
        // A fatal failure here ends SetUp before the builder exists. GoogleTest then skips the
        // test's body but still calls TearDown, which therefore has to cope with an empty queue
        // and an empty builder.
        ASSERT_TRUE(Test.Queue) << Test.SkipReason;
        Builder = std::make_unique<FFieldPictureBuilder>(*Test.Queue);
        Current = Support::MakeSceneFixtureFrame(Scenery, 2);
        Before = Support::MakeSceneFixtureFrame(Scenery, 1);
        // The fake query points at the fixture's own members, so a test changes the field by
        // writing to Current or Vram and updating again, without setting these pointers anew.
        Field.Vram = &Vram;
        Field.Scenery = &Scenery;
        Field.Current = &Current;
    }

    void TearDown() override
    {
        // The builder was made over the queue, so it goes while the queue is still there. The
        // flush after it lets the work still queued finish before the fixture's other members are
        // destroyed.
        Builder.reset();
        if (Test.Queue)
            Test.Queue->Flush();
    }

    // The "WriteFieldScreenIntoVram" commands run so far.
    std::size_t WriteCommands() const
    {
        // Commands run on the queue later than the call that sent them, so the count would miss
        // the latest ones without this flush. It covers the whole recording, and callers compare
        // two counts to find what one step sent.
        Test.Queue->Flush();
        const std::vector<Gpu::FRecordedCall> calls = Test.Recording->Calls();
        return static_cast<std::size_t>(std::ranges::count_if(
            calls, [](const Gpu::FRecordedCall& call)
            { return call.Kind == "command" && call.Name == "WriteFieldScreenIntoVram"; }));
    }

    // Starts a run anew with Last as the picture on screen before it. Updates within a run pass
    // false and no picture instead.
    void Reset() { Builder->Update(Field, true, Last); }

    // Members are destroyed in reverse order: the builder first, then the query, then the frames
    // and scenery that the query points at, and the queue last. Keep this order when adding a
    // member.
    Support::FTestQueue Test;
    FSceneryModel Scenery = Support::MakeSceneFixtureScenery();
    FVram Vram;
    FFieldFrameBuffer Current;
    FFieldFrameBuffer Before;
    Support::FFakeFieldPictureQuery Field;
    std::shared_ptr<IScreenPicture> Last = std::make_shared<FMarkerPicture>();
    std::unique_ptr<FFieldPictureBuilder> Builder;
};

TEST_F(FieldPictureBuilderTest, BlendsWithTheOtherRecordOnlyWhileThereIsOne)
{
    // With ids 5, 0, 7 here and 7, 5 in Before, the match map gives for each primitive the index
    // of its partner in the other list: 5 is at 1, 0 has none and gets -1, 7 is at 0.
    Current.Layer = {LineQuad(0, 10, 5), LineQuad(0, 10, 0), LineQuad(0, 10, 7)};
    Before.Layer = {LineQuad(0, 10, 7), LineQuad(0, 10, 5)};
    FGameSettings settings;
    settings.Compass = FieldCompass::Off;
    Builder->ApplySettings(settings);

    // The turn with the other record comes first, so the turn alone also shows that no previous
    // list or match map is left over from it.
    for (const bool withOther : {true, false})
    {
        SCOPED_TRACE(withOther ? "with the other record" : "alone");
        Field.Other = withOther ? &Before : nullptr;
        Reset();
        const std::shared_ptr<FFieldPicture> picture = Builder->GetPicture(Field, 0.25f);
        ASSERT_NE(picture, nullptr);
        // Pointer equality: the picture shares the builder's static scene and video-memory texture
        // instead of holding copies.
        EXPECT_EQ(picture->Static, Builder->Static);
        EXPECT_EQ(picture->Vram, Builder->VramTexture);
        EXPECT_EQ(IdsOf(picture->List), (std::vector<std::uint32_t>{5, 0, 7}));
        EXPECT_FLOAT_EQ(picture->Fraction, 0.25f);
        EXPECT_EQ(picture->Compass, FieldCompass::Off);
        EXPECT_EQ(picture->HasPrevious, withOther);
        if (withOther)
        {
            EXPECT_EQ(IdsOf(picture->PreviousList), (std::vector<std::uint32_t>{7, 5}));
            EXPECT_EQ(picture->MatchMap, (std::vector<std::int32_t>{1, -1, 0}));
        }
        else
        {
            EXPECT_TRUE(picture->PreviousList.empty());
            EXPECT_TRUE(picture->MatchMap.empty());
        }
    }

    // Without a scenery there is no static scene, and so no picture.
    Field.Scenery = nullptr;
    // The static scene is set by an update, so the missing scenery is looked for after one. Both
    // getters then answer null, which callers have to expect.
    Reset();
    EXPECT_EQ(Builder->Static, nullptr);
    EXPECT_EQ(Builder->GetPicture(Field, 1.0f), nullptr);
    EXPECT_EQ(Builder->GetStillPicture(Field), nullptr);
}

TEST_F(FieldPictureBuilderTest, ANewCoverGenerationCapturesTheFrameBeforeOrWrapsTheLastPicture)
{
    // Id 9 appears in no other list here, so finding it in a captured picture proves that the
    // picture was made from the frame before.
    Before.Layer = {LineQuad(0, 10, 9)};
    struct FCase
    {
        const char* Name;
        bool WarmUp; // a frame of generation 0 first, so that the static scene exists at the capture
        bool HasBefore;
        bool HasScenery;
        bool FromFrameBefore;
    };
    // The last row has a scenery and a frame before and still wraps the last picture: its capture
    // falls in the very update that first makes the static scene, so there was none yet to draw
    // the frame before with.
    const FCase cases[] = {
        {"the frame before over the static scene", true, true, true, true},
        {"no frame before", true, false, true, false},
        {"no static scene", true, true, false, false},
        {"the first frame after a battle", false, false, true, false},
        {"the first frame, with a frame before", false, true, true, false},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        Field.Scenery = c.HasScenery ? &Scenery : nullptr;
        Field.Previous = c.HasBefore ? &Before : nullptr;
        // Generation 0 means that nothing was captured, so a warm-up ends without a cover. Without
        // the warm-up, the reset itself sees generation 1 and captures at once.
        Current.CaptureNumber = c.WarmUp ? 0 : 1;
        Reset();
        if (c.WarmUp)
        {
            EXPECT_EQ(Builder->CurrentCover, nullptr);
            Current.CaptureNumber = 1;
            // No last picture is passed here, so a cover that wraps Last must have it from what
            // the builder kept at the reset.
            Builder->Update(Field, false, nullptr);
        }
        ASSERT_NE(Builder->CurrentCover, nullptr);
        EXPECT_EQ(Builder->CoverGeneration, 1u);
        EXPECT_EQ(Builder->Covers.at(1), Builder->CurrentCover);
        if (c.FromFrameBefore)
        {
            // A wrapped marker picture would make this cast give null, so the cast tells the two
            // kinds of capture apart.
            const auto* captured = dynamic_cast<const FFieldPicture*>(Builder->CurrentCover->Picture.get());
            ASSERT_NE(captured, nullptr);
            EXPECT_EQ(IdsOf(captured->List), (std::vector<std::uint32_t>{9}));
            // Fraction 1 without a previous list shows the frame before exactly as it stood, with
            // no blending.
            EXPECT_FLOAT_EQ(captured->Fraction, 1.0f);
            EXPECT_FALSE(captured->HasPrevious);
            // Drawn over a video-memory texture of its own, the capture's.
            ASSERT_NE(captured->Vram, nullptr);
            EXPECT_NE(captured->Vram, Builder->VramTexture);
            // The warm-up's reset had handed Last over. A capture made from the frame before lets
            // go of it, unlike the wrapping branch below.
            EXPECT_EQ(Builder->LastPicture, nullptr);
        }
        else
        {
            EXPECT_EQ(Builder->CurrentCover->Picture, Last);
            // Kept for the next capture without a frame before, which wraps it again.
            EXPECT_EQ(Builder->LastPicture, Last);
            // Holding the first cover keeps its address in use, so the next cover cannot be given
            // the same one and the comparison of pointers below means something.
            const std::shared_ptr<FPictureCover> first = Builder->CurrentCover;
            Current.CaptureNumber = 2;
            // The static scene may exist by now, as in the case of the first frame with a frame
            // before. With Previous still set, this second capture could be drawn from that frame
            // instead of wrapping Last.
            Field.Previous = nullptr;
            Builder->Update(Field, false, nullptr);
            EXPECT_NE(Builder->CurrentCover, first);
            EXPECT_EQ(Builder->CurrentCover->Picture, Last);
        }
    }
}

TEST_F(FieldPictureBuilderTest, TheCoverIsGivenOnlyWhileVisibleAndEnabled)
{
    // Generation 1 gives every case a cover, so what varies is whether the pictures are given it.
    Current.CaptureNumber = 1;
    Current.BlendLevel = 96;
    Current.BlendZoom = 4096;
    Current.BlendTranslucent = 1;
    struct FCase
    {
        std::uint8_t On;
        std::uint8_t Hidden;
        bool Shown;
    };
    // The last case separates the two conditions: with BlendOn 0 and BlendHidden 0 the cover state
    // is still Enabled, as that follows BlendHidden alone, but no cover source is given, as that
    // needs BlendOn too.
    for (const FCase& c : {FCase{1, 0, true}, FCase{1, 1, false}, FCase{0, 0, false}})
    {
        SCOPED_TRACE(testing::Message() << "on " << int{c.On} << " hidden " << int{c.Hidden});
        Current.BlendOn = c.On;
        Current.BlendHidden = c.Hidden;
        Reset();
        ASSERT_NE(Builder->CurrentCover, nullptr);
        const std::shared_ptr<FFieldPicture> picture = Builder->GetPicture(Field, 1.0f);
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->Cover, FieldCoverStateOf(Current));
        EXPECT_EQ(picture->Cover.Enabled, c.Hidden == 0 ? 1 : 0);
        EXPECT_EQ(picture->Cover.Strength, 96);
        EXPECT_EQ(picture->Cover.Mode, 1);
        EXPECT_EQ(picture->CoverSource, c.Shown ? Builder->CurrentCover : nullptr);
        const std::shared_ptr<FFieldStillPicture> still = Builder->GetStillPicture(Field);
        ASSERT_NE(still, nullptr);
        // The still picture wraps a field picture of its own, which has to follow the same rule.
        EXPECT_EQ(still->Inner->CoverSource, c.Shown ? Builder->CurrentCover : nullptr);
    }
}

TEST_F(FieldPictureBuilderTest, ScreenWritesGoOnlyWhenTheListOrVideoMemoryChanges)
{
    Reset();
    // Counted after the reset, so that commands the reset may have sent are not charged to the
    // first step.
    const std::size_t start = WriteCommands();
    struct FStep
    {
        const char* Name;
        std::vector<FFieldScreenWrite> Writes;
        bool WriteVram;
        std::size_t Sent;
    };
    // Each step starts from the list the step before it left, so their order matters. A list of
    // two writes still sends one command, which means that a command carries the whole list. A
    // change of brightness from 128 to 64 is enough to send it again.
    const FStep steps[] = {
        {"a first write", {ScreenWrite(0)}, false, 1},
        {"the same write", {ScreenWrite(0)}, false, 0},
        {"a brighter write", {ScreenWrite(0, 64)}, false, 1},
        {"a second write", {ScreenWrite(0, 64), ScreenWrite(0)}, false, 1},
        {"video memory written", {ScreenWrite(0, 64), ScreenWrite(0)}, true, 1},
        {"no writes any more", {}, false, 0},
        {"video memory written without writes", {}, true, 0},
    };
    std::size_t sent = start;
    for (const FStep& step : steps)
    {
        SCOPED_TRACE(step.Name);
        Current.ScreenCopies = step.Writes;
        if (step.WriteVram)
        {
            // A single unit written is enough: the list stays the same in this step, and it is the
            // change of video memory that has it sent again.
            FVramImage image;
            image.Width = 1;
            image.Height = 1;
            image.Units = {0x1234};
            Vram.UploadUntracked(image);
        }
        Builder->Update(Field, false, nullptr);
        EXPECT_EQ(WriteCommands() - sent, step.Sent);
        // The remembered list follows the frame's even when no command goes out, as when the
        // writes end and it becomes empty.
        EXPECT_EQ(Builder->WritesSent, step.Writes);
        sent = WriteCommands();
    }
}

TEST_F(FieldPictureBuilderTest, TheCoverMapKeepsTheGenerationsNamedByWritesAndTheCurrentOne)
{
    Reset();
    struct FStep
    {
        std::uint32_t Generation;
        std::vector<FFieldScreenWrite> Writes;
        std::vector<std::uint32_t> Kept;
    };
    // Generation 1 lives through the second and third steps because a write names it. In the
    // fourth, 3 stays as the current one though no write names it, and 1 goes. In the fifth
    // nothing names 2 or 3, so 4 is left alone.
    const FStep steps[] = {
        {1, {}, {1}},
        {2, {ScreenWrite(1)}, {1, 2}},
        {3, {ScreenWrite(1), ScreenWrite(2)}, {1, 2, 3}},
        {3, {ScreenWrite(2)}, {2, 3}},
        {4, {}, {4}},
    };
    for (const FStep& step : steps)
    {
        SCOPED_TRACE(testing::Message() << "generation " << step.Generation);
        Current.CaptureNumber = step.Generation;
        Current.ScreenCopies = step.Writes;
        Builder->Update(Field, false, nullptr);
        std::vector<std::uint32_t> kept;
        for (const auto& [generation, cover] : Builder->Covers)
        {
            kept.push_back(generation);
            EXPECT_NE(cover, nullptr);
        }
        // The vectors are compared in order, so Kept lists the generations in ascending order, as
        // the loop over the map has to yield them.
        EXPECT_EQ(kept, step.Kept);
    }
}

TEST_F(FieldPictureBuilderTest, AResetForgetsTheStateOfTheRunBefore)
{
    Current.CaptureNumber = 1;
    Current.ScreenCopies = {ScreenWrite(1)};
    Reset();
    ASSERT_NE(Builder->GetPicture(Field, 1.0f), nullptr);
    ASSERT_NE(Builder->GetStillPicture(Field), nullptr);
    ASSERT_FALSE(Builder->Covers.empty());
    // GetPicture put this one picture into the pool; the still picture is kept apart and adds
    // none.
    ASSERT_EQ(Builder->Pool.Size(), 1u);

    // The next program's first frame has no frame record yet.
    const std::shared_ptr<IScreenPicture> next = std::make_shared<FMarkerPicture>();
    // The scenery is still set, so the missing static scene below shows that the builder needs a
    // frame record as well to make one.
    Field.Current = nullptr;
    Builder->Update(Field, true, next);
    EXPECT_EQ(Builder->LastPicture, next);
    EXPECT_EQ(Builder->Static, nullptr);
    EXPECT_EQ(Builder->CurrentCover, nullptr);
    EXPECT_EQ(Builder->CoverGeneration, 0u);
    EXPECT_TRUE(Builder->Covers.empty());
    EXPECT_TRUE(Builder->WritesSent.empty());
    EXPECT_EQ(Builder->Pool.Size(), 0u);
    EXPECT_EQ(Builder->Still, nullptr);
    EXPECT_EQ(Builder->GetPicture(Field, 1.0f), nullptr);
}

TEST_F(FieldPictureBuilderTest, TheStaticSceneFollowsTheMapAndTheGears)
{
    const Support::FSceneFixtureGears gears = Support::MakeSceneFixtureGears();
    Field.Pieces = gears.Pieces;
    Reset();
    ASSERT_NE(Builder->Static, nullptr);
    // The fake counts how often the gear pieces are asked for. The reset asked once, and the steps
    // below check the difference.
    EXPECT_EQ(Field.GearCollections, 1u);

    struct FStep
    {
        const char* Name;
        std::uint32_t MapCounter;
        std::uint32_t GearsHash;
        bool Rebuilt;
    };
    // Each row is compared with the state the row before left, the first with that of the reset.
    // The pieces themselves stay the same two throughout, so the hash alone is what makes the
    // builder see new gears.
    const FStep steps[] = {
        {"nothing changed", 1, 0, false},
        {"a new map", 2, 0, true},
        {"new gears", 2, Support::SceneFixtureGearHash, true},
        {"nothing changed again", 2, Support::SceneFixtureGearHash, false},
    };
    for (const FStep& step : steps)
    {
        SCOPED_TRACE(step.Name);
        // Held through the update, so that a rebuilt scene cannot land at the old address and pass
        // for the same one.
        const std::shared_ptr<const FFieldSceneStatic> before = Builder->Static;
        const std::uint32_t collections = Field.GearCollections;
        // A picture the render thread still holds.
        const std::shared_ptr<FFieldPicture> held = Builder->GetPicture(Field, 1.0f);
        ASSERT_NE(held, nullptr);
        // Measured after the held picture was taken, as taking one may itself add to the pool.
        const std::size_t pooled = Builder->Pool.Size();
        ASSERT_GE(pooled, 1u);

        Field.MapCounter = step.MapCounter;
        Field.GearsHash = step.GearsHash;
        Builder->Update(Field, false, nullptr);
        ASSERT_NE(Builder->Static, nullptr);
        EXPECT_EQ(Builder->Static != before, step.Rebuilt);
        // A rebuild empties the pool, whose pictures belong to the old scene. The held picture is
        // out of its reach and keeps the old scene alive through its own pointer, as checked
        // below.
        EXPECT_EQ(Builder->Pool.Size(), step.Rebuilt ? 0u : pooled);
        EXPECT_EQ(Field.GearCollections - collections, step.Rebuilt ? 1u : 0u);
        EXPECT_EQ(Builder->Static->GearHash, step.GearsHash);
        EXPECT_EQ(Builder->Static->GearPieceCount, 2);
        EXPECT_EQ(held->Static, before);
        EXPECT_EQ(Builder->GetPicture(Field, 1.0f)->Static, Builder->Static);
    }
}

TEST_F(FieldPictureBuilderTest, VideoMemoryIsUpscaledWhileEitherFilterIsUpscaled)
{
    Reset();
    struct FStep
    {
        std::uint8_t Scenery;
        std::uint8_t Sprites;
        bool Upscaled;
    };
    // The last row turns upscaling off again after three rows with it on, so the flag has to be
    // cleared as well as set. One filter set to Upscaled is enough, whichever of the two it is.
    const FStep steps[] = {
        {FieldFilter::Nearest, FieldFilter::Nearest, false},
        {FieldFilter::Upscaled, FieldFilter::Nearest, true},
        {FieldFilter::Upscaled, FieldFilter::Upscaled, true},
        {FieldFilter::Bilinear, FieldFilter::Upscaled, true},
        {FieldFilter::Crisp, FieldFilter::Bilinear, false},
    };
    for (const FStep& step : steps)
    {
        SCOPED_TRACE(testing::Message() << int{step.Scenery} << " " << int{step.Sprites});
        FGameSettings settings;
        settings.SceneryFilter = step.Scenery;
        settings.SpriteFilter = step.Sprites;
        Builder->ApplySettings(settings);
        // The answer follows from the settings at once, while the texture's flag is checked after
        // the next update, which carries it over.
        EXPECT_EQ(WantsVramUpscaling(Builder->Settings), step.Upscaled);
        Builder->Update(Field, false, nullptr);
        EXPECT_EQ(Builder->VramTexture->WantsEdges, step.Upscaled);
    }
}

TEST_F(FieldPictureBuilderTest, TheStillPictureIsKeptUntilTheFrameTheSettingsOrTheMapChange)
{
    // Ids 3 are left out; the split index counts what is kept before the frame's.
    Current.Layer = {LineQuad(0, 10, 1), LineQuad(0, 10, 3), LineQuad(0, 10, 2), LineQuad(0, 10, 3),
                     LineQuad(0, 10, 4)};
    // The index counts entries of the frame's list. Of the four before it, with ids 1, 3, 2, 3,
    // two are left out, so the still picture's split index is 2, between ids 2 and 4.
    Current.LayerResult = 4;
    Reset();
    const std::shared_ptr<FFieldStillPicture> first = Builder->GetStillPicture(Field);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first->Inner, nullptr);
    EXPECT_EQ(IdsOf(first->Inner->List), (std::vector<std::uint32_t>{1, 2, 4}));
    EXPECT_EQ(first->Inner->Cover.SplitIndex, 2u);
    EXPECT_FALSE(first->Inner->HasPrevious);
    EXPECT_EQ(Builder->GetStillPicture(Field), first);

    struct FStep
    {
        const char* Name;
        // A plain function pointer will do, as the lambdas capture nothing and get the fixture as
        // an argument. They reach its members through a reference to the base class, which the
        // test class could not do if those were protected.
        void (*Change)(FieldPictureBuilderTest&);
    };
    const FStep steps[] = {
        {"the compass",
         [](FieldPictureBuilderTest& t)
         {
             FGameSettings settings;
             settings.Compass = FieldCompass::Screen;
             t.Builder->ApplySettings(settings);
         }},
        {"the frame", [](FieldPictureBuilderTest& t) { t.Current.FrameId = 3; }},
        {"the map",
         [](FieldPictureBuilderTest& t)
         {
             t.Field.MapCounter = 2;
             // A new map reaches the still picture through the rebuilt static scene, which takes
             // an update. The compass and the frame id are noticed by GetStillPicture without one.
             t.Builder->Update(t.Field, false, nullptr);
         }},
    };
    std::shared_ptr<FFieldStillPicture> kept = first;
    for (const FStep& step : steps)
    {
        SCOPED_TRACE(step.Name);
        step.Change(*this);
        const std::shared_ptr<FFieldStillPicture> made = Builder->GetStillPicture(Field);
        ASSERT_NE(made, nullptr);
        EXPECT_NE(made, kept);
        EXPECT_EQ(made->Inner->Compass, Builder->Settings.Compass);
        EXPECT_EQ(made->Inner->Static, Builder->Static);
        // Asking again gives the same picture, so each change costs one remake and not one for
        // every call.
        EXPECT_EQ(Builder->GetStillPicture(Field), made);
        kept = made;
    }
}

// A button picture cut into a line below the cover's split index adds primitives before it: the split
// index moves with them, so that the cover stays above the same primitives.
TEST_F(FieldPictureBuilderTest, ButtonPicturesCutBelowTheSplitMoveIt)
{
    Support::FFakeButtonGlyphs glyphs;
    // The code 14 has to agree with the record's button below, or no picture would be found for
    // it.
    glyphs.Set(EGlyphStyle::Keyboard, {{14, "A"}});
    Builder->SetGlyphSource(&glyphs);
    Current.Layer = {LineQuad(10, 110, 1), LineQuad(10, 60, 2), LineQuad(10, 110, 3)};
    Before.Layer = Current.Layer;
    Field.Other = &Before;

    struct FCase
    {
        std::int32_t Entry; // the primitive whose line shows the button
        std::uint32_t Split;
        std::uint32_t Expected;
    };
    // Cutting turns one line into three primitives, so the split grows by 2 when the entry lies
    // before it. Entry 0 with split 2 gives 4, and so does entry 1 with split 2. An entry equal to
    // the split lies above the cover and leaves it alone: 2 stays 2, 1 stays 1.
    for (const FCase& c : {FCase{0, 2, 4}, FCase{2, 2, 2}, FCase{1, 1, 1}, FCase{1, 2, 4}})
    {
        SCOPED_TRACE(testing::Message() << "entry " << c.Entry << " split " << c.Split);
        FButtonPictureRecord record;
        record.Entry = c.Entry;
        record.X = 20;
        record.Width = 12;
        record.Button = static_cast<EPadButton>(14);
        Current.OverlayExtras = {record};
        Current.LayerResult = c.Split;
        Reset();
        const std::shared_ptr<FFieldPicture> picture = Builder->GetPicture(Field, 0.5f);
        ASSERT_NE(picture, nullptr);
        // Three lines, one of them replaced by three primitives: 3 - 1 + 3 = 5.
        EXPECT_EQ(picture->List.size(), 5u);
        // The match map needs an entry for each primitive, so it has to grow along with the list
        // when a line is cut.
        EXPECT_EQ(picture->MatchMap.size(), picture->List.size());
        EXPECT_EQ(picture->ButtonPictures, Builder->GlyphTexture);
        EXPECT_EQ(picture->Cover.SplitIndex, c.Expected);
    }
}

TEST_F(FieldPictureBuilderTest, ThePlayersTurnSinceTheGameFrameMovesTheSceneObjects)
{
    // The player camera's look-at: the identity moved along x by the yaw, so that the correction between
    // the game's values and the player's is a move by their difference.
    Field.LookAt = [](const FPlayerCameraAngles& angles)
    { return std::array<float, 12>{1, 0, 0, angles.Yaw, 0, 1, 0, 0, 0, 0, 1, 0}; };
    Reset();

    // With the player's angles equal to the frame's, the correction is the identity, so these rows
    // are the baseline for the turned picture.
    Field.PlayerView = FPlayerCameraAngles{Current.Zoom, Current.Pitch, Current.Yaw};
    const std::shared_ptr<FFieldPicture> still = Builder->GetPicture(Field, 1.0f);
    ASSERT_TRUE(still);
    const std::vector<FFieldObjectRow> rows = still->Scene.Objects;
    // Fewer than three rows would let the loop below run without checking anything.
    ASSERT_GE(rows.size(), 3u);

    Field.PlayerView->Yaw = Current.Yaw + 30.0f;
    const std::shared_ptr<FFieldPicture> turned = Builder->GetPicture(Field, 1.0f);
    ASSERT_TRUE(turned);
    ASSERT_EQ(turned->Scene.Objects.size(), rows.size());
    // Three rows make one object's matrix, with the translation in column 3. Adding 2 to the row,
    // rather than taking 2 from the size, keeps the unsigned arithmetic from wrapping.
    for (std::size_t row = 0; row + 2 < rows.size(); row += 3)
        for (std::size_t k = 0; k < 3; ++k)
        {
            // The yaw of this look-at moves along x, so a turn of 30 adds 30 to the first row's
            // translation and 0 to the other two. The remaining columns must stay as they were.
            const float moved = k == 0 ? 30.0f : 0.0f;
            EXPECT_FLOAT_EQ(turned->Scene.Objects[row + k][3], rows[row + k][3] + moved) << "row " << row + k;
            for (std::size_t c = 0; c < 3; ++c)
                EXPECT_FLOAT_EQ(turned->Scene.Objects[row + k][c], rows[row + k][c]);
        }
}

} // namespace
} // namespace Varnoth
