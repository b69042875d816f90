// The gear models' draw lists, the field's model pass and the gear textures' uploads.

#include "core/fielddraw/ModelDrawList.h"

#include "core/field/FieldSession.h"
#include "core/fielddraw/FieldDrawing.h"
#include "core/fielddraw/FieldPasses.h"

namespace Varnoth
{

FOptionalError BuildGearDrawList(FFieldDrawing&, FFieldSession&, bool, FFieldFrameBuffer&)
{
    return {};
}

void FFieldDrawing::UploadGearTextures() {}

} // namespace Varnoth
