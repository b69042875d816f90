#pragma once

// Test doubles of the field drawing as the field's steps reach it: a sink that records the sprites the
// sprite actors' drawing hands over, and services whose gear drawing records its calls and whose gear
// transform composes a posed model the way the scenery drawing does.

#include "core/field/FieldServices.h"
#include "core/graphics/Sprite.h"
#include "core/graphics/SpriteFile.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace Varnoth::Test
{

class FFakeActorModelSystem;

class FRecordingDrawSink : public IFieldDrawSink
{
  public:
    struct FSpriteDraw
    {
        std::int32_t Actor = 0;
        FSprite* Sprite = nullptr;
        FSpriteDrawRecord Record;
        // What the sprite showed at the draw: its colour (FSprite::Colour) and its Flags word.
        std::uint32_t Colour = 0;
        std::uint32_t Flags = 0;
        friend bool operator==(const FSpriteDraw&, const FSpriteDraw&) = default;
    };

    void DrawActorSprite(std::int32_t actor, FSprite& sprite, const FSpriteDrawRecord& record) override
    {
        Draws.push_back({actor, &sprite, record, sprite.Colour(), sprite.Flags});
    }
    void AddSpriteChild(const FSpriteChildRecord& child) override { Children.push_back(child); }

    std::vector<FSpriteDraw> Draws;
    std::vector<FSpriteChildRecord> Children;
};

class FFakeFieldDrawingServices : public IFieldDrawingServices
{
  public:
    struct FGearDraw
    {
        std::int32_t Actor = 0;
        std::int32_t Ordinal = 0;
        friend bool operator==(const FGearDraw&, const FGearDraw&) = default;
    };

    // Records the call; answers GearError when one is set.
    FOptionalError DrawGearActors(FFieldState& field, std::int32_t actor, std::int32_t ordinal) override;
    // As the scenery drawing composes a part: attached, view 0 through the parent and the part's own
    // transform; otherwise view 1 applied to the translation's low 16 bits and view 1 (a camera-aligned
    // part: view 2 through view 3) through the rotation.
    FFixedTransform ComposeFieldGearTransform(const FSceneryPartPose& part,
                                              const std::array<FFixedTransform, 6>& views) const override;

    // Counts the call and logs it ("UpdateParticleOwners"); answers ParticleError when one is set.
    FOptionalError UpdateParticleOwners(FFieldState& field) override;

    // The party's sprite files: the field state's PartySprites is the handle PartySpriteHandle() gives;
    // calls with any other handle are counted in ForeignHandleCalls. A slot's Codes entry is its code, Loaded
    // the code whose file its bytes hold (255 none).
    FPartySprites* PartySpriteHandle() noexcept;
    std::int32_t PartySpriteCode(const FPartySprites& sprites, std::int32_t slot) const override;
    void SetPartySpriteCode(FPartySprites& sprites, std::int32_t slot, std::int32_t code) override;
    // Records the load; fails for a code in FailingCodes, else the slot's bytes become the code's file.
    FOptionalError LoadSpriteFile(FPartySprites& sprites, std::int32_t slot, std::int32_t code) override;
    // Records the call; answers GearSpritesError when one is set (the characters are left as they are).
    FOptionalError LoadGearSprites(FPartySprites& sprites, bool riding, const FGameState& game,
                                   std::array<std::uint8_t, 3>& partyCharacters) override;
    void CopyPartySpriteSlot(FPartySprites& sprites, std::int32_t from, std::int32_t to) override;
    // The loaded-for byte is LoadedFor. RestorePartySprites records the codes (RestoredCodes), takes them as
    // Codes and loads each slot whose code is not 255 through LoadSpriteFile; ChangePartyGearSprites is
    // counted; each logs its name and answers its error when one is set.
    std::uint8_t PartySpritesLoadedFor(const FPartySprites& sprites) const override;
    void SetPartySpritesLoadedFor(FPartySprites& sprites, std::uint8_t loadedFor) override;
    FOptionalError RestorePartySprites(FPartySprites& sprites, const std::array<std::int32_t, 3>& codes) override;
    FOptionalError ChangePartyGearSprites(FFieldState& field, FPartySprites& sprites,
                                          const FGameState& game) override;
    // As the field drawing answers, except that a character in CharactersWithoutFile has none.
    std::optional<std::int32_t> PartySpriteFileOf(const FGameState& game, std::int32_t character,
                                                  bool riding) const override;
    std::optional<std::int32_t> SpriteFileOfPartySlot(std::int32_t character,
                                                      std::int32_t base) const override;

    // The session's operations. Each call appends its name to Log ("ParseSpriteSection",
    // "MakeActorModelSystem", "MakeGearSource", "BuildFieldLights", "MakeFieldLightingGeometry",
    // "LoadActorMimeAnimation", "SetUpGearActors", "UpdateAttachedModels", "StepGearModels",
    // "RebindPartySprites"); the error of the same name's optional, when set, is the answer.
    // ParseSpriteSection answers SpriteFiles; MakeActorModelSystem a new FFakeActorModelSystem of
    // ActorModelSize actors (kept in MadeModels); MakeGearSource an FFakeGearSource; BuildFieldLights
    // Lights; MakeFieldLightingGeometry LightingGeometry.
    TResult<std::vector<FSpriteFile>> ParseSpriteSection(FByteSpan section) override;
    std::unique_ptr<IActorModelSystem> MakeActorModelSystem(std::span<const FSpriteFile> spriteFiles,
                                                            const FFieldMap& map, FPartySprites* partySprites,
                                                            std::vector<FFieldActorScript>& scripts,
                                                            const FIso9660* disc,
                                                            const FDiscFileIndex* index) override;
    std::unique_ptr<IFieldGearSource> MakeGearSource(const FIso9660* disc,
                                                     const FDiscFileIndex* index) override;
    FLightSetup BuildFieldLights(const FFieldMap& map) const override;
    FGeometryState MakeFieldLightingGeometry(const FLightSetup& lights) const override;
    FOptionalError LoadActorMimeAnimation(FFieldState& field) override;
    FOptionalError SetUpGearActors(FFieldState& field) override;
    FOptionalError UpdateAttachedModels(FFieldState& field) override;
    FOptionalError StepGearModels(FFieldState& field) override;
    void RebindPartySprites(FFieldState& field) override;
    // Log "ReloadGears" and "ReplayGearAnimations"; their errors when set.
    FOptionalError ReloadGears(FFieldState& field) override;
    FOptionalError ReplayGearAnimations(FFieldState& field) override;

    mutable std::vector<std::string> Log;
    std::vector<FSpriteFile> SpriteFiles;
    std::optional<std::string> SpriteSectionError;
    std::optional<std::string> MimeError;
    std::optional<std::string> GearActorsError;
    std::optional<std::string> AttachedModelsError;
    std::optional<std::string> GearModelsError;
    std::optional<std::string> ReloadGearsError;
    std::optional<std::string> ReplayGearsError;
    std::optional<std::string> ChangePartyError;
    std::uint8_t LoadedFor = 0;
    std::vector<std::array<std::int32_t, 3>> RestoredCodes;
    std::int32_t PartyChanges = 0;
    std::size_t ActorModelSize = 8;
    std::vector<FFakeActorModelSystem*> MadeModels; // owned by the session that asked
    FLightSetup Lights;
    FGeometryState LightingGeometry;

    struct FSpriteLoad
    {
        std::int32_t Slot = 0;
        std::int32_t Code = 0;
        friend bool operator==(const FSpriteLoad&, const FSpriteLoad&) = default;
    };
    struct FSlotCopy
    {
        std::int32_t From = 0;
        std::int32_t To = 0;
        friend bool operator==(const FSlotCopy&, const FSlotCopy&) = default;
    };
    std::array<std::int32_t, 3> Codes{255, 255, 255};
    std::array<std::int32_t, 3> Loaded{255, 255, 255};
    std::vector<FSpriteLoad> SpriteLoads;
    std::vector<FSlotCopy> SlotCopies;
    std::vector<bool> GearSpriteLoads; // the riding switch of each call
    std::vector<std::int32_t> FailingCodes;
    std::vector<std::int32_t> CharactersWithoutFile;
    std::optional<std::string> GearSpritesError;
    mutable std::int32_t ForeignHandleCalls = 0;

    std::vector<FGearDraw> GearDraws;
    std::int32_t ParticleSteps = 0;
    std::optional<std::string> ParticleError;
    std::optional<std::string> GearError;

  private:
    void CheckHandle(const FPartySprites& sprites) const;
    std::uint8_t Handle = 0;
};

} // namespace Varnoth::Test
