// The sprite actors' drawing: the screen limits and the wide view, the draw modes of the extra draws and
// their depth keys, the two halves of animations -34 and -33, actors that are not drawn, the scales, the
// depth key, the ladder anchor, the fog's tint, the spawned sprites of the engine, gear actors, the tick
// rules and the fault texts.

#include "core/field/FieldState.h"

#include "tests/support/field/FakeFieldDrawing.h"
#include "tests/support/field/FieldFixtures.h"
#include "tests/support/field/FixedUnits.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

using Test::Fixed;

// The script states' two tints, and the sprite's colour word (red | green << 8 | blue << 16) for each.
constexpr std::array<std::uint8_t, 3> TintA{10, 20, 30};
constexpr std::array<std::uint8_t, 3> TintB{40, 50, 60};
constexpr std::uint32_t ColourA = 0x1E140A;
constexpr std::uint32_t ColourB = 0x3C3228;

// The rotation by a quarter turn about x: a point (0, y, 0) lies y further from the camera.
constexpr std::array<std::int16_t, 9> QuarterTurnX{4096, 0, 0, 0, 0, -4096, 0, 4096, 0};
constexpr std::array<std::int16_t, 9> IdentityMatrix{4096, 0, 0, 0, 4096, 0, 0, 0, 4096};

// Every view the identity; the camera's distance 256 and elevation 0 (the anchor is the actor's origin),
// the wide view's fix off. An actor record at (x, y, 512) with the identity rotation is seen at
// (160 + x / 2, 112 + y / 2), rounded down (the projection 256 / 512 is 0x8000 exactly), at depth 512:
// depth key 512 / 16 - 2 = 30.
struct FSpriteActorField
{
    explicit FSpriteActorField(std::uint32_t actors = 1) : Field({}, actors)
    {
        Field.WithModels();
        for (FFixedTransform& view : Views)
            view = FFixedTransform::Identity();
        State().Camera.Distance = 256;
        State().Camera.Elevation = 0;
        State().FixFlags[FieldFixActorsRunInWideView] = 0;
        State().SpriteActorView = FFixedTransform::Identity();
        Engine().ExtraSteps = 0; // one AdvanceWait counts a wait down by one
    }

    FFieldState& State() { return *Field.State; }
    FSpriteEngine& Engine() { return Field.Models.SpriteEngine; }
    FFieldActorScript& Script(std::int32_t a) { return State().ActorScripts[static_cast<std::size_t>(a)]; }
    FFieldActor& Record(std::int32_t a) { return State().Actors[static_cast<std::size_t>(a)]; }

    // Actor a drawn through the actor model system (kind flags 0x40) at (x, y, z) with the rotation, its
    // drawn position elsewhere until the drawing takes its position; its script state at its defaults
    // with the two tints and an extra-draw height of 50; its sprite set up at the origin with a wait of
    // 10 and its group mark set.
    FSprite& SpriteActor(std::int32_t a, std::int32_t x, std::int32_t y, std::int32_t z,
                         const std::array<std::int16_t, 9>& matrix = IdentityMatrix)
    {
        FFieldActor& record = Record(a);
        record.Flags = FieldActorDrawnBySystem;
        record.Position = {x, y, z};
        record.DrawnPosition = {9999, 9999, 9999};
        record.Matrix = matrix;
        FFieldActorScript& script = Script(a);
        ResetActorScriptState(script, 50);
        script.SetAnimation(0);
        for (std::int32_t c = 0; c < 3; ++c)
        {
            script.SetTintA(c, TintA[static_cast<std::size_t>(c)]);
            script.SetTintB(c, TintB[static_cast<std::size_t>(c)]);
        }
        return SpriteOf(a);
    }
    FSprite& SpriteOf(std::int32_t a)
    {
        FActorSpriteRequest request;
        request.Actor = a;
        EXPECT_TRUE(Field.Models.CreateSprite(request));
        FSprite& sprite = *Field.Models.Sprite(a);
        sprite.Wait = 10;
        sprite.GroupMark = 1;
        return sprite;
    }

    FOptionalError Draw() { return State().DrawSpriteActors(Views, &Sink); }

    Support::FFieldStateFixture Field;
    std::array<FFixedTransform, 6> Views{};
    Support::FRecordingDrawSink Sink;
};

