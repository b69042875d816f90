// The gear performers inside whole drawn frames: an actor drawn as its gear leaves the frame's sprites and
// appears in its gear model list under its slot id, particles of a striding gear sit on its nearest drawn
// vertex, and an effect whose gear runs is left to the performers until the effect ends.

#include "core/field/FieldActor.h"
#include "core/field/FieldLocation.h"
#include "core/field/FieldParticles.h"
#include "core/field/FieldState.h"
#include "core/fielddraw/FieldDrawing.h"
#include "core/fielddraw/FieldFrameBuffer.h"
#include "core/fielddraw/GearPerformers.h"
#include "core/fielddraw/ModelDrawList.h"
#include "core/graphics/FixedTransform.h"
#include "core/graphics/Mdl.h"
#include "tests/support/fielddraw/GearPerformerFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

// The performers' field entered, its scenery built and running, with the drawing's own performer set
// replaced by one over the test disc that knows the fixture's rows. Actors 1 to 3 are drawn sprite actors
// (their map records lose the no-model flag, as a script's SetModel would clear it). The entered field's
// drawing services become the drawing's own, as the host's are, so that its ticks step the particles.
std::unique_ptr<Support::FGearPerformerField>
DrawnPerformerField(const Support::FGearPerformerFieldOptions& options)
{
    auto field = std::make_unique<Support::FGearPerformerField>(options);
    field->Session().State.Drawing = field->Field->Drawing.get();
    for (std::size_t a = 1; a <= 3; ++a)
        field->Session().State.Actors[a].Flags &= static_cast<std::uint16_t>(~FieldActorNoMapModel);
    field->Field->Build();
    field->Field->DrawUntilRunning();
    const Support::FOpenedGameDisc& gears = Support::GearPerformerDisc();
    field->Field->Drawing->GearPerformers =
        std::make_unique<FGearPerformers>(&gears.Disc, &gears.Index, field->Rows);
    return field;
}

void DrawOne(Support::FGearPerformerField& field)
{
    ASSERT_EQ(field.Field->Draw(), std::nullopt);
}

bool HasSpriteOf(const FFieldFrameBuffer& frame, std::int32_t actor)
{
    return std::any_of(frame.SpriteInstances.begin(), frame.SpriteInstances.end(),
                       [actor](const FSpriteInstance& instance) {
                           return instance.Shadow == 0 &&
                                  instance.InstanceId / 8 == static_cast<std::uint32_t>(actor);
                       });
}

// The indices of the list's entries of a slot id.
std::vector<std::size_t> EntriesOf(const FModelDrawList& list, std::int32_t slotId)
{
    std::vector<std::size_t> entries;
    for (std::size_t i = 0; i < list.Pieces.size(); ++i)
        if (list.Pieces[i].SlotId == slotId)
            entries.push_back(i);
    return entries;
}

// The effect of `count` particles in its first emitter (the others unused) for the owner, spawned into the
// first free slot, whose number is returned.
std::int32_t SpawnEffectOf(FFieldState& state, std::int16_t owner, std::int16_t count = 6)
{
    FFieldParticles& particles = state.Particles;
    ResetParticleEmitters(particles.Emitters, owner);
    particles.Emitters[0].ParticleCount = count;
    particles.Emitters[0].EmitFrames = 0x7FFF;
    particles.Emitters[0].Lifetime = 40;
    particles.Emitters[0].Flags = 0;
    for (std::int32_t k = 0; k < ParticleEffectSlots; ++k)
        if (particles.Effects[static_cast<std::size_t>(k)].Running == 0)
        {
            EXPECT_TRUE(SpawnParticleEffect(particles, owner));
            return k;
        }
    ADD_FAILURE() << "no free particle effect slot";
    return -1;
}

bool HasQuadsOfEffect(const FFieldFrameBuffer& frame, std::int32_t slot)
{
    return std::any_of(
        frame.ParticleQuads.begin(), frame.ParticleQuads.end(),
        [slot](const FParticleQuad& quad)
        { return (quad.Id >> 17) / ParticleEmittersPerEffect == static_cast<std::uint32_t>(slot); });
}

