// The field's drawing object over a running session on the smallest map: its frames' ids and continuity
// through the entry, a pause and map changes inside a frame, the sprites kept from the last normal frame,
// the settings, the errors it passes through, the order and tags of the scenery build's writes and of a
// frame's, the palette rows, the pause picture and the row fade's palette, and video memory after a build
// and a frame as a person reviewed it.

#include "core/fielddraw/FieldDrawing.h"

#include "core/field/ActorModelSystem.h"
#include "core/field/FieldScrolls.h"
#include "core/field/FieldSession.h"
#include "core/fielddraw/FieldFrameBuffer.h"
#include "core/fielddraw/FieldSprites.h"
#include "core/fielddraw/VramRequests.h"
#include "core/graphics/Sprite.h"
#include "core/graphics/SpriteFile.h"
#include "tests/support/base/LogCapture.h"
#include "tests/support/base/ProgramFolder.h"
#include "tests/support/field/FieldArchiveWriter.h"
#include "tests/support/field/FieldMapDisc.h"
#include "tests/support/field/SessionFixtures.h"
#include "tests/support/fielddraw/SpriteSectionWriter.h"
#include "tests/support/graphics/SoftwareRasteriser.h"
#include "tests/support/graphics/VramPng.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

constexpr std::int32_t Destination = 3; // the disc's second map, a copy of the smallest map
constexpr std::uint8_t CallersTag = 9;  // a tag no write of the drawing uses
constexpr std::uint16_t StartButton = 0x0800;

constexpr std::uint16_t Rgb(int red, int green, int blue) noexcept
{
    return static_cast<std::uint16_t>((red & 31) | ((green & 31) << 5) | ((blue & 31) << 10));
}

std::uint16_t TexelAt(const FVram& vram, std::int32_t x, std::int32_t y)
{
    return vram.Texels[static_cast<std::size_t>(y) * VramWidth + static_cast<std::size_t>(x)];
}

std::vector<std::uint16_t> RowAt(const FVram& vram, std::int32_t x, std::int32_t y, std::int32_t count)
{
    std::vector<std::uint16_t> row;
    for (std::int32_t i = 0; i < count; ++i)
        row.push_back(TexelAt(vram, x + i, y));
    return row;
}

// The tag of the upload whose data lies at the texel, or none where no tracked upload's does.
std::optional<std::uint8_t> TagAt(const FVram& vram, std::int32_t x, std::int32_t y)
{
    for (const FVramSourcePiece& piece : vram.SourceMap.Pieces)
        if (x >= piece.Rect.X && x < piece.Rect.X + piece.Rect.Width && y >= piece.Rect.Y &&
            y < piece.Rect.Y + piece.Rect.Height)
            return piece.Source->Tag;
    return std::nullopt;
}

// An image of width x height units at (x, y) whose unit at column i of row j is colour(i, j).
FVramImage Painted(std::int32_t x, std::int32_t y, std::int16_t width, std::int16_t height,
                   const std::function<std::uint16_t(int, int)>& colour)
{
    FVramImage image;
    image.X = static_cast<std::uint16_t>(x);
    image.Y = static_cast<std::uint16_t>(y);
    image.Width = width;
    image.Height = height;
    for (int j = 0; j < height; ++j)
        for (int i = 0; i < width; ++i)
            image.Units.push_back(colour(i, j));
    return image;
}

FVramImage Flat(std::int32_t x, std::int32_t y, std::int16_t width, std::int16_t height, std::uint16_t texel)
{
    return Painted(x, y, width, height, [texel](int, int) { return texel; });
}

FVramRequest UploadRequest(std::int16_t x, std::int16_t y, std::int16_t width, std::int16_t height,
                           std::uint32_t offset)
{
    FVramRequest request;
    request.Kind = 2;
    request.X = x;
    request.Y = y;
    request.Width = width;
    request.Height = height;
    request.Offset = offset;
    return request;
}

// Queues the image as an upload of the screen's late queue, its texels appended to the pixel buffer.
void QueueLateUpload(FFieldScreen& screen, const FVramImage& image)
{
    screen.LateRequests.push_back(UploadRequest(static_cast<std::int16_t>(image.X),
                                                static_cast<std::int16_t>(image.Y), image.Width, image.Height,
                                                static_cast<std::uint32_t>(screen.PixelBuffer.size())));
    screen.PixelBuffer.insert(screen.PixelBuffer.end(), image.Units.begin(), image.Units.end());
}

