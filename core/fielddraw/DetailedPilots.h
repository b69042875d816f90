#pragma once

// The detailed pilots: the party's pilots drawn from their detailed sprites while the setting
// "field.detailed_pilots" is on.

namespace Varnoth
{

class FIso9660;
class FDiscFileIndex;

class FDetailedPilots
{
  public:
    FDetailedPilots(const FIso9660*, const FDiscFileIndex*) {}

    // Every pilot sprite released (a new map's scenery was built).
    void ReleaseAll() {}
};

} // namespace Varnoth