TEST(GearPerformerDrawingTest, AnActorDrawnAsItsGearIsInTheGearListNotTheSprites)
{
    Support::FGearPerformerFieldOptions options;
    options.Rows = {{.File = 0, .Row = Support::GearPerformerRow(0, 3)},
                    {.File = 1, .Row = Support::GearPerformerRow(1, Support::GearPerformerFirstScene)}};
    const auto field = DrawnPerformerField(options);
    FFieldDrawing& drawing = *field->Field->Drawing;
    const FFieldFrameBuffer& frame = *field->Field->Frame;
    // Actor 1 shows a known gear's sprite file, actor 2 a file no row names.
    field->BindActor(1, 0);
    field->BindActor(2, 3);
    DrawOne(*field);

    EXPECT_FALSE(HasSpriteOf(frame, 1));
    EXPECT_TRUE(HasSpriteOf(frame, 2));
    ASSERT_EQ(drawing.GearPerformers->SlotIdOf(1), 10);
    const std::vector<std::size_t> entries = EntriesOf(frame.GearModels, 10);
    // The slot's header entry, then its model's pieces, each drawn through the performer's float transform.
    ASSERT_GT(entries.size(), 1u);
    EXPECT_EQ(frame.GearModels.Pieces[entries[0]].Piece, nullptr);
    for (std::size_t k = 1; k < entries.size(); ++k)
    {
        const FModelPieceTransform& transform = frame.GearModels.PieceTransforms[entries[k]];
        EXPECT_EQ(transform.HasFloatTransform, 1) << k;
        EXPECT_EQ(transform.Drawn, 1) << k;
    }
    const std::uint32_t firstKey = frame.GearModels.Key;
    EXPECT_EQ(firstKey,
              FieldGearsKey(drawing.GearPerformers->ChangeKey(), GetGearActorKey(field->Session().State)));

    // A second gear takes the set's next slot, which moves the performers' change key and the list's key.
    field->BindActor(2, 1);
    DrawOne(*field);
    EXPECT_FALSE(HasSpriteOf(frame, 2));
    EXPECT_GT(EntriesOf(frame.GearModels, 11).size(), 1u);
    EXPECT_NE(frame.GearModels.Key, firstKey);
    EXPECT_EQ(frame.GearModels.Key,
              FieldGearsKey(drawing.GearPerformers->ChangeKey(), GetGearActorKey(field->Session().State)));
}

// The nearest vertex, by hand: the camera-space centre of the youngest drawn particles of the effect, and
// each vertex of the gear's drawn pieces under their float transforms.
std::optional<std::array<std::int32_t, 3>> NearestVertexOffset(const FParticleEffect& effect,
                                                               const FFixedTransform& view,
                                                               const FModelDrawList& list,
                                                               std::int32_t slotId)
{
    std::array<double, 3> sum{};
    std::int32_t count = 0;
    for (std::size_t v = 0; v < effect.Emitters.size(); ++v)
    {
        const std::vector<FParticle>& particles = effect.Particles[v];
        std::int32_t youngest = std::numeric_limits<std::int32_t>::min();
        for (const FParticle& particle : particles)
            if (particle.Drawn != 0)
                youngest = std::max<std::int32_t>(youngest, particle.Life);
        for (const FParticle& particle : particles)
        {
            if (particle.Drawn == 0 || particle.Life != youngest)
                continue;
            FFixedTransform at = FFixedTransform::Identity();
            at.Translation = {particle.Position[0] >> 12, particle.Position[1] >> 12,
                              particle.Position[2] >> 12};
            const FLongVector camera = ComposeTransforms(view, at).Translation;
            sum[0] += camera.X;
            sum[1] += camera.Y;
            sum[2] += camera.Z;
            ++count;
        }
    }
    if (count == 0)
        return std::nullopt;
    const std::array<double, 3> centre{sum[0] / count, sum[1] / count, sum[2] / count};

    std::optional<std::array<double, 3>> nearest;
    double best = 0;
    for (const std::size_t i : EntriesOf(list, slotId))
    {
        const FModelPiece& piece = list.Pieces[i];
        const FModelPieceTransform& transform = list.PieceTransforms[i];
        if (piece.Part == nullptr || transform.Drawn == 0 || transform.HasFloatTransform == 0)
            continue;
        const FFloatTransform& m = transform.FloatTransform;
        for (const FShortVector& vertex : piece.Part->Vertices)
        {
            std::array<double, 3> at{};
            for (int row = 0; row < 3; ++row)
                at[static_cast<std::size_t>(row)] =
                    double{m.At(row, 0)} * vertex.X + double{m.At(row, 1)} * vertex.Y +
                    double{m.At(row, 2)} * vertex.Z + double{m.Translation[static_cast<std::size_t>(row)]};
            double distance = 0;
            for (std::size_t axis = 0; axis < 3; ++axis)
                distance += (at[axis] - centre[axis]) * (at[axis] - centre[axis]);
            if (!nearest || distance < best)
            {
                nearest = at;
                best = distance;
            }
        }
    }
    if (!nearest)
        return std::nullopt;
    std::array<std::int32_t, 3> offset{};
    for (std::size_t axis = 0; axis < 3; ++axis)
        offset[axis] = static_cast<std::int32_t>(std::lround((*nearest)[axis] - centre[axis]));
    return offset;
}

