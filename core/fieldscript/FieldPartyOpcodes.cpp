// The party: actors bound to party slots and characters, members joining and leaving with their sprite files,
// the party's gears parked, boarded and left, and the party sprites' signals.
//
// A party slot holds a character (PartyCharacters), the actor that shows it (PartyActors) and a party sprite
// slot with its code (the field drawing's services on state.PartySprites); the game state's flag byte of the
// slot says whether the member rides its gear, and the member mask has a bit per character that has joined.
// Character codes 253, 254 and 255 name the characters of party slots 0, 1 and 2 (the opposite order to
// the actor codes), 252 none.
//
// An addition takes two instructions: PartyAdd or JoinParty starts it (the slot, the character and its
// sprite code taken, PartyAddPending set), and the PartyAddWait right after it loads the sprite file and,
// once the map's init scripts are over, brings the new member's actor into the scene by running its entry
// 0 in place. That nested run may meet PartyAddWait again while the addition is still pending; the runs a
// handler nests are bounded by FieldScriptNestingLimit (NestedRuns), and at the bound the actor is not
// brought in.

#include "core/base/ConsoleMath.h"
#include "core/field/ActorModelSystem.h"
#include "core/fieldscript/FieldActorBodies.h"
#include "core/fieldscript/FieldOpcodeSupport.h"
#include "core/fieldscript/FieldOpcodeTables.h"
#include "core/fieldscript/FieldScriptRun.h"
#include "core/fieldscript/FieldScriptSlots.h"
#include "core/state/GameState.h"

#include <algorithm>
#include <optional>

