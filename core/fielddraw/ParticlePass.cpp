// The particle pass: the field's particle effects as textured quads, one for each particle that the tick's
// step drew, turned about the view's z axis by its yaw and scaled by its own scale, at the place of the
// frame's view. An effect whose gear the gear performers draw is left to them; a gear's effect that they
// draw striding sits on the nearest vertex of the gear's drawn model.

#include "core/base/ConsoleMath.h"
#include "core/field/FieldParticles.h"
#include "core/field/FieldState.h"
#include "core/fielddraw/FieldDrawing.h"
#include "core/fielddraw/FieldPasses.h"
#include "core/fielddraw/ModelDrawList.h"
#include "core/fielddraw/SceneryDrawing.h"
#include "core/graphics/GeometryState.h"
#include "core/graphics/Mdl.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace Varnoth
{

namespace
{

// The drawing's EffectDecisions.
constexpr std::uint8_t Undecided = 0;
constexpr std::uint8_t DrawnHere = 1;
constexpr std::uint8_t LeftToPerformers = 2;

// The particles' palette: the CLUT at x 256, y 247.
constexpr std::uint16_t ParticleClut = 0x3DD0;
// A particle sorted by its depth is drawn only inside the draw order's depths.
constexpr std::int32_t NearestDepth = 1;
constexpr std::int32_t FarthestDepth = 4095;
// Flags bits 1 and 2: the particles sort by their depth, moved by ((bits - 2) x 16); else they lie in front.
constexpr std::uint8_t DepthSortFlags = 0x06;
constexpr unsigned AnchorKindShift = 4;
// Anchor kind 3: laid out relative to the camera, with the particles' places divided by the owner's scale
// (their emitter's AnchorScale), which the drawing multiplies back in.
constexpr std::uint8_t CameraScaledAnchor = 3;
constexpr unsigned ParticleIdShift = 17;

const FParticleEmitter* FirstEmitterInUse(const FParticleEffect& effect) noexcept
{
    for (const FParticleEmitter& emitter : effect.Emitters)
        if (emitter.ParticleCount != 0)
            return &emitter;
    return nullptr;
}

// The performers' answer: whether they draw the actor this frame as a running gear, which shows the
// effect itself.
bool PerformersRunGear(const FGearPerformers& performers, std::int16_t actor) noexcept
{
    return performers.IsRunning(actor).second;
}

// The performers' answer: the slot id in the frame's model draw list of the gear that they draw striding
// for the actor; none when they do not draw one.
std::optional<std::int32_t> StridingGearSlot(const FGearPerformers& performers, std::int16_t actor) noexcept
{
    if (!performers.IsStriding(actor).second)
        return std::nullopt;
    return performers.SlotIdOf(actor);
}

// An effect is decided once while it runs: left to the performers when they draw the owner of one of its
// emitters in use as a running gear, else drawn here.
std::uint8_t DecideEffect(const FFieldDrawing& drawing, const FParticleEffect& effect) noexcept
{
    if (drawing.GearPerformers == nullptr)
        return DrawnHere;
    for (const FParticleEmitter& emitter : effect.Emitters)
        if (emitter.ParticleCount != 0 && PerformersRunGear(*drawing.GearPerformers, emitter.OwnerActor))
            return LeftToPerformers;
    return DrawnHere;
}

// The console's texture page word of an emitter's particles: page (960, 256), 4-bit texels, and the
// semi-transparency ((high byte AND 3) + 1) AND 3 in bits 5 and 6, as the field computes it from the
// emitter's 16-bit flags word.
std::uint16_t ParticleTexturePage(const FParticleEmitter& emitter) noexcept
{
    const std::uint32_t word = std::uint32_t{emitter.Flags} | std::uint32_t{emitter.FlagsHigh} << 8;
    return static_cast<std::uint16_t>(((word / 8 + 32) & 0x60) | 0x1F);
}

// The parts of a picture that every particle of an emitter shares.
struct FEmitterPicture
{
    std::array<FShortVector, 4> Corners{};
    std::array<std::uint32_t, 4> TextureWords{};
};

// The picture's corners as 16-bit vertices (x, y, 0) and its texture points as words of (u, v), u in the
// low half.
FEmitterPicture PictureOf(const FParticlePicture& picture) noexcept
{
    FEmitterPicture out;
    for (std::size_t k = 0; k < out.Corners.size(); ++k)
    {
        out.Corners[k] = {Wrap16(picture.Corners[k][0]), Wrap16(picture.Corners[k][1]), 0};
        out.TextureWords[k] = (static_cast<std::uint32_t>(picture.TexturePoints[k][0]) & 0xFFFF) |
                              (static_cast<std::uint32_t>(picture.TexturePoints[k][1]) & 0xFFFF) << 16;
    }
    return out;
}

// The quads of one emitter's drawn particles, appended to the frame's.
void DrawEmitterParticles(const FParticleEmitter& emitter, const std::vector<FParticle>& particles,
                          std::uint32_t idBase, const FEmitterPicture& picture,
                          const std::array<std::int32_t, 3>& anchor, const FFixedTransform& view,
                          FGeometryState& geometry, std::vector<FParticleQuad>& quads)
{
    const std::uint8_t kind = (emitter.Flags >> AnchorKindShift) & 3;
    const bool cameraScaled = kind == CameraScaledAnchor;
    const bool depthSorted = (emitter.Flags & DepthSortFlags) != 0;
    const std::int32_t depthOffset = (((emitter.Flags >> 1) & 3) - 2) * 16;
    const FLongVector anchorScale{emitter.AnchorScale, emitter.AnchorScale, emitter.AnchorScale};
    const FFixedTransform base = cameraScaled ? ScaleMatrixColumns(view, anchorScale) : view;
    const std::uint16_t page = ParticleTexturePage(emitter);

    for (std::size_t j = 0; j < particles.size(); ++j)
    {
        const FParticle& particle = particles[j];
        if (particle.Drawn == 0)
            continue;
        FFixedTransform local = MakeRotationMatrixXyz({0, 0, particle.Yaw});
        local.Translation = {ShiftRightArithmetic(particle.Position[0], 12),
                             ShiftRightArithmetic(particle.Position[1], 12),
                             ShiftRightArithmetic(particle.Position[2], 12)};
        FFixedTransform transform = ComposeTransforms(base, local);
        transform.Translation = {Add32(transform.Translation.X, anchor[0]),
                                 Add32(transform.Translation.Y, anchor[1]),
                                 Add32(transform.Translation.Z, anchor[2])};
        transform = ScaleMatrixColumns(transform, {particle.Scale[0], particle.Scale[1], particle.Scale[2]});
        if (cameraScaled)
            transform = ScaleMatrixColumns(transform, anchorScale);

        std::int32_t depth = NearestDepth;
        if (depthSorted)
        {
            geometry.Transform = transform;
            std::array<std::uint16_t, 4> depths{};
            for (std::size_t k = 0; k < depths.size(); ++k)
                depths[k] = ProjectToScreen(geometry, picture.Corners[k]).Depth;
            const std::uint16_t z = AverageZ4(geometry, depths[0], depths[1], depths[2], depths[3]);
            depth = depthOffset + z / 4;
            if (depth < NearestDepth || depth > FarthestDepth)
                continue;
        }

        FParticleQuad& quad = quads.emplace_back();
        quad.Id = idBase + static_cast<std::uint32_t>(j);
        quad.Life = static_cast<std::uint16_t>(particle.Life);
        quad.Transform = transform;
        quad.Corners = picture.Corners;
        quad.TextureWords = picture.TextureWords;
        quad.TexturePage = page;
        quad.Clut = ParticleClut;
        quad.Colour = particle.Colour;
        quad.Depth = depth;
        quad.Position = {ShiftRightArithmetic(particle.Position[0], 12),
                         ShiftRightArithmetic(particle.Position[1], 12),
                         ShiftRightArithmetic(particle.Position[2], 12)};
    }
}

} // namespace

FOptionalError DrawParticles(FFieldDrawing& drawing, FFieldState& state, const FFieldView& view,
                             FFieldFrameBuffer& frame)
{
    frame.ParticleQuads.clear();
    FGeometryState geometry = MakeFieldGeometryState(view);
    const std::array<FParticlePicture, 21>& pictures = drawing.Tables.ParticlePictures;

    for (std::size_t i = 0; i < state.Particles.Effects.size(); ++i)
    {
        const FParticleEffect& effect = state.Particles.Effects[i];
        std::uint8_t& decision = drawing.EffectDecisions[i];
        std::array<std::int32_t, 3>& anchor = drawing.EffectAnchors[i];
        if (effect.Running == 0)
        {
            decision = Undecided;
            anchor = {};
            continue;
        }
        // Without a new anchor the effect stays where the last one put it.
        if (const FParticleAnchor found = GearParticleAnchor(drawing, effect, view, frame); found.Found)
            anchor = found.Offset;
        if (decision == Undecided)
            decision = DecideEffect(drawing, effect);
        if (decision != DrawnHere)
            continue;

        for (std::size_t v = 0; v < effect.Emitters.size(); ++v)
        {
            const FParticleEmitter& emitter = effect.Emitters[v];
            const std::vector<FParticle>& particles = effect.Particles[v];
            if (emitter.ParticleCount == 0 || particles.empty())
                continue;
            if (static_cast<std::uint16_t>(emitter.Picture) >= pictures.size())
                return FError("particle effect " + std::to_string(i) + " draws picture " +
                              std::to_string(emitter.Picture) + ", past the table the field reads it from");
            const std::uint32_t idBase = static_cast<std::uint32_t>(i * ParticleEmittersPerEffect + v)
                                         << ParticleIdShift;
            DrawEmitterParticles(emitter, particles, idBase,
                                 PictureOf(pictures[static_cast<std::uint16_t>(emitter.Picture)]), anchor,
                                 view.DerivedViews[0], geometry, frame.ParticleQuads);
        }
    }
    return {};
}

FParticleAnchor GearParticleAnchor(const FFieldDrawing& drawing, const FParticleEffect& effect,
                                   const FFieldView& view, const FFieldFrameBuffer& frame)
{
    const FParticleEmitter* first = FirstEmitterInUse(effect);
    if (drawing.GearPerformers == nullptr || first == nullptr)
        return {};
    const std::optional<std::int32_t> slot = StridingGearSlot(*drawing.GearPerformers, first->OwnerActor);
    if (!slot)
        return {};

    // The centre of the effect's youngest drawn particles (those of each emitter with the most frames
    // left), in camera space under the view as the particles are drawn.
    std::array<double, 3> sum{};
    std::int64_t count = 0;
    for (std::size_t v = 0; v < effect.Emitters.size(); ++v)
    {
        const FParticleEmitter& emitter = effect.Emitters[v];
        const std::vector<FParticle>& particles = effect.Particles[v];
        std::optional<std::int16_t> youngest;
        for (const FParticle& particle : particles)
            if (particle.Drawn != 0 && (!youngest || particle.Life > *youngest))
                youngest = particle.Life;
        if (!youngest)
            continue;
        const FLongVector anchorScale{emitter.AnchorScale, emitter.AnchorScale, emitter.AnchorScale};
        const bool cameraScaled = ((emitter.Flags >> AnchorKindShift) & 3) == CameraScaledAnchor;
        const FFixedTransform base =
            cameraScaled ? ScaleMatrixColumns(view.DerivedViews[0], anchorScale) : view.DerivedViews[0];
        for (const FParticle& particle : particles)
        {
            if (particle.Drawn == 0 || particle.Life != *youngest)
                continue;
            FFixedTransform local = FFixedTransform::Identity();
            local.Translation = {ShiftRightArithmetic(particle.Position[0], 12),
                                 ShiftRightArithmetic(particle.Position[1], 12),
                                 ShiftRightArithmetic(particle.Position[2], 12)};
            const FLongVector at = ComposeTransforms(base, local).Translation;
            sum[0] += at.X;
            sum[1] += at.Y;
            sum[2] += at.Z;
            ++count;
        }
    }
    if (count == 0)
        return {};
    const std::array<double, 3> centre{sum[0] / static_cast<double>(count),
                                       sum[1] / static_cast<double>(count),
                                       sum[2] / static_cast<double>(count)};

    // The nearest vertex of the gear's drawn pieces under their float transforms (the first on ties).
    const FModelDrawList& list = frame.GearModels;
    std::optional<std::array<double, 3>> nearest;
    double nearestDistance = 0;
    for (std::size_t i = 0; i < list.Pieces.size() && i < list.PieceTransforms.size(); ++i)
    {
        const FModelPiece& piece = list.Pieces[i];
        const FModelPieceTransform& transform = list.PieceTransforms[i];
        if (piece.SlotId != *slot || piece.Part == nullptr || transform.Drawn == 0 ||
            transform.HasFloatTransform == 0)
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
            if (!nearest || distance < nearestDistance)
            {
                nearest = at;
                nearestDistance = distance;
            }
        }
    }
    if (!nearest)
        return {};
    return {{RoundToInt32((*nearest)[0] - centre[0]), RoundToInt32((*nearest)[1] - centre[1]),
             RoundToInt32((*nearest)[2] - centre[2])},
            true};
}

} // namespace Varnoth