TEST(GearPerformerDrawingTest, ParticlesOfAStridingGearSitOnItsNearestDrawnVertex)
{
    const auto field = DrawnPerformerField({});
    FFieldDrawing& drawing = *field->Field->Drawing;
    const FFieldFrameBuffer& frame = *field->Field->Frame;
    FFieldState& state = field->Session().State;
    // Actor 1 shows party slot 1's gear sprite (gear 5) in sequence 3, which strides.
    field->BindPartyActor(1, 1, 16 + 5, Support::MakeGearSpriteSpec(7), 3);
    const std::int32_t slot = SpawnEffectOf(state, 1);
    ASSERT_GE(slot, 0);
    const auto s = static_cast<std::size_t>(slot);

    bool anchored = false;
    for (int f = 0; f < 4; ++f)
    {
        DrawOne(*field);
        ASSERT_TRUE(drawing.GearPerformers->IsStriding(1).second) << f;
        const std::optional<std::int32_t> slotId = drawing.GearPerformers->SlotIdOf(1);
        ASSERT_TRUE(slotId.has_value());
        const std::optional<std::array<std::int32_t, 3>> expected =
            NearestVertexOffset(state.Particles.Effects[s], frame.DerivedViews[0], frame.GearModels, *slotId);
        if (!expected)
            continue;
        EXPECT_EQ(drawing.EffectAnchors[s], *expected) << f;
        anchored = true;
    }
    EXPECT_TRUE(anchored);
    // A striding gear's effect is still drawn here, moved by the anchor.
    EXPECT_EQ(drawing.EffectDecisions[s], 1);
    EXPECT_TRUE(HasQuadsOfEffect(frame, slot));
}

TEST(GearPerformerDrawingTest, AnEffectLeftToARunningGearStaysSoUntilItEnds)
{
    // Sequence 0 of file 0 runs (gear 0 moves on its legs), sequence 1 stands.
    FKnownGearSprite row = Support::GearPerformerRow(0, 0, 1);
    row.MotionKinds[0] = 3;
    Support::FGearPerformerFieldOptions options;
    options.Rows = {{.File = 0, .Row = row}};
    const auto field = DrawnPerformerField(options);
    FFieldDrawing& drawing = *field->Field->Drawing;
    const FFieldFrameBuffer& frame = *field->Field->Frame;
    FFieldState& state = field->Session().State;
    field->BindActor(1, 0, 0);
    const std::int32_t slot = SpawnEffectOf(state, 1);
    ASSERT_GE(slot, 0);
    const auto s = static_cast<std::size_t>(slot);

    DrawOne(*field);
    ASSERT_TRUE(drawing.GearPerformers->IsRunning(1).second);
    EXPECT_EQ(drawing.EffectDecisions[s], 2);
    EXPECT_FALSE(HasQuadsOfEffect(frame, slot));

    // The gear stops running; the effect it began with stays the performers'.
    field->SetSequence(1, 1);
    for (int f = 0; f < 2; ++f)
    {
        DrawOne(*field);
        ASSERT_FALSE(drawing.GearPerformers->IsRunning(1).second);
        EXPECT_EQ(drawing.EffectDecisions[s], 2) << f;
        EXPECT_FALSE(HasQuadsOfEffect(frame, slot)) << f;
    }

    // Once it has ended, the slot's next effect is decided again.
    StopParticleEffect(state.Particles, slot);
    DrawOne(*field);
    EXPECT_EQ(drawing.EffectDecisions[s], 0);
    ASSERT_EQ(SpawnEffectOf(state, 1), slot);
    DrawOne(*field);
    EXPECT_EQ(drawing.EffectDecisions[s], 1);
    DrawOne(*field);
    EXPECT_TRUE(HasQuadsOfEffect(frame, slot));
}

} // namespace
} // namespace Varnoth