TEST(SpriteActors, AreOnScreenWithin39PixelsLeftAnd9AboveTheScreen)
{
    // Seen at (160 + x / 2, 112 + y / 2): on screen while y + 9 < 323 and x + 39 < 399, unsigned.
    const struct
    {
        std::int32_t X, Y;
        bool On;
    } cases[] = {
        {-400, 0, false}, // x -40
        {-398, 0, true},  // x -39
        {398, 0, true},   // x 359
        {400, 0, false},  // x 360
        {0, -242, true},  // y -9
        {0, -244, false}, // y -10
        {0, 402, true},   // y 313
        {0, 404, false},  // y 314
    };
    for (const auto& c : cases)
    {
        FSpriteActorField field;
        field.SpriteActor(0, c.X, c.Y, 512);
        // The bit starts the other way, beside a bit of its own that stays.
        field.Script(0).SetStatusFlags(c.On ? 0x210u : 0x010u);
        ASSERT_FALSE(field.Draw());
        EXPECT_EQ(field.Script(0).StatusFlags(), c.On ? 0x010u : 0x210u) << c.X << ", " << c.Y;
        EXPECT_EQ(field.Record(0).DrawnPosition, (FLongVector{c.X, c.Y, 512})) << c.X << ", " << c.Y;
        // Off screen or not, the sprite is drawn.
        EXPECT_EQ(field.Sink.Draws.size(), 1u) << c.X << ", " << c.Y;
    }
}

TEST(SpriteActors, CountOnScreenThroughTheWideViewWithItsFix)
{
    // x + 305 < 931 through the wide view (SpriteActorView while its switch is set, else view 0 again).
    const struct
    {
        bool Fix;
        std::uint8_t ViewOn;
        std::int32_t ViewX; // the wide view's translation x
        std::int32_t X;     // the actor's x
        bool On;
    } cases[] = {
        {true, 0, 0, -930, true},     // x -305
        {true, 0, 0, -932, false},    // x -306
        {false, 0, 0, -930, false},   // the fix off
        {true, 0, 0, 930, true},      // x 625
        {true, 0, 0, 932, false},     // x 626
        {true, 1, -530, -400, true},  // -40 in view 0, -305 in the wide view
        {true, 1, -532, -400, false}, // -306 in the wide view
        {true, 0, -532, -400, true},  // the switch off: -40 through view 0 again
        {true, 1, 2000, -398, true},  // on screen in view 0 already
    };
    for (const auto& c : cases)
    {
        FSpriteActorField field;
        field.State().FixFlags[FieldFixActorsRunInWideView] = c.Fix ? 1 : 0;
        field.State().SpriteActorViewOn = c.ViewOn;
        field.State().SpriteActorView.Translation = {c.ViewX, 0, 0};
        field.SpriteActor(0, c.X, 0, 512);
        ASSERT_FALSE(field.Draw());
        EXPECT_EQ(field.Script(0).StatusFlags() & ActorStatus::OffScreen, c.On ? 0u : ActorStatus::OffScreen)
            << c.Fix << " " << int{c.ViewOn} << " " << c.ViewX << " " << c.X;
    }
}

struct FExpectedDraw
{
    std::uint8_t Mode = 0;
    std::int32_t DepthKey = 0;
    std::int32_t Value = 0;
    std::uint32_t Colour = 0;
};

