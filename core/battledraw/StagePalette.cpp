/*
 * Tints a battle stage by recolouring its palette block and, alongside it, nine saved colour
 * triples for the plane, the first band and the back colour. The bounds computed from the pack's
 * palette images give the rectangle that the start step hands to the palette animation, so they
 * have to be in the state before the start. The start also snapshots the colours, each frame step
 * derives tinted copies from that snapshot, and stopping writes the snapshot back. The snapshot
 * itself changes only at a start, and the step and the stop share one routine for putting triples
 * into the layers.
 */
#include "core/battledraw/StagePalette.h"

#include "core/battledraw/BattleObjects.h"
#include "core/battledraw/BattleObjectsHost.h"
#include "core/graphics/PaletteFade.h"

#include <algorithm>

namespace Varnoth
{
namespace
{

constexpr std::int32_t BoundsStart = 2048;
constexpr std::uint8_t ModeScale = 4;

// Keeps the low 16 bits, going through unsigned types so that a value past the signed range wraps:
// 40,000 becomes -25,536.
std::int16_t Low16(std::int32_t value) noexcept
{
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint32_t>(value) & 0xFFFFu));
}

std::int32_t Unsigned16(std::int16_t value) noexcept
{
    return static_cast<std::uint16_t>(value);
}

// Triple n occupies bytes 3n to 3n + 2, so triple 5 is bytes 15 to 17. The index is not checked;
// callers keep it below the triple count.
FStageColour TripleAt(const FStageSavedColours& colours, std::size_t triple) noexcept
{
    return {colours[3 * triple], colours[3 * triple + 1], colours[3 * triple + 2]};
}

void PutTriple(FStageSavedColours& colours, std::size_t triple, const FStageColour& colour) noexcept
{
    std::copy(colour.begin(), colour.end(), colours.begin() + static_cast<std::ptrdiff_t>(3 * triple));
}

// The layer colours in saved-triple order: plane A, B, C, D, E, band slot 0's A, B, C.
std::array<FStageColour*, 5> PlaneColours(FStageHorizonPlane& plane) noexcept
{
    return {&plane.ColourA, &plane.ColourB, &plane.ColourC, &plane.ColourD, &plane.ColourE};
}

// The pointers lead into the caller's band, so writing through them changes the layer itself.
// Their order has to match the order in which the start step saves the colours.
std::array<FStageColour*, 3> BandColours(FBackdropSettings& band) noexcept
{
    return {&band.ColourA, &band.ColourB, &band.ColourC};
}

} // namespace

void ComputeInstanceBounds(FStagePaletteState& state, std::span<const FModelTexture> images) noexcept
{
    // The rectangle starts inside out, so the first palette image replaces all four edges.
    // Palettes of 256 x 1 at (0, 480) and 16 x 2 at (0, 484) give x 0, y 480, width 256, height 6.
    std::int32_t left = BoundsStart;
    std::int32_t top = BoundsStart;
    std::int32_t right = -BoundsStart;
    std::int32_t bottom = -BoundsStart;
    for (const FModelTexture& image : images)
    {
        if (!image.IsClut())
            continue;
        // The sum is made in 32 bits, so position plus offset cannot wrap before the edges are
        // compared.
        const std::int32_t x = Unsigned16(image.X) + Unsigned16(image.OffsetX);
        const std::int32_t y = Unsigned16(image.Y) + Unsigned16(image.OffsetY);
        left = std::min(left, x);
        top = std::min(top, y);
        right = std::max(right, x + Unsigned16(image.Width));
        bottom = std::max(bottom, y + Unsigned16(image.Height));
    }
    state.X = Low16(left);
    state.Y = Low16(top);
    state.Width = Low16(right - left);
    state.Height = Low16(bottom - top);
}

void ReadStageColourRecord(const FStageEffectChannels& channels, std::int32_t channel,
                           FStageColour& colour) noexcept
{
    if (channel < 0 || channel >= static_cast<std::int32_t>(StageEffectChannelCount))
        return;
    const FStageEffectChannel& entry = channels.Channels[static_cast<std::size_t>(channel)];
    const std::array<std::int32_t, 3> offsets{entry.RedOffset, entry.GreenOffset, entry.BlueOffset};
    const FStageColour original = colour;
    const std::int32_t average = (std::int32_t{original[0]} + original[1] + original[2]) / 3;
    for (std::size_t k = 0; k < colour.size(); ++k)
    {
        const std::int32_t component = original[k];
        std::int32_t base = 8 * offsets[k];
        switch (entry.Mode)
        {
        case 0:
            base += component;
            break;
        case 1:
            base += component / 2;
            break;
        case 2:
            base += component / 4;
            break;
        case 3:
            base += average;
            break;
        case ModeScale:
            base = 0;
            break;
        default:
            break;
        }
        // Multiplying before dividing keeps the fraction. Mode 1 with offset 4, factor 16 and
        // component 100 has base 32 + 50 = 82 and gives 82 + 16 x 18 / 32 = 91. Factor 32 returns
        // the component unchanged and factor 0 gives the base. The base can lie far outside a
        // byte, since an offset of -128 alone contributes -1,024, hence the clamp.
        const std::int32_t result = base + entry.Factor * (component - base) / 32;
        colour[k] = static_cast<std::uint8_t>(std::clamp(result, 0, 255));
    }
}

