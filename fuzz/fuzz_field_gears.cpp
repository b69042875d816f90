// The field's gear actors over the gear and script states a save state brings back (any gear count,
// model words, scales, texture page offsets and channel count; any point lights; whole script-state
// records): the gears loaded at an entry and after a movie from a fixture disc (its models, and the
// Battle program's paired gears 2 and 10 for map 296), the point lights, gear actors drawn with any actor
// and ordinal, ticks, replays, counts and records changed between them and the models freed for a movie.
// Every fault is a text of the gears, the gear models or the gear files; a load that succeeds leaves the
// map's gears in their slots at their texture places with their base scales; a drawing that succeeds
// leaves its actor on screen and the model's state word and visible byte as the actor's flags say; the
// set's slots, draw states and loaded count agree after every operation. The run goes on after a fault,
// so that the operations meet half-filled sets too.
//
// Input layout: fuzz/FieldGearsInput.h.

#include "core/field/FieldLocation.h"
#include "core/field/FieldState.h"
#include "core/fielddraw/FieldGearModels.h"
#include "core/state/GameRecord.h"
#include "core/state/GameState.h"
#include "fuzz/FieldGearsInput.h"
#include "fuzz/GearFuzzing.h"
#include "tests/support/field/FieldFixtures.h"
#include "tests/support/gear/FieldGearDisc.h"

#include <memory>
#include <string_view>

using namespace Varnoth;

