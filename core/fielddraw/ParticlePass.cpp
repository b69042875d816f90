// The particle pass: the field's particle effects as textured quads.

#include "core/field/FieldParticles.h"
#include "core/field/FieldState.h"
#include "core/fielddraw/FieldDrawing.h"
#include "core/fielddraw/FieldPasses.h"

namespace Varnoth
{

FOptionalError DrawParticles(FFieldDrawing&, FFieldState&, const FFieldView&, FFieldFrameBuffer& frame)
{
    frame.ParticleQuads.clear();
    return {};
}

FParticleAnchor GearParticleAnchor(const FFieldDrawing&, const FParticleEffect&, const FFieldView&,
                                   const FFieldFrameBuffer&)
{
    return {};
}

} // namespace Varnoth