// A sprite file whose bytes are the image's units, and the engine's ordered upload of them as a cell at the
// image's place.
FSpriteFile CellFileOf(const FVramImage& image)
{
    FSpriteFile file;
    for (const std::uint16_t unit : image.Units)
    {
        file.Bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        file.Bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    return file;
}

FCellUpload CellUploadOf(const FVramImage& image, const FSpriteFile& file)
{
    FCellUpload cell;
    cell.X = static_cast<std::int16_t>(image.X);
    cell.Y = static_cast<std::int16_t>(image.Y);
    cell.Width = image.Width;
    cell.Height = image.Height;
    cell.File = &file;
    cell.Ordered = 1;
    return cell;
}

// A drawing whose sink leaves one instance and one part in the frame buffer for each sprite the sprite
// actors hand over (standing in for the sprite pass): the instance's id the actor's x 8, its field x the
// number of the frame the test draws (Mark). DuringStep runs at the frame's first sprite, as a script of
// the step would queue its writes; with FaultAtDraw each sprite records that fault as the sprite children's
// drawing would.
class FMarkingDrawing final : public FFieldDrawing
{
  public:
    using FFieldDrawing::FFieldDrawing;

    void DrawActorSprite(std::int32_t actor, FSprite&, const FSpriteDrawRecord&) override
    {
        if (CurrentFrame == nullptr || CurrentSession == nullptr)
        {
            ADD_FAILURE() << "a sprite handed over outside the frame step";
            return;
        }
        ++Draws;
        FSpriteInstance instance;
        instance.InstanceId = static_cast<std::uint32_t>(actor) * 8;
        instance.FieldPosition = {Mark, 0, 0};
        CurrentFrame->SpriteInstances.push_back(instance);
        FFieldSpritePart part;
        part.Instance = static_cast<std::uint16_t>(CurrentFrame->SpriteInstances.size() - 1);
        CurrentFrame->SpriteParts.push_back(part);
        if (DuringStep)
            std::exchange(DuringStep, {})(*this, *CurrentSession);
        if (FaultAtDraw)
            Fault = FError(*FaultAtDraw);
    }

    std::int32_t Mark = 0;
    std::int32_t Draws = 0;
    std::function<void(FFieldDrawing&, FFieldSession&)> DuringStep;
    std::optional<std::string> FaultAtDraw;
};

// The marks of a frame's sprite instances, in order, without the shadows the frame adds after the step.
std::vector<std::int32_t> MarksOf(const std::vector<FSpriteInstance>& instances)
{
    std::vector<std::int32_t> marks;
    for (const FSpriteInstance& instance : instances)
        if (instance.Shadow == 0)
            marks.push_back(instance.FieldPosition[0]);
    return marks;
}

// The frame's sprite parts that are no shadows.
std::size_t SpritePartsOf(const FFieldFrameBuffer& frame)
{
    return static_cast<std::size_t>(
        std::count_if(frame.SpriteParts.begin(), frame.SpriteParts.end(),
                      [&frame](const FFieldSpritePart& part)
                      { return frame.SpriteInstances.at(part.Instance).Shadow == 0; }));
}

// The session on the smallest map (map 1) of a disc that also holds the destination, with a drawing over
// the disc made by its constructor (the system images are not what these tests look at); the map's
// archive images are the fake's, which a test sets before the entry.
class FDrawnField
{
  public:
    explicit FDrawnField(const FBytes& archive = Support::MakeSmallestMapArchive())
        : Field(archive, Support::SmallestMapNumber, std::nullopt,
                {{Destination, Support::MakeSmallestMapArchive()}}),
          Drawing(std::make_unique<FMarkingDrawing>(FFieldDrawingTables{}, &Field.Disc->Disc,
                                                    &Field.Disc->Index)),
          Frame(std::make_unique<FFieldFrameBuffer>())
    {
    }

    void Enter()
    {
        if (FOptionalError error = Field.Enter())
            throw std::runtime_error(error->What());
    }
    void Build()
    {
        if (FOptionalError error = BuildFieldScenery(*Drawing, Session()))
            throw std::runtime_error(error->What());
    }

    FFieldSession& Session() { return Field.Session(); }
    FFieldState& State() { return Field.State(); }
    FFieldScreen& Screen() { return Field.State().Screen; }
    FSpriteEngine& Engine() { return Session().ActorModels->Engine(); }

    // One drawn frame with as many samples of the pad holding the buttons as the frame lasts; the frame's
    // sprites carry the frame's number.
    FOptionalError Draw(std::uint16_t gameButtons = 0)
    {
        const std::int32_t blanks = std::clamp(Session().FrameLengthInVblanks(), 1, 16);
        const std::vector<FPadSample> samples(static_cast<std::size_t>(blanks),
                                              Support::PadSampleHolding(gameButtons));
        Drawing->Mark = ++Frames;
        return Drawing->DrawFrame(Session(), samples, 0, *Frame, nullptr);
    }

    // Draws until the session runs: the frames drawn, or -1 after a fault or 100 frames.
    int DrawUntilRunning()
    {
        for (int frame = 1; frame <= 100; ++frame)
        {
            if (FOptionalError error = Draw())
            {
                ADD_FAILURE() << error->What();
                return -1;
            }
            if (Session().Phase == EFieldPhase::Running)
                return frame;
        }
        return -1;
    }

    Support::FFieldSessionFixture Field;
    std::unique_ptr<FMarkingDrawing> Drawing;
    std::unique_ptr<FFieldFrameBuffer> Frame;
    std::int32_t Frames = 0;
};

// An entered field whose drawing has built the map's scenery.
std::unique_ptr<FDrawnField> BuiltField()
{
    auto field = std::make_unique<FDrawnField>();
    field->Enter();
    field->Build();
    return field;
}

// An entered field that runs (its entry's fade and frozen frames are over).
std::unique_ptr<FDrawnField> RunningField()
{
    auto field = BuiltField();
    if (field->DrawUntilRunning() < 0)
        throw std::runtime_error("the entry does not end");
    return field;
}

// ---------------------------------------------------------------------------------------------------------
// Frame timelines

TEST(FieldDrawingTest, AFrameBeforeTheFirstBuildFailsWithoutAStep)
{
    FDrawnField field;
    field.Enter();
    // The step would empty the screen's queue at its start.
    field.Screen().Requests.push_back(UploadRequest(0, 0, 1, 1, 0));
    const std::size_t queued = field.Screen().Requests.size();
    field.Frame->FrameId = 77;
    const FOptionalError error = field.Draw();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->What(), "the field's drawing has no map");
    EXPECT_EQ(field.Screen().Requests.size(), queued);
    EXPECT_EQ(field.Frame->FrameId, 77u);
    EXPECT_EQ(field.Drawing->Draws, 0);
}

