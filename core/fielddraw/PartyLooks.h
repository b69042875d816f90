#pragma once

// The party's looks: which character's sprite each party position shows, and the formation the party
// walks in.

namespace Varnoth
{

class FIso9660;
class FDiscFileIndex;

class FPartyLooks
{
  public:
    FPartyLooks(const FIso9660*, const FDiscFileIndex*) {}

    // Every look sprite released (a new map's scenery was built).
    void ReleaseAll() {}
};

// Whether the party walks in its formation, as the sprite pass sees it each frame.
struct FPartyFormationState
{
    friend bool operator==(const FPartyFormationState&, const FPartyFormationState&) = default;
};

} // namespace Varnoth
