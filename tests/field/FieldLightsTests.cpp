// The light values that come from the models: the gear light search over the gear models' slots, the
// light matrix of the last lit map model among the actors, and the pose of an actor's map model for a
// frame (turned about the script state's axis, carried by its parent, or as it stands).
//
// Matrices are written in units of 4,096 = 1.0. The products use matrices that do not commute, so a
// product taken in the wrong order gives another answer.

#include "core/field/FieldServices.h"
#include "core/field/FieldState.h"
#include "core/graphics/FixedTransform.h"
#include "core/graphics/ModelLightSetup.h"

#include "tests/support/field/FakeFieldDrawing.h"
#include "tests/support/field/FieldFixtures.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

FFixedTransform MakeTransform(const std::array<std::int16_t, 9>& matrix, FLongVector translation = {})
{
    FFixedTransform transform;
    transform.Matrix = matrix;
    transform.Translation = translation;
    return transform;
}

// The identity with `tag` in row 0, column 1: through identities it comes back unchanged, so the answer
// names the joint or actor it came from.
FFixedTransform Tagged(std::int16_t tag, FLongVector translation = {})
{
    return MakeTransform({4096, tag, 0, 0, 4096, 0, 0, 0, 4096}, translation);
}

// A shear (x += y), a quarter turn about z and a stretch of y by 2: no two of them commute.
const std::array<std::int16_t, 9> Shear{4096, 4096, 0, 0, 4096, 0, 0, 0, 4096};
const std::array<std::int16_t, 9> QuarterTurnZ{0, -4096, 0, 4096, 0, 0, 0, 0, 4096};
const std::array<std::int16_t, 9> StretchY{4096, 0, 0, 0, 8192, 0, 0, 0, 4096};

TEST(FieldLightsTest, GearLightComesFromTheLastDrawnJointOfTheHighestShownSlot)
{
    struct FJoint
    {
        bool Drawn;
        std::int16_t Tag;
    };
    struct FSlot
    {
        std::size_t Slot;
        bool Shown;
        bool Visible;
        std::vector<FJoint> Joints;
    };
    struct FCase
    {
        const char* Name;
        std::vector<FSlot> Slots; // the others neither shown nor visible
        std::optional<std::int16_t> Winner;
    };
    const FCase cases[] = {
        {"no slot shown", {}, std::nullopt},
        {"a shown slot without joints", {{9, true, true, {}}}, std::nullopt},
        {"shown slots whose joints are all undrawn",
         {{9, true, true, {{false, 91}, {false, 92}}}, {0, true, true, {{false, 1}}}},
         std::nullopt},
        {"shown but invisible", {{4, true, false, {{true, 41}}}}, std::nullopt},
        {"visible but not shown", {{4, false, true, {{true, 41}}}}, std::nullopt},
        {"slot 0 alone", {{0, true, true, {{true, 1}}}}, 1},
        {"the higher slot wins", {{2, true, true, {{true, 21}}}, {7, true, true, {{true, 71}}}}, 71},
        {"slot 9 over slot 0", {{0, true, true, {{true, 1}}}, {9, true, true, {{true, 91}}}}, 91},
        {"the last drawn joint wins within a slot",
         {{5, true, true, {{true, 51}, {true, 52}, {false, 53}}}},
         52},
        {"an invisible higher slot passes to a lower one",
         {{8, true, false, {{true, 81}}}, {3, true, true, {{true, 31}}}},
         31},
        {"a higher slot without a drawn joint passes to a lower one",
         {{9, true, true, {{false, 91}}}, {1, true, true, {{true, 11}}}},
         11},
        {"a higher slot without joints passes to a lower one",
         {{9, true, true, {}}, {6, true, true, {{false, 61}, {true, 62}, {false, 63}}}},
         62},
    };
    // The setup's translation and the slot's do not reach the answer, whose translation is zero.
    FModelLightSetup light;
    light.LightMatrix = FFixedTransform::Identity();
    light.LightMatrix.Translation = {9, 9, 9};
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        Support::FFakeGearModels models;
        for (const FSlot& slot : c.Slots)
        {
            FModelLightSlot& lights = models.Lights[slot.Slot];
            lights.Shown = slot.Shown;
            lights.Visible = slot.Visible;
            lights.LightRotation = FFixedTransform::Identity();
            lights.LightRotation.Translation = {5, 5, 5};
            for (const FJoint& joint : slot.Joints)
                lights.Joints.push_back({joint.Drawn, Tagged(joint.Tag, {joint.Tag, joint.Tag, joint.Tag})});
        }
        const std::optional<FFixedTransform> found = FindGearLightTransform(models.LightSlots(), light);
        if (c.Winner)
            EXPECT_EQ(found, Tagged(*c.Winner));
        else
            EXPECT_EQ(found, std::nullopt);
    }
}

