#pragma once

// The map models' vertex animations, prepared at a map's entry and morphed every tick into each animated
// actor's own vertices; the models that ride another actor or a gear's joint, placed every tick; the
// actors the scenery scroll carries; and the moon glow fix of two maps' textures.

#include "core/base/Result.h"
#include "core/graphics/FixedTransform.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace Varnoth
{

struct FFieldState;
struct FFieldActor;
class FVram;

// Kind flag of a map-model actor whose model's vertex animation it plays.
inline constexpr std::uint16_t FieldActorMorphed = 0x2000;

// At a map's entry: one vertex list per map model that an animated actor plays (a copy of the model's
// own), and each actor's morph buffer from its model's list. Refuses an animation that moves normals, and
// one of more keys than the actor has part values ("field actor " N ": " and the reason).
FOptionalError LoadActorMimeAnimation(FFieldState& field);
// The morphed vertices of the actor's model, or null: none for a sprite or gear actor, a model past the
// map's list, an empty model entry, or a model no animated actor plays.
const std::vector<FShortVector>* ActorMimeVertices(const FFieldState& field,
                                                   const FFieldActor& actor) noexcept;
// Once a tick: the scenery scroll's totals and the actors it carries, every actor's drawn transform (its
// own, or composed with the actor or gear joint that carries it) and its morphed vertices. A fault names
// the actor; the actors before it keep their new drawn state.
FOptionalError UpdateAttachedModels(FFieldState& field);

// Where a map's moon texture (128 x 128 texels of 8 bits, 64 units wide) and its palette row lie in video
// memory, in units and rows.
struct FMoonGlowPlace
{
    std::int32_t Map = 0;
    std::int32_t TextureX = 0;
    std::int32_t TextureY = 0;
    std::int32_t PaletteX = 0;
    std::int32_t PaletteY = 0;
};
// The two maps whose moon glow the fix mends ("fix.moon_glow").
inline constexpr std::array<FMoonGlowPlace, 2> MoonGlowPlaces{
    {{278, 512, 0, 0, 504}, {283, 320, 256, 0, 505}}};
// The fix on the texture at the place (ApplyMoonGlowFix finds the map's): the glow's ring from 58 texels
// out is drawn again from the ring out to 80, and what lies past 64 becomes the palette's first
// transparent colour, so that the glow fades inside the texture instead of ending at its square edge.
// Nothing changes without a transparent colour in the palette, without a lit moon at the centre, or with
// a corner that is not transparent. Rows wrap at 512 and columns at 1,024.
void ApplyMoonGlowFixAt(const FMoonGlowPlace& place, FVram& vram);

} // namespace Varnoth
