// Runs arbitrary event scripts through the init pass and frame passes, with the actor model system, a
// walkmesh, a game state, a seed and an arctangent table of the test support attached, and the test
// support's recording doubles of the music, the effect channels, the instrument bank and the note list.
// Every pass returns (the run loop's caps bound it whatever the bytecode does; the fuzzer's timeout would
// catch one that did not), leaves no fault recorded behind its error, and never reads or writes outside
// the field's records.
//
// Byte 0 chooses the form: odd, the rest is a whole event-script section; even, byte 1 gives the actor
// count (1 to 8), then two 16-bit entries per actor (init and main loop) and the bytecode. Byte 0's other
// bits set the movie mode, a gathered party, a map request made by the field, (0x10) an actor model
// system that cannot load any extra animation file, (0x20) a camera record of arbitrary values drawn
// from the input (save states bring back any camera record), (0x40) music still loading a song, and
// (0x80) the script entry of the last run. A hash of the whole input sets the rest: whether a song is
// set and takes track commands, whether bank reads and uploads fail, which effect channels sound, whether
// every message window is in use, whether a note list is attached and takes notes, whether the sound
// is attached at all, and whether the party's sprite files are there and load (each file, the gear
// sprites, a character's file at all), whether the game-state block holds arbitrary bytes, and whether
// the gear models and the gear loader are there and fail, and whether the disc's files can be read: a
// file read gives the input from an offset that the file's number chooses, so the image opcodes parse
// pictures of the input. The map has a message table of three messages and the window font.

#include "core/field/FieldState.h"
#include "core/fieldscript/EventScripts.h"
#include "core/fieldscript/FieldScriptSlots.h"
#include "core/state/GameState.h"
#include "tests/support/field/FakeActorModelSystem.h"
#include "tests/support/field/FakeFieldDrawing.h"
#include "tests/support/field/FieldFixtures.h"
#include "tests/support/field/RecordingFieldNotices.h"
#include "tests/support/field/RecordingFieldSound.h"
#include "tests/support/field/WalkmeshWriter.h"
#include "tests/support/graphics/ArctangentFixture.h"
#include "tests/support/text/WindowFixtures.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

using namespace Varnoth;

namespace
{

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

std::optional<FEventScripts> ReadScripts(FByteSpan bytes)
{
    if (bytes.empty())
        return std::nullopt;
    if (bytes[0] & 1)
    {
        TResult<FEventScripts> parsed = ParseEventScripts(bytes.subspan(1));
        if (!parsed)
            return std::nullopt;
        return std::move(parsed).Value();
    }
    if (bytes.size() < 2)
        return std::nullopt;
    const std::size_t actors = 1 + bytes[1] % 8;
    std::size_t at = 2;
    FEventScripts scripts;
    scripts.Entries.resize(actors);
    for (auto& entries : scripts.Entries)
        for (std::size_t e = 0; e < 2 && at + 2 <= bytes.size(); ++e, at += 2)
            entries[e] = LoadU16Le(bytes.data() + at);
    scripts.Bytecode.assign(bytes.begin() + static_cast<std::ptrdiff_t>(std::min(at, bytes.size())),
                            bytes.end());
    scripts.Length = scripts.Bytecode.size();
    scripts.Bytecode.resize(scripts.Bytecode.size() + EventScriptTailBytes, 0);
    return scripts;
}

// The disc's files as the fuzzer's input: file n of any directory is the input from byte n mod its size.
class FInputFiles : public IFieldFileReader
{
  public:
    explicit FInputFiles(FByteSpan input) : Input(input) {}
    bool ReadFile(std::int32_t directory, std::int32_t file, std::vector<std::uint8_t>& bytes) override
    {
        static_cast<void>(directory);
        if (Input.empty() || file < 0)
            return false;
        const std::size_t start = static_cast<std::size_t>(file) % Input.size();
        bytes.assign(Input.begin() + static_cast<std::ptrdiff_t>(start), Input.end());
        return true;
    }