TEST(SpriteActors, DrawTheExtraDrawsThatTheDrawModeAsksFor)
{
    // The actor turned a quarter about x at (0, 0, 512); elevation 30, so the anchor (0, -2 x 10, 0) lies at
    // depth 492: key 30 - 2 = 28. The raised draw's point (0, (h - 10) x 2, 0): h 50 at depth 592, key
    // 37 - 2 = 35; h -30 at depth 432, key 27 - 2 = 25.
    const struct
    {
        std::uint32_t DrawFlags;
        std::int16_t Height;
        std::vector<FExpectedDraw> Draws;
    } cases[] = {
        {0x00, 50, {{0, 28, 0, ColourA}}},  {0x9F, 50, {{0, 28, 0, ColourA}}}, // only bits 0x20 and 0x40 ask
        {0x20, 50, {{1, 35, 50, ColourA}}}, {0x20, -30, {{1, 25, -30, ColourA}}},
        {0x40, 50, {{2, 28, 50, ColourB}}}, {0x60, 50, {{1, 35, 50, ColourA}, {2, 28, 50, ColourB}}},
    };
    for (const auto& c : cases)
    {
        FSpriteActorField field;
        field.State().Camera.Elevation = 30;
        FSprite& sprite = field.SpriteActor(0, 0, 0, 512, QuarterTurnX);
        field.Script(0).SetDrawFlags(c.DrawFlags);
        field.Script(0).SetDrawValue(c.Height);
        ASSERT_FALSE(field.Draw());
        ASSERT_EQ(field.Sink.Draws.size(), c.Draws.size()) << c.DrawFlags;
        for (std::size_t i = 0; i < c.Draws.size(); ++i)
        {
            const auto& draw = field.Sink.Draws[i];
            EXPECT_EQ(draw.Actor, 0);
            EXPECT_EQ(draw.Sprite, &sprite);
            EXPECT_EQ(draw.Record.Mode, c.Draws[i].Mode) << c.DrawFlags << " draw " << i;
            EXPECT_EQ(draw.Record.DepthKey, c.Draws[i].DepthKey) << c.DrawFlags << " draw " << i;
            EXPECT_EQ(draw.Record.Value, c.Draws[i].Value) << c.DrawFlags << " draw " << i;
            EXPECT_EQ(draw.Colour, c.Draws[i].Colour) << c.DrawFlags << " draw " << i;
            EXPECT_EQ(draw.Record.Transform, field.Sink.Draws[0].Record.Transform);
        }
        EXPECT_EQ(sprite.GroupMark, 0) << c.DrawFlags; // the byte flag cleared before the draws
    }
}

TEST(SpriteActors, DrawAnimationsMinus34AndMinus33InTwoHalves)
{
    // Elevation 30 and the quarter turn: the anchor's key is 28, the first half's 28 - 16 = 12. The draw
    // record's rotation is view 2 (the quarter turn) with its columns times 3/4: rows (3072, 0, 0),
    // (0, 0, -3072), (0, 3072, 0); its translation the sprite's place (0, 0, 1000). The point (0, 300, 0)
    // through it lies at depth 1000 + 3072 x 300 / 4096 = 1225: key 1225 / 16 = 76. With a part in anchor
    // group 1 turned a quarter about x, the parts' last transform has the row (0, 0, -3072) and the
    // point lies at depth 1000: key 62.
    const struct
    {
        std::int16_t Animation;
        bool AnchoredPart;
        std::int32_t SecondKey;
    } cases[] = {
        {-34, false, 76},
        {-33, false, 76},
        {-34, true, 62},
    };
    for (const auto& c : cases)
    {
        FSpriteActorField field;
        field.State().Camera.Elevation = 30;
        field.Views[2].Matrix = QuarterTurnX;
        FSprite& sprite = field.SpriteActor(0, 0, 0, 512, QuarterTurnX);
        sprite.Z = Fixed(1000);
        sprite.Flags = 0x0301; // hidden groups 0 and 1, part class 1
        if (c.AnchoredPart)
        {
            sprite.AnchorsPresent = 1;
            sprite.Anchors[1] = FSpriteAnchor{0, 1, 1024, 0, 0};
            sprite.Parts[0].PartFlags = 1;
            sprite.SetBuiltParts(1);
        }
        field.Script(0).SetAnimation(c.Animation);
        field.Script(0).SetDrawFlags(0x60); // the extra draws are not asked for here
        ASSERT_FALSE(field.Draw());
        ASSERT_EQ(field.Sink.Draws.size(), 2u) << c.Animation;
        const auto& first = field.Sink.Draws[0];
        const auto& second = field.Sink.Draws[1];
        EXPECT_EQ(first.Colour, ColourA);
        EXPECT_EQ(first.Flags, 0xEF01u); // the mode word 0xEF00
        EXPECT_EQ(first.Record.DepthKey, 12);
        EXPECT_EQ(first.Record.Mode, 0);
        EXPECT_EQ(first.Record.Transform.Matrix,
                  (std::array<std::int16_t, 9>{3072, 0, 0, 0, 0, -3072, 0, 3072, 0}));
        EXPECT_EQ(first.Record.Transform.Translation, (FLongVector{0, 0, 1000}));
        EXPECT_EQ(second.Colour, ColourB);
        EXPECT_EQ(second.Flags, 0xF701u); // the mode word 0xF700
        EXPECT_EQ(second.Record.DepthKey, c.SecondKey) << c.Animation << " " << c.AnchoredPart;
        EXPECT_EQ(second.Record.Transform, first.Record.Transform);
        EXPECT_EQ(second.Record.Mode, 0);
        EXPECT_EQ(sprite.GroupMark, 1); // left alone by the halves
    }
}