TEST(FieldLightsTest, GearLightIsTheLightMatrixThroughTheSlotRotationThenTheJoint)
{
    Support::FFakeGearModels models;
    FModelLightSlot& slot = models.Lights[5];
    slot.Shown = true;
    slot.Visible = true;
    slot.LightRotation = MakeTransform(QuarterTurnZ, {1, 2, 3});
    slot.Joints = {{true, MakeTransform(StretchY, {4, 5, 6})}};
    FModelLightSetup light;
    light.LightMatrix = MakeTransform(Shear, {7, 8, 9});
    // Shear x turn = rows (1, -1, 0), (1, 0, 0), (0, 0, 1); times the stretch doubles column 1. Any other
    // order gives another matrix (turn x shear x stretch: rows (0, -2, 0), (1, 2, 0), (0, 0, 1)).
    EXPECT_EQ(FindGearLightTransform(models.LightSlots(), light),
              MakeTransform({4096, -8192, 0, 4096, 0, 0, 0, 0, 4096}));
}

TEST(FieldLightsTest, LitActorIsTheLastMapModelOfDrawKindOne)
{
    struct FActor
    {
        std::uint16_t Flags;
        std::uint16_t DrawKind;
        std::uint16_t AxisWord = 0; // with a quarter turn (1,024) as the turn angle
    };
    struct FCase
    {
        const char* Name;
        std::vector<FActor> Actors;
        std::optional<std::array<std::int16_t, 9>> Expected;
        bool Drawing = true;
    };
    // Actor i's model matrix is Tagged(512 x (i + 1)); the view rotation (view 1 the identity) has its
    // columns halved: (2048, 256 x (i + 1), 0, 0, 2048, 0, 0, 0, 2048).
    const FCase cases[] = {
        {"no actors", {}, std::nullopt},
        {"one lit map model", {{0, 1}}, std::array<std::int16_t, 9>{2048, 256, 0, 0, 2048, 0, 0, 0, 2048}},
        {"the last lit model wins",
         {{0, 1}, {0, 1}, {0, 0}},
         std::array<std::int16_t, 9>{2048, 512, 0, 0, 2048, 0, 0, 0, 2048}},
        {"kind flag 0x40 is skipped even at draw kind 1",
         {{0, 1}, {0x40, 1}},
         std::array<std::int16_t, 9>{2048, 256, 0, 0, 2048, 0, 0, 0, 2048}},
        {"other kind flags are not skipped",
         {{0, 1}, {0xFFBE, 1}},
         std::array<std::int16_t, 9>{2048, 512, 0, 0, 2048, 0, 0, 0, 2048}},
        {"only the draw kind's low byte is read",
         {{0, 0x0301}, {0, 0x0100}},
         std::array<std::int16_t, 9>{2048, 256, 0, 0, 2048, 0, 0, 0, 2048}},
        {"no draw kind 1", {{0, 0}, {0, 2}, {0, 5}}, std::nullopt},
        {"only actors of the actor model system", {{0x40, 1}, {0x60, 1}}, std::nullopt},
        {"without the field drawing's services", {{0, 1}}, std::nullopt, false},
        // Tagged(512) x quarter turn z = (512, -4096, 0, 4096, 0, 0, 0, 0, 4096), halved.
        {"the winner's turn axis turns its light",
         {{0, 1, 3}},
         std::array<std::int16_t, 9>{256, -2048, 0, 2048, 0, 0, 0, 0, 2048}},
    };
    const FFixedTransform lights = MakeTransform(FFixedTransform::Identity().Matrix, {1, 2, 3});
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        Support::FFieldStateFixture fixture({}, static_cast<std::uint32_t>(c.Actors.size()));
        FFieldState& state = *fixture.State;
        Support::FFakeFieldDrawingServices drawing;
        if (c.Drawing)
            state.Drawing = &drawing;
        state.Camera.DerivedViews[1] = FFixedTransform::Identity();
        for (std::size_t i = 0; i < c.Actors.size(); ++i)
        {
            FFieldActor& actor = state.Actors[i];
            actor.Flags = c.Actors[i].Flags;
            actor.DrawKind = c.Actors[i].DrawKind;
            actor.Matrix = Tagged(static_cast<std::int16_t>(512 * (i + 1))).Matrix;
            actor.Position = {100, 200, 300};
            state.ActorScripts[i].SetMiscFlags(c.Actors[i].AxisWord);
            state.ActorScripts[i].SetExtraRotation(1024);
        }
        const std::optional<FFixedTransform> found = state.FindLitActorTransform(lights);
        if (c.Expected)
            EXPECT_EQ(found, MakeTransform(*c.Expected, {1, 2, 3})); // the light matrix's translation
        else
            EXPECT_EQ(found, std::nullopt);
    }
}