namespace Varnoth
{
namespace
{

using namespace FieldScript;

constexpr std::uint8_t SetPartyCharacterOpcode = 0x16;
constexpr std::uint8_t NoCharacterCode = 252;
constexpr std::int32_t PartySlots = 3;
constexpr std::int32_t LastPartySlot = PartySlots - 1;
// Party sprite codes: 255 a slot without a file.
constexpr std::int32_t NoSpriteCode = 255;
// MapWord bits 14-15: set while the party rides its gears.
constexpr std::uint32_t RidingMapBits = 0xC000;
constexpr std::uint32_t MapNumberBits = 0x3FFF; // of a location word: bits 0-13
constexpr std::uint32_t MapWordNumberBits = 0xFFF;
// The character whose gear stays hidden where it was parked.
constexpr std::uint8_t HiddenGearCharacter = 7;
// Variables 21 + 3i to 23 + 3i: party slot i's last map and layer, x and z.
constexpr std::size_t SlotLocationWord = 21;

// Control flags.
constexpr std::uint32_t RemovedControl = 1u << 0;
constexpr std::uint32_t SpriteBodyClear = 1u << 7;   // cleared by a party sprite body
constexpr std::uint32_t WalkMaskOther = 1u << 8;     // the lowest walk mask (also ActorHasBodyFlag)
constexpr std::uint32_t WalkMaskGear = 1u << 9;      // the member rides its gear
constexpr std::uint32_t WalkMaskFoot = 1u << 10;     // the member walks
constexpr std::uint32_t LeaderControl = 0x4400;      // under player control, on foot
constexpr std::uint32_t PartyBodyControl = 1u << 17; // set once a party opcode gave the body
// Status flags.
constexpr std::uint32_t PartyBodyStatus = 1u << 10;
constexpr std::uint32_t DefaultBodyStatus = ActorDefaultBodyFlag; // bit 11
// The actor record's bit 5: no body shown.
constexpr std::uint16_t RecordHidden = 0x20;

void SetControlBits(FFieldActorScript& script, std::uint32_t set, std::uint32_t clear) noexcept
{
    script.SetControlFlags((script.ControlFlags() & ~clear) | set);
}

void SetStatusBits(FFieldActorScript& script, std::uint32_t set, std::uint32_t clear) noexcept
{
    script.SetStatusFlags((script.StatusFlags() & ~clear) | set);
}

void SetRecordHidden(FFieldState& state, std::int32_t actor, bool hidden)
{
    if (FFieldActor* record = RecordOfActor(state, actor))
        record->Flags =
            static_cast<std::uint16_t>(hidden ? record->Flags | RecordHidden : record->Flags & ~RecordHidden);
}

// A character code: 252 none (255), 253 to 255 the characters of party slots 0 to 2, else the character.
std::uint8_t DecodeCharacter(const FFieldState& state, std::uint8_t code) noexcept
{
    if (code == NoCharacterCode)
        return NoPartyMember;
    if (code > NoCharacterCode)
        return state.PartyCharacters[static_cast<std::size_t>(code - 253)];
    return code;
}

// The member mask takes character c's bit: the console's shift takes c AND 31, and the mask keeps 16 bits.
void AddMemberBit(FGameState& game, std::uint32_t character) noexcept
{
    const std::uint32_t bit = (1u << (character & 31)) & 0xFFFF;
    SetMemberMaskA(game, static_cast<std::uint16_t>(GetMemberMaskA(game) | bit));
}

// The game state and the party's sprite files, or fault 12 or 20 (argument 0) and none.
struct FPartySpriteFiles
{
    FGameState& Game;
    IFieldDrawingServices& Drawing;
    FPartySprites& Sprites;
};

std::optional<FPartySpriteFiles> RequirePartySprites(FFieldState& state)
{
    if (state.GameState == nullptr)
    {
        state.Fault.Record(EFieldFault::NoGameState, 0);
        return std::nullopt;
    }
    if (state.Drawing == nullptr || state.PartySprites == nullptr)
    {
        state.Fault.Record(EFieldFault::NoPartySprites, 0);
        return std::nullopt;
    }
    return FPartySpriteFiles{*state.GameState, *state.Drawing, *state.PartySprites};
}

FGameState* RequireGameState(FFieldState& state)
{
    if (state.GameState == nullptr)
        state.Fault.Record(EFieldFault::NoGameState, 0);
    return state.GameState;
}

// Removes the current actor from play: the default party body, the removed flags, and the run ends
// here (a run to the end too).
bool RemoveFromPlay(FFieldState& state)
{
    if (!state.SetActorModel(state.CurrentActor, 1, 0, 0, 0, 1))
        return false;
    SetControlBits(*state.CurrentScript, RemovedControl, 0);
    SetStatusBits(*state.CurrentScript, ActorRemovedFlag, 0);
    YieldRun(state);
    state.InInitPass = false;
    return true;
}

// The record flags of an actor with a body, for an actor that need not be the current one.
void PrepareBodyOf(FFieldState& state, std::int32_t actor)
{
    if (FFieldActor* record = RecordOfActor(state, actor))
        record->Flags =
            static_cast<std::uint16_t>((record->Flags & ~ActorRecordBodyClear) | ActorRecordBodyFlag);
}

// Resets the actor's script state with a random draw; null (fault 3) for an actor without a script state
// or record.
FFieldActorScript* ResetActor(FFieldState& state, std::int32_t actor)
{
    FFieldActorScript* script = ScriptOfActor(state, actor);
    if (script == nullptr || RecordOfActor(state, actor) == nullptr)
        return nullptr;
    ResetActorScriptState(*script, static_cast<std::uint16_t>(DrawFieldRandom(state)));
    return script;
}

// Puts a reset actor on the floor of its layer under its record's placement; fault 7 (the layer) without
// a walkmesh or a floor there.
bool SnapActor(FFieldState& state, std::int32_t actor)
{
    FFieldActorScript& script = state.ActorScripts[static_cast<std::size_t>(actor)];
    FFieldActor& record = state.Actors[static_cast<std::size_t>(actor)];
    if (state.Walkmesh == nullptr || !script.SnapToFloor(record, *state.Walkmesh))
    {
        state.Fault.Record(EFieldFault::FloorNotOnWalkmesh, script.Layer());
        return false;
    }
    return true;
}

bool ResetAndPlace(FFieldState& state, std::int32_t actor)
{
    return ResetActor(state, actor) != nullptr && SnapActor(state, actor);
}

// The actor stands where the leader stands: the script state's position, layer and floor (triangles,
// heights, attribute and normal), the record's position and the sprite's. Both need sprites (fault 23).
bool GiveLeaderLocation(FFieldState& state, std::int32_t actor)
{
    const std::int32_t leader = state.LeaderActor;
    const FFieldActorScript* from = ScriptOfActor(state, leader);
    const FFieldActor* fromRecord = from != nullptr ? RecordOfActor(state, leader) : nullptr;
    FFieldActorScript* to = fromRecord != nullptr ? ScriptOfActor(state, actor) : nullptr;
    FFieldActor* toRecord = to != nullptr ? RecordOfActor(state, actor) : nullptr;
    if (toRecord == nullptr)
        return false;
    const FSprite* fromSprite = state.ActorSprite(leader);
    FSprite* toSprite = state.ActorSprite(actor);
    if (fromSprite == nullptr || toSprite == nullptr)
    {
        state.Fault.Record(EFieldFault::ActorHasNoSprite, fromSprite == nullptr ? leader : actor);
        return false;
    }
    for (std::int32_t axis = 0; axis < 3; ++axis)
    {
        to->SetPosition(axis, from->Position(axis));
        to->SetFloorNormal(axis, from->FloorNormal(axis));
    }
    to->SetLayer(from->Layer());
    for (std::int32_t layer = 0; layer < 4; ++layer)
        to->SetFloorTriangles(layer, from->FloorTriangles(layer));
    to->SetFloorHeight(from->FloorHeight());
    to->SetHeight(from->Height());
    to->SetFloorAttribute(from->FloorAttribute());
    toRecord->Position = fromRecord->Position;
    toSprite->X = fromSprite->X;
    toSprite->Y = fromSprite->Y;
    toSprite->Z = fromSprite->Z;
    return true;
}

// The actor whose entry 0 begins with SetPartyCharacter of the character (the operand's low byte); the
// bytes are read through BytecodeByte, so an entry past the bytecode reads 0 and matches nothing.
std::optional<std::int32_t> FindMemberActor(const FFieldState& state, std::uint8_t character)
{
    const std::size_t actors = state.EventScripts != nullptr ? state.EventScripts->Entries.size() : 0;
    for (std::size_t actor = 0; actor < actors; ++actor)
    {
        const std::optional<std::uint16_t> entry =
            ActorEntryOffset(state, static_cast<std::int32_t>(actor), 0);
        if (entry && BytecodeByte(state, *entry) == SetPartyCharacterOpcode &&
            BytecodeByte(state, std::uint64_t{*entry} + 1) == character)
            return static_cast<std::int32_t>(actor);
    }
    return std::nullopt;
}

// The new member's actor runs its entry 0 at the leader's place, then takes the default body when that
// run gave it none; a body that cannot be made is fault 7 (the actor's layer) when the actor has a
// sprite, 23 (the actor) when it has none.
void RunNewMemberEntry(FFieldState& state, std::int32_t actor)
{
    if (!ResetAndPlace(state, actor) || !GiveLeaderLocation(state, actor))
        return;
    FFieldActorScript& script = state.ActorScripts[static_cast<std::size_t>(actor)];
    script.SetPc(ActorEntryOffset(state, actor, 0).value_or(0));
    state.ModelChangeCount = 0;
    state.RunActorScript(actor);
    if (state.Fault.IsSet() || state.PrepareActorScriptEntry(actor))
        return;
    state.Fault.Clear();
    if (state.ActorSprite(actor) != nullptr)
        state.Fault.Record(EFieldFault::FloorNotOnWalkmesh, script.Layer());
    else
        state.Fault.Record(EFieldFault::ActorHasNoSprite, actor);
}

// No actor shows the new member: while the party rides its gears, the gear parked for the new slot is
// reset and placed and runs its entry 0 (the slot's own actor, when it has one, is set to its entry 0
// too).
void RunParkedGearEntry(FFieldState& state, FGameState& game)
{
    AddMemberBit(game, state.PartyAddCharacter);
    if ((state.MapWord & RidingMapBits) == 0)
        return;
    const std::size_t slot = state.PartyAddSlot;
    const std::int32_t gear = state.GearActorOf[slot];
    if (!ResetAndPlace(state, gear))
        return;
    state.ActorScripts[static_cast<std::size_t>(gear)].SetPc(ActorEntryOffset(state, gear, 0).value_or(0));
    const std::int32_t member = state.PartyActors[slot];
    if (member != NoPartyMember)
    {
        FFieldActorScript* script = ScriptOfActor(state, member);
        if (script == nullptr)
            return;
        script->SetPc(ActorEntryOffset(state, member, 0).value_or(0));
    }
    state.RunActorScript(gear);
}

// --- Binding actors to the party --------------------------------------------------------------------------

// SetPartyCharacter's entrance: the actor stands at the entrance of variable word 1 with its camera
// direction and facing. False after a fault.
bool PlaceAtEntrance(FFieldState& state)
{
    const std::int32_t number = ReadFieldVariable(state, 2);
    const std::optional<FFieldEntrance> entrance = ReadFieldEntrance(*state.EventScripts, number);
    if (!entrance)
    {
        state.Fault.Record(EFieldFault::ReadPastBytecode, number);
        return false;
    }
    FFieldActorScript& script = *state.CurrentScript;
    script.SetLayer(entrance->Layer);
    if (!state.PlaceCurrentActorAt(entrance->X, entrance->Z, false))
        return false;
    const std::int32_t camera =
        entrance->CameraDirection != 255 ? entrance->CameraDirection : ReadFieldVariable(state, 8);
    const auto view = static_cast<std::uint32_t>(Sub32(camera, 4)) & 7;
    state.Camera.YawFixed = static_cast<std::int32_t>(view << 25);
    state.Camera.TargetYaw = static_cast<std::int32_t>(view << 9);
    state.Camera.Yaw = static_cast<std::uint16_t>(view << 9);
    const std::int32_t facing = entrance->Facing != 255 ? entrance->Facing : ReadFieldVariable(state, 6);
    // ((f - 2) AND 7) x 512 with bit 15 set.
    const auto angle =
        static_cast<std::uint16_t>(((static_cast<std::uint32_t>(Sub32(facing, 2)) & 7) << 9) | 0x8000);
    script.SetHeading(angle);
    script.SetFacing(angle);
    script.SetShownFacing(angle);
    state.SyncCurrentActorPosition();
    SetStatusBits(script, 0, DefaultBodyStatus);
    return true;
}

// SetPartyCharacter's body for slot s: the character's gear sprite in gear mode (and the parked gear's
// sprite swapped in while the member rides), else the party slot's sprite. False after a fault.
bool GivePartyBody(FFieldState& state, std::uint8_t character, std::int32_t slot)
{
    FFieldActorScript& script = *state.CurrentScript;
    if (state.GearMode == 0)
    {
        if (!state.SetActorModel(state.CurrentActor, 1, slot, 0, static_cast<std::uint8_t>(slot), 1))
            return false;
        SetControlBits(script, WalkMaskFoot, WalkMaskOther | WalkMaskGear);
        return true;
    }
    if (state.Drawing == nullptr)
    {
        state.Fault.Record(EFieldFault::NoPartySprites, 0);
        return false;
    }
    const std::optional<std::int32_t> file = state.Drawing->SpriteFileOfPartySlot(character, state.GearMode);
    if (!file)
    {
        state.Fault.Record(EFieldFault::IndexPastTable, character);
        return false;
    }
    if (!state.SetActorModel(state.CurrentActor, 0, *file, 0, static_cast<std::uint8_t>(*file | 0x80), 1))
        return false;
    SetControlBits(script, WalkMaskFoot, WalkMaskOther | WalkMaskGear);
    const FGameState* game = RequireGameState(state);
    if (game == nullptr)
        return false;
    if (GetStateFlagByte(*game, slot) != 0)
    {
        const std::int32_t gear = state.GearActorOf[static_cast<std::size_t>(slot)];
        if (ScriptOfActor(state, gear) == nullptr)
            return false;
        state.ActorModels->SwapSprites(state.CurrentActor, gear);
        SetControlBits(script, WalkMaskGear, WalkMaskOther | WalkMaskFoot);
    }
    return true;
}

// SetPartyCharacter v: the current actor becomes the body of character v, at the map's entrance when the
// map has an entrance table; an actor of a character not in the party leaves play.
void SetPartyCharacter(FFieldState& state)
{
    const auto character = DecodeCharacter(state, static_cast<std::uint8_t>(OperandValue(state, 1)));
    FFieldActorScript& script = *state.CurrentScript;
    script.SetPartyCharacterOf(character);
    const std::int32_t slot = state.PartySlotOfCharacter(character);
    state.PrepareActorBody();
    if (slot < 0)
    {
        if (!RemoveFromPlay(state))
            return;
    }
    else
    {
        const auto actor = static_cast<std::uint8_t>(state.CurrentActor);
        if (slot == 0)
        {
            state.LeaderActor = actor;
            state.Camera.FollowedActor = actor;
            SetControlBits(script, LeaderControl, SpriteBodyClear);
        }
        state.PartyActors[static_cast<std::size_t>(slot)] = actor;
        if (!GivePartyBody(state, character, slot))
            return;
        SetRecordHidden(state, state.CurrentActor, false);
        if (BytecodeLength(state) != 0 && BytecodeByte(state, 0) == EntranceTableMark &&
            !PlaceAtEntrance(state))
            return;
    }
    SetControlBits(script, PartyBodyControl, 0);
    SetStatusBits(script, PartyBodyStatus, 0);
    Advance(state, 3);
}

// BindPartySprite v: the current actor shows a copy of character v's party sprite, or leaves play when v
// is not in the party.
void BindPartySprite(FFieldState& state)
{
    const auto character = DecodeCharacter(state, static_cast<std::uint8_t>(OperandValue(state, 1)));
    const std::int32_t slot = state.PartySlotOfCharacter(character);
    state.PrepareActorBody();
    if (slot < 0)
    {
        if (!RemoveFromPlay(state))
            return;
    }
    else
    {
        if (!state.SetActorModel(state.CurrentActor, 2, slot, 0, static_cast<std::uint8_t>(slot), 1))
            return;
        SetRecordHidden(state, state.CurrentActor, false);
        state.SyncCurrentActorPosition();
        SetControlBits(*state.CurrentScript, ActorHasBodyFlag, SpriteBodyClear);
    }
    Advance(state, 3);
}

// --- Joining and leaving ----------------------------------------------------------------------------------

// The addition of character c by an instruction of `length` bytes (from the second opcode byte): a
// member already in the party, or a full party, only takes its member bit and skips the PartyAddWait
// that follows; otherwise the first empty slot takes the character and its sprite code, and the
// addition is pending.
void AddToParty(FFieldState& state, std::uint8_t character, std::uint32_t length)
{
    const std::optional<FPartySpriteFiles> files = RequirePartySprites(state);
    if (!files)
        return;
    const auto& party = state.PartyCharacters;
    if (std::find(party.begin(), party.end(), character) != party.end() ||
        party[LastPartySlot] != NoPartyMember)
    {
        AddMemberBit(files->Game, character);
        Advance(state, length + 2);
        return;
    }
    const auto empty = std::find(party.begin(), party.end(), NoPartyMember);
    const auto slot = static_cast<std::int32_t>(empty - party.begin());
    const bool riding = (state.MapWord & RidingMapBits) != 0;
    const std::optional<std::int32_t> file = files->Drawing.PartySpriteFileOf(files->Game, character, riding);
    if (!file)
    {
        state.Fault.Record(EFieldFault::IndexPastTable, character);
        return;
    }
    SetStateFlagByte(files->Game, slot, 0);
    state.PartyCharacters[static_cast<std::size_t>(slot)] = character;
    files->Drawing.SetPartySpriteCode(files->Sprites, slot, *file);
    state.PartyAddFileByte = static_cast<std::uint8_t>(static_cast<std::uint32_t>(*file) >> 24);
    state.PartyAddPending = 1;
    state.PartyAddCharacter = character;
    state.PartyAddSlot = static_cast<std::uint8_t>(slot);
    state.PartyAddFile = *file;
    Advance(state, length);
}

// While an addition is pending the instruction waits on its FE byte.
bool WaitForPendingAddition(FFieldState& state)
{
    if (state.PartyAddPending == 0)
        return false;
    YieldRun(state);
    StepBackToPrefix(state);
    return true;
}

// PartyAdd b.
void PartyAdd(FFieldState& state)
{
    if (WaitForPendingAddition(state))
        return;
    AddToParty(state, OperandByte(state, 1), 2);
}

// JoinParty v: 255 adds nobody and skips the PartyAddWait after it; a value outside a byte is fault 9.
void JoinParty(FFieldState& state)
{
    if (WaitForPendingAddition(state))
        return;
    const std::int32_t character = OperandValue(state, 1);
    if (character == NoPartyMember)
    {
        Advance(state, 5);
        return;
    }
    if (character < 0 || character > 255)
    {
        state.Fault.Record(EFieldFault::IndexPastTable, character);
        return;
    }
    AddToParty(state, static_cast<std::uint8_t>(character), 3);
}

// PartyAddWait: finishes the pending addition (the sprite file loaded, the member bit, the new member's
// actor brought in once the init scripts are over), and always yields; with nothing pending it waits.
void PartyAddWait(FFieldState& state)
{
    YieldRun(state);
    if (state.PartyAddPending == 0)
    {
        StepBackToPrefix(state);
        return;
    }
    const std::optional<FPartySpriteFiles> files = RequirePartySprites(state);
    if (!files)
        return;
    if (state.PartyAddSlot > LastPartySlot)
    {
        state.Fault.Record(EFieldFault::IndexPastTable, state.PartyAddSlot);
        return;
    }
    if (files->Drawing.LoadSpriteFile(files->Sprites, state.PartyAddSlot, state.PartyAddFile))
    {
        state.Fault.Record(EFieldFault::PartySpriteUnreadable, Add32(state.PartyAddFile, 5));
        return;
    }
    AddMemberBit(files->Game, state.PartyAddCharacter);
    if (state.InitScriptsDone && state.NestedRuns < FieldScriptNestingLimit)
    {
        const FFieldScriptRunState run = SaveScriptRun(state);
        const std::int32_t nested = state.NestedRuns;
        state.NestedRuns = nested + 1;
        if (const std::optional<std::int32_t> actor = FindMemberActor(state, state.PartyAddCharacter))
            RunNewMemberEntry(state, *actor);
        else
            RunParkedGearEntry(state, files->Game);
        state.NestedRuns = nested;
        RestoreScriptRun(state, run);
        if (state.Fault.IsSet())
            return;
    }
    state.PartyAddPending = 0;
    Advance(state, 1);
}

// The party slot `to` takes slot `from`'s sprite, character and flag byte; `from` is left without a
// character and sprite code (its flag byte as it was).
void MoveSlotDown(const FPartySpriteFiles& files, FFieldState& state, std::int32_t from, std::int32_t to)
{
    files.Drawing.CopyPartySpriteSlot(files.Sprites, from, to);
    state.PartyCharacters[static_cast<std::size_t>(to)] =
        state.PartyCharacters[static_cast<std::size_t>(from)];
    SetStateFlagByte(files.Game, to, GetStateFlagByte(files.Game, from));
    state.PartyCharacters[static_cast<std::size_t>(from)] = NoPartyMember;
    files.Drawing.SetPartySpriteCode(files.Sprites, from, NoSpriteCode);
}

void EmptySlot(const FPartySpriteFiles& files, FFieldState& state, std::int32_t slot)
{
    state.PartyCharacters[static_cast<std::size_t>(slot)] = NoPartyMember;
    files.Drawing.SetPartySpriteCode(files.Sprites, slot, NoSpriteCode);
    SetStateFlagByte(files.Game, slot, 0);
}

// Before the map's init is over no actor shows the party yet: only the slots close up.
void RemoveBeforeInit(const FPartySpriteFiles& files, FFieldState& state, std::int32_t slot)
{
    if (slot == LastPartySlot || state.PartyCharacters[static_cast<std::size_t>(slot + 1)] == NoPartyMember)
    {
        EmptySlot(files, state, slot);
        return;
    }
    MoveSlotDown(files, state, slot + 1, slot);
    if (slot == 1)
        SetStateFlagByte(files.Game, 2, 0);
    else if (state.PartyCharacters[2] != NoPartyMember)
        MoveSlotDown(files, state, 2, 1);
}

// The removed member's actor leaves play: reset where its record stands, the default party body, the
// removed flags. False after a fault.
bool ReleaseMemberActor(FFieldState& state, std::int32_t actor, std::uint16_t instruction)
{
    FFieldActorScript* script = ResetActor(state, actor);
    if (script == nullptr)
        return false;
    script->SetPc(instruction);
    if (!SnapActor(state, actor))
        return false;
    PrepareBodyOf(state, actor);
    if (!state.SetActorModel(actor, 1, 0, 0, 0, 1))
        return false;
    SetControlBits(*script, RemovedControl | PartyBodyControl, 0);
    SetStatusBits(*script, PartyBodyStatus | ActorRemovedFlag, 0);
    state.Yield = false;
    return true;
}

// A member moved down to `slot` shows its sprite from there, or the map's sprite file that its script
// state keeps (its model source byte with bit 7 set).
bool GiveBodyAgain(FFieldState& state, std::int32_t actor, std::int32_t slot)
{
    FFieldActorScript* script = ScriptOfActor(state, actor);
    if (script == nullptr)
        return false;
    const std::uint8_t source = script->ModelSource();
    if ((source & 0x80) == 0)
        return state.SetActorModel(actor, 1, slot, 0, static_cast<std::uint8_t>(slot), 1);
    const std::uint8_t flags = script->BodyFlags() & 0x1F;
    return state.SetActorModel(actor, source & 3, script->ModelFile(), flags & 15, source,
                               static_cast<std::uint8_t>(flags >> 4));
}

// After the map's init the actors follow the slots: the removed member's actor leaves play and the
// members after it move down with their actors, which take their bodies again. False after a fault.
bool RemoveAfterInit(const FPartySpriteFiles& files, FFieldState& state, std::int32_t slot,
                     std::uint16_t instruction)
{
    for (std::int32_t k = slot; k < LastPartySlot; ++k)
        SetStateFlagByte(files.Game, k, GetStateFlagByte(files.Game, k + 1));
    SetStateFlagByte(files.Game, LastPartySlot, 0);

    const auto index = static_cast<std::size_t>(slot);
    if (const std::uint8_t actor = state.PartyActors[index]; actor != NoPartyMember)
    {
        if (!ReleaseMemberActor(state, actor, instruction))
            return false;
        state.PartyActors[index] = NoPartyMember;
    }
    state.PartyCharacters[index] = NoPartyMember;
    files.Drawing.SetPartySpriteCode(files.Sprites, slot, NoSpriteCode);

    for (std::int32_t k = slot + 1; k < PartySlots; ++k)
    {
        const auto from = static_cast<std::size_t>(k);
        const auto to = from - 1;
        const std::uint8_t actor = state.PartyActors[from];
        if (actor != NoPartyMember)
            files.Drawing.CopyPartySpriteSlot(files.Sprites, k, k - 1);
        else
            files.Drawing.SetPartySpriteCode(files.Sprites, k - 1,
                                             files.Drawing.PartySpriteCode(files.Sprites, k));
        state.PartyCharacters[to] = state.PartyCharacters[from];
        state.PartyActors[to] = actor;
        state.PartyCharacters[from] = NoPartyMember;
        state.PartyActors[from] = NoPartyMember;
        files.Drawing.SetPartySpriteCode(files.Sprites, k, NoSpriteCode);
        if (actor != NoPartyMember && !GiveBodyAgain(state, actor, k - 1))
            return false;
    }

    if (state.PartyCharacters[0] != NoPartyMember && state.PartyActors[0] != NoPartyMember)
    {
        FFieldActorScript* leader = ScriptOfActor(state, state.PartyActors[0]);
        if (leader == nullptr)
            return false;
        state.LeaderActor = state.PartyActors[0];
        SetControlBits(*leader, LeaderControl, SpriteBodyClear);
    }
    else
        state.LeaderActor = 0;
    return true;
}

// PartyRemove b: character b leaves the party and the slots after it close up.
void PartyRemove(FFieldState& state)
{
    if (WaitForPendingAddition(state))
        return;
    const std::int32_t slot = state.PartySlotOfCharacter(DecodeCharacter(state, OperandByte(state, 1)));
    // The instruction's own pc: its FE byte.
    const auto instruction = static_cast<std::uint16_t>(RunningPc(state) - 1);
    if (slot >= 0)
    {
        const std::optional<FPartySpriteFiles> files = RequirePartySprites(state);
        if (!files)
            return;
        if (!state.InitScriptsDone)
            RemoveBeforeInit(*files, state, slot);
        else if (!RemoveAfterInit(*files, state, slot, instruction))
            return;
    }
    JumpTo(state, static_cast<std::uint16_t>(instruction + 3));
}

// --- Gears ------------------------------------------------------------------------------------------------

// GearMode b: the party travels in its gears, with the gear sprites loaded.
void GearMode(FFieldState& state)
{
    const std::optional<FPartySpriteFiles> files = RequirePartySprites(state);
    if (!files)
        return;
    state.MapWord |= RidingMapBits;
    if (files->Drawing.LoadGearSprites(files->Sprites, true, files->Game, state.PartyCharacters))
    {
        state.Fault.Record(EFieldFault::PartySpriteUnreadable, 0);
        return;
    }
    state.GearMode = OperandByte(state, 1);
    Advance(state, 2);
}

// ParkedGear v: the current actor stands for the gear of party slot v (above 2 counts as 2), where the
// slot's member last left it on this map, shown unless the member rides it or is character 7; a slot
// without a member or gear gives the actor the default body.
void ParkedGear(FFieldState& state)
{
    const std::int32_t value = OperandValue(state, 1);
    if (value < 0)
    {
        state.Fault.Record(EFieldFault::IndexPastTable, value);
        return;
    }
    const std::int32_t slot = std::min(value, LastPartySlot);
    FGameState* game = RequireGameState(state);
    if (game == nullptr)
        return;
    const auto index = static_cast<std::size_t>(slot);
    state.GearActorOf[index] = static_cast<std::uint8_t>(state.CurrentActor);
    const std::uint8_t character = state.PartyCharacters[index];
    std::optional<std::uint8_t> gear;
    if (character != NoPartyMember)
    {
        gear = GetCharacterByte(*game, character);
        if (!gear)
        {
            state.Fault.Record(EFieldFault::IndexPastTable, character);
            return;
        }
    }
    FFieldActorScript& script = *state.CurrentScript;
    if (!gear || *gear == 0xFF)
    {
        if (!state.GiveDefaultModel())
            return;
        Advance(state, 3);
        SetStatusBits(script, DefaultBodyStatus, 0);
        return;
    }

    const std::uint16_t where = state.Variables[SlotLocationWord + 3 * index];
    std::int16_t x = 0;
    std::int16_t z = 0;
    bool hidden = true;
    if ((where & MapNumberBits) == (state.MapWord & MapWordNumberBits))
    {
        script.SetLayer(static_cast<std::int16_t>(where >> 14));
        x = static_cast<std::int16_t>(state.Variables[SlotLocationWord + 3 * index + 1]);
        z = static_cast<std::int16_t>(state.Variables[SlotLocationWord + 3 * index + 2]);
        hidden = GetStateFlagByte(*game, slot) != 0 || character == HiddenGearCharacter;
    }
    else
        script.SetLayer(0);

    state.PrepareActorBody();
    if (!state.SetActorModel(state.CurrentActor, 1, slot, 0, static_cast<std::uint8_t>(slot), 1))
        return;
    SetRecordHidden(state, state.CurrentActor, false);
    if (!state.PlaceCurrentActorAt(x, z, true))
        return;
    state.SyncCurrentActorPosition();
    SetControlBits(script, WalkMaskFoot, WalkMaskOther | WalkMaskGear);
    if (hidden)
        SetRecordHidden(state, state.CurrentActor, true);
    const std::size_t layers = state.Walkmesh != nullptr ? state.Walkmesh->Layers.size() : 0;
    if (script.Layer() < 0 || static_cast<std::size_t>(script.Layer()) >= layers)
        script.SetLayer(0);
    SetStatusBits(script, PartyBodyStatus | DefaultBodyStatus, 0);
    SetControlBits(script, PartyBodyControl, 0);
    Advance(state, 3);
}

// BoardGear: the member whose parked gear is the current actor boards it, unless it rides already.
void BoardGear(FFieldState& state)
{
    for (std::int32_t slot = 0; slot < PartySlots; ++slot)
    {
        const std::uint8_t gear = state.GearActorOf[static_cast<std::size_t>(slot)];
        if (gear == NoPartyMember || gear != state.CurrentActor)
            continue;
        const FGameState* game = RequireGameState(state);
        if (game == nullptr)
            return;
        if (GetStateFlagByte(*game, slot) == 0 && !state.BoardGear(slot))
            return;
        break;
    }
    Advance(state, 1);
}

// LeaveGear b: the member of slot b leaves its gear, when it rides it.
void LeaveGear(FFieldState& state)
{
    const std::uint8_t slot = OperandByte(state, 1);
    if (slot > LastPartySlot)
    {
        state.Fault.Record(EFieldFault::IndexPastTable, slot);
        return;
    }
    if (state.PartyCharacters[slot] != NoPartyMember)
    {
        const FGameState* game = RequireGameState(state);
        if (game == nullptr)
            return;
        if (GetStateFlagByte(*game, slot) != 0 && !state.LeaveGear(slot))
            return;
    }
    Advance(state, 2);
}

// GetPartySpriteSignal V V v: the value that the sprite of party slot v's actor raised for the scripts
// (its UserValue) and the actor's number; a value of 1 stays raised, any other is taken.
void GetPartySpriteSignal(FFieldState& state)
{
    const std::int32_t slot = OperandValue(state, 5);
    if (slot < 0 || slot > LastPartySlot)
    {
        state.Fault.Record(EFieldFault::IndexPastTable, slot);
        return;
    }
    ExtendRunBudget(state, 4);
    const std::uint8_t actor = state.PartyActors[static_cast<std::size_t>(slot)];
    if (actor == NoPartyMember)
    {
        StoreOperandVariable(state, 1, 0);
        StoreOperandVariable(state, 3, 0);
    }
    else
    {
        FSprite* sprite = state.ActorSprite(actor);
        if (sprite == nullptr)
        {
            state.Fault.Record(EFieldFault::ActorHasNoSprite, actor);
            return;
        }
        StoreOperandVariable(state, 1, sprite->UserValue);
        StoreOperandVariable(state, 3, actor);
        if (sprite->UserValue != 1)
            sprite->UserValue = 0;
    }
    Advance(state, 7);
}

} // namespace

void RegisterPartyOpcodes(FFieldOpcodeRegistry& registry)
{
    registry.Set(0x16, &SetPartyCharacter);
    registry.Set(0xFE21, &BindPartySprite);
    registry.Set(0xFE18, &PartyAdd);
    registry.Set(0xFEC6, &JoinParty);
    registry.Set(0xFE1A, &PartyAddWait);
    registry.Set(0xFE19, &PartyRemove);
    registry.Set(0xFE1E, &GearMode);
    registry.Set(0x5C, &ParkedGear);
    registry.Set(0xFE1F, &BoardGear);
    registry.Set(0xFE20, &LeaveGear);
    registry.Set(0xFEC1, &GetPartySpriteSignal);
}

} // namespace Varnoth