TEST(SpriteActors, DrawNothingForTheNotDrawnFlagOrKindFlag0x20)
{
    const struct
    {
        std::uint16_t Kind;
        std::uint32_t Control;
        std::int16_t Animation;
        std::uint8_t GroupMark; // after the drawing
    } cases[] = {
        {0x40, 0x2000000, 0, 0},   // the byte flag still cleared
        {0x40, 0x2000000, -34, 1}, // the halves skipped whole
        {0x60, 0, 0, 1},           // never reaches the sprite's drawing
    };
    for (const auto& c : cases)
    {
        FSpriteActorField field;
        FSprite& sprite = field.SpriteActor(0, 0, 0, 512);
        field.Record(0).Flags = c.Kind;
        field.Script(0).SetControlFlags(c.Control);
        field.Script(0).SetAnimation(c.Animation);
        field.Script(0).SetFloorAttribute(FloorAttributeBits::Ladder | (3u << 11));
        sprite.Red = sprite.Green = sprite.Blue = 7;
        sprite.Flags = 0x0301;
        ASSERT_FALSE(field.Draw());
        EXPECT_TRUE(field.Sink.Draws.empty()) << c.Kind << " " << c.Animation;
        EXPECT_EQ(sprite.Colour(), 0x070707u) << c.Kind << " " << c.Animation;
        EXPECT_EQ(sprite.Flags, 0x0301u) << c.Kind << " " << c.Animation;
        EXPECT_EQ(sprite.GroupMark, c.GroupMark) << c.Kind << " " << c.Animation;
        // The off-screen bit is written all the same.
        EXPECT_EQ(field.Script(0).StatusFlags() & ActorStatus::OffScreen, 0u);
    }
}

TEST(SpriteActors, ScaleByThreeQuartersAndAGearPilotByFiveQuartersMore)
{
    // View 2 flips z, so the record's rotation is diag(sx, sy, -sz); its translation the sprite's place
    // (5, 6, 7) under view 0. Each scale x 3 >> 2, for character 7 in GearMode then x 5 >> 2.
    const struct
    {
        std::array<std::int16_t, 3> Scale;
        std::uint16_t Character;
        std::uint8_t GearMode;
        std::array<std::int16_t, 3> Diagonal;
    } cases[] = {
        {{4096, 2048, 1000}, 255, 0, {3072, 1536, -750}},
        {{4096, 2048, 1000}, 7, 1, {3840, 1920, -937}}, // 750 x 5 = 3750 >> 2 = 937
        {{4096, 2048, 1000}, 7, 0, {3072, 1536, -750}},
        {{4096, 2048, 1000}, 6, 1, {3072, 1536, -750}},
        {{-1, 1, 5}, 255, 0, {-1, 0, -3}}, // -3 >> 2 = -1, 3 >> 2 = 0, 15 >> 2 = 3
        {{-1, 1, 5}, 7, 2, {-2, 0, -3}},   // -1 x 5 = -5 >> 2 = -2, 3 x 5 = 15 >> 2 = 3
    };
    for (const auto& c : cases)
    {
        FSpriteActorField field;
        field.Views[2].At(2, 2) = -4096;
        field.Views[1].Matrix = QuarterTurnX; // not read
        field.State().GearMode = c.GearMode;
        FSprite& sprite = field.SpriteActor(0, 0, 0, 512);
        sprite.X = Fixed(5);
        sprite.Y = Fixed(6);
        sprite.Z = Fixed(7);
        for (std::int32_t axis = 0; axis < 3; ++axis)
            field.Script(0).SetScale(axis, c.Scale[static_cast<std::size_t>(axis)]);
        field.Script(0).SetCharacterId(c.Character);
        ASSERT_FALSE(field.Draw());
        ASSERT_EQ(field.Sink.Draws.size(), 1u);
        const FFixedTransform& transform = field.Sink.Draws[0].Record.Transform;
        EXPECT_EQ(transform.Matrix, (std::array<std::int16_t, 9>{c.Diagonal[0], 0, 0, 0, c.Diagonal[1], 0, 0,
                                                                 0, c.Diagonal[2]}))
            << c.Scale[0] << " " << c.Character << " " << int{c.GearMode};
        EXPECT_EQ(transform.Translation, (FLongVector{5, 6, 7}));
    }
}