void StartStageEffects(FStagePaletteState& state, FStageEffectChannels& channels, FBattleObjects& objects,
                       const FStageLayers& layers, const FStageColour& backColour)
{
    // Active is read ahead of the start call, so the test sees whether an earlier run was still
    // going.
    if (objects.SceneClutAnimation.Active == 0)
        channels.Changed = 0;
    objects.StartSceneClutAnimation({state.X, state.Y, state.Width, state.Height});

    // Clears triples left by an earlier start, whose stage may have had other layers.
    state.SavedColours.fill(0);
    if (layers.PlanePresent)
    {
        const FStageHorizonPlane& plane = layers.Plane;
        const std::array<FStageColour, 5> colours{plane.ColourA, plane.ColourB, plane.ColourC, plane.ColourD,
                                                  plane.ColourE};
        // The five colours are consecutive triples, so D and E land on triples 3 and 4, just
        // before the band's.
        for (std::size_t k = 0; k < colours.size(); ++k)
            PutTriple(state.SavedColours, StageSavedTriple::PlaneA + k, colours[k]);
    }
    if (layers.BandPresent[0])
    {
        const FBackdropSettings& band = layers.Bands[0];
        const std::array<FStageColour, 3> colours{band.ColourA, band.ColourB, band.ColourC};
        for (std::size_t k = 0; k < colours.size(); ++k)
            PutTriple(state.SavedColours, StageSavedTriple::BandA + k, colours[k]);
    }
    PutTriple(state.SavedColours, StageSavedTriple::Back, backColour);
}

void StepStagePalette(const FStagePaletteState& state, FStageEffectChannels& channels,
                      FClutAnimation& animation, IBattleObjectsHost* host, FStageLayers& layers,
                      FStageColour& backColour)
{
    // The scene's animation holds the palette in its first colours, as read from video memory at start
    // and then as the stage's own animations feed it (setting its fed byte, the changed flag seen here);
    // its second colours are the work colours recoloured here and written to video memory.
    if ((channels.Changed == 0 && animation.Fed == 0) || animation.Active == 0)
        return;
    // Both flags are cleared only past the guard above, so a change made while the animation is
    // inactive stays pending until it runs.
    channels.Changed = 0;
    animation.Fed = 0;

    const std::vector<std::uint16_t>& source = animation.FirstColours;
    std::vector<std::uint16_t>& work = animation.SecondColours;
    const std::int64_t area = std::int64_t{state.Width} * state.Height;
    const std::size_t limit = area > 0 ? static_cast<std::size_t>(area) : 0;
    // The vector sizes bound the copy as well as the area. The bounds of a pack without palettes,
    // -4,096 by -4,096, multiply to a positive area, so the area alone would not limit it.
    const std::size_t count = std::min({source.size(), limit, work.size()});
    std::copy_n(source.begin(), count, work.begin());

    FStageSavedColours colours = state.SavedColours;
    bool anyActive = false;
    for (std::size_t n = 0; n < StageEffectChannelCount; ++n)
    {
        const FStageEffectChannel& channel = channels.Channels[n];
        if (channel.Active == 0)
            continue;
        anyActive = true;
        // Fades read and write the work colours, so a later channel builds on what earlier ones
        // made in this frame. Scaling reads the unrecoloured source instead.
        if (channel.Mode < ModeScale)
            FadeClutWithMode(work, work, channel.RedOffset, channel.GreenOffset,
                             static_cast<std::uint8_t>(channel.BlueOffset), channel.Mode, channel.Factor,
                             work);
        else if (channel.Mode == ModeScale)
            ScaleClutColours(source, channel.Factor, work);
        // Every triple goes through the channel, including the zero ones of absent layers; those
        // results are dropped, because the write-back looks at the presence flags.
        for (std::size_t triple = 0; triple < StageSavedTriple::Count; ++triple)
        {
            FStageColour colour = TripleAt(colours, triple);
            ReadStageColourRecord(channels, static_cast<std::int32_t>(n), colour);
            PutTriple(colours, triple, colour);
        }
    }
    if (anyActive)
        RestoreStageLayerColours(colours, layers, backColour);

    // The upload does not depend on an active channel: colours newly fed by the stage still have
    // to reach video memory.
    if (host != nullptr)
        host->UploadTexels({animation.X, animation.Y, animation.Width, animation.Rows}, work);
}

// Expects an earlier start with this state: before one, the saved triples are all zero and the
// back colour would turn black.
void StopStageEffects(const FStagePaletteState& state, FBattleObjects& objects, FStageLayers& layers,
                      FStageColour& backColour)
{
    objects.StopSceneClutAnimation(0);
    RestoreStageLayerColours(state.SavedColours, layers, backColour);
}

// Takes either the untouched snapshot, when effects stop, or the step's recoloured copy of it.
void RestoreStageLayerColours(const FStageSavedColours& saved, FStageLayers& layers,
                              FStageColour& backColour) noexcept
{
    if (layers.PlanePresent)
    {
        const std::array<FStageColour*, 5> colours = PlaneColours(layers.Plane);
        for (std::size_t k = 0; k < colours.size(); ++k)
            *colours[k] = TripleAt(saved, StageSavedTriple::PlaneA + k);
    }
    if (layers.BandPresent[0])
    {
        const std::array<FStageColour*, 3> colours = BandColours(layers.Bands[0]);
        for (std::size_t k = 0; k < colours.size(); ++k)
            *colours[k] = TripleAt(saved, StageSavedTriple::BandA + k);
    }
    backColour = TripleAt(saved, StageSavedTriple::Back);
}

} // namespace Varnoth