TEST(FieldDrawingTest, FrameIdsCountFromEachBuildAndFrozenFramesDoNotContinue)
{
    auto field = BuiltField();
    field->Screen().ClearColour = {9, 8, 7};
    // The entry freezes the pad for 4 frames, and each tick counts it down: the frames whose step began
    // frozen do not continue the one before, the fourth although its own step ended the freeze.
    ASSERT_EQ(field->State().InputFreeze, 4);
    const std::array<std::uint8_t, 6> continuous{0, 0, 0, 0, 1, 1};
    for (std::uint32_t frame = 0; frame < continuous.size(); ++frame)
    {
        ASSERT_EQ(field->Draw(), std::nullopt) << frame;
        EXPECT_EQ(field->Session().PhaseDrawMode, 0) << frame;
        EXPECT_EQ(field->Frame->FrameId, frame);
        EXPECT_EQ(field->Frame->Continuous, continuous[frame]) << frame;
        const std::array<std::uint8_t, 3> clear =
            continuous[frame] != 0 ? std::array<std::uint8_t, 3>{9, 8, 7} : std::array<std::uint8_t, 3>{};
        EXPECT_EQ(field->Frame->ClearColour, clear) << frame;
    }
    EXPECT_EQ(field->State().InputFreeze, 0);

    // A build starts the ids again.
    field->Build();
    ASSERT_EQ(field->Draw(), std::nullopt);
    EXPECT_EQ(field->Frame->FrameId, 0u);
    EXPECT_EQ(field->Frame->Continuous, 1);
}

TEST(FieldDrawingTest, AMapEnteredInsideAFrameStartsTheIdsAgainAndDropsTheOldMapsSprites)
{
    auto field = RunningField();
    ASSERT_EQ(field->Draw(), std::nullopt);
    ASSERT_EQ(MarksOf(field->Drawing->KeptInstances), std::vector<std::int32_t>{field->Frames});
    ASSERT_GT(field->Frame->FrameId, 0u);
    const std::uint32_t entries = field->Session().EntryCount;
    const std::uint32_t capture = field->Screen().CaptureNumber;
    EXPECT_FALSE(field->Drawing->SnapshotTaken);

    // Transition 2 changes the map in the frame that takes the request and blends the new one in, which
    // captures the screen.
    Support::AskForMapChange(field->State(), Destination, 2, 3);
    ASSERT_EQ(field->Draw(), std::nullopt);
    ASSERT_EQ(field->Session().EntryCount, entries + 1);
    ASSERT_EQ(field->Session().Phase, EFieldPhase::MapChangeIn);
    EXPECT_EQ(field->State().MapNumber, Destination);
    EXPECT_EQ(field->Frame->FrameId, 0u);
    EXPECT_EQ(field->Frame->Continuous, 0);
    EXPECT_EQ(field->Frame->ClearColour, (std::array<std::uint8_t, 3>{}));
    EXPECT_GT(field->Drawing->Draws, 0);
    EXPECT_TRUE(MarksOf(field->Frame->SpriteInstances).empty());
    EXPECT_EQ(SpritePartsOf(*field->Frame), 0u);
    EXPECT_TRUE(field->Drawing->KeptInstances.empty());
    EXPECT_TRUE(field->Drawing->KeptParts.empty());
    EXPECT_TRUE(field->Drawing->Scenery.has_value());
    EXPECT_TRUE(field->Drawing->PreviousScenery.has_value());
    // The capture refreshed the snapshot (a copy keeps the memory's identity).
    ASSERT_EQ(field->Screen().CaptureNumber, capture + 1);
    EXPECT_TRUE(field->Drawing->SnapshotTaken);
    EXPECT_EQ(field->Drawing->VramSnapshot.Identity, field->Drawing->Vram.Identity);
    const std::uint32_t snapshotWrites = field->Drawing->VramSnapshot.WriteCount;

    // The next frame goes on from 0 on the new map, without the old scenery and without a new snapshot.
    ASSERT_EQ(field->Draw(), std::nullopt);
    EXPECT_EQ(field->Frame->FrameId, 1u);
    EXPECT_FALSE(field->Drawing->PreviousScenery.has_value());
    EXPECT_FALSE(field->Drawing->SnapshotTaken);
    EXPECT_EQ(field->Drawing->VramSnapshot.WriteCount, snapshotWrites);
    EXPECT_GT(field->Drawing->Vram.WriteCount, snapshotWrites);
    EXPECT_EQ(MarksOf(field->Frame->SpriteInstances), std::vector<std::int32_t>{field->Frames});
}

TEST(FieldDrawingTest, AFadeOutShowsTheSpritesOfTheLastNormalFrame)
{
    auto field = RunningField();
    // Transition 0 fades the old map out (draw mode 1, whose steps draw no sprites) and changes the map at
    // the fade's end.
    Support::AskForMapChange(field->State(), Destination, 0, 3);
    ASSERT_EQ(field->Draw(), std::nullopt);
    ASSERT_EQ(field->Session().Phase, EFieldPhase::MapChangeOut);
    ASSERT_EQ(field->Session().PhaseDrawMode, 0);
    const std::int32_t lastNormal = field->Frames;
    ASSERT_EQ(MarksOf(field->Frame->SpriteInstances), std::vector<std::int32_t>{lastNormal});

    const std::uint32_t entries = field->Session().EntryCount;
    int fadeFrames = 0;
    while (fadeFrames < 10)
    {
        ASSERT_EQ(field->Draw(), std::nullopt);
        ++fadeFrames;
        ASSERT_EQ(field->Session().PhaseDrawMode, 1) << fadeFrames;
        EXPECT_EQ(field->Frame->Continuous, 0) << fadeFrames;
        if (field->Session().EntryCount != entries)
            break;
        EXPECT_EQ(MarksOf(field->Frame->SpriteInstances), std::vector<std::int32_t>{lastNormal})
            << fadeFrames;
        EXPECT_EQ(SpritePartsOf(*field->Frame), 1u) << fadeFrames;
        EXPECT_EQ(MarksOf(field->Drawing->KeptInstances), std::vector<std::int32_t>{lastNormal})
            << fadeFrames;
    }
    // The frame in which the fade ends enters the new map: its ids start again, and nothing of the old
    // map's sprites is shown or kept.
    ASSERT_NE(field->Session().EntryCount, entries);
    EXPECT_GT(fadeFrames, 1);
    EXPECT_EQ(field->Frame->FrameId, 0u);
    EXPECT_TRUE(MarksOf(field->Frame->SpriteInstances).empty());
    EXPECT_EQ(SpritePartsOf(*field->Frame), 0u);
    EXPECT_TRUE(field->Drawing->KeptInstances.empty());
}