TEST(SpriteActors, KeyTheirDepthBySixteenthsLessTwoAboveOne)
{
    // The camera's distance 1, the actor at (0, 0, z): depth z. At depth 0 the projection overflows and
    // behind the camera the depth leaves its range: neither is drawn.
    const struct
    {
        std::int32_t Z;
        std::optional<std::int32_t> Key;
    } cases[] = {
        {1, 0}, {16, 1}, {31, 1}, {32, 0}, {47, 0}, {48, 1}, {512, 30}, {0, {}}, {-16, {}},
    };
    for (const auto& c : cases)
    {
        FSpriteActorField field;
        field.State().Camera.Distance = 1;
        field.SpriteActor(0, 0, 0, c.Z);
        ASSERT_FALSE(field.Draw());
        if (!c.Key)
        {
            EXPECT_TRUE(field.Sink.Draws.empty()) << c.Z;
            continue;
        }
        ASSERT_EQ(field.Sink.Draws.size(), 1u) << c.Z;
        EXPECT_EQ(field.Sink.Draws[0].Record.DepthKey, *c.Key) << c.Z;
    }
}

TEST(SpriteActors, OrderALadderClimberFromAboveOrBelowByTheLaddersTurnToTheCamera)
{
    // The quarter turn at (0, 0, 512): the anchor at depth 512 keys 30; (0, 128, 0) at depth 640 keys 38,
    // (0, -128, 0) at depth 384 keys 22. M = NOT((wanted view yaw + ViewAngle - 256) >> 9) - (((attribute
    // >> 11) - 2) AND 7); M AND 7 of 0 or 4 keeps the anchor, else bit 2 of M picks 128.
    constexpr std::uint32_t Ladder = FloorAttributeBits::Ladder;
    const struct
    {
        std::uint16_t Yaw;
        std::int16_t ViewAngle;
        std::uint32_t Attribute;
        std::int32_t Key;
    } cases[] = {
        {0, 0, Ladder | 2u << 11, 30},    // M 0
        {0, 0, Ladder | 3u << 11, 38},    // M -1
        {0, 0, Ladder | 1u << 11, 22},    // M -7
        {0, 0, Ladder | 6u << 11, 30},    // M -4
        {0, 0, 3u << 11, 30},             // no ladder
        {768, 0, Ladder | 2u << 11, 38},  // 512 >> 9 = 1: M -2
        {0, 768, Ladder | 2u << 11, 38},  // the host's view angle adds
        {1792, 0, Ladder | 2u << 11, 30}, // 1536 >> 9 = 3: M -4
        {3328, 0, Ladder | 2u << 11, 22}, // 3072 >> 9 = 6: M -7
        {0, -512, Ladder | 2u << 11, 22}, // -768 >> 9 = -2: M 1
    };
    for (const auto& c : cases)
    {
        FSpriteActorField field;
        field.State().Camera.WantedViewYaw = c.Yaw;
        field.State().ViewAngle = c.ViewAngle;
        field.SpriteActor(0, 0, 0, 512, QuarterTurnX);
        field.Script(0).SetFloorAttribute(c.Attribute);
        ASSERT_FALSE(field.Draw());
        ASSERT_EQ(field.Sink.Draws.size(), 1u);
        EXPECT_EQ(field.Sink.Draws[0].Record.DepthKey, c.Key)
            << c.Yaw << " " << c.ViewAngle << " " << c.Attribute;
    }
}

