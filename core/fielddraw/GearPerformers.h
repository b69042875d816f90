#pragma once

// The gear performers: the field's gears drawn as skeletal models in place of their sprites, over the
// disc's gear files. The drawing holds one while the setting "field.gear_models" is not "false".

namespace Varnoth
{

class FIso9660;
class FDiscFileIndex;

class FGearPerformers
{
  public:
    FGearPerformers(const FIso9660*, const FDiscFileIndex*) {}

    // Every performer released (a new map's scenery was built).
    void Clear() {}
    // A drawn frame begins.
    void BeginFrame() {}
};

} // namespace Varnoth