TEST(FieldDrawingTest, APausedFrameContinuesWithTheKeptSpritesAndTheParitysPausePicture)
{
    struct FCase
    {
        std::uint8_t Parity;
        std::int32_t Row; // where the picture's top row goes: its y + 100 or + 356
    };
    for (const FCase c : {FCase{1, 2 + 100}, FCase{0, 2 + 356}, FCase{3, 2 + 100}})
    {
        auto field = RunningField();
        field->Drawing->Tables.PausePicture = {4, 2, 3, 2, {1, 2, 3, 4, 5, 6}};
        // The frame that reads Start still runs; the next pauses the field before its tick, so that the
        // parity stays as the test left it.
        ASSERT_EQ(field->Draw(StartButton), std::nullopt);
        ASSERT_EQ(field->Session().PhaseDrawMode, 0);
        const std::int32_t lastNormal = field->Frames;
        const std::uint32_t id = field->Frame->FrameId;
        field->State().FrameParity = c.Parity;
        field->Drawing->Vram.DefaultTag = CallersTag;
        ASSERT_EQ(field->Draw(), std::nullopt);
        ASSERT_EQ(field->Session().PhaseDrawMode, 2);
        const std::string name = "parity " + std::to_string(c.Parity);
        EXPECT_EQ(field->Frame->FrameId, id + 1) << name;
        EXPECT_EQ(field->Frame->Continuous, 1) << name;
        EXPECT_EQ(MarksOf(field->Frame->SpriteInstances), std::vector<std::int32_t>{lastNormal}) << name;

        const FVram& vram = field->Drawing->Vram;
        EXPECT_EQ(RowAt(vram, 140, c.Row, 3), (std::vector<std::uint16_t>{1, 2, 3})) << name;
        EXPECT_EQ(RowAt(vram, 140, c.Row + 1, 3), (std::vector<std::uint16_t>{4, 5, 6})) << name;
        EXPECT_EQ(TagAt(vram, 140, c.Row), FieldVramTag::FrameImages) << name;
        const std::int32_t otherRow = c.Row == 102 ? 358 : 102;
        EXPECT_EQ(RowAt(vram, 140, otherRow, 3), (std::vector<std::uint16_t>{0, 0, 0})) << name;
        EXPECT_EQ(vram.DefaultTag, CallersTag) << name;
    }
}

TEST(FieldDrawingTest, TheDrawingServesTheSessionsEntryAndFramesWithoutAGearSource)
{
    // The drawing as the host gives it to the session: its services make the actor model system and the
    // gear source, and it is the frame's sink. (Without the party's sprite files: the fixture's disc has
    // none.)
    Support::FFieldArchiveSpec spec = Support::MakeSmallestMapSpec();
    spec.Sections[FieldArchiveSection::Sprites] =
        Support::WriteSpriteSection({Support::MakeWalkerSpriteSpec()});
    FDrawnField field(Support::WriteFieldArchive(spec));
    field.Field.Environment.Drawing = field.Drawing.get();
    field.Field.Environment.PartySprites = nullptr;
    field.Enter();
    EXPECT_NE(field.Session().GearSource, nullptr);
    EXPECT_NE(dynamic_cast<FFieldSprites*>(field.Session().ActorModels.get()), nullptr);
    field.Build();
    ASSERT_GT(field.DrawUntilRunning(), 0);
    for (int frame = 0; frame < 8; ++frame)
        ASSERT_EQ(field.Draw(0x2000), std::nullopt) << frame; // the player walks right
    EXPECT_EQ(field.Drawing->Draws, field.Frames);
    // The walker's cells came through the sprite engine.
    const auto& pieces = field.Drawing->Vram.SourceMap.Pieces;
    EXPECT_TRUE(std::any_of(pieces.begin(), pieces.end(),
                            [](const FVramSourcePiece& piece)
                            { return piece.Source->Tag == FieldVramTag::SpriteCells; }));
}

// ---------------------------------------------------------------------------------------------------------
// Settings

TEST(FieldDrawingTest, TheGearSettingMakesThePerformersOnceAndFalseClearsTheParticlesDecisions)
{
    FDrawnField field;
    FFieldDrawing& drawing = *field.Drawing;
    drawing.EffectDecisions.fill(2);
    drawing.EffectAnchors.fill({1, -2, 3});

    drawing.EnableGearPerformers(1); // "outside_cutscenes"
    ASSERT_NE(drawing.GearPerformers, nullptr);
    const FGearPerformers* made = drawing.GearPerformers.get();
    EXPECT_FALSE(drawing.GearModelsInScenes);
    EXPECT_EQ(drawing.EffectDecisions[63], 2);

    drawing.EnableGearPerformers(2); // "true"
    EXPECT_EQ(drawing.GearPerformers.get(), made);
    EXPECT_TRUE(drawing.GearModelsInScenes);
    EXPECT_EQ(drawing.EffectAnchors[0], (std::array<std::int32_t, 3>{1, -2, 3}));

    drawing.EnableGearPerformers(0); // "false"
    EXPECT_EQ(drawing.GearPerformers, nullptr);
    EXPECT_FALSE(drawing.GearModelsInScenes);
    EXPECT_TRUE(std::all_of(drawing.EffectDecisions.begin(), drawing.EffectDecisions.end(),
                            [](std::uint8_t decision) { return decision == 0; }));
    EXPECT_TRUE(std::all_of(drawing.EffectAnchors.begin(), drawing.EffectAnchors.end(),
                            [](const std::array<std::int32_t, 3>& anchor)
                            { return anchor == std::array<std::int32_t, 3>{}; }));

    drawing.EnableSpriteSlots(1);
    ASSERT_NE(drawing.DetailedPilots, nullptr);
    const FDetailedPilots* pilots = drawing.DetailedPilots.get();
    drawing.EnableSpriteSlots(1);
    EXPECT_EQ(drawing.DetailedPilots.get(), pilots);
    drawing.EnableSpriteSlots(0);
    EXPECT_EQ(drawing.DetailedPilots, nullptr);
}