TEST(SpriteActors, TintByTheFogInsteadOfTheirTints)
{
    // Fog from 256 to 768 at the distance 256: depth-cue A = -(256 x 768 / 512 << 8) / 256 = -384 and
    // B = (768 << 12) / 512 << 12 = 6144 << 12; at the projection 0x8000 the factor is
    // (-384 x 32768 + 6144 x 4096) >> 12 = 3072. The colour (128, 64, 0) goes towards (255, 0, 32) x 16:
    // 128 + (3072 x 2032) >> 16 = 223, 64 + (3072 x -1024) >> 16 = 16, 0 + (3072 x 512) >> 16 = 24. The
    // halves take their tints all the same.
    constexpr std::uint32_t Fogged = 0x1810DF;
    const struct
    {
        std::uint32_t DrawFlags;
        std::int16_t Animation;
        std::vector<std::uint32_t> Colours;
    } cases[] = {
        {0x00, 0, {Fogged}},
        {0x40, 0, {Fogged}},
        {0x60, 0, {Fogged, Fogged}},
        {0x00, -34, {ColourA, ColourB}},
    };
    for (const auto& c : cases)
    {
        FSpriteActorField field;
        FFieldScreen& screen = field.State().Screen;
        screen.FogOn = 1;
        screen.FogNear = 256;
        screen.FogFar = 768;
        screen.FogColours = {128, 64, 0, 255, 0, 32};
        field.SpriteActor(0, 0, 0, 512);
        field.Script(0).SetDrawFlags(c.DrawFlags);
        field.Script(0).SetAnimation(c.Animation);
        ASSERT_FALSE(field.Draw());
        std::vector<std::uint32_t> colours;
        for (const auto& draw : field.Sink.Draws)
            colours.push_back(draw.Colour);
        EXPECT_EQ(colours, c.Colours) << c.DrawFlags << " " << c.Animation;
    }
}

TEST(SpriteActors, SetTheirTintsAndModeWordsWithoutASink)
{
    const struct
    {
        std::uint32_t DrawFlags;
        std::int16_t Animation;
        std::uint32_t Colour;
        std::uint32_t Flags;
    } cases[] = {
        {0x00, 0, ColourA, 0x0301},   {0x40, 0, ColourB, 0x0301},   {0x60, 0, ColourB, 0x0301},
        {0x00, -34, ColourB, 0xF701}, {0x20, -33, ColourB, 0xF701},
    };
    for (const auto& c : cases)
    {
        FSpriteActorField field;
        FSprite& sprite = field.SpriteActor(0, 0, 0, 512);
        sprite.Flags = 0x0301;
        field.Script(0).SetDrawFlags(c.DrawFlags);
        field.Script(0).SetAnimation(c.Animation);
        ASSERT_FALSE(field.State().DrawSpriteActors(field.Views, nullptr));
        EXPECT_EQ(sprite.Colour(), c.Colour) << c.DrawFlags << " " << c.Animation;
        EXPECT_EQ(sprite.Flags, c.Flags) << c.DrawFlags << " " << c.Animation;
    }
}

// A spawned sprite of the engine of the kind, with its part class as a spawn gives it, a model or none,
// the fog flag or not, and the last value; made at (3, 4, 5) at the scale 1.0 without a turn.
FSprite& SpawnedSprite(FSpriteEngine& engine, std::uint32_t kind, const FSpriteFile* model, bool fog,
                       std::uint8_t counted, bool spawned = true)
{
    FSprite& sprite = *engine.CreateSprite();
    if (spawned)
        sprite.OwnerGroup |= SpriteOwnerGroup::Spawned;
    sprite.SetKind(kind);
    sprite.Flags = SpriteKindClass(kind) | SpriteFlags::FreeMotion;
    if (fog)
        sprite.BuildFlags |= 0x40000;
    sprite.Model = model;
    sprite.ModelPos = 0x40;
    sprite.ModelCellsSet = 1;
    sprite.ModelCellAreaX = 640;
    sprite.ModelCellAreaY = 256;
    sprite.ScaleX = sprite.ScaleY = sprite.ScaleZ = 4096;
    sprite.X = Fixed(3);
    sprite.Y = Fixed(4);
    sprite.Z = Fixed(5);
    sprite.Counted = counted;
    return sprite;
}

