// The gear boarding of the party: a member boards the gear parked for its party slot and leaves it
// again; the game state's flag bytes 0 to 2 record it, so that the field re-applies it after battles, map
// changes and saves. And the small accessors of the field's gear models.

#include "core/field/FieldLocation.h"

#include "core/field/ActorModelSystem.h"
#include "core/field/FieldParticles.h"
#include "core/fieldscript/FieldOpcodeSupport.h"
#include "core/state/GameState.h"

namespace Varnoth
{
namespace
{

// The first flag word's walk masks: 0x200 moves as a gear, 0x400 on foot.
constexpr std::uint32_t WalkMaskOther = 0x100;
constexpr std::uint32_t WalkMaskGear = 0x200;
constexpr std::uint32_t WalkMaskFoot = 0x400;
// The actor record's flags of a gear: 0x20 while it stands boarded (its own body not shown), 0x200 parked.
constexpr std::uint16_t GearRecordBoarded = 0x20;
constexpr std::uint16_t GearRecordParked = 0x200;
constexpr std::uint16_t GearRecordLeftFlags = 0x20 | 0x80 | 0x100 | 0x400 | 0x800;
// The animation a gear plays when its member has left it.
constexpr std::int32_t GearLeftAnimation = 6;

void PlaceAt(FSprite& sprite, const FFieldActorScript& script) noexcept
{
    sprite.X = script.Position(0);
    sprite.Y = script.Position(1);
    sprite.Z = script.Position(2);
}

} // namespace

std::optional<FFieldState::FGearPair> FFieldState::GearPair(std::int32_t slot)
{
    if (slot < 0 || slot > 2)
    {
        Fault.Record(EFieldFault::IndexPastTable, slot);
        return std::nullopt;
    }
    FGearPair pair;
    pair.Member = PartyActors[static_cast<std::size_t>(slot)];
    pair.Gear = GearActorOf[static_cast<std::size_t>(slot)];
    pair.MemberScript = FieldScript::ScriptOfActor(*this, pair.Member);
    pair.GearScript = FieldScript::ScriptOfActor(*this, pair.Gear);
    pair.MemberRecord = FieldScript::RecordOfActor(*this, pair.Member);
    pair.GearRecord = FieldScript::RecordOfActor(*this, pair.Gear);
    if (pair.MemberScript == nullptr || pair.GearScript == nullptr || pair.MemberRecord == nullptr ||
        pair.GearRecord == nullptr)
        return std::nullopt;
    for (const std::int32_t actor : {pair.Member, pair.Gear})
        if (ActorSprite(actor) == nullptr)
        {
            Fault.Record(EFieldFault::ActorHasNoSprite, actor);
            return std::nullopt;
        }
    return pair;
}

namespace
{

// The pair that boards or leaves: fault 12 without a game state (the boarding is recorded there), else the
// pair of GearPair with its faults.
std::optional<FFieldState::FGearPair> BoardingPair(FFieldState& field, std::int32_t slot)
{
    if (field.GameState == nullptr)
    {
        field.Fault.Record(EFieldFault::NoGameState, 0);
        return std::nullopt;
    }
    return field.GearPair(slot);
}

} // namespace

void FFieldState::ResetGearPairMotion(const FGearPair& pair, std::int32_t animation)
{
    for (FFieldActorScript* script : {pair.GearScript, pair.MemberScript})
    {
        script->SetControlFlags(script->ControlFlags() &
                                ~(ActorControl::MoveSettings | ActorControl::Falling));
        script->SetAnimation(script->IdleAnimation());
    }
    SetActorAnimation(pair.Gear, animation);
    SetActorAnimation(pair.Member, pair.MemberScript->IdleAnimation());
}

bool FFieldState::BoardGear(std::int32_t slot)
{
    const std::optional<FGearPair> pair = BoardingPair(*this, slot);
    if (!pair)
        return false;

    // The member is drawn and animated as the gear from here on.
    ActorModels->SwapSprites(pair->Gear, pair->Member);
    PlaceAt(*ActorSprite(pair->Member), *pair->MemberScript);
    pair->GearRecord->Flags = static_cast<std::uint16_t>(pair->GearRecord->Flags | GearRecordBoarded);
    pair->MemberScript->SetControlFlags(
        (pair->MemberScript->ControlFlags() & ~(WalkMaskOther | WalkMaskFoot)) | WalkMaskGear);
    SetStateFlagByte(*GameState, slot, 1);

    ResetGearPairMotion(*pair, pair->GearScript->IdleAnimation());
    StopParticleEffectsOf(Particles, static_cast<std::int16_t>(pair->Gear), false);
    UpdatePartySlotLocation(slot);
    return true;
}

bool FFieldState::LeaveGear(std::int32_t slot)
{
    const std::optional<FGearPair> pair = BoardingPair(*this, slot);
    if (!pair)
        return false;
    SetStateFlagByte(*GameState, slot, 0);

    ActorModels->SwapSprites(pair->Gear, pair->Member);
    FFieldActor& gearRecord = *pair->GearRecord;
    gearRecord.Flags =
        static_cast<std::uint16_t>((gearRecord.Flags & ~GearRecordLeftFlags) | GearRecordParked);

    // The gear stands where the member stood, facing its way.
    const FFieldActorScript& member = *pair->MemberScript;
    FFieldActorScript& gear = *pair->GearScript;
    gear.SetControlFlags(gear.ControlFlags() & ~ActorControl::Held);
    gear.SetLayer(member.Layer());
    for (std::int32_t layer = 0; layer < 4; ++layer)
        gear.SetFloorTriangles(layer, member.FloorTriangles(layer));
    for (std::int32_t axis = 0; axis < 3; ++axis)
    {
        gear.SetFloorNormal(axis, member.FloorNormal(axis));
        gear.SetPosition(axis, member.Position(axis));
    }
    gear.SetFloorAttribute(member.FloorAttribute());
    gear.SetFloorHeight(member.FloorHeight());
    gear.SetFacing(member.Facing());
    gear.SetShownFacing(member.ShownFacing());
    gearRecord.Matrix = pair->MemberRecord->Matrix;
    gearRecord.Position = pair->MemberRecord->Position;
    PlaceAt(*ActorSprite(pair->Gear), member);
    PlaceAt(*ActorSprite(pair->Member), member);

    pair->MemberScript->SetControlFlags((member.ControlFlags() & ~(WalkMaskOther | WalkMaskGear)) |
                                        WalkMaskFoot);
    ResetGearPairMotion(*pair, GearLeftAnimation);
    UpdatePartySlotLocation(slot);
    StopParticleEffectsOf(Particles, static_cast<std::int16_t>(pair->Gear), false);
    return true;
}

FOptionalError FFieldState::RestoreGearBoarding(const std::array<std::uint8_t, 3>& selection,
                                                std::uint8_t mode)
{
    if (GearMode == 0)
        return {};
    if (GameState == nullptr)
        return MakeError("field map ", MapNumber, ": the gears' boarding has no game state");
    for (std::int32_t slot = 0; slot < 3; ++slot)
    {
        const std::size_t i = static_cast<std::size_t>(slot);
        if (PartyActors[i] == NoPartyMember || selection[i] == 0)
            continue;
        const std::uint8_t boarded = GetStateFlagByte(*GameState, slot) != 0 ? 1 : 0;
        if (boarded == mode)
            LeaveGear(slot);
        else
            BoardGear(slot);
        if (Fault.IsSet())
        {
            const std::string sentence = DescribeFieldFault(*this, Fault.Kind, Fault.Argument);
            Fault.Clear();
            return MakeError("field map ", MapNumber, ", the gears' boarding of party slot ", slot, ": ",
                             sentence);
        }
    }
    return {};
}

void FFieldState::ReleaseGearModels()
{
    if (GearCount <= 0 || GearModels == nullptr)
        return;
    GearModels->FreeAllModels();
    GearModels.reset();
}

std::uint32_t GetGearActorKey(const FFieldState& field) noexcept
{
    const std::uint32_t counter = field.GearModels != nullptr
                                      ? static_cast<std::uint32_t>(field.GearModels->ChangeCounter()) & 0xFFFF
                                      : 0;
    return (static_cast<std::uint32_t>(field.GearTextureGeneration) << 16) | counter;
}

std::optional<std::uint64_t> GearSlotTexturePlace(const std::array<std::uint8_t, FieldGearSlots>& pageOffsets,
                                                  std::int32_t slot) noexcept
{
    if (slot < 0 || slot >= FieldGearSlots)
        return std::nullopt;
    const std::int32_t x = (9 - pageOffsets[static_cast<std::size_t>(slot)] - slot) * 64;
    const std::uint64_t textureX = static_cast<std::uint32_t>(x) & 0xFFFF;
    const std::uint64_t paletteRow = static_cast<std::uint32_t>(252 + slot);
    return textureX | (std::uint64_t{256} << 16) | (paletteRow << 48);
}

} // namespace Varnoth
