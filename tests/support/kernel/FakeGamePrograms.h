#pragma once

// Test doubles of the game's programs for the game runner: programs that follow a script (frame lengths,
// statuses, a fault, the request they write when they finish, what they tell the free-roam queries) and
// report everything that happens to them into one log that outlives them, the creators that make them by
// program code, and a console context over the fixture disc for the runner to run on.

#include "core/kernel/ConsoleContext.h"
#include "core/kernel/GameProgram.h"
#include "tests/support/kernel/ConsoleFixtures.h"
#include "tests/support/text/FontFixtures.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Varnoth::Test
{

// What one fake program does. Frame k (from 0) lasts FrameLengths[k] blanks and leaves Statuses[k]; the
// last entry of each stands for every frame after it.
struct FFakeProgramScript
{
    std::vector<std::int32_t> FrameLengths{1};
    std::uint8_t StatusAtCreation = ProgramRunning;
    std::vector<std::uint8_t> Statuses{ProgramRunning};
    std::optional<std::size_t> FaultAtFrame; // that frame fails with FaultText
    std::string FaultText = "the fake program failed";
    // Written into the request's program code when the status becomes 1, at creation or after a frame.
    std::optional<std::uint8_t> NextCode;
    // Run on the context whenever the status becomes non-zero, after NextCode.
    std::function<void(FConsoleContext&)> OnFinish;

    // The Field program's answers; its script bytes and actors' slots are the two members below.
    FFieldRoamFacts Field;
    FBytes FieldScript;
    std::vector<FActorScriptSlots> FieldActors;
    FWorldMapRoamFacts WorldMap;
    bool BattleRulesRunning = false;
};

// Everything that happened to the fake programs, in order: "create N" (N the program code), "frame N",
// "destroy N", with the samples each frame saw and the programs still alive.
struct FProgramLog
{
    std::vector<std::string> Events;
    std::vector<std::vector<FPadSample>> FrameSamples;
    std::int32_t Alive = 0;
    // At each creation: the request's program code and the pad queue's event count the program found.
    std::vector<std::uint8_t> RequestCodesAtCreation;
    std::vector<std::int32_t> PadEventsAtCreation;
    // Calls made on a program after its status had become non-zero (a host fails them).
    std::int32_t CallsAfterEnd = 0;

    std::int32_t Count(const std::string& event) const;
};

class FFakeGameProgram final : public IGameProgram,
                               public IFieldRoamQuery,
                               public IWorldMapRoamQuery,
                               public IBattleSpeedQuery
{
  public:
    FFakeGameProgram(std::int32_t code, FFakeProgramScript script, FConsoleContext& context,
                     FProgramLog& log);
    ~FFakeGameProgram() override;

    std::int32_t GetFrameVBlanks() override;
    // "<name> has ended" after a non-zero status, as the hosts answer.
    FOptionalError Frame(std::span<const FPadSample> samples) override;
    std::uint8_t Status() override { return StatusValue; }

    FFieldRoamFacts GetFieldRoamFacts() const override;
    FWorldMapRoamFacts GetWorldMapRoamFacts() const override { return Script.WorldMap; }
    bool AreBattleRulesRunning() const override { return Script.BattleRulesRunning; }

    // The script, which a test may change while the program runs.
    FFakeProgramScript Script;

  private:
    void SetStatus(std::uint8_t status);

    std::int32_t Code = 0;
    FConsoleContext* Context = nullptr;
    FProgramLog* Log = nullptr;
    std::size_t Frames = 0;
    std::uint8_t StatusValue = ProgramRunning;
};

// Makes fake programs by code from their scripts; a code given a creation fault fails with it. Every
// program made is reachable through Latest until it is destroyed.
struct FFakeProgramFactory
{
    FProgramLog Log;
    std::map<std::int32_t, FFakeProgramScript> Scripts;
    std::map<std::int32_t, std::string> CreateFaults;
    std::map<std::int32_t, FFakeGameProgram*> Latest; // by code; null once destroyed

    // Creators of every code that has a script or a creation fault; this object must outlive them.
    FProgramCreators Make();
};

// A console context created over the fixture disc (USA disc 1), kept beside the disc it points into.
struct FConsoleRun
{
    FOpenedGameDisc Opened;
    std::unique_ptr<FConsoleContext> Context;
};

// Throws when the disc or the context cannot be made.
std::unique_ptr<FConsoleRun> StartConsoleRun(const FConsoleDiscSpec& spec = {});

// A packed 4-bit 256 x 48 picture, the shape of the boot notice, for FConsoleDiscSpec::BootNotice.
FBytes MakeBootNoticePicture();

} // namespace Varnoth::Test