TEST(SpriteActors, HandTheSpawnedModelsOverAndFailOnSpawnedFrames)
{
    // The part class (kind bits AND 3) decides: 2 a model, handed over when it has its picture; 1 frames of
    // parts, the error with the kind number; 0 nothing to draw.
    const FSpriteFile model;
    const auto text = [](std::uint32_t kind)
    {
        return "a sprite's spawned child of kind " + std::to_string(kind) +
               " is drawn, which the field's sprites never ask for";
    };
    FFixedTransform placed = FFixedTransform::Identity();
    placed.Translation = {3, 4, 5};
    const struct
    {
        std::uint32_t Kind;
        bool HasModel;
        bool Fog;
        std::uint8_t Counted;
        bool Spawned;
        std::string Error;
        bool Child;
    } cases[] = {
        {2, true, true, 1, true, "", true},           {7, true, false, 0, true, "", true},
        {15, true, true, 0, true, "", true},          {2, false, true, 1, true, "", false},
        {0, true, false, 0, true, text(0), false},    {6, false, false, 0, true, text(6), false},
        {13, false, false, 0, true, text(13), false}, {1, true, false, 0, true, "", false},
        {9, true, false, 0, true, "", false},         {0, true, false, 0, false, "", false}, // not a spawn
    };
    for (const auto& c : cases)
    {
        FSpriteActorField field;
        field.SpriteActor(0, 0, 0, 512);
        SpawnedSprite(field.Engine(), c.Kind, c.HasModel ? &model : nullptr, c.Fog, c.Counted, c.Spawned);
        const FOptionalError error = field.Draw();
        EXPECT_EQ(std::string(error.ErrorText()), c.Error) << c.Kind;
        // An error ends the step before the actors are drawn.
        EXPECT_EQ(field.Sink.Draws.size(), c.Error.empty() ? 1u : 0u) << c.Kind;
        ASSERT_EQ(field.Sink.Children.size(), c.Child ? 1u : 0u) << c.Kind;
        if (!c.Child)
            continue;
        FSpriteChildRecord expected;
        expected.Picture = &model;
        expected.PictureOffset = 0x40;
        expected.PlaceSet = 1;
        expected.PlaceX = 640;
        expected.PlaceY = 256;
        expected.Transform = placed;
        expected.Fog = c.Fog ? 0x40000u : 0u;
        expected.Value = c.Counted;
        EXPECT_EQ(field.Sink.Children[0], expected) << c.Kind;
    }
}

TEST(SpriteActors, DrawGearActorsThroughTheFieldDrawingWithARunningCount)
{
    // Actors 0 and 2 gears, 1 a sprite actor, 3 a map model.
    const auto gearField = [](FSpriteActorField& field)
    {
        field.SpriteActor(0, 0, 0, 512);
        field.SpriteActor(1, 0, 0, 512);
        field.SpriteActor(2, 0, 0, 512);
        field.Script(0).SetStatusFlags(ActorStatus::Gear);
        field.Script(2).SetStatusFlags(ActorStatus::Gear);
    };
    {
        FSpriteActorField field(4);
        gearField(field);
        Support::FFakeFieldDrawingServices drawing;
        field.State().Drawing = &drawing;
        ASSERT_FALSE(field.Draw());
        EXPECT_EQ(drawing.GearDraws,
                  (std::vector<Support::FFakeFieldDrawingServices::FGearDraw>{{0, 0}, {2, 1}}));
        ASSERT_EQ(field.Sink.Draws.size(), 1u);
        EXPECT_EQ(field.Sink.Draws[0].Actor, 1);
        // The gears' status is not the sprite drawing's: no off-screen test for them.
        EXPECT_EQ(field.Script(0).StatusFlags(), ActorStatus::Gear);
    }
    {
        FSpriteActorField field(4);
        gearField(field);
        Support::FFakeFieldDrawingServices drawing;
        drawing.GearError = "the gears' drawing: gear 1 is missing";
        field.State().Drawing = &drawing;
        EXPECT_EQ(field.Draw().ErrorText(), "the gears' drawing: gear 1 is missing");
        EXPECT_TRUE(field.Sink.Draws.empty());
    }
    {
        FSpriteActorField field(4);
        gearField(field);
        EXPECT_EQ(
            field.Draw().ErrorText(),
            "the field's gears: gear actor 0 is the gear actor 0 the drawing meets, and there is no model "
            "loaded for it (the original writes into the module's memory)");
    }
}