namespace
{

constexpr int MaxOperations = 64;
constexpr int MaxLoads = 4; // each reads and builds up to four gears

const Test::FOpenedGameDisc& FixtureDisc()
{
    static const Test::FOpenedGameDisc disc = []
    {
        TResult<Test::FOpenedGameDisc> opened = Test::OpenGameDisc(Test::MakeFieldGearDisc(true));
        FuzzCheck(opened.HasValue());
        return std::move(opened).Value();
    }();
    return disc;
}

void CheckFault(const FOptionalError& fault)
{
    if (!fault)
        return;
    const std::string_view text = fault.ErrorText();
    FuzzCheck(text.starts_with("the field's gears: ") || text.starts_with("the gears' models: ") ||
              text.starts_with("there is no gear model ") || text.starts_with("gear model "));
}

void CheckSet(const FFieldState& field)
{
    const FGearModels* models = FieldGearModelSet(field);
    if (models == nullptr)
        return;
    std::int32_t occupied = 0;
    for (std::int32_t n = 0; n < GearModelSlotCount; ++n)
    {
        const FGearModelSlot* slot = models->Slot(n);
        const FGearSlotDrawState& state = models->DrawStates[static_cast<std::size_t>(n)];
        if (slot == nullptr)
        {
            FuzzCheck(state.LitPartsLink == nullptr && state.ClothsLink == nullptr);
            continue;
        }
        ++occupied;
        FuzzCheck(!slot->Skeleton.empty());
        FuzzCheck(state.ClothsLink == nullptr || state.ClothsLink == &slot->Cloths);
    }
    FuzzCheck(occupied == models->LoadedCount);
    if (models->HasFault())
        FuzzCheck(models->Fault()->starts_with("the gears' models: "));
}

void CheckLoaded(const FFieldState& field)
{
    FuzzCheck(field.GearCount >= 0 && field.GearCount <= FieldGearSlots);
    const FGearModels* models = FieldGearModelSet(field);
    if (field.GearCount == 0)
        return;
    FuzzCheck(models != nullptr && !models->Light.Given);
    for (std::int32_t i = 0; i < field.GearCount; ++i)
    {
        const FGearModelSlot* slot = models->Slot(i);
        FuzzCheck(slot != nullptr);
        FuzzCheck(slot->Placement ==
                  GearTexturePlacement(*GearSlotTexturePlace(field.GearTexturePageOffsets, i)));
        FuzzCheck(field.GearBaseScales[static_cast<std::size_t>(i)] == slot->ModelScale);
    }
}

void CheckDrawn(const FFieldState& field, std::int32_t actor, std::int32_t ordinal)
{
    FuzzCheck(ordinal >= 0 && ordinal < FieldGearSlots && actor >= 0);
    const FFieldActorScript& script = field.ActorScripts[static_cast<std::size_t>(actor)];
    const FGearModelSlot* slot = FieldGearModelSet(field)->Slot(ordinal);
    FuzzCheck((script.StatusFlags() & 0x200) == 0);
    FuzzCheck(slot->Visible == ((field.Actors[static_cast<std::size_t>(actor)].Flags & 0x20) == 0 ? 1 : 0));
    const bool posed = (script.ControlFlags() & 0x10000) != 0 || (script.FloorAttribute() & 0x200002) != 0 ||
                       (script.StatusFlags() & 0x800) != 0;
    FuzzCheck((slot->StateWord & 1) == (posed ? 1u : 0u));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, unsigned long size)
{
    FFuzzReader in{data, size};
    const FFieldGearsFuzzInput input = ReadFieldGearsFuzzInput(in);
    const Test::FOpenedGameDisc& disc = FixtureDisc();

    Test::FFieldStateFixture fixture(FBytes{}, static_cast<std::uint32_t>(input.Actors.size()));
    fixture.WithSeed(1).WithArctangentTable();
    FFieldState& field = *fixture.State;
    FFieldGearSource source(disc.Disc, disc.Index);
    FTextCodeOptions textCodes;
    textCodes.D = (input.Switches & 2) != 0 ? 1 : 0;
    if ((input.Switches & 1) != 0)
        fixture.WithGameState();
    (void)SetCharacterByte(fixture.Game, 1, input.Pilot);
    field.TextCodeOptions = &textCodes;
    field.GearSource = &source;
    field.MapNumber = input.Map & 0xFFF;
    field.Variables[1] = input.Word1;
    field.FixFlags[3] = (input.Switches & 4) != 0 ? 1 : 0;
    field.GearCount = input.GearCount;
    field.GearModelWords = input.ModelWords;
    field.GearLastAnimations = input.LastAnimations;
    field.GearBaseScales = input.BaseScales;
    field.GearTexturePageOffsets = input.PageOffsets;
    field.GearChannelCount = input.Channels;
    field.Screen.Light.BackColour = input.BackColour;
    field.Screen.PointLights = input.Lights;
    for (std::size_t a = 0; a < input.Actors.size(); ++a)
    {
        field.Actors[a].Flags = input.Actors[a].Flags;
        std::copy(input.Actors[a].Script.begin(), input.Actors[a].Script.end(),
                  field.ActorScripts[a].Bytes().begin());
    }

    int loads = 0;
    for (int step = 0; step < MaxOperations && !in.Empty(); ++step)
    {
        const std::uint32_t operation = in.Byte() % FieldGearsOperation::Count;
        switch (operation)
        {
        case FieldGearsOperation::LoadAtEntry:
        case FieldGearsOperation::Reload:
        {
            field.GearReturnLighting.Relight = operation == FieldGearsOperation::Reload ? in.Byte() & 1 : 0;
            if (++loads > MaxLoads)
                break;
            const FOptionalError fault =
                operation == FieldGearsOperation::Reload ? ReloadGears(field) : LoadGearsAtEntry(field);
            CheckFault(fault);
            if (!fault)
                CheckLoaded(field);
            break;
        }
        case FieldGearsOperation::Lights:
        {
            const FOptionalError fault = UpdatePointLights(field);
            CheckFault(fault);
            if (!fault)
                for (const FFieldPointLight& light : field.Screen.PointLights)
                    FuzzCheck(light.ActorIndex == -1 ||
                              (light.ActorIndex >= 0 &&
                               static_cast<std::size_t>(light.ActorIndex) < field.ActorScripts.size()));
            break;
        }
        case FieldGearsOperation::Draw:
        {
            const auto actor = static_cast<std::int32_t>(static_cast<std::int8_t>(in.Byte()));
            const auto ordinal = static_cast<std::int32_t>(static_cast<std::int8_t>(in.Byte()));
            const FOptionalError fault = DrawGearActors(field, actor, ordinal);
            CheckFault(fault);
            if (!fault)
                CheckDrawn(field, actor, ordinal);
            break;
        }
        case FieldGearsOperation::Step:
            CheckFault(StepGearModels(field));
            break;
        case FieldGearsOperation::Replay:
            CheckFault(ReplayGearAnimations(field));
            break;
        case FieldGearsOperation::SetCount:
            field.GearCount = in.Signed();
            break;
        case FieldGearsOperation::SetLight:
        {
            const std::uint32_t light = in.Byte() % 3;
            field.Screen.PointLights[light] = ReadFieldGearsFuzzLight(in);
            break;
        }
        case FieldGearsOperation::SetScriptWord:
        {
            const std::size_t actor = in.Byte() % field.ActorScripts.size();
            const std::uint32_t offset = in.Word() % (FFieldActorScript::Size - 3);
            StoreU32Le(field.ActorScripts[actor].Bytes().data() + offset, in.Long());
            break;
        }
        case FieldGearsOperation::ReleaseModels:
            field.ReleaseGearModels();
            break;
        default:
            break;
        }
        CheckSet(field);
    }
    return 0;
}