// ---------------------------------------------------------------------------------------------------------
// Errors

TEST(FieldDrawingTest, EachErrorOfTheFrameIsPassedThroughUnchangedWithTheCallersTag)
{
    struct FCase
    {
        std::string Name;
        std::function<void(FDrawnField&)> Arrange;
        std::string Expected; // empty: the session's own answer to a frame without samples
        bool WithoutSamples = false;
    };
    const std::vector<FCase> cases = {
        {"the step's", [](FDrawnField&) {}, "", true},
        {"the sprite children's",
         [](FDrawnField& field)
         { field.Drawing->FaultAtDraw = "a sprite's model at 12: the model is cut short"; },
         "a sprite's model at 12: the model is cut short"},
        {"the shown image's",
         [](FDrawnField& field) {
             field.Screen().ShownImage = {1, 9999, 0};
         },
         "the disc lacks field image file 9999"},
        {"the portraits'",
         [](FDrawnField& field) {
             field.State().FacePortraits[1] = {300, 0, 5};
         },
         "portrait 300 has no faces' files"},
    };
    for (const FCase& c : cases)
    {
        auto field = RunningField();
        c.Arrange(*field);
        field->Drawing->Vram.DefaultTag = CallersTag;
        std::string expected = c.Expected;
        FOptionalError error;
        if (c.WithoutSamples)
        {
            const FOptionalError own = field->Session().StepFrame({}, nullptr);
            ASSERT_TRUE(own) << c.Name;
            expected = own->What();
            error = field->Drawing->DrawFrame(field->Session(), {}, 0, *field->Frame, nullptr);
        }
        else
            error = field->Draw();
        ASSERT_TRUE(error) << c.Name;
        EXPECT_EQ(error->What(), expected) << c.Name;
        EXPECT_EQ(field->Drawing->Vram.DefaultTag, CallersTag) << c.Name;
        EXPECT_EQ(field->Drawing->CurrentFrame, nullptr) << c.Name;
        EXPECT_EQ(field->Drawing->CurrentSession, nullptr) << c.Name;
    }
}

TEST(FieldDrawingTest, ASceneryThatCannotBeBuiltLeavesTheDrawingWithoutAMap)
{
    FDrawnField field;
    field.Enter();
    // A model bounds entry that names an actor the map does not define.
    FActorModelBounds bounds;
    bounds.Actor = 7;
    field.Session().Map->ActorModelBounds.push_back(bounds);
    field.Drawing->Vram.DefaultTag = CallersTag;
    const FOptionalError error = BuildFieldScenery(*field.Drawing, field.Session());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->What(), "the map's scenery cannot be built: actor 7: the map lacks its definition");
    EXPECT_EQ(field.Drawing->Vram.DefaultTag, CallersTag);
    EXPECT_FALSE(field.Drawing->Scenery.has_value());
    const FOptionalError frame = field.Draw();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->What(), "the field's drawing has no map");
}

// ---------------------------------------------------------------------------------------------------------
// What the build and a frame write

// The scene of the build's and the frame's writes, each laid over part of the one before it in the order
// they must come, eight rows high so that a person sees them (the checks read their first rows):
//
// The build, on rows 256-263 from x 16: the map's TIM image (blue), the build's request (red), the map's
// first sprite image (green), the sprite engine's pending cell (yellow), the late request (magenta); a
// second TIM image over the end of the palette row at y 240 (cyan).
//
// The frame, on rows 280-287 from x 8: the step's request (orange), the map's second sprite image written
// again by the refresh the step asks for (grey-green; the reviewed picture asks for none, so there the
// request covers it), the step's late request (pink), the step's sprite cell (violet), the line scroll's
// copy (white to grey), the row fade's palette (the saved block's first row at half brightness, the others
// as saved); the palette rows at y 251 with the blocks whose masks share a bit with the camera's lock mask
// zero (in the reviewed picture blocks 2 and 5, x 32-47 and 80-95).
struct FSceneColours
{
    static std::uint16_t TimA(int i, int j) { return Rgb(4 + j, 8 + i / 4, 31); }
    static std::uint16_t Request(int, int j) { return Rgb(31, 4 + j, 4); }
    static std::uint16_t SpriteA(int i, int j) { return Rgb(2, 16 + i / 4, 4 + j); }
    static std::uint16_t Cell(int, int j) { return Rgb(31, 28, 2 + j); }
    static std::uint16_t Late(int i, int) { return Rgb(28, 2, 24 + i / 16); }
    static std::uint16_t TimB(int i, int) { return Rgb(2, 28, 28 - i); }
    static std::uint16_t FrameRequest(int, int j) { return Rgb(31, 16 + j, 0); }
    static std::uint16_t SpriteB(int i, int j) { return Rgb(12, 20 + i / 8, 12 + j); }
    static std::uint16_t FrameLate(int, int j) { return Rgb(31, 12, 20 + j); }
    static std::uint16_t FrameCell(int i, int) { return Rgb(16 + i / 8, 4, 28); }
    static std::uint16_t Scroll(int i, int) { return Rgb(31 - i / 4, 31 - i / 4, 31 - i / 4); }
    static std::uint16_t Saved(int i, int j) { return Rgb(30 - i / 4, 6 + 2 * j, 10 + i / 8); }
};

