// The field's gear actors over their model set: the set made and filled at a map's entry and after a
// field movie, stepped each tick, each gear's model placed where its actor stands when the sprite pass
// meets it, and the gears' last animations played again after a battle.

#include "core/fielddraw/FieldGearModels.h"

#include "core/base/ConsoleMath.h"
#include "core/field/FieldLocation.h"
#include "core/field/FieldState.h"
#include "core/fieldscript/FieldActorScript.h"
#include "core/state/GameRecord.h"
#include "core/state/GameState.h"

#include <array>
#include <string>

namespace Varnoth
{
namespace
{

// The field's fix switch "fix.gear_channel_pool_grows", handed to the gear models.
constexpr std::size_t FieldFixGearChannelPoolGrows = 3;

// The maps whose gears are drawn as paired models, and the script variable word their conditions read.
constexpr std::int32_t SelfPairedGearsMap = 293;
constexpr std::int32_t PairedGearMap = 296;
constexpr std::size_t PairingConditionWord = 1;

// Map 293's gear models drawn over their own skeletons: the model number, then the gear whose single
// pairing draws it.
struct FSelfPairingRow
{
    std::int32_t Model = 0;
    std::int32_t Gear = 0;
};
constexpr std::array<FSelfPairingRow, 3> SelfPairings{{{0, 0}, {42, 1}, {57, 15}}};

// What the gear drawing reads of an actor's script state and record.
constexpr std::uint32_t ControlHeldNoShadow = 0x10000;      // the first flag word
constexpr std::uint32_t StatusActionRequest = 0x800;        // the second flag word
constexpr std::uint32_t StatusTurnedByGear = 0x20000;       // the second flag word: the gear turns the actor
constexpr std::uint32_t StatusOffScreen = 0x200;            // the second flag word, cleared here
constexpr std::uint32_t FloorAttributePosedGear = 0x200002; // the floor attribute word
constexpr std::uint16_t RecordGearBoarded = 0x20;           // the actor record's flags: its body not shown
constexpr std::int32_t GearHeadingOffset = 3072;            // the model's heading from the actor's facing

// The counts the four-entry gear arrays can take. The scripts keep the count inside them (SetGearModel
// refuses a fifth gear, GearRelease stops at 0), but a save state brings back any count, and the battle
// snapshot's reader takes it as stored.
FOptionalError CheckGearCount(const FFieldState& field)
{
    if (field.GearCount >= 0 && field.GearCount <= FieldGearSlots)
        return std::nullopt;
    return MakeFieldGearsError(JoinText("the map counts ", field.GearCount,
                                        " gears, outside the 0 to 4 the field's gear arrays hold, which the "
                                        "original indexes as far as the count goes"));
}

// The performer that draws the model of a gear slot as a paired model on maps 293 and 296, or none.
std::shared_ptr<const FGearPerformer> SlotPerformer(const FFieldState& field, FFieldGearSource& source,
                                                    std::int32_t model, const FModelPlacement& place)
{
    if (field.GameState == nullptr)
        return nullptr;
    const std::uint16_t condition = field.Variables[PairingConditionWord];
    if (field.MapNumber == SelfPairedGearsMap && condition == 0 && field.TextCodeOptions != nullptr &&
        field.TextCodeOptions->D != 0)
    {
        for (const FSelfPairingRow& row : SelfPairings)
            if (row.Model == model)
                return source.LoadSelfPairedModel(row.Gear, place);
        return nullptr;
    }
    if (field.MapNumber == PairedGearMap && condition == 4 && model == 1)
    {
        const std::optional<std::uint8_t> gear = GetCharacterByte(*field.GameState, 1);
        if (gear && *gear == 10)
            return source.LoadPairedModel(2, 10, place);
    }
    return nullptr;
}

} // namespace

FOptionalError LoadGears(FFieldState& field, const FGearSlotLightingBlock& lighting)
{
    if (field.GearCount == 0)
        return std::nullopt;
    if (FOptionalError count = CheckGearCount(field))
        return count;
    if (field.GearSource == nullptr)
        return MakeFieldGearsError("the map has gears, and no disc to read their files from");

    // The new set replaces the old one; the raised generation has the drawing upload the new set's textures.
    auto owner = std::make_unique<FFieldGearModels>();
    FGearModels& models = owner->Models();
    field.GearModels = std::move(owner);
    field.GearTextureGeneration = Add32(field.GearTextureGeneration, 1);

    models.RandomSeed = field.RandomSeed;
    models.ArctangentTable = field.ArctanTable;
    if (std::optional<std::string> fault =
            models.Begin(field.GearChannelCount, field.FixFlags[FieldFixGearChannelPoolGrows]))
        return FError(std::move(*fault));
    models.Light.Block = lighting.Geometry;
    models.Light.Given = lighting.Relight != 0;

    auto* pairedSource = dynamic_cast<FFieldGearSource*>(field.GearSource);
    for (std::int32_t i = 0; i < field.GearCount; ++i)
    {
        const auto s = static_cast<std::size_t>(i);
        const std::int32_t model = field.GearModelWords[s] >> 1;
        TResult<std::unique_ptr<IFieldGearModel>> files = field.GearSource->LoadModel(model);
        if (!files)
            return std::move(files).Error();
        auto* read = dynamic_cast<FFieldGearFiles*>(files->get());
        if (read == nullptr)
            return MakeFieldGearsError(
                JoinText("gear model ", model, "'s files are not ones the disc's gear loader reads"));
        const FModelPlacement place =
            GearTexturePlacement(*GearSlotTexturePlace(field.GearTexturePageOffsets, i));
        if (std::optional<std::string> fault = models.PlaceModel(
                i, std::move(read->Files.ModelPack), std::move(read->Files.MotionPack), place, {}))
            return FError(std::move(*fault));
        const FGearModelSlot* slot = models.Slot(i);
        if (slot == nullptr)
            return MakeFieldGearsError(JoinText("gear slot ", i, " holds no model once its gear is placed"));
        field.GearBaseScales[s] = slot->ModelScale;
        models.QueueModelTextures(
            i, pairedSource != nullptr ? SlotPerformer(field, *pairedSource, model, place) : nullptr);
    }
    models.Light.Given = false;
    return std::nullopt;
}

FOptionalError LoadGearsAtEntry(FFieldState& field)
{
    FGearSlotLightingBlock lighting;
    for (std::size_t c = 0; c < 3; ++c)
        lighting.Geometry.BackColour[c] = std::int32_t{field.Screen.Light.BackColour[c]} * 16;
    lighting.Relight = 1;
    return LoadGears(field, lighting);
}

FOptionalError ReloadGears(FFieldState& field)
{
    return LoadGears(field, field.GearReturnLighting);
}

FOptionalError StepGearModels(FFieldState& field)
{
    if (field.GearCount == 0)
        return std::nullopt;
    FGearModels* models = FieldGearModelSet(field);
    if (models == nullptr)
        return MakeFieldGearsError(
            "the field counts gears and holds no module: gears registered after the map's load, or a movie "
            "in the scene after the module was freed for it (the original runs the movie player's memory)");
    if (FOptionalError fault = UpdatePointLights(field))
        return fault;
    if (std::optional<std::string> fault = models->Advance(1))
        return FError(std::move(*fault));
    return std::nullopt;
}

FOptionalError DrawGearActors(FFieldState& field, std::int32_t actor, std::int32_t ordinal)
{
    FGearModels* models = FieldGearModelSet(field);
    FGearModelSlot* slot =
        models != nullptr && ordinal >= 0 && ordinal < FieldGearSlots ? models->Slot(ordinal) : nullptr;
    if (slot == nullptr)
        return MakeFieldGearsError(JoinText("gear actor ", actor, " is the gear actor ", ordinal,
                                            " the drawing meets, and there is no model loaded for it (the "
                                            "original writes into the module's memory)"));
    if (actor < 0 || static_cast<std::size_t>(actor) >= field.ActorScripts.size() ||
        static_cast<std::size_t>(actor) >= field.Actors.size())
        return MakeFieldGearsError(
            JoinText("gear actor ", actor, " lacks a script state or an actor record"));
    FFieldActorScript& script = field.ActorScripts[static_cast<std::size_t>(actor)];
    const FFieldActor& record = field.Actors[static_cast<std::size_t>(actor)];

    // 1-2. Posed by the field while the actor is held, stands on such a floor or acts; shown unless boarded.
    const bool posed = (script.ControlFlags() & ControlHeldNoShadow) != 0 ||
                       (script.FloorAttribute() & FloorAttributePosedGear) != 0 ||
                       (script.StatusFlags() & StatusActionRequest) != 0;
    slot->StateWord = posed ? slot->StateWord | 1u : slot->StateWord & ~1u;
    slot->Visible = (record.Flags & RecordGearBoarded) == 0 ? 1 : 0;

    // 3. The gear turns the actor, or the actor the gear.
    if (!slot->Skeleton.empty())
    {
        FBone& root = slot->Skeleton[0];
        if ((script.StatusFlags() & StatusTurnedByGear) != 0)
        {
            const auto turned = static_cast<std::uint16_t>(Sub16(root.Angles.Y, GearHeadingOffset));
            script.SetFacing(turned);
            script.SetShownFacing(turned);
        }
        else
            root.Angles.Y = Add16(script.ShownFacing(), GearHeadingOffset);
    }

    // 4. The actor's scale times the gear's own.
    slot->ModelScale = Wrap16(ShiftRightArithmetic(
        Mul32(script.Scale(0), field.GearBaseScales[static_cast<std::size_t>(ordinal)]), 12));

    // 5. The actor's place, each coordinate cut to 16 bits.
    slot->FloorHeight = Wrap16(FixedIntegerPart(script.Position(1)));
    if (!slot->Skeleton.empty())
    {
        slot->Skeleton[0].Translation.X = Wrap16(FixedIntegerPart(script.Position(0)));
        slot->Skeleton[0].Translation.Z = Wrap16(FixedIntegerPart(script.Position(2)));
    }

    // 6. Drawn: not off screen.
    script.SetStatusFlags(script.StatusFlags() & ~StatusOffScreen);
    return std::nullopt;
}

FOptionalError ReplayGearAnimations(FFieldState& field)
{
    if (FOptionalError count = CheckGearCount(field))
        return count;
    for (std::int32_t i = 0; i < field.GearCount; ++i)
    {
        FGearModels* models = FieldGearModelSet(field);
        if (models == nullptr)
            return MakeFieldGearsError("the gears' last animations are played again with no gears loaded");
        if (std::optional<std::string> fault =
                models->PlayAnimation(i, 0, field.GearLastAnimations[static_cast<std::size_t>(i)]))
            return FError(std::move(*fault));
    }
    return std::nullopt;
}

} // namespace Varnoth
