/*
 * Brings a battle's sprites in over several ticks, run as a task of the show's sprite engine. One
 * tick runs one state and a state change takes effect on the next tick: scene graphics and party
 * files are read first, then party actors made, common effects bound, gear models queued and
 * awaited, and the landing awaited before the show is marked ready. The placements and parsed
 * files filled in the first state are what the second builds the party from, so the states must
 * run in that order. The parsed sprite files live in the job while the sprite actors hold plain
 * pointers to them, so the job has to stay alive as long as those pointers are used. A fault in a
 * state ends the job at once through Fail.
 */
#include "core/battleshow/BattleSpriteLoadJob.h"

#include "core/base/ConsoleMath.h"
#include "core/battle/BattleRules.h"
#include "core/battle/BattleRulesState.h"
#include "core/battle/BattleSound.h"
#include "core/battledraw/SceneModelEntry.h"
#include "core/battleshow/BattleShow.h"

#include <algorithm>

namespace Varnoth
{

namespace
{

// A party slot shows a sprite with a sprite index below this and its model flag clear.
constexpr std::uint8_t FirstHiddenIndex = 17;
// Scene sprite entries name their placement by index; the enemy slots' sprite index picks one of these.
constexpr std::size_t SceneSpriteCapacity = 8;
constexpr std::uint32_t FirstDataOffset = 8;
constexpr std::int16_t SceneSpriteRow = 256;
constexpr std::int16_t SlotPaletteRow = 448;
// The party's cells: from the sprite files' column + 256 on row 448; scene 51's replacement at (0, 512).
constexpr std::int32_t PartyColumnBase = 256;
constexpr std::int16_t PartyCellRow = 448;
constexpr std::int16_t Scene51CellRow = 512;
constexpr std::int32_t LastSpriteCharacter = 10;
constexpr std::uint8_t RecolouredCharacter = 1;
constexpr std::int32_t PartyPartCapacity = 32;
constexpr std::int32_t EntranceAnimation = 23;
// The common effects' sequence record: its cells at (896, 0), its palettes at (0, 465).
constexpr std::int16_t CommonCellAreaX = 896;
constexpr std::int16_t CommonCellAreaY = 0;
constexpr std::int16_t CommonPaletteX = 0;
constexpr std::int16_t CommonPaletteY = 465;
// Section 3 is an effect set whose set number lies at byte 20.
constexpr std::size_t MinimumSection3Bytes = 22;
constexpr std::size_t SoundSetNumberOffset = 20;
constexpr std::int32_t LandingWait = 16;

// The integer part of a fixed-point value with 16 fraction bits, wrapped to 16 bits: 0x00030000
// gives 3.
std::int16_t WholeUnits(std::int32_t fixed) noexcept
{
    return Wrap16(FixedIntegerPart(fixed));
}

} // namespace

FBattleSpriteLoadJob::FBattleSpriteLoadJob(FBattleShow& show, const FBattleShowSetup& setup)
    : Show(&show), SpriteFiles(setup.SpriteFiles), SceneGraphics(setup.SceneGraphics), Scene51(setup.Scene51),
      BeginKind(setup.BeginKind)
{
}

FBattleSpriteLoadJob::~FBattleSpriteLoadJob()
{
    // The engine and the sprite actors outlive the job in the show: nothing there may keep its files.
    FBattleShowState& state = Show->State;
    state.SpriteEngine.RemoveTask(*this);
    FBattleSpriteActors& actors = state.SpriteActors;
    // Matches by address against the scene, party and common effect files held here. A null file
    // matches none, so an unbound enemy record is left alone below.
    const auto owned = [this](const FSpriteFile* file)
    {
        for (const std::optional<FBattleSpriteFile>& held : SceneSpriteFiles)
            if (held && file == &held->Sprite)
                return true;
        for (const std::optional<FBattleSpriteFile>& held : PartySpriteFiles)
            if (held && file == &held->Sprite)
                return true;
        return CommonEffects && file == &CommonEffects->Sprite;
    };
    // Entries from other owners stay in the list. The enemy record is likewise cleared only when
    // it still points at a file of this job, since something else may have been bound to it since.
    std::erase_if(actors.SpriteSources, owned);
    if (owned(actors.EnemyRecord.File))
        actors.EnemyRecord = {};
}

void FBattleSpriteLoadJob::Tick()
{
    switch (State)
    {
    case EState::SpriteFiles:
        StepSpriteFiles();
        break;
    case EState::PartyActors:
        StepPartyActors();
        break;
    case EState::UploadAndBind:
        StepUploadAndBind();
        break;
    case EState::QueueGears:
        StepQueueGears();
        break;
    case EState::AwaitGears:
        StepAwaitGears();
        break;
    case EState::AwaitLanding:
        StepAwaitLanding();
        break;
    case EState::Done:
        break;
    }
}

// Ends the job without a text. With fault 0 this is the normal finish: nothing is reported and the
// job just leaves the engine.
void FBattleSpriteLoadJob::Stop(std::uint8_t fault)
{
    Fail(fault, {});
}

void FBattleSpriteLoadJob::Fail(std::uint8_t fault, std::string_view text)
{
    if (fault != 0)
        Show->FailWithText(fault, text);
    // Done makes a further Tick do nothing, even if one still arrives around the removal.
    State = EState::Done;
    Show->State.SpriteEngine.RemoveTask(*this);
}

// False when there are no rules, so callers that got true may dereference the rules pointer
// without testing it again.
bool FBattleSpriteLoadJob::ShowsPartySprite(std::size_t slot) const noexcept
{
    const FBattleRulesState* rules = Show->RulesState;
    if (rules == nullptr)
        return false;
    const FBattleSlot& place = rules->Slots[slot];
    return place.Cell < FirstHiddenIndex && place.GearFlag == 0;
}

// Asked in two different ticks, first to choose the slot's file and then to choose its cells. Both
// answers must agree, so the slot record and the character option must not change between those
// states.
bool FBattleSpriteLoadJob::TakesScene51Sprites(std::size_t slot) const noexcept
{
    const FBattleRulesState* rules = Show->RulesState;
    return Scene51 != nullptr && rules != nullptr && rules->SlotRecords[slot].SlotInGear == 0 &&
           rules->GetCharacterOptions().D != 0;
}

FActorPlacement FBattleSpriteLoadJob::ActorPlacement(const FSpritePlacement& placement,
                                                     std::size_t slot) const
{
    FActorPlacement actor;
    // The palette row follows the slot and not the file, so slot 2 uses row 450. Actors that share
    // one file and its cells therefore still have a palette row of their own.
    actor.VramWords = {0, static_cast<std::int16_t>(SlotPaletteRow + slot), placement.X, placement.Y};
    actor.StartWords = {placement.X, placement.Y};
    actor.PaletteNibble = placement.Palette;
    const FBattleRulesState* rules = Show->RulesState;
    actor.Flip = rules != nullptr ? rules->Slots[slot].Facing : std::uint8_t{0};
    return actor;
}

// Does all the reading of scene entries and party files in a single tick. Party placements get
// only their file here; StepPartyActors fills in their cells.
void FBattleSpriteLoadJob::StepSpriteFiles()
{
    FBattleShowState& state = Show->State;
    FBattleSpriteActors& actors = state.SpriteActors;
    const FBattleRulesState* rules = Show->RulesState;
    if (SceneGraphics == nullptr)
        return Stop(ShowFault::SpriteLoad);
    const FBattleSceneGraphics& graphics = *SceneGraphics;

    // 1.
    const FSceneColumns columns = PlaceSceneGraphics(graphics);
    // The entry count has to be tested before the loop, because the entry number indexes both the
    // column list and the placements after FirstEnemySlot.
    if (graphics.Entries.size() > SceneSpriteCapacity || !columns.Ok)
        return Stop(ShowFault::SpriteLoad);

    // 2: each entry's images, sprite file or models.
    for (std::size_t i = 0; i < graphics.Entries.size(); ++i)
    {
        const FBattleSceneGraphicsEntry& entry = graphics.Entries[i];
        const std::uint16_t column = columns.Columns[i];
        FSpritePlacement& placement = Placements[FirstEnemySlot + i];
        if (entry.ModelFlag() == 0)
        {
            const FSceneUpload upload =
                UploadSceneGraphicsEntry(ScenePlaces, graphics, i, column, state.Vram);
            if (!upload.Valid)
                return Stop(ShowFault::SpriteLoad);
            const std::uint32_t data = entry.DataOffset();
            // An offset equal to the kept-data end is refused too, so the span taken below is
            // never empty: with an end of 100 and an offset of 40 it holds 60 bytes.
            if (data < FirstDataOffset || data >= graphics.KeptDataEnd)
                return Stop(ShowFault::SpriteLoad);
            const FSpriteFile* file = nullptr;
            // Entries with the same data offset share one parsed file; only their columns and
            // palette bytes differ. The file is parsed and added to the sprite sources once.
            for (std::int32_t k = 0; k < SceneSpriteCount && file == nullptr; ++k)
                if (SceneSpriteOffsets[static_cast<std::size_t>(k)] == data)
                    file = &SceneSpriteFiles[static_cast<std::size_t>(k)]->Sprite;
            if (file == nullptr)
            {
                if (static_cast<std::size_t>(SceneSpriteCount) >= SceneSpriteFiles.size())
                    return Stop(ShowFault::SpriteLoad);
                // The parse checks the data against the kept-data end, which the file's checks keep inside
                // its bytes.
                const FByteSpan bytes =
                    FByteSpan(graphics.Bytes).subspan(data, std::size_t{graphics.KeptDataEnd} - data);
                TResult<FBattleSpriteFile> read = ReadBattleSpriteFile(bytes);
                if (!read)
                    return Fail(ShowFault::SpriteLoad, read.ErrorText());
                // Counted only after a successful parse, so the search above can dereference each
                // file below the count.
                const auto n = static_cast<std::size_t>(SceneSpriteCount++);
                SceneSpriteFiles[n] = std::move(read).Value();
                SceneSpriteOffsets[n] = data;
                // The actors keep this address, so the element must not move or be replaced while
                // they use it.
                actors.SpriteSources.push_back(&SceneSpriteFiles[n]->Sprite);
                file = &SceneSpriteFiles[n]->Sprite;
            }
            placement = {file, static_cast<std::int16_t>(upload.Column), SceneSpriteRow, entry.PaletteByte()};
        }
        else if (entry.ImageSetOffset() > FBattleSceneGraphicsEntry::NoOffset)
        {
            // A model entry has no sprite file. The empty placement makes part 3 skip an enemy
            // whose index names this entry.
            placement = {};
            std::array<std::uint8_t, BattleSlotCount> indices{};
            if (rules != nullptr)
                for (std::size_t slot = 0; slot < BattleSlotCount; ++slot)
                    indices[slot] = rules->Slots[slot].Cell;
            const FSceneModelResult made =
                LoadSceneModelEntry(state.Objects, graphics, static_cast<std::int32_t>(i),
                                    static_cast<std::int16_t>(column), indices);
            if (made.Error != 0)
                return Stop(ShowFault::SpriteLoad);
            for (std::int32_t k = 0; k < made.Count; ++k)
            {
                // One entry can yield several objects. Each gets a slot actor sized from its
                // object, so the models must be loaded before this call.
                const std::int32_t slot = made.Slots[static_cast<std::size_t>(k)];
                actors.CreateSlotActor(slot, Wrap16(state.Objects.ObjectSize(slot)));
            }
        }
    }

    // 3: the enemies shown by a scene sprite.
    if (rules != nullptr)
        for (std::size_t slot = FirstEnemySlot; slot < BattleSlotCount; ++slot)
        {
            const std::uint8_t index = rules->Slots[slot].Cell;
            // An index of 8 or more names no scene entry, so the slot gets no actor here.
            if (index >= SceneSpriteCapacity)
                continue;
            // The enemy's index picks the entry and its slot picks the palette row. Enemies in
            // slots 3 and 5 that both have index 0 share file and cells but use rows 451 and 453.
            // This runs after the entry loop because an index may name any entry.
            const FSpritePlacement& placement = Placements[FirstEnemySlot + index];
            if (placement.File != nullptr)
                actors.CreatePartyActor(static_cast<std::int32_t>(slot), placement.File,
                                        ActorPlacement(placement, slot));
        }

    // 4: the party's battle sprites, or scene 51's replacement.
    for (std::size_t slot = 0; slot < PartySlotCount; ++slot)
    {
        if (!ShowsPartySprite(slot))
            continue;
        const std::uint8_t character = FBattleRules::SlotCharacter(*rules, static_cast<std::uint8_t>(slot));
        std::optional<FBattleSpriteFile>& held = PartySpriteFiles[slot];
        // A copy, so the recolouring below changes this slot's file and leaves the scene's own
        // sprite as it was.
        if (TakesScene51Sprites(slot))
            held = Scene51->Sprite;
        else
        {
            if (SpriteFiles == nullptr)
                return Stop(ShowFault::MissingFile);
            TResult<FBattleSpriteFile> read = SpriteFiles->ReadCharacterBattleSpriteFile(character);
            if (!read)
                return Fail(ShowFault::MissingFile, read.ErrorText());
            held = std::move(read).Value();
        }
        if (character == RecolouredCharacter && rules->GetCharacterOptions().C != 0)
            RecolourBattleSpriteCluts(*held);
        // The zero cell position is provisional: the next state sets X and Y before it makes the
        // actor from this placement.
        Placements[slot] = {&held->Sprite, 0, 0, 0};
        actors.SpriteSources.push_back(&held->Sprite);
    }

    // 5.
    State = EState::PartyActors;
}

void FBattleSpriteLoadJob::StepPartyActors()
{
    FBattleShowState& state = Show->State;
    FBattleSpriteActors& actors = state.SpriteActors;
    const FBattleRulesState* rules = Show->RulesState;
    // Needed even when all party slots take the scene 51 sprites, since the columns, widths and
    // common effect files come from here as well.
    if (SpriteFiles == nullptr)
        return Stop(ShowFault::MissingFile);

    // 1: the party's actors side by side from the sprite files' column.
    std::int32_t column = SpriteFiles->CharacterColumn;
    for (std::size_t slot = 0; slot < PartySlotCount; ++slot)
    {
        if (!ShowsPartySprite(slot))
            continue;
        const std::uint8_t character = FBattleRules::SlotCharacter(*rules, static_cast<std::uint8_t>(slot));
        // Tested before the character number is used as an index into the width table.
        if (character > LastSpriteCharacter)
            return Stop(ShowFault::MissingFile);
        FSpritePlacement& placement = Placements[slot];
        if (TakesScene51Sprites(slot))
        {
            placement.X = 0;
            placement.Y = Scene51CellRow;
            for (const FVramImage& image : Scene51->Images)
                state.Vram.WriteRect(image);
        }
        else
        {
            // With a starting column of 0 and widths of 20 and 24, the first two shown slots land
            // at x 256 and 276, and a third at 300.
            placement.X = Wrap16(column + PartyColumnBase);
            placement.Y = PartyCellRow;
        }
        if (FSprite* actor = actors.CreatePartyActor(static_cast<std::int32_t>(slot), placement.File,
                                                     ActorPlacement(placement, slot)))
            state.SpriteEngine.SetPartCapacity(*actor, PartyPartCapacity);
        // A scene 51 slot also takes its character's width, though its own cells lie elsewhere. A
        // slot that shows no sprite takes none.
        column = Wrap16(column + SpriteFiles->CharacterWidths[character]);
    }

    // 2: the party drops in, unless the battle begins with it standing.
    if (BeginKind == 0)
        for (std::size_t slot = 0; slot < PartySlotCount; ++slot)
        {
            FSprite* actor = actors.ActorSprite(static_cast<std::uint32_t>(slot));
            if (actor == nullptr)
                continue;
            // The floor height is in whole units and is shifted into fixed point. Y must be set
            // before the next line, which copies the position into the target point.
            actor->Y = ShiftLeft32(actors.HostFloorHeight(*actor), 16);
            actor->Words = {WholeUnits(actor->X), WholeUnits(actor->Y), WholeUnits(actor->Z)};
            state.SpriteEngine.PlayAnimation(*actor, EntranceAnimation);
        }

    // 3: the common effects' images, sprites and sounds.
    TResult<FBytes> images = SpriteFiles->ReadCommonEffectImagesFile();
    if (!images)
        return Fail(ShowFault::MissingFile, images.ErrorText());
    TResult<FBattleSpriteFile> effects = SpriteFiles->ReadCommonEffectsSpriteFile();
    if (!effects)
        return Fail(ShowFault::MissingFile, effects.ErrorText());
    TResult<FBytes> sounds = SpriteFiles->ReadBattleDirectory44File3();
    if (!sounds)
        return Fail(ShowFault::MissingFile, sounds.ErrorText());
    // The next state reads two bytes at offset 20 without a check of its own, so at least 22 bytes
    // must be present.
    if (sounds->size() < MinimumSection3Bytes)
        return Stop(ShowFault::MissingFile);
    // Stored only once all three reads have succeeded, so a failed read leaves these members
    // untouched.
    CommonImages = std::move(images).Value();
    CommonEffects = std::move(effects).Value();
    CommonSounds = std::move(sounds).Value();
    State = EState::UploadAndBind;
}

void FBattleSpriteLoadJob::StepUploadAndBind()
{
    FBattleShowState& state = Show->State;
    FBattleSpriteActors& actors = state.SpriteActors;

    // 1: an image set that runs past its file keeps what it wrote.
    UploadImageSetToVram(CommonImages, 0, state.Vram);

    // 2: the common effects become the source of the enemy sequence record.
    state.SpriteEngine.BindSequence(actors.EnemyRecord, &CommonEffects->Sprite, CommonCellAreaX,
                                    CommonCellAreaY, CommonPaletteX, CommonPaletteY);
    // The record and the source list now both point into CommonEffects. The destructor takes both
    // pointers back.
    actors.SpriteSources.push_back(&CommonEffects->Sprite);

    // 3, 4.
    if (Show->Sound != nullptr)
        Show->Sound->LoadEffectSet(CommonSounds);
    // Taken from the file itself, so the number is set even when the show has no sound.
    actors.SoundSetNumber = LoadU16Le(CommonSounds.data() + SoundSetNumberOffset);

    // 5.
    state.Objects.StagePulse.SpareFlag = 1;
    State = EState::QueueGears;
}

void FBattleSpriteLoadJob::StepQueueGears()
{
    FBattleShowState& state = Show->State;
    // The images are in video memory by now, so their bytes can be freed. The common effects must
    // stay, because the actors point at them.
    CommonImages = {};
    if (const FBattleRulesState* rules = Show->RulesState)
        for (std::size_t slot = 0; slot < PartySlotCount; ++slot)
        {
            const FBattleSlot& place = rules->Slots[slot];
            // The counterpart of ShowsPartySprite: the same index limit with the gear flag set, so
            // a slot gets either a party sprite or a gear model, not both.
            if (place.GearFlag != 0 && place.Cell < FirstHiddenIndex)
                state.Objects.QueueGearModelLoad(static_cast<std::int32_t>(slot));
        }
    State = EState::AwaitGears;
}

void FBattleSpriteLoadJob::StepAwaitGears()
{
    // The queue count is lowered elsewhere; this only polls it. With nothing queued the state
    // passes on its first tick.
    if (Show->State.Objects.GearLoadsQueued > 0)
        return;
    Wait = LandingWait;
    State = EState::AwaitLanding;
}

void FBattleSpriteLoadJob::StepAwaitLanding()
{
    // From 16, the first sixteen ticks only count down, and the seventeenth is the first to look
    // at the actors.
    if (Wait > 0)
    {
        --Wait;
        return;
    }
    const FBattleSpriteActors& actors = Show->State.SpriteActors;
    if (const FBattleRulesState* rules = Show->RulesState)
        for (std::size_t slot = 0; slot < PartySlotCount; ++slot)
        {
            const FSprite* actor = actors.ActorSprite(static_cast<std::uint32_t>(slot));
            // Compares whole units, so a remaining fraction of Y does not hold the battle up. One
            // actor off its floor puts the whole check off to the next tick; gear slots and slots
            // without an actor are passed over.
            if (rules->Slots[slot].GearFlag == 0 && actor != nullptr && WholeUnits(actor->Y) != actor->Floor)
                return;
        }
    // The job sets this nowhere else, so a load that ended in a fault does not mark the show
    // ready.
    Show->State.Ready = 1;
    Stop(0);
}

} // namespace Varnoth
