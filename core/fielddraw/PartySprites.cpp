#include "core/fielddraw/PartySprites.h"

#include "core/base/ConsoleMath.h"
#include "core/disc/GameFile.h"
#include "core/field/ActorModelSystem.h"
#include "core/field/FieldState.h"
#include "core/fieldscript/FieldActorScript.h"
#include "core/formats/Lzss.h"
#include "core/state/GameState.h"

#include <algorithm>
#include <string>
#include <utility>

namespace Varnoth
{
namespace
{

// The party's sprite files lie in the field's directory, each code's file five after it.
constexpr std::int32_t PartySpriteDirectory = 4;
constexpr std::int32_t PartySpriteFileBase = 5;
constexpr std::int32_t PartySlotCount = 3;
// The map word's gear bits: the party rides while either is set.
constexpr std::uint32_t RidingMapBits = 0xC000;
// A riding pilot's sprite code: its map sprite file with bit 7 set.
constexpr std::int32_t PilotCodeBit = 0x80;
// Which of a party slot's sprites an actor shows (its body kind): the slot's own, or a copy of it.
constexpr std::uint8_t PartySlotKind = 1;
constexpr std::uint8_t PartySlotCopyKind = 2;
constexpr std::uint8_t MapFileKind = 0;
// The actor script state's collision extents: the second is the height a new sprite sets.
constexpr std::int32_t CollisionHeight = 1;

// The party slot table: the map's pilot sprite file of each character from the first; characters 9 and
// 10 share the files of characters 2 and 6.
constexpr std::array<std::int32_t, 11> PartySlotTable{0, 1, 2, 3, 4, 5, 6, 7, 8, 2, 6};

constexpr bool IsPartySlot(std::int32_t slot) noexcept
{
    return slot >= 0 && slot < PartySlotCount;
}

// Gives an actor its new sprite through SetPartyActorSprite and words a failure with the text: a fault
// that the failed sprite request latched is this operation's to word, so the slot is left as it was.
bool SetSpriteOrWord(FFieldState& field, std::int32_t actor, std::uint8_t kind, std::int32_t file,
                     std::uint8_t code)
{
    const bool hadFault = field.Fault.IsSet();
    if (SetPartyActorSprite(field, actor, kind, file, code))
        return true;
    if (!hadFault)
        field.Fault.Clear();
    return false;
}

void StartIdleAnimation(FFieldState& field, std::int32_t actor)
{
    if (const FFieldActorScript* script = ActorScriptOf(field, actor))
        field.SetActorAnimation(actor, script->IdleAnimation());
}

bool HasLiveScript(FFieldState& field, std::int32_t actor)
{
    const FFieldActorScript* script = ActorScriptOf(field, actor);
    return script != nullptr && script->ControlFlags() != 0;
}

} // namespace

FPartySprites::FPartySprites(const FIso9660& disc, const FDiscFileIndex& index) noexcept
    : Disc(disc), Index(index)
{
}

FOptionalError FPartySprites::LoadSpriteFile(std::int32_t slot, std::int32_t code)
{
    const std::int32_t file = Add32(code, PartySpriteFileBase);
    const std::string name = JoinText("the party's sprite file ", PartySpriteDirectory, "/", file);
    if (!IsPartySlot(slot))
        return MakeError(name, ": party slot ", slot, " is not one of 0 to 2");

    TResult<FBytes> packed =
        ReadGameFileSectors(Disc, Index, PartySpriteDirectory, file, name + " is not in the file index");
    if (!packed)
        return std::move(packed).Error();
    const TResult<FBytes> unpacked = DecompressLzss(*packed);
    if (!unpacked)
        return MakeError(name, ": ", unpacked.Error());
    if (unpacked->size() > PartySpriteBufferBytes)
        return MakeError(name, " unpacks past its buffer");

    // The previous file stays under the new one: a shorter file leaves the old one's tail behind it.
    FSpriteFile& target = Slots[static_cast<std::size_t>(slot)];
    FBytes buffer(PartySpriteBufferBytes, 0);
    std::copy_n(target.Bytes.begin(), std::min<std::size_t>(target.Bytes.size(), buffer.size()),
                buffer.begin());
    std::copy(unpacked->begin(), unpacked->end(), buffer.begin());

    TResult<FSpriteFile> parsed = ParseSpriteFile(buffer);
    if (!parsed)
        return MakeError(name, ": ", parsed.Error());
    target = std::move(parsed).Value();
    return std::nullopt;
}

FOptionalError FPartySprites::LoadGearSprites(bool riding, const FGameState& game,
                                              std::array<std::uint8_t, 3>& partyCharacters)
{
    const std::uint8_t wanted = riding ? 2 : 1;
    if (LoadedFor == wanted)
        return std::nullopt;

    // The active party closed up: its members in slot order, the empty slots after them.
    partyCharacters.fill(NoPartyMember);
    std::size_t next = 0;
    for (const std::uint8_t member : GetPartySlots(game))
        if (member != NoPartyMember)
            partyCharacters[next++] = member;

    for (std::size_t k = 0; k < partyCharacters.size(); ++k)
    {
        const std::uint8_t character = partyCharacters[k];
        if (character == NoPartyMember)
            continue;
        if (!riding)
        {
            SlotCodes[k] = character;
            continue;
        }
        const std::optional<std::uint8_t> gear = GetCharacterByte(game, character);
        if (!gear)
            return MakeError("character ", character, " has no gear byte in the game state");
        SlotCodes[k] = *gear == NoPartySprite ? PartySpriteGearCodes : PartySpriteGearCodes + *gear;
    }
    LoadedFor = wanted;

    for (std::size_t k = 0; k < partyCharacters.size(); ++k)
        if (partyCharacters[k] != NoPartyMember)
            if (FOptionalError error = LoadSpriteFile(static_cast<std::int32_t>(k), SlotCodes[k]))
                return error;
    return std::nullopt;
}

FOptionalError FPartySprites::Restore(const std::array<std::int32_t, 3>& codes)
{
    SlotCodes = codes;
    for (std::size_t k = 0; k < Slots.size(); ++k)
    {
        Slots[k] = FSpriteFile{};
        if (codes[k] != NoPartySprite)
            if (FOptionalError error = LoadSpriteFile(static_cast<std::int32_t>(k), codes[k]))
                return error;
    }
    return std::nullopt;
}

void CopyPartySpriteSlot(FPartySprites& sprites, std::int32_t from, std::int32_t to)
{
    if (!IsPartySlot(from) || !IsPartySlot(to))
        return;
    const FSpriteFile& source = sprites.Slots[static_cast<std::size_t>(from)];
    FSpriteFile& target = sprites.Slots[static_cast<std::size_t>(to)];
    if (from != to)
        target.Bytes = source.Bytes;
    target.AnimationTable = source.AnimationTable;
    target.FrameTable = source.FrameTable;
    target.Palettes = source.Palettes;
    sprites.SlotCodes[static_cast<std::size_t>(to)] = sprites.SlotCodes[static_cast<std::size_t>(from)];
}

std::optional<std::int32_t> PartySpriteFileOf(const FGameState& game, std::int32_t character, bool riding)
{
    const std::optional<std::uint8_t> gear = GetCharacterByte(game, character);
    if (!gear)
        return std::nullopt;
    if (!riding)
        return character;
    return *gear == NoPartySprite ? PartySpriteGearCodes : PartySpriteGearCodes + *gear;
}

std::optional<std::int32_t> SpriteFileOfPartySlot(std::int32_t character, std::int32_t base)
{
    if (character < 0 || static_cast<std::size_t>(character) >= PartySlotTable.size())
        return std::nullopt;
    return Add32(base, PartySlotTable[static_cast<std::size_t>(character)]);
}

bool SetPartyActorSprite(FFieldState& field, std::int32_t actor, std::uint8_t kind, std::int32_t file,
                         std::uint8_t code)
{
    FFieldActorScript* script = ActorScriptOf(field, actor);
    if (script == nullptr)
        return true;
    const std::uint16_t height = script->CollisionSize(CollisionHeight);
    if (!field.SetActorModel(actor, kind, file, 0, code, 1))
        return false;
    script->SetCollisionSize(CollisionHeight, height);
    const std::uint8_t idle = script->IdleAnimation();
    script->SetAnimation(idle);
    script->SetAnimOverride(idle);
    field.SetActorAnimation(actor, idle);
    return true;
}

FOptionalError ChangePartyGearSprites(FFieldState& field, FPartySprites& sprites, const FGameState& game)
{
    const std::array<std::uint8_t, 3> oldParty = field.PartyCharacters;
    sprites.LoadedFor = 0;
    if (FOptionalError error =
            sprites.LoadGearSprites((field.MapWord & RidingMapBits) != 0, game, field.PartyCharacters))
        return error;

    for (std::int32_t k = 0; k < PartySlotCount; ++k)
    {
        const auto slot = static_cast<std::size_t>(k);
        const std::uint8_t character = field.PartyCharacters[slot];
        const std::int32_t member = field.PartyActors[slot];
        if (character == NoPartyMember || character == oldParty[slot] || !HasLiveScript(field, member))
            continue;
        const std::int32_t gear = field.GearActorOf[slot];
        const bool walking = field.GearMode == 0;

        // A member aboard its gear shows the gear's sprite object: the two are swapped back first, so that
        // each actor's own object is rebuilt, and swapped again after.
        bool swapped = false;
        if (!walking && GetStateFlagByte(game, k) != 0)
        {
            if (!HasLiveScript(field, gear))
                return FError("a riding party member has no field gear actor");
            if (field.ActorModels != nullptr)
                field.ActorModels->SwapSprites(member, gear);
            swapped = true;
        }

        std::uint8_t kind = PartySlotKind;
        std::int32_t file = k;
        std::int32_t code = k;
        if (!walking)
        {
            const std::optional<std::int32_t> pilot = SpriteFileOfPartySlot(character, field.GearMode);
            if (!pilot)
                return FError("the changed party's pilot sprite could not be loaded");
            kind = MapFileKind;
            file = *pilot;
            code = *pilot | PilotCodeBit;
        }
        if (!SetSpriteOrWord(field, member, kind, file, static_cast<std::uint8_t>(code)))
            return FError("the changed party's pilot sprite could not be loaded");
        ActorScriptOf(field, member)->SetPartyCharacterOf(character);

        if (!walking && !SetSpriteOrWord(field, gear, PartySlotKind, k, static_cast<std::uint8_t>(k)))
            return FError("the changed party's gear sprite could not be loaded");
        if (swapped)
        {
            if (field.ActorModels != nullptr)
                field.ActorModels->SwapSprites(member, gear);
            StartIdleAnimation(field, member);
            StartIdleAnimation(field, gear);
        }

        for (std::size_t j = 0; j < field.ActorScripts.size(); ++j)
        {
            const FFieldActorScript& copy = field.ActorScripts[j];
            if ((copy.BodyKind() & 3) != PartySlotCopyKind || copy.BodyFileOrSlot() != k)
                continue;
            if (!SetSpriteOrWord(field, static_cast<std::int32_t>(j), PartySlotCopyKind, k,
                                 static_cast<std::uint8_t>(k)))
                return FError("a changed party member's sprite copy could not be loaded");
        }
    }
    return std::nullopt;
}

FFieldActorScript* ActorScriptOf(FFieldState& field, std::int32_t actor) noexcept
{
    if (actor < 0 || static_cast<std::size_t>(actor) >= field.ActorScripts.size())
        return nullptr;
    return &field.ActorScripts[static_cast<std::size_t>(actor)];
}

} // namespace Varnoth
