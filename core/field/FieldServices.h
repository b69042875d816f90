#pragma once

// What the field state points at or holds of the areas around the field. Types that other libraries
// will define are declared here only by name, for the field state's pointers. Where the field reaches an
// area that sits above it, or one that does not exist yet, through a narrow interface of its own, the
// interface is declared here and that area implements it; the field's steps that call them add their
// operations as they are built.

#include "core/graphics/GeometryState.h"

#include <cstdint>
#include <string_view>

namespace Varnoth
{

// Named by the areas that define them.
class IActorModelSystem;       // the actor model system: sprites and gears of the actors
class FPartySprites;           // the party's sprite files, owned by the field program's host
class IFieldFileReader;        // the session's reader of the disc's files
class FFieldGearSource;        // the session's loader of gear model files
class IFieldMusic;             // the field song player
class IFieldSounds;            // the sound effects and their channels
class IFieldSoundBanks;        // the sound banks of the field's gears
struct FWalkmesh;              // the map's walkmesh
struct FFieldMessageOverrides; // what the text overrides did to the map's messages

// The console context's notice list: each text is raised once.
class IFieldNotices
{
  public:
    virtual ~IFieldNotices() = default;
    // Adds the text unless the list holds it already; false when the list is closed.
    virtual bool AddUniqueString(std::string_view text) = 0;
};

// The gears' models module as the field reaches it.
class IFieldGearModels
{
  public:
    virtual ~IFieldGearModels() = default;
    // The module's first fault ("the gears' models: " and the message), empty while it holds none.
    virtual std::string_view FaultText() const noexcept = 0;
};

// A gear model loaded from the disc that the field keeps for one gear slot until it places or drops it.
class IFieldGearModel
{
  public:
    virtual ~IFieldGearModel() = default;
};

// The gear models' lighting record: the geometry state whose light matrix, colour matrix and back colour
// light the models' parts, and the switch that makes the models relight their parts through it.
struct FGearSlotLightingBlock
{
    FGeometryState Geometry;
    std::uint32_t Relight = 0;
};

} // namespace Varnoth