constexpr std::int32_t BuildRow = 256;
constexpr std::int32_t FrameRow = 280;
constexpr std::int32_t ScrollSourceX = 400;
constexpr std::int32_t ScrollSourceY = 296;
constexpr std::int32_t SavedX = 400;
constexpr std::int32_t SavedY = 304;

// The scene's images and queues: the map's archive images before the entry, the build's queues, and the
// frame's writes (those of the step at its first sprite).
class FScene
{
  public:
    explicit FScene(bool refresh) : Refresh(refresh)
    {
        using C = FSceneColours;
        Field.Field.Images.Images = {Painted(16, BuildRow, 64, 8, C::TimA), Painted(280, 240, 16, 8, C::TimB),
                                     Painted(48, BuildRow, 64, 8, C::SpriteA),
                                     Painted(16, FrameRow, 64, 8, C::SpriteB)};
        Field.Field.Images.TimImageCount = 2;
        Field.Enter();

        FFieldDrawing& drawing = *Field.Drawing;
        for (std::size_t k = 0; k < 32; ++k)
            drawing.Tables.PaletteRow[k] = Rgb(static_cast<int>(k), 31 - static_cast<int>(k), 16);
        for (std::size_t k = 0; k < 16; ++k)
            drawing.SavedClut[k] = Rgb(31, 2 * static_cast<int>(k), 31 - 2 * static_cast<int>(k));
        drawing.Tables.CompassLayout.PaletteRowMasks = {0x0100, 0x0200, 0x0006, 0x0400,
                                                        0x0800, 0x0014, 0,      0x1000};

        FFieldScreen& screen = Field.Screen();
        screen.Requests.push_back(
            UploadRequest(32, BuildRow, 64, 8, static_cast<std::uint32_t>(screen.PixelBuffer.size())));
        const FVramImage request = Painted(32, BuildRow, 64, 8, C::Request);
        screen.PixelBuffer.insert(screen.PixelBuffer.end(), request.Units.begin(), request.Units.end());
        QueueLateUpload(screen, Painted(80, BuildRow, 64, 8, C::Late));
        const FVramImage cell = Painted(64, BuildRow, 64, 8, C::Cell);
        BuildCellFile = CellFileOf(cell);
        Field.Engine().CellQueue.push_back(CellUploadOf(cell, BuildCellFile));
    }

    void Build() { Field.Build(); }

    // The frame's writes: the step queues its request, refresh, late request and cell; the line scroll
    // and the row fade (its palette saved and its first row scaled to half) are set up before the frame.
    FOptionalError Draw()
    {
        using C = FSceneColours;
        FFieldDrawing& drawing = *Field.Drawing;
        drawing.Vram.Upload(Painted(ScrollSourceX, ScrollSourceY, 64, 8, C::Scroll));
        drawing.Vram.Upload(Painted(SavedX, SavedY, 64, 8, C::Saved));
        FFieldScreen& screen = Field.Screen();
        screen.LineScrolls = {MakeLineScroll(ScrollSourceX, ScrollSourceY, 64, 8, 1, 64, FrameRow, 0)};
        FVramRequest save;
        save.Kind = 5;
        save.X = SavedX;
        save.Y = SavedY;
        save.Width = 64;
        save.Height = 8;
        ExecuteVramRequest(drawing, screen, save);
        FVramRequest scale;
        scale.Kind = 6;
        scale.Row = 0;
        scale.Factor = 16;
        ExecuteVramRequest(drawing, screen, scale);
        screen.RowFade = {80, FrameRow, 64, 8};
        screen.RowFadePending = true;

        const FVramImage cell = Painted(48, FrameRow, 64, 8, C::FrameCell);
        FrameCellFile = CellFileOf(cell);
        Field.Drawing->DuringStep = [this, cell](FFieldDrawing&, FFieldSession& session)
        {
            FFieldScreen& stepScreen = session.State.Screen;
            stepScreen.QueueImageUpload(Painted(8, FrameRow, 64, 8, C::FrameRequest));
            if (Refresh)
                stepScreen.RequestTextureRefresh();
            QueueLateUpload(stepScreen, Painted(32, FrameRow, 64, 8, C::FrameLate));
            session.ActorModels->Engine().CellQueue.push_back(CellUploadOf(cell, FrameCellFile));
        };
        return Field.Draw();
    }

    FDrawnField Field;
    bool Refresh;
    FSpriteFile BuildCellFile;
    FSpriteFile FrameCellFile;
};

TEST(FieldDrawingTest, TheBuildWritesItsImagesQueuesAndCellsInOrderWithTheirTags)
{
    FScene scene(false);
    FFieldDrawing& drawing = *scene.Field.Drawing;
    drawing.Vram.DefaultTag = CallersTag;
    const std::size_t queued = scene.Field.Screen().Requests.size();
    scene.Build();
    const FVram& vram = drawing.Vram;
    EXPECT_EQ(vram.DefaultTag, CallersTag);

    using C = FSceneColours;
    struct FSpot
    {
        std::string Name;
        std::int32_t X;
        std::int32_t Y;
        std::uint16_t Texel;
        std::uint8_t Tag;
    };
    const std::vector<FSpot> spots = {
        {"the palette row", 256, 240, drawing.Tables.PaletteRow[0], FieldVramTag::Scenery},
        {"the palette row under the TIM image", 279, 240, drawing.Tables.PaletteRow[23],
         FieldVramTag::Scenery},
        {"the TIM image over the palette row", 280, 240, C::TimB(0, 0), FieldVramTag::Step},
        {"the TIM image", 16, BuildRow, C::TimA(0, 0), FieldVramTag::Step},
        {"the request over the TIM image", 32, BuildRow, C::Request(0, 0), FieldVramTag::Step},
        {"the sprite image over the request", 48, BuildRow, C::SpriteA(0, 0), FieldVramTag::Step},
        {"the cell over the sprite image", 64, BuildRow, C::Cell(0, 0), FieldVramTag::SpriteCells},
        {"the late request over the cell", 80, BuildRow, C::Late(0, 0), FieldVramTag::Step},
        {"the late request past the cell", 130, BuildRow + 7, C::Late(50, 7), FieldVramTag::Step},
    };
    for (const FSpot& spot : spots)
    {
        EXPECT_EQ(TexelAt(vram, spot.X, spot.Y), spot.Texel) << spot.Name;
        EXPECT_EQ(TagAt(vram, spot.X, spot.Y), spot.Tag) << spot.Name;
    }
    // The build leaves the queue to the frame step, which empties it.
    EXPECT_EQ(scene.Field.Screen().Requests.size(), queued);
    EXPECT_TRUE(scene.Field.Engine().CellQueue.empty());
}

