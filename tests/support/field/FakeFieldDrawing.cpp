/*
 * Answers the field's drawing calls from public members that a test fills in beforehand, and
 * records what was asked. Log keeps the order of the session's steps across methods, while gear
 * draws, sprite loads and slot copies have lists of their own. A call is recorded before its error
 * is answered, so a failing call leaves a trace as well. The party sprite methods share Codes, the
 * code assigned to a slot, and Loaded, the code whose file the slot holds; the two can differ.
 */
#include "tests/support/field/FakeFieldDrawing.h"

#include "core/state/GameState.h"
#include "tests/support/field/FakeActorModelSystem.h"
#include "tests/support/field/FieldFixtures.h"

#include <algorithm>

namespace Varnoth::Test
{

FOptionalError FFakeFieldDrawingServices::DrawGearActors(FFieldState&, std::int32_t actor,
                                                         std::int32_t ordinal)
{
    GearDraws.push_back({actor, ordinal});
    if (GearError)
        return FError(*GearError);
    return std::nullopt;
}

FFixedTransform
FFakeFieldDrawingServices::ComposeFieldGearTransform(const FSceneryPartPose& part,
                                                     const std::array<FFixedTransform, 6>& views) const
{
    // An attached part hangs on its parent: its own transform is applied first, then the parent's,
    // then view 0.
    if (part.Attached != 0)
        return ComposeTransforms(ComposeTransforms(views[0], part.Transform), part.LocalTransform);
    // The cast keeps the low 16 bits of each coordinate, as a signed value: 70000 becomes 4464.
    const FShortVector place{static_cast<std::int16_t>(part.Transform.Translation.X),
                             static_cast<std::int16_t>(part.Transform.Translation.Y),
                             static_cast<std::int16_t>(part.Transform.Translation.Z)};
    FFixedTransform result = part.CameraAligned != 0
                                 ? MultiplyMatrix(views[2], MultiplyMatrix(views[3], part.Transform))
                                 : MultiplyMatrix(views[1], part.Transform);
    // Replaces whatever translation the product above carries. The position goes through view 1
    // even for a camera-aligned part, whose rotation uses views 2 and 3.
    result.Translation = RotateTranslate(views[1], place);
    return result;
}

FOptionalError FFakeFieldDrawingServices::UpdateParticleOwners(FFieldState&)
{
    ++ParticleSteps;
    Log.emplace_back("UpdateParticleOwners");
    if (ParticleError)
        return FError(*ParticleError);
    return std::nullopt;
}

// The address of a private byte serves as the handle, so each fake has its own, and the handle of
// another fake counts as foreign. It must never be dereferenced as an FPartySprites.
FPartySprites* FFakeFieldDrawingServices::PartySpriteHandle() noexcept
{
    // The field only carries the pointer (the type is the field drawing's); this fake never reads it.
    return reinterpret_cast<FPartySprites*>(&Handle);
}

void FFakeFieldDrawingServices::CheckHandle(const FPartySprites& sprites) const
{
    // A foreign handle is only counted: the caller carries on and works on this fake's own slots.
    if (reinterpret_cast<const void*>(&sprites) != static_cast<const void*>(&Handle))
        ++ForeignHandleCalls;
}

std::int32_t FFakeFieldDrawingServices::PartySpriteCode(const FPartySprites& sprites, std::int32_t slot) const
{
    CheckHandle(sprites);
    // at() throws std::out_of_range for a slot outside 0 to 2; a negative slot becomes a huge
    // index and throws too.
    return Codes.at(static_cast<std::size_t>(slot));
}

void FFakeFieldDrawingServices::SetPartySpriteCode(FPartySprites& sprites, std::int32_t slot,
                                                   std::int32_t code)
{
    CheckHandle(sprites);
    Codes.at(static_cast<std::size_t>(slot)) = code;
}

FOptionalError FFakeFieldDrawingServices::LoadSpriteFile(FPartySprites& sprites, std::int32_t slot,
                                                         std::int32_t code)
{
    CheckHandle(sprites);
    SpriteLoads.push_back({slot, code});
    // A failing code leaves Loaded as it was. The message adds 5 to the code, so code 3 is
    // reported as file 4/8.
    if (std::find(FailingCodes.begin(), FailingCodes.end(), code) != FailingCodes.end())
        return FError("the party's sprite file 4/" + std::to_string(code + 5) + " is not in the file index");
    // Only Loaded changes here; the slot's assigned code is set separately through
    // SetPartySpriteCode.
    Loaded.at(static_cast<std::size_t>(slot)) = code;
    return std::nullopt;
}

FOptionalError FFakeFieldDrawingServices::LoadGearSprites(FPartySprites& sprites, bool riding,
                                                          const FGameState&, std::array<std::uint8_t, 3>&)
{
    CheckHandle(sprites);
    GearSpriteLoads.push_back(riding);
    // Neither Codes nor Loaded is touched, whether the call succeeds or fails.
    if (GearSpritesError)
        return FError(*GearSpritesError);
    return std::nullopt;
}

void FFakeFieldDrawingServices::CopyPartySpriteSlot(FPartySprites& sprites, std::int32_t from,
                                                    std::int32_t to)
{
    CheckHandle(sprites);
    SlotCopies.push_back({from, to});
    // File and code travel together, so the target slot matches the source in both. No entry is
    // added to SpriteLoads, as nothing is read.
    Loaded.at(static_cast<std::size_t>(to)) = Loaded.at(static_cast<std::size_t>(from));
    Codes.at(static_cast<std::size_t>(to)) = Codes.at(static_cast<std::size_t>(from));
}

std::uint8_t FFakeFieldDrawingServices::PartySpritesLoadedFor(const FPartySprites& sprites) const
{
    CheckHandle(sprites);
    return LoadedFor;
}

void FFakeFieldDrawingServices::SetPartySpritesLoadedFor(FPartySprites& sprites, std::uint8_t loadedFor)
{
    CheckHandle(sprites);
    LoadedFor = loadedFor;
}

FOptionalError FFakeFieldDrawingServices::RestorePartySprites(FPartySprites& sprites,
                                                              const std::array<std::int32_t, 3>& codes)
{
    CheckHandle(sprites);
    Log.emplace_back("RestorePartySprites");
    RestoredCodes.push_back(codes);
    // All three codes are taken before any file loads, so they stand even when a load fails.
    Codes = codes;
    for (std::int32_t slot = 0; slot < 3; ++slot)
    {
        // The slot is emptied first, so a failed load leaves 255 and not the old file. With codes
        // 3, 255, 7 and 7 failing, Loaded ends as 3, 255, 255 and SpriteLoads gains slot 0 with
        // code 3 and slot 2 with code 7. A failure ends the loop, and later slots keep their old
        // Loaded value.
        Loaded.at(static_cast<std::size_t>(slot)) = 255;
        const std::int32_t code = codes.at(static_cast<std::size_t>(slot));
        if (code != 255)
            if (FOptionalError error = LoadSpriteFile(sprites, slot, code))
                return error;
    }
    return std::nullopt;
}

FOptionalError FFakeFieldDrawingServices::ChangePartyGearSprites(FFieldState&, FPartySprites& sprites,
                                                                 const FGameState&)
{
    CheckHandle(sprites);
    Log.emplace_back("ChangePartyGearSprites");
    // Counts failed changes as well, since the error is looked at afterwards.
    ++PartyChanges;
    if (ChangePartyError)
        return FError(*ChangePartyError);
    return std::nullopt;
}

FOptionalError FFakeFieldDrawingServices::ReloadGears(FFieldState&)
{
    Log.emplace_back("ReloadGears");
    if (ReloadGearsError)
        return FError(*ReloadGearsError);
    return std::nullopt;
}

FOptionalError FFakeFieldDrawingServices::ReplayGearAnimations(FFieldState&)
{
    Log.emplace_back("ReplayGearAnimations");
    if (ReplayGearsError)
        return FError(*ReplayGearsError);
    return std::nullopt;
}

std::optional<std::int32_t> FFakeFieldDrawingServices::PartySpriteFileOf(const FGameState& game,
                                                                         std::int32_t character,
                                                                         bool riding) const
{
    if (std::find(CharactersWithoutFile.begin(), CharactersWithoutFile.end(), character) !=
        CharactersWithoutFile.end())
        return std::nullopt;
    // The byte is needed even on foot: a character without one has no file in either case.
    const std::optional<std::uint8_t> gear = GetCharacterByte(game, character);
    if (!gear)
        return std::nullopt;
    if (!riding)
        return character;
    // Riding files start at 16: byte 4 gives 20, while 255 shares file 16 with byte 0.
    return *gear == 255 ? 16 : 16 + *gear;
}

std::optional<std::int32_t> FFakeFieldDrawingServices::SpriteFileOfPartySlot(std::int32_t character,
                                                                             std::int32_t base) const
{
    // Characters 9 and 10 reuse the entries of 2 and 6: with base 5, character 9 gives 7 and
    // character 10 gives 11.
    static constexpr std::array<std::int32_t, 11> Table{0, 1, 2, 3, 4, 5, 6, 7, 8, 2, 6};
    if (character < 0 || character > 10)
        return std::nullopt;
    return base + Table[static_cast<std::size_t>(character)];
}

namespace
{

// Turns a test's optional error text into the answer of a step: no text means success.
FOptionalError AnswerOf(const std::optional<std::string>& error)
{
    if (error)
        return FError(*error);
    return std::nullopt;
}

} // namespace

TResult<std::vector<FSpriteFile>> FFakeFieldDrawingServices::ParseSpriteSection(FByteSpan)
{
    Log.emplace_back("ParseSpriteSection");
    if (SpriteSectionError)
        return FError(*SpriteSectionError);
    // Hands out a copy, so SpriteFiles stays filled for the next call.
    return SpriteFiles;
}

std::unique_ptr<IActorModelSystem>
FFakeFieldDrawingServices::MakeActorModelSystem(std::span<const FSpriteFile>, const FFieldMap&,
                                                FPartySprites*, std::vector<FFieldActorScript>&,
                                                const FIso9660*, const FDiscFileIndex*)
{
    Log.emplace_back("MakeActorModelSystem");
    // The size is read at the call, so a test must set ActorModelSize before the session makes its
    // models.
    auto made = std::make_unique<FFakeActorModelSystem>(ActorModelSize);
    // Ownership leaves with the return, so this pointer is good only while the receiver keeps the
    // model alive; entries are not removed when a model is destroyed.
    MadeModels.push_back(made.get());
    return made;
}

std::unique_ptr<IFieldGearSource> FFakeFieldDrawingServices::MakeGearSource(const FIso9660*,
                                                                            const FDiscFileIndex*)
{
    Log.emplace_back("MakeGearSource");
    return std::make_unique<FFakeGearSource>();
}

FLightSetup FFakeFieldDrawingServices::BuildFieldLights(const FFieldMap&) const
{
    // Log is mutable, which lets this const method record its call.
    Log.emplace_back("BuildFieldLights");
    return Lights;
}

FGeometryState FFakeFieldDrawingServices::MakeFieldLightingGeometry(const FLightSetup&) const
{
    Log.emplace_back("MakeFieldLightingGeometry");
    return LightingGeometry;
}

FOptionalError FFakeFieldDrawingServices::LoadActorMimeAnimation(FFieldState&)
{
    Log.emplace_back("LoadActorMimeAnimation");
    // The field state is left untouched, here and in the steps below; a test sees only the log
    // entry and the answer.
    return AnswerOf(MimeError);
}

FOptionalError FFakeFieldDrawingServices::SetUpGearActors(FFieldState&)
{
    Log.emplace_back("SetUpGearActors");
    return AnswerOf(GearActorsError);
}

FOptionalError FFakeFieldDrawingServices::UpdateAttachedModels(FFieldState&)
{
    Log.emplace_back("UpdateAttachedModels");
    return AnswerOf(AttachedModelsError);
}

FOptionalError FFakeFieldDrawingServices::StepGearModels(FFieldState&)
{
    Log.emplace_back("StepGearModels");
    return AnswerOf(GearModelsError);
}

void FFakeFieldDrawingServices::RebindPartySprites(FFieldState&)
{
    Log.emplace_back("RebindPartySprites");
}

} // namespace Varnoth::Test