TEST(FieldLightsTest, LitActorTakesTheLightMatrixThroughTheViewRotation)
{
    Support::FFieldStateFixture fixture;
    FFieldState& state = *fixture.State;
    Support::FFakeFieldDrawingServices drawing;
    state.Drawing = &drawing;
    state.Camera.DerivedViews[1] = FFixedTransform::Identity();
    state.Actors[0].DrawKind = 1;
    state.Actors[0].Matrix = QuarterTurnZ;
    state.Actors[0].Position = {100, 200, 300};
    // The halved turn has rows (0, -1/2, 0), (1/2, 0, 0), (0, 0, 1/2); the shear before it adds row 1 to
    // row 0. The other order (turn x shear) gives row 0 = (0, -1/2, 0).
    EXPECT_EQ(state.FindLitActorTransform(MakeTransform(Shear, {5, 6, 7})),
              MakeTransform({2048, -2048, 0, 2048, 0, 0, 0, 0, 2048}, {5, 6, 7}));
}

TEST(FieldLightsTest, ActorModelRotationTurnsCarriesOrKeepsThePart)
{
    // Actor 1 stretches by (1, 2, 3) and stands at (300, -40, 7000); its parent's transform is a quarter
    // turn about z at (11, 22, 33). The turns are quarter turns, the stretch applied after them:
    // stretch x Rx = rows (1, 0, 0), (0, 0, -2), (0, 3, 0); x Ry = (0, 0, 1), (0, 2, 0), (-3, 0, 0);
    // x Rz = (0, -1, 0), (2, 0, 0), (0, 0, 3).
    const FLongVector position{300, -40, 7000};
    const FFixedTransform own = MakeTransform({4096, 0, 0, 0, 8192, 0, 0, 0, 12288}, position);
    const FFixedTransform turnedX = MakeTransform({4096, 0, 0, 0, 0, -8192, 0, 12288, 0}, position);
    const FFixedTransform turnedY = MakeTransform({0, 0, 4096, 0, 8192, 0, -12288, 0, 0}, position);
    const FFixedTransform turnedZ = MakeTransform({0, -4096, 0, 8192, 0, 0, 0, 0, 12288}, position);
    const FFixedTransform parent = MakeTransform(QuarterTurnZ, {11, 22, 33});
    const FFixedTransform stale = MakeTransform({7, 7, 7, 7, 7, 7, 7, 7, 7}, {7, 7, 7});
    const FFixedTransform zero{};

    struct FPose
    {
        FFixedTransform Transform;
        std::uint8_t CameraAligned;
        std::uint8_t Attached;
        FFixedTransform LocalTransform;
        std::uint8_t NeverCulled;
    };
    struct FCase
    {
        const char* Name;
        std::uint16_t Flags;
        std::uint16_t AxisWord;
        std::uint16_t Angle;
        std::uint8_t ParentFlag;
        std::uint8_t NeverCulled;
        FPose Expected;
        std::uint16_t Actor = 1;
        std::size_t Scripts = 2; // script states; there are two actor records
    };
    const FCase cases[] = {
        {"turn about x", 0, 1, 1024, 0, 1, {turnedX, 0, 0, stale, 0}},
        {"turn about y", 0, 2, 1024, 0, 1, {turnedY, 0, 0, stale, 0}},
        {"turn about z", 0, 3, 1024, 0, 1, {turnedZ, 0, 0, stale, 0}},
        {"the axis word's other bits leave the axis", 0, 0xFFF1, 1024, 0, 1, {turnedX, 0, 0, stale, 0}},
        {"the other bits alone name no axis", 0, 0xFFFC, 1024, 0, 1, {own, 0, 0, stale, 1}},
        {"a turn angle below zero wraps (-3072 is 1024)", 0, 3, 0xF400, 0, 1, {turnedZ, 0, 0, stale, 0}},
        {"a zero turn angle still clears never-culled", 0, 2, 0, 0, 1, {own, 0, 0, stale, 0}},
        {"the turn axis wins over the parent", 0, 1, 1024, 1, 1, {turnedX, 0, 0, stale, 0}},
        {"carried by its parent", 0, 0, 1024, 1, 1, {parent, 0, 1, own, 0}},
        {"neither keeps never-culled set", 0, 0, 1024, 0, 1, {own, 0, 0, stale, 1}},
        {"neither keeps never-culled clear", 0, 0, 1024, 0, 0, {own, 0, 0, stale, 0}},
        {"no script state: the parent is not read", 0, 0, 0, 1, 1, {own, 0, 0, stale, 1}, 1, 1},
        {"camera aligned: kind flags AND 3 = 1", 0x0001, 0, 0, 0, 1, {own, 1, 0, stale, 1}},
        {"camera aligned among other kind flags, turned", 0x0045, 3, 1024, 0, 1, {turnedZ, 1, 0, stale, 0}},
        {"camera aligned and carried", 0x0001, 0, 0, 1, 1, {parent, 1, 1, own, 0}},
        {"camera aligned without a script state", 0x0001, 0, 0, 0, 0, {own, 1, 0, stale, 0}, 1, 1},
        {"kind flags AND 3 = 3 are not camera aligned", 0x0003, 0, 0, 0, 1, {own, 0, 0, stale, 1}},
        {"kind flags AND 3 = 2 are not camera aligned", 0x0002, 0, 0, 0, 1, {own, 0, 0, stale, 1}},
        // No record: the flags as without a script state and a zero transform.
        {"an actor past the records", 0x0001, 1, 1024, 1, 1, {zero, 0, 0, stale, 1}, 5},
        {"a script state without an actor record", 0x0001, 1, 1024, 1, 0, {zero, 0, 0, stale, 0}, 2, 3},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        Support::FFieldStateFixture fixture({}, 2);
        FFieldState& state = *fixture.State;
        state.ActorScripts.resize(c.Scripts);
        FFieldActor& actor = state.Actors[1];
        actor.Flags = c.Flags;
        actor.Matrix = own.Matrix;
        actor.Position = position;
        actor.AttachTransform = parent;
        actor.Attached = c.ParentFlag;
        for (FFieldActorScript& script : state.ActorScripts)
        {
            script.SetMiscFlags(c.AxisWord);
            script.SetExtraRotation(c.Angle);
        }
        FSceneryPartPose part{c.Actor, stale, 2, 2, stale, 2};
        state.ComposeActorModelRotation(part, c.NeverCulled);
        const FSceneryPartPose expected{c.Actor,
                                        c.Expected.Transform,
                                        c.Expected.CameraAligned,
                                        c.Expected.Attached,
                                        c.Expected.LocalTransform,
                                        c.Expected.NeverCulled};
        EXPECT_EQ(part, expected);
    }
}

} // namespace
} // namespace Varnoth