  private:
    FByteSpan Input;
};

// The input's FNV-1a hash.
std::uint32_t InputHash(FByteSpan bytes)
{
    std::uint32_t hash = 2166136261u;
    for (const std::uint8_t b : bytes)
        hash = (hash ^ b) * 16777619u;
    return hash;
}

// Every number of the camera record that the camera opcodes read, from a generator seeded with the input.
void ScrambleCamera(FFieldCamera& camera, FByteSpan bytes)
{
    std::uint32_t seed = InputHash(bytes);
    const auto next = [&seed]
    {
        seed = seed * 1103515245u + 12345u;
        return static_cast<std::int32_t>(seed ^ (seed >> 15));
    };
    for (FLongVector* point :
         {&camera.Eye, &camera.Target, &camera.WantedEye, &camera.WantedTarget, &camera.ExtraPoints[0],
          &camera.ExtraPoints[1], &camera.ExtraPoints[2], &camera.ExtraPoints[3], &camera.ShakeAmplitude,
          &camera.ShakeAmplitudeStep, &camera.TargetPath.Position, &camera.TargetPath.Step,
          &camera.EyePath.Position, &camera.EyePath.Step})
        *point = {next(), next(), next()};
    camera.PathFlags = static_cast<std::uint16_t>(next());
    camera.TargetPath.FramesLeft = static_cast<std::uint16_t>(next());
    camera.EyePath.FramesLeft = static_cast<std::uint16_t>(next());
    camera.Elevation = static_cast<std::uint16_t>(next());
    camera.Distance = next();
    camera.Zoom = static_cast<std::int16_t>(next());
    camera.Yaw = static_cast<std::uint16_t>(next());
    camera.YawFixed = next();
    camera.TargetYaw = next();
    camera.YawStep = next();
    camera.TurnFrames = static_cast<std::uint16_t>(next());
    camera.Flags = static_cast<std::uint32_t>(next());
    for (FFieldCameraAnimation* animation :
         {&camera.ZoomAnimation, &camera.ElevationAnimation, &camera.DistanceAnimation})
        *animation = {static_cast<std::uint16_t>(next()), next(), next()};
    camera.SnapFrames = next();
    camera.Mode = static_cast<std::uint16_t>(next() & 3);
    camera.TargetDivisor = next();
    camera.EyeDivisor = next();
    camera.ScriptYaw = static_cast<std::uint16_t>(next());
    camera.ScriptPitch = static_cast<std::uint16_t>(next());
    camera.ScriptDistance = next();
    camera.ScaleWord = static_cast<std::uint16_t>(next());
    camera.ShakeFrames = static_cast<std::uint16_t>(next());
    camera.WantedViewYaw = static_cast<std::uint16_t>(next());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::optional<FEventScripts> scripts = ReadScripts(FByteSpan(data, size));
    if (!scripts)
        return 0;
    const std::uint8_t options = data[0];
    const std::size_t actors = scripts->Entries.size();

    static const FArctangentTable arctangent = Test::MakeTestArctangentTable();
    FWalkmesh walkmesh = Test::MakeStackedWalkmesh(2);
    Test::FFakeActorModelSystem models(actors);
    models.RefuseExtraSets = (options & 0x10) != 0;
    FGameState game;
    std::uint32_t seed = 0x5EED;
    auto state = std::make_unique<FFieldState>();
    state->EventScripts = &*scripts;
    state->ActorScripts.resize(actors);
    state->Actors.resize(actors);
    for (FFieldActorScript& script : state->ActorScripts)
        for (std::int32_t slot = 0; slot < FieldScriptSlotCount; ++slot)
            FreeSlot(script, slot);
    for (FFieldActor& actor : state->Actors)
        actor.Flags = 0x200;
    state->ActorModels = &models;
    state->Walkmesh = &walkmesh;
    state->GameState = &game;
    state->RandomSeed = &seed;
    state->ArctanTable = &arctangent;
    if ((options & 0x20) != 0)
        ScrambleCamera(state->Camera, FByteSpan(data, size));

    // The sound and the notes answer from the input's hash.
    const std::uint32_t hash = InputHash(FByteSpan(data, size));
    Test::FRecordingFieldMusic music;
    music.Pending = (options & 0x40) != 0;
    music.Loaded = (hash & 0x01) != 0;
    music.Current = (hash & 0x02) != 0 ? 7 : 255;
    Test::FRecordingFieldSoundEffects effects;
    effects.Sounding = (hash >> 16) << 8;
    Test::FRecordingFieldInstrumentBanks banks;
    banks.Reads = (hash & 0x04) == 0;
    banks.Uploads = (hash & 0x08) == 0;
    Test::FRecordingFieldNotices notices;
    notices.Closed = (hash & 0x80) != 0;
    if ((hash & 0x20) == 0)
    {
        state->SoundPlayer = &music;
        state->SoundDriver = &effects;
        state->SoundDriverPart = &banks;
    }
    if ((hash & 0x40) != 0)
        state->Notices = &notices;
    // The party's sprite files answer from the hash too.
    Test::FFakeFieldDrawingServices drawing;
    state->Drawing = &drawing;
    if ((hash & 0x100) == 0)
        state->PartySprites = drawing.PartySpriteHandle();
    if ((hash & 0x200) != 0)
        for (std::int32_t code = 0; code < 32; ++code)
            drawing.FailingCodes.push_back(code);
    if ((hash & 0x400) != 0)
        drawing.GearSpritesError = "the party's gear sprites cannot be read";
    if ((hash & 0x800) != 0)
        drawing.CharactersWithoutFile = {0, 1, 2, 3};
    // The game state: zeros, or arbitrary bytes (an edited save brings any); the gears' models and loader.
    if ((hash & 0x1000) != 0)
    {
        std::uint32_t fill = hash;
        for (std::uint8_t& byte : game.Record())
        {
            fill = fill * 1103515245u + 12345u;
            byte = static_cast<std::uint8_t>(fill >> 24);
        }
    }
    Test::FFakeGearModels* gears = nullptr;
    if ((hash & 0x2000) == 0)
    {
        auto made = std::make_unique<Test::FFakeGearModels>();
        gears = made.get();
        if ((hash & 0x4000) != 0)
            gears->PlaceFailure = "the gears' models cannot place the model";
        state->GearModels = std::move(made);
    }
    Test::FFakeGearSource gearSource;
    if ((hash & 0x8000) == 0)
        state->GearSource = &gearSource;
    if ((hash & 0x10000) != 0)
        gearSource.Failure = "gear files cannot be read";
    // The disc's files: any file is the input from an offset that its number chooses.
    FInputFiles files(FByteSpan(data, size));
    if ((hash & 0x20000) == 0)
        state->FileReader = &files;
    // A map's message table of three messages and the window font, so that the message opcodes open
    // their windows.
    static const FBytes messageTable =
        MakeMessageTable(std::vector<FEncodedMessage>{{Test::EncodeText("Hello"), 20, 2},
                                                      {Test::EncodeText("Zero\nOne\nTwo\nThree"), 20, 4},
                                                      {Test::EncodeText("A longer line of text"), 30, 1}})
            .value_or(FBytes{});
    if (const TResult<FMessageTable> parsed = FMessageTable::Parse(messageTable); parsed)
        state->Messages = *parsed;
    state->ResetMessageWindows();
    state->TextOptions.Font = &Test::WindowFont();
    if ((hash & 0x10) != 0)
        for (FFieldMessageWindow& window : state->MessageWindows)
            window.InUse = true;
    // The doubles' records of calls do not grow past a pass.
    const auto forgetCalls = [&]
    {
        music.Calls.clear();
        effects.Calls.clear();
        banks.Calls.clear();
        notices.Offered.clear();
        drawing.SpriteLoads.clear();
        drawing.SlotCopies.clear();
        drawing.GearSpriteLoads.clear();
        drawing.GearDraws.clear();
        gearSource.Requests.clear();
        gearSource.Made.clear();
        if (gears != nullptr)
        {
            gears->Calls.clear();
            gears->Placed.clear();
            gears->Failures.clear();
            gears->Played.clear();
        }
    };
    state->PartyActors = {0, static_cast<std::uint8_t>(actors > 1 ? 1 : NoPartyMember), NoPartyMember};
    state->PartyCharacters = {1, 2, NoPartyMember};

    const FOptionalError init = state->RunInitScripts();
    forgetCalls();
    Check(!state->Fault.IsSet());
    Check(state->InitScriptsDone == !init.has_value());
    state->InitScriptsDone = true;
    state->MovieMode = (options >> 1) & 1;
    state->PartyGathered = (options & 4) != 0;
    for (int frame = 0; frame < 6; ++frame)
    {
        if (frame == 4 && (options & 8) != 0)
            state->StopScripts[1] = 1;
        state->Screen.BeginFrame(); // the drawing has carried out the last frame's requests
        const FOptionalError error = state->RunScriptsForFrame();
        forgetCalls();
        Check(!state->Fault.IsSet());
        if (error)
            break;
    }
    if (const FOptionalError first = state->RunFirstActorScript(2 + (options >> 7)))
        Check(!first.ErrorText().empty());
    Check(!state->Fault.IsSet());
    return 0;
}
