#pragma once

// What the field state points at or holds of the areas around the field. Types that other libraries
// will define are declared here only by name, for the field state's pointers. Where the field reaches an
// area that sits above it, or one that does not exist yet, through a narrow interface of its own, the
// interface is declared here and that area implements it; the field's steps that call them add their
// operations as they are built.

#include "core/graphics/FixedTransform.h"
#include "core/graphics/GeometryState.h"

#include "core/base/Bytes.h"
#include "core/base/Result.h"
#include "core/graphics/ModelLightSetup.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace Varnoth
{

// Named by the areas that define them.
class IActorModelSystem;       // the actor model system: sprites and gears of the actors
class FPartySprites;           // the party's sprite files, owned by the field program's host
class IFieldMusic;             // the field song player (core/sound/FieldSongPlayer.h)
class IFieldSoundEffects;      // the sound effects and their channels (core/sound/FieldSoundLink.h)
class IFieldInstrumentBanks;   // the swappable instrument bank (core/sound/FieldSoundLink.h)
struct FWalkmesh;              // the map's walkmesh
struct FFieldMessageOverrides; // what the text overrides did to the map's messages
class FSprite;                 // the sprite engine's record of one sprite
struct FFieldMap;              // a loaded field map (core/field/FieldMap.h)
class FFieldActorScript;       // an actor's script state (core/fieldscript/FieldActorScript.h)
class FIso9660;                // the disc source
class FDiscFileIndex;          // the disc's file index
struct FSpriteFile;            // a parsed sprite file
struct FFieldState;
class FGameState;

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

class IFieldGearModel;
struct FGearSlotLightingBlock;

// The session's reader of the disc's files (the field session implements it): file `file` of disc
// directory `directory` into the bytes; false when the disc's index has no such file or the read fails.
// The opcodes that load images read through it.
class IFieldFileReader
{
  public:
    virtual ~IFieldFileReader() = default;
    virtual bool ReadFile(std::int32_t directory, std::int32_t file, std::vector<std::uint8_t>& bytes) = 0;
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
    // What the light search reads of the ten slots, in slot order (free slots neither shown nor visible).
    virtual std::vector<FModelLightSlot> LightSlots() const = 0;
    // Frees the models of every slot (before the module is destroyed for a field movie).
    virtual void FreeAllModels() = 0;
    // The session's frame: the uploads the last frame's drawing has taken are dropped; the in-use flag
    // tells the module that a field with gears runs.
    virtual void ClearPendingUploads() = 0;
    virtual void SetInUse(bool inUse) = 0;
    // The module's change counter, which counts every model built, texture set queued and model freed;
    // the gear actors' key takes its low 16 bits (GetGearActorKey).
    virtual std::int32_t ChangeCounter() const noexcept = 0;

    // What the gear opcodes do with the models (core/fieldscript/FieldGearOpcodes.cpp).
    // Detaches and drops the model of slot s (0 to 9; other slots are ignored).
    virtual void FreeModel(std::int32_t slot) = 0;
    // Makes the model of slot s from the files read for it, its textures at the texture place
    // (GearSlotTexturePlace); the error text on failure. The files stay the caller's.
    virtual FOptionalError PlaceModel(std::int32_t slot, IFieldGearModel& files,
                                      std::uint64_t texturePlace) = 0;
    // Records the module's first failure text (FaultText shows it); later ones are ignored.
    virtual void Fail(std::string_view text) = 0;
    // The module's light block takes the field's lighting record (its scene header and eight rows), which
    // the next placed model is lit by.
    virtual void SetSceneLighting(const FGearSlotLightingBlock& lighting) = 0;
    // What the placing writes of the model of slot s: its ShownOnActor byte cleared (it is no longer shown
    // on the actor), its PlacingValue replaced (answering the value it held), its BaseHeight, and its
    // instance's InstanceX and InstanceZ. Nothing for a free slot or one past nine, where the replaced
    // PlacingValue answers 0.
    virtual void ClearShownOnActor(std::int32_t slot) = 0;
    virtual std::int16_t ReplacePlacingValue(std::int32_t slot, std::int16_t value) = 0;
    virtual void SetBaseHeight(std::int32_t slot, std::int16_t height) = 0;
    virtual void SetInstancePosition(std::int32_t slot, std::int32_t x, std::int32_t z) = 0;
};

// A gear model loaded from the disc that the field keeps for one gear slot until it places or drops it.
class IFieldGearModel
{
  public:
    virtual ~IFieldGearModel() = default;
};

// The session's loader of gear model files (the field drawing's FFieldGearSource implements it).
class IFieldGearSource
{
  public:
    virtual ~IFieldGearSource() = default;
    // Reads gear model n's files from the disc: the loaded model, or the error text. The caller gives n
    // already masked to its low 15 bits (n AND 0x7FFF).
    virtual TResult<std::unique_ptr<IFieldGearModel>> LoadModel(std::int32_t model) = 0;
};

// The gear models' lighting record: the geometry state whose light matrix, colour matrix and back colour
// light the models' parts, and the switch that makes the models relight their parts through it.
struct FGearSlotLightingBlock
{
    FGeometryState Geometry;
    std::uint32_t Relight = 0;
};

// How an actor's map model stands this frame: the members of a scenery part that the actor's model
// rotation writes (FFieldState::ComposeActorModelRotation) and the gear transform reads. The scenery part
// of the field drawing holds one.
struct FSceneryPartPose
{
    std::uint16_t ActorIndex = 0;
    FFixedTransform Transform;      // the actor's transform, or its parent's while attached
    std::uint8_t CameraAligned = 0; // the model turns with the camera (the actor's kind flags AND 3 = 1)
    std::uint8_t Attached = 0;      // Transform is the parent's and LocalTransform the actor's own
    FFixedTransform LocalTransform;
    std::uint8_t NeverCulled = 0;

    friend bool operator==(const FSceneryPartPose&, const FSceneryPartPose&) = default;
};

// The draw record of one sprite draw.
struct FSpriteDrawRecord
{
    FFixedTransform Transform;
    std::int32_t DepthKey = 0;
    std::uint8_t Mode = 0; // 0 the sprite itself, 1 and 2 the extra draws
    std::int32_t Value = 0;

    friend bool operator==(const FSpriteDrawRecord&, const FSpriteDrawRecord&) = default;
};

// A spawned sprite that is drawn as a small model from its sprite's file.
struct FSpriteChildRecord
{
    const FSpriteFile* Picture = nullptr; // the file whose bytes hold the model
    std::uint32_t PictureOffset = 0;      // the model's byte offset in them
    std::uint8_t PlaceSet = 0;            // the three rectangle words: a place override and its x and y
    std::int16_t PlaceX = 0;
    std::int16_t PlaceY = 0;
    FFixedTransform Transform;
    std::uint32_t Fog = 0; // the sprite's fog flag (0x40000) as a word
    std::int32_t Value = 0;

    friend bool operator==(const FSpriteChildRecord&, const FSpriteChildRecord&) = default;
};

// Where the sprite actors' drawing hands its sprites over: the field drawing during the frame step.
class IFieldDrawSink
{
  public:
    virtual ~IFieldDrawSink() = default;
    virtual void DrawActorSprite(std::int32_t actor, FSprite& sprite, const FSpriteDrawRecord& record) = 0;
    virtual void AddSpriteChild(const FSpriteChildRecord& child) = 0;
};

// The field drawing's services that the field's own steps call; the field drawing implements them.
class IFieldDrawingServices
{
  public:
    virtual ~IFieldDrawingServices() = default;
    // Places the model of the k-th gear actor that the sprite pass meets where actor a stands.
    virtual FOptionalError DrawGearActors(FFieldState& field, std::int32_t actor, std::int32_t ordinal) = 0;
    // The view transform of a posed model under the camera's derived views.
    virtual FFixedTransform ComposeFieldGearTransform(const FSceneryPartPose& part,
                                                      const std::array<FFixedTransform, 6>& views) const = 0;
    // The tick's particle step: every running effect's emitters spawn, anchor and move their particles;
    // an effect with nothing left to do stops. The error text stops the field.
    virtual FOptionalError UpdateParticleOwners(FFieldState& field) = 0;

    // The party's sprite files. Each of the three party slots holds a code: 255 nothing, 0 to 10 a
    // character's own sprite, 16 + g the sprite of gear g; code c is file c + 5 of the disc's sprite
    // directory. The slots must be 0 to 2 (the callers check).
    virtual std::int32_t PartySpriteCode(const FPartySprites& sprites, std::int32_t slot) const = 0;
    virtual void SetPartySpriteCode(FPartySprites& sprites, std::int32_t slot, std::int32_t code) = 0;
    // Loads the file of code c into slot s; the slot's code is the caller's to keep. The error text names the
    // file.
    virtual FOptionalError LoadSpriteFile(FPartySprites& sprites, std::int32_t slot, std::int32_t code) = 0;
    // Loads the three members' sprites for walking or riding, rewriting the party characters from the game
    // state's party slots; nothing when they are loaded for that already.
    virtual FOptionalError LoadGearSprites(FPartySprites& sprites, bool riding, const FGameState& game,
                                           std::array<std::uint8_t, 3>& partyCharacters) = 0;
    // Slot b takes slot a's sprite and code.
    virtual void CopyPartySpriteSlot(FPartySprites& sprites, std::int32_t from, std::int32_t to) = 0;
    // Which riding state the three slots were loaded for: 0 none (the next load reloads them), 1 walking,
    // 2 riding.
    virtual std::uint8_t PartySpritesLoadedFor(const FPartySprites& sprites) const = 0;
    virtual void SetPartySpritesLoadedFor(FPartySprites& sprites, std::uint8_t loadedFor) = 0;
    // The three codes a snapshot kept: each slot emptied and, unless its code is 255, loaded again; the
    // first error ends it.
    virtual FOptionalError RestorePartySprites(FPartySprites& sprites, const std::array<std::int32_t, 3>& codes) = 0;
    // After the menu changed the party or its gears: the slots loaded for the new party and the party
    // actors given their new sprites.
    virtual FOptionalError ChangePartyGearSprites(FFieldState& field, FPartySprites& sprites,
                                                  const FGameState& game) = 0;
    // The party sprite code of character c: walking, c itself; riding, 16 + its gear byte (16 for a gear
    // byte of 255); none when the character has no gear byte.
    virtual std::optional<std::int32_t> PartySpriteFileOf(const FGameState& game, std::int32_t character,
                                                          bool riding) const = 0;
    // The map's pilot sprite file of character c from the map's first pilot file (base); none past 10.
    virtual std::optional<std::int32_t> SpriteFileOfPartySlot(std::int32_t character,
                                                              std::int32_t base) const = 0;

    // What the field session's map entry, frame and tick ask of the drawing.
    // The map's sprite section: one parsed sprite file per entry; the error text stops the entry.
    virtual TResult<std::vector<FSpriteFile>> ParseSpriteSection(FByteSpan section) = 0;
    // The actor model system of a map over its parsed sprite files and the actors' script states (which
    // outlive it), with the party's sprite files and the disc for the files it loads later.
    virtual std::unique_ptr<IActorModelSystem> MakeActorModelSystem(std::span<const FSpriteFile> spriteFiles,
                                                                    const FFieldMap& map,
                                                                    FPartySprites* partySprites,
                                                                    std::vector<FFieldActorScript>& scripts,
                                                                    const FIso9660* disc,
                                                                    const FDiscFileIndex* index) = 0;
    // The gear models' loader over the disc; the session makes one at its first entry.
    virtual std::unique_ptr<IFieldGearSource> MakeGearSource(const FIso9660* disc, const FDiscFileIndex* index) = 0;
    // The light setup of the map's two light records and ambient colour, and the lighting geometry state
    // made from it (its light matrix zero, its colour matrix and back colour loaded).
    virtual FLightSetup BuildFieldLights(const FFieldMap& map) const = 0;
    virtual FGeometryState MakeFieldLightingGeometry(const FLightSetup& lights) const = 0;
    // The entry's vertex animations of the map models and the actors' morph buffers.
    virtual FOptionalError LoadActorMimeAnimation(FFieldState& field) = 0;
    // The entry's gear actors: their models set up on the gears' module; the text names the gear.
    virtual FOptionalError SetUpGearActors(FFieldState& field) = 0;
    // The tick's steps: the scenery drift and the models carried by other actors and gear joints; the
    // field's gear models; the party sprite bindings of the actors whose party sprite file was loaded
    // again ("fix.party_sprites_follow_their_file").
    virtual FOptionalError UpdateAttachedModels(FFieldState& field) = 0;
    virtual FOptionalError StepGearModels(FFieldState& field) = 0;
    virtual void RebindPartySprites(FFieldState& field) = 0;
    // The gears' models made again after a field movie (lit by the field's return lighting), and the gears'
    // last animations played again after a battle; the text stops the field.
    virtual FOptionalError ReloadGears(FFieldState& field) = 0;
    virtual FOptionalError ReplayGearAnimations(FFieldState& field) = 0;
};

} // namespace Varnoth