TEST(SpriteActors, TickTheAnimationsOfActorsOnScreenAndOfSpritesMovedByDirection)
{
    // A ticked sprite's wait of 10 counts down to 9. Off screen is x -400 (seen at -40).
    const struct
    {
        std::uint16_t Kind;
        std::uint32_t Status;
        std::uint32_t Control;
        std::int32_t X;
        bool Ticks;
    } cases[] = {
        {0x40, 0x200, 0, 0, true},        // back on screen this frame
        {0x40, 0, 0, -400, false},        // off screen
        {0x40, 0x400, 0, -400, true},     // off screen with 0x400: 0x600
        {0x40, 0x1000, 0, 0, false},      // on a ladder
        {0x40, 0, 0x1, 0, false},         // held
        {0x60, 0, 0, 0, false},           // kind 0x20: the others' rule
        {0x60, 0x1000000, 0, 0, true},    // moved by its direction
        {0x00, 0x1000000, 0, -400, true}, // a map model's sprite
        {0x00, 0, 0, 0, false},
    };
    for (const auto& c : cases)
    {
        FSpriteActorField field;
        FSprite& sprite = field.SpriteActor(0, c.X, 0, 512);
        field.Record(0).Flags = c.Kind;
        field.Script(0).SetStatusFlags(c.Status);
        field.Script(0).SetControlFlags(c.Control);
        ASSERT_FALSE(field.Draw());
        EXPECT_EQ(sprite.Wait, c.Ticks ? 9 : 10)
            << c.Kind << " " << c.Status << " " << c.Control << " " << c.X;
    }
}

TEST(SpriteActors, NameTheActorOrTheSystemThatTheyLack)
{
    {
        FSpriteActorField field;
        field.SpriteActor(0, 0, 0, 512);
        field.State().ActorModels = nullptr;
        EXPECT_EQ(field.Draw().ErrorText(), "the field's characters have no sprite system");
    }
    {
        // A sprite actor whose sprite was never set up.
        FSpriteActorField field(2);
        field.SpriteActor(0, 0, 0, 512);
        field.Record(1).Flags = FieldActorDrawnBySystem;
        EXPECT_EQ(field.Draw().ErrorText(), "field actor 1: a sprite actor without a sprite is drawn");
        EXPECT_EQ(field.Sink.Draws.size(), 1u);
    }
    {
        // Records past the script states: one of kind 0x40 ends the step before any read of a script
        // state; others are neither drawn nor ticked.
        for (const std::uint16_t kind : {std::uint16_t{0x40}, std::uint16_t{0x60}, std::uint16_t{0x00}})
        {
            FSpriteActorField field;
            field.SpriteActor(0, 0, 0, 512);
            field.State().Actors.resize(3);
            field.Record(2).Flags = kind;
            const FOptionalError error = field.Draw();
            EXPECT_EQ(error.ErrorText(),
                      (kind & 0x40) != 0 ? "field actor 2: a sprite actor without a sprite is drawn" : "")
                << kind;
            EXPECT_EQ(field.Sink.Draws.size(), 1u) << kind;
        }
    }
    {
        // A map model ticked by its direction without a sprite.
        FSpriteActorField field(2);
        field.SpriteActor(0, 0, 0, 512);
        field.Script(1).SetStatusFlags(ActorStatus::SpriteByMoveDirection);
        EXPECT_EQ(field.Draw().ErrorText(),
                  "field actor 1: the animation of an actor without a sprite is ticked");
    }
    EXPECT_EQ(FieldActorError(-3, "a text").What(), "field actor -3: a text");
    EXPECT_EQ(FieldActorError(12, "a text").What(), "field actor 12: a text");
}

TEST(SpriteActors, FailWhenTheFogDividesByAProjectionDistanceOf0)
{
    // The projection distance is the camera distance's low 16 bits; a fog range of 99 or less sets no
    // depth cue and needs none.
    const std::string fault = "the field's fog divides by a projection distance of 0";
    const struct
    {
        std::uint8_t FogOn;
        std::int32_t Distance;
        std::int16_t Near, Far;
        std::string Error;
    } cases[] = {
        {1, 0x10000, 5600, 12300, fault}, {1, 0, 5600, 5700, fault}, // a range of 100
        {1, 0, 5600, 5699, ""},                                      // a range of 99
        {0, 0x10000, 5600, 12300, ""},    {1, 0x10100, 5600, 12300, ""},
    };
    for (const auto& c : cases)
    {
        FSpriteActorField field;
        field.SpriteActor(0, 0, 0, 512);
        field.State().Screen.FogOn = c.FogOn;
        field.State().Screen.FogNear = c.Near;
        field.State().Screen.FogFar = c.Far;
        field.State().Camera.Distance = c.Distance;
        EXPECT_EQ(std::string(field.Draw().ErrorText()), c.Error) << int{c.FogOn} << " " << c.Distance;
        EXPECT_EQ(field.Sink.Draws.size(), c.Error.empty() ? 1u : 0u);
    }
}

} // namespace
} // namespace Varnoth