TEST(FieldDrawingTest, TheBuildTakesTheSessionsCountsAndReleasesWhatTheOldMapHeld)
{
    FDrawnField field;
    field.Enter();
    FFieldDrawing& drawing = *field.Drawing;
    field.Screen().RequestTextureRefresh();
    field.State().GearTextureGeneration = 5;
    drawing.FrameCounter = 40;
    drawing.CutsceneDetector = {true, 6, true};
    field.Build();
    EXPECT_EQ(drawing.EntryCountSeen, field.Session().EntryCount);
    EXPECT_EQ(drawing.TextureRefreshSeen, field.Screen().TextureRefreshCount);
    EXPECT_EQ(drawing.GearTextureGenerationSeen, 5u);
    EXPECT_EQ(drawing.FrameCounter, 0u);
    // The scene and camera flags are cleared; the free frames are not.
    EXPECT_EQ(drawing.CutsceneDetector, (FCutsceneDetector{false, 6, false}));
    ASSERT_TRUE(drawing.Scenery.has_value());
}

TEST(FieldDrawingTest, TheMoveSettingsLiftTheSpriteImagesRowsAtTheBuildAndAtARefresh)
{
    // A sprite image in the last 32 rows, whose non-zero texels the lift gives the low bits of each channel.
    const std::uint16_t texel = Rgb(16, 8, 4);
    const std::uint16_t lifted = texel | 0x0C63;
    for (const std::uint16_t setting : {std::uint16_t{0}, std::uint16_t{1}})
    {
        const std::string name = "move settings word 1 = " + std::to_string(setting);
        FDrawnField field;
        field.Field.Images.Images = {Flat(8, 500, 4, 1, texel)};
        field.Enter();
        field.State().MoveSettings[1] = setting;
        field.Build();
        const std::uint16_t expected = setting != 0 ? lifted : texel;
        EXPECT_EQ(TexelAt(field.Drawing->Vram, 9, 500), expected) << name;

        // Written over, the image comes back only in a frame after a refresh was asked for.
        field.Drawing->Vram.UploadUntracked(Flat(8, 500, 4, 1, 0));
        ASSERT_EQ(field.Draw(), std::nullopt) << name;
        EXPECT_EQ(TexelAt(field.Drawing->Vram, 9, 500), 0) << name;
        field.Screen().RequestTextureRefresh();
        ASSERT_EQ(field.Draw(), std::nullopt) << name;
        EXPECT_EQ(TexelAt(field.Drawing->Vram, 9, 500), expected) << name;
        EXPECT_EQ(TagAt(field.Drawing->Vram, 9, 500), FieldVramTag::Step) << name;
    }
}

TEST(FieldDrawingTest, AFramesWritesComeInTheirOrderWithTheirTags)
{
    FScene scene(true);
    scene.Build();
    FFieldDrawing& drawing = *scene.Field.Drawing;
    drawing.Vram.DefaultTag = CallersTag;
    ASSERT_EQ(scene.Draw(), std::nullopt);
    ASSERT_EQ(scene.Field.Session().PhaseDrawMode, 0);
    const FVram& vram = drawing.Vram;
    EXPECT_EQ(vram.DefaultTag, CallersTag);

    using C = FSceneColours;
    const std::uint16_t halfSaved = Rgb((30 - 16 / 4) / 2, 6 / 2, (10 + 16 / 8) / 2);
    struct FSpot
    {
        std::string Name;
        std::int32_t X;
        std::int32_t Y;
        std::uint16_t Texel;
        std::optional<std::uint8_t> Tag;
    };
    const std::vector<FSpot> spots = {
        {"the step's request", 8, FrameRow, C::FrameRequest(0, 0), FieldVramTag::Step},
        {"the refreshed sprite image over the request", 16, FrameRow, C::SpriteB(0, 0), FieldVramTag::Step},
        {"the late request over the sprite image", 32, FrameRow, C::FrameLate(0, 0), FieldVramTag::Step},
        {"the cell over the late request", 48, FrameRow, C::FrameCell(0, 0), FieldVramTag::SpriteCells},
        {"the line scroll's copy over the cell", 64, FrameRow + 1, C::Scroll(0, 1), std::nullopt},
        {"the row fade's scaled row over the copy", 96, FrameRow, halfSaved, FieldVramTag::Step},
        {"the row fade's saved rows", 81, FrameRow + 3, C::Saved(1, 3), FieldVramTag::Step},
    };
    for (const FSpot& spot : spots)
    {
        EXPECT_EQ(TexelAt(vram, spot.X, spot.Y), spot.Texel) << spot.Name;
        if (spot.Tag)
        {
            EXPECT_EQ(TagAt(vram, spot.X, spot.Y), spot.Tag) << spot.Name;
        }
    }
}

