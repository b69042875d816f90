#pragma once

// What the field state points at or holds of the areas around the field. Types that other libraries
// will define are declared here only by name, for the field state's pointers. Where the field reaches an
// area that sits above it, or one that does not exist yet, through a narrow interface of its own, the
// interface is declared here and that area implements it; the field's steps that call them add their
// operations as they are built.

#include "core/graphics/FixedTransform.h"
#include "core/graphics/GeometryState.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace Varnoth
{

// Named by the areas that define them.
class IActorModelSystem;       // the actor model system: sprites and gears of the actors
class FPartySprites;           // the party's sprite files, owned by the field program's host
class IFieldFileReader;        // the session's reader of the disc's files
class FFieldGearSource;        // the session's loader of gear model files
class IFieldMusic;             // the field song player (core/sound/FieldSongPlayer.h)
class IFieldSoundEffects;      // the sound effects and their channels (core/sound/FieldSoundLink.h)
class IFieldInstrumentBanks;   // the swappable instrument bank (core/sound/FieldSoundLink.h)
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

// What the field reads of one occupied slot of the gears' models: the offsets by which its own animation
// moves the model this frame (x and z, map units), which move a gear actor that its model carries.
struct FFieldGearSlotModel
{
    std::int32_t OffsetX = 0;
    std::int32_t OffsetZ = 0;

    friend bool operator==(const FFieldGearSlotModel&, const FFieldGearSlotModel&) = default;
};

// The gears' models module as the field reaches it.
class IFieldGearModels
{
  public:
    virtual ~IFieldGearModels() = default;
    // The module's first fault ("the gears' models: " and the message), empty while it holds none.
    virtual std::string_view FaultText() const noexcept = 0;
    // Starts animation n of the model in slot s (0 to 9); false when the module refuses (a slot past its
    // ten, a free slot, or a fault held).
    virtual bool PlayAnimation(std::int32_t slot, std::int32_t animation) = 0;
    // The world transform of the bone of the model in slot s composed with the model's root; none for a
    // free slot or a bone past the skeleton.
    virtual std::optional<FFixedTransform> GetBoneMatrix(std::int32_t slot, std::int32_t bone) const = 0;
    // The model loaded in slot s (0 to 9), or none for a free slot.
    virtual std::optional<FFieldGearSlotModel> SlotModel(std::int32_t slot) const = 0;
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
