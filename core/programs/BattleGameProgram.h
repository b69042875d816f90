#pragma once

// The Battle program (code 2): one battle from the formation that the next-program request names. The host
// owns the battle's sound set, the show's side (the show with its HUD, made through the creator the shell
// hands it) and the rules host, built from the console context and the game's battle files that the
// context loaded once. Once a game frame it feeds the pad samples (a newly pressed bit 11 or 10 moves the
// battle speed while the rules run), hands the show the settings it reads, steps the rules, keeps the
// request's camera in step with the show, watches the sound set and the rules for a fault and,
// when the rules reach their final phase, writes the battle's result into the request and chooses the
// next program.
//
// The modules hold the addresses of the host's members, so the host is made once on the heap (Create) and
// never copied or moved. It goes in this order: the rules, the show's side (after it released the HUD's
// loaded state), the sound set. Game thread only.

#include "core/base/Result.h"
#include "core/battle/BattlePresentation.h"
#include "core/battle/BattleRules.h"
#include "core/battle/BattleSetup.h"
#include "core/battle/BattleSound.h"
#include "core/kernel/ConsoleContext.h"
#include "core/kernel/GameProgram.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace Varnoth
{

class FBattleFiles;

// The show's links over the game's battle files and the disc in use.
FBattleShowLinks MakeBattleShowLinks(const FBattleFiles& files, const FIso9660* disc,
                                     const FDiscFileIndex* index,
                                     const FArctangentTable* arctangentTable) noexcept;

// The text of a stopped show: by the show's code (1 the sprite actors, 6 the 3D objects, 13 an event's own
// music, 16 the HUD with its code), else the code with the show's detail when it keeps one.
std::string DescribeShowFault(const FBattleShowFault& fault);

class FBattleGameProgram final : public IGameProgram, public IBattleSpeedQuery
{
  public:
    // The host over the console context and the show's creator. Refuses the debug menu's scene select and
    // a formation past the request's sixteen; clears request bytes 46 and 3908; needs the context's battle
    // files, its sound session and the request's disc. The first error of the sound set, the show's
    // side or the rules ends the creation, and nothing of the host stays.
    static TResult<std::unique_ptr<FBattleGameProgram>> Create(FConsoleContext& context,
                                                               const FBattlePresentationCreator& creator);
    ~FBattleGameProgram() override;
    FBattleGameProgram(const FBattleGameProgram&) = delete;
    FBattleGameProgram& operator=(const FBattleGameProgram&) = delete;
    FBattleGameProgram(FBattleGameProgram&&) = delete;
    FBattleGameProgram& operator=(FBattleGameProgram&&) = delete;

    // 2 in the rules' opening, else 1.
    std::int32_t GetFrameVBlanks() override;
    // "the Battle program has ended" once the status is not 0; else the samples, the show's settings, one
    // step of the rules and the checks that follow it (see the file's comment).
    FOptionalError Frame(std::span<const FPadSample> samples) override;
    std::uint8_t Status() override { return StatusValue; }
    bool AreBattleRulesRunning() const override;

    // The HUD's draw list; empty without the show's side.
    FBattleHudDrawList GetHudDrawList() const;
    // The rules' fault as text: fault 28 (the show or the HUD stopped) by the show's own fault, any other
    // as "the battle's rules stopped (their fault N)".
    std::string DescribeRulesFault() const;

    // The settings the show reads, written into it.
    void WriteFrameSettings();
    // The rules' result into the request, the next program chosen.
    void TakeResult();

    // --- The record (destroyed in reverse: the rules first) -----------------------------------------------
    FConsoleContext* Context = nullptr;
    FBattleHudLinks HudLinks;
    std::unique_ptr<FBattleSound> Sound;
    std::unique_ptr<IBattlePresentation> Presentation;
    std::unique_ptr<FBattleRules> Rules;
    // The last sample fed; nothing counts as newly pressed against the first.
    FPadSample PreviousSample{0xFFFF, 0, 0x80, 0x80, 0, 0, 0};
    std::uint8_t StatusValue = ProgramRunning;

  private:
    explicit FBattleGameProgram(FConsoleContext& context) noexcept : Context(&context) {}
};

// The shell's creator of code 2 over the show's creator.
FProgramCreator MakeBattleProgramCreator(FBattlePresentationCreator creator);

} // namespace Varnoth