TEST(FieldDrawingTest, ThePaletteRowsZeroTheBlocksWhoseMaskSharesABitWithTheLockMask)
{
    struct FCase
    {
        std::uint8_t LockMask;
        std::array<bool, 8> Zero;
    };
    // Masks: 1, 2, 0x0100 (no bit a lock mask has), 3, 0, 0xFF, 0xFF00, 0x80.
    const FCase cases[] = {
        {0x00, {false, false, false, false, false, false, false, false}},
        {0x01, {true, false, false, true, false, true, false, false}},
        {0x82, {false, true, false, true, false, true, false, true}},
        {0xFF, {true, true, false, true, false, true, false, true}},
    };
    for (const FCase& c : cases)
    {
        const std::string name = "lock mask " + std::to_string(c.LockMask);
        auto field = RunningField();
        FFieldDrawing& drawing = *field->Drawing;
        drawing.Tables.CompassLayout.PaletteRowMasks = {1, 2, 0x0100, 3, 0, 0xFF, 0xFF00, 0x80};
        for (std::size_t k = 0; k < 16; ++k)
            drawing.SavedClut[k] = static_cast<std::uint16_t>(0x1000 + k);
        field->State().Camera.LockMask = c.LockMask;
        ASSERT_EQ(field->Draw(), std::nullopt) << name;
        ASSERT_EQ(field->State().Camera.LockMask, c.LockMask) << name;
        for (std::size_t block = 0; block < 8; ++block)
        {
            const std::vector<std::uint16_t> texels =
                RowAt(drawing.Vram, static_cast<std::int32_t>(16 * block), 251, 16);
            std::vector<std::uint16_t> expected(16, 0);
            if (!c.Zero[block])
                expected.assign(drawing.SavedClut.begin(), drawing.SavedClut.end());
            EXPECT_EQ(texels, expected) << name << ", block " << block;
        }
        EXPECT_EQ(TagAt(drawing.Vram, 0, 251), FieldVramTag::FrameImages) << name;
        EXPECT_EQ(RowAt(drawing.Vram, 128, 251, 1), std::vector<std::uint16_t>{0}) << name;
    }
}

TEST(FieldDrawingTest, TheRowFadeWritesOnlyARectangleThatTheLastPaletteSaveFills)
{
    // The save holds 16 x 2 texels; the script's rectangle is the screen's, whatever it asks for.
    struct FCase
    {
        std::array<std::int16_t, 4> Rect;
        bool Written;
    };
    const FCase cases[] = {
        {{600, 320, 16, 2}, true},         {{600, 320, 32, 1}, true}, // as many texels, another shape
        {{600, 320, 8, 1}, true},                                     // fewer
        {{600, 320, 16, 3}, false},                                   // one row more than the save holds
        {{600, 320, 32767, 32767}, false},                            // far more
        {{600, 320, 0, 2}, false},         {{600, 320, -4, 2}, false}, {{600, 320, 16, -2}, false},
    };
    for (const FCase& c : cases)
    {
        const std::string name = "rectangle " + std::to_string(c.Rect[2]) + " x " + std::to_string(c.Rect[3]);
        auto field = RunningField();
        FFieldDrawing& drawing = *field->Drawing;
        FFieldScreen& screen = field->Screen();
        drawing.Vram.Upload(Painted(700, 320, 16, 2, [](int i, int j) { return Rgb(i, j, 9); }));
        drawing.Vram.UploadUntracked(Flat(600, 320, 40, 3, 0x7FFF));
        FVramRequest save;
        save.Kind = 5;
        save.X = 700;
        save.Y = 320;
        save.Width = 16;
        save.Height = 2;
        ExecuteVramRequest(drawing, screen, save);
        ASSERT_EQ(drawing.ClutTarget.Units.size(), 32u) << name;
        screen.RowFade = c.Rect;
        screen.RowFadePending = true;
        Support::FScopedLogCapture log;
        ASSERT_EQ(field->Draw(), std::nullopt) << name;
        ASSERT_TRUE(screen.RowFadeDrawn) << name;
        // The drawing hands the video memory no image that holds fewer texels than its rectangle.
        for (const std::string& line : log.TakeLines())
            EXPECT_EQ(line.find("refused"), std::string::npos) << name << ": " << line;

        const std::int32_t width = c.Written ? c.Rect[2] : 0;
        for (std::int32_t i = 0; i < 40; ++i)
        {
            const std::int32_t k = i < width ? i : -1;
            const std::uint16_t expected = k >= 0 ? Rgb(k % 16, k / 16, 9) : std::uint16_t{0x7FFF};
            ASSERT_EQ(TexelAt(drawing.Vram, 600 + i, 320), expected) << name << ", x " << 600 + i;
        }
        // The rows below the rectangle's hold the save's next texels only where it reaches.
        const bool second = c.Written && c.Rect[3] == 2;
        EXPECT_EQ(TexelAt(drawing.Vram, 600, 321), second ? Rgb(0, 1, 9) : std::uint16_t{0x7FFF}) << name;
        EXPECT_EQ(TexelAt(drawing.Vram, 600, 322), 0x7FFF) << name;
    }
}

TEST(FieldDrawingTest, VideoMemoryAfterABuildAndAFrameMatchesItsReviewedPicture)
{
    FScene scene(false);
    scene.Build();
    scene.Field.State().Camera.LockMask = 0x06; // blocks 2 (mask 6) and 5 (mask 0x14) zero
    ASSERT_EQ(scene.Draw(), std::nullopt);
    ASSERT_EQ(scene.Field.Session().PhaseDrawMode, 0);
    const FRgbaImage picture =
        Support::VramRectToRgba(scene.Field.Drawing->Vram, {0, 236, 320, 56}, PixelKindDirect);
    const FOptionalError difference = Support::CompareWithReviewedPicture(
        picture, std::filesystem::path(VARNOTH_REVIEWED_PICTURES) / "field-drawing-vram.png",
        "field-drawing-vram", testing::TempDir());
    EXPECT_FALSE(difference) << difference->What();
}

} // namespace
} // namespace Varnoth
