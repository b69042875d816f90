// Placeholder bodies until the performer lands.
#include "core/gear/GearPerformer.h"

namespace Varnoth
{

const FGearModelPack& FGearPerformer::DrawnPack() const
{
    static const FGearModelPack empty;
    return Pack ? *Pack : empty;
}
const std::vector<FModelLitPart>& FGearPerformer::DrawnParts() const { return PartInstances; }
std::shared_ptr<const std::vector<FModelTextureIdentity>> FGearPerformer::SharedTextureRecords() const
{
    return TextureRecords;
}
void FGearPerformer::BuildFrameGeometry(const FSkeleton&, FSkeleton&) const {}

} // namespace Varnoth
