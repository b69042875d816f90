#pragma once

// The battle's rules host: the links the battle program hands it, the battle's scene and stage, and the
// rules state it owns. Create reads the scene and the stage and runs the opening's first frame; Step is one
// game frame: the opening (a screen effect while the combatants are set up over five frames), then the
// phases 1-10 (the show's opening stages, the battle event's start, the turn loop, the battle end and the
// result), with a wait for the show and the player's input between two logic steps.

#include "core/base/Result.h"
#include "core/battle/BattleInput.h"
#include "core/battle/BattleRulesLinks.h"
#include "core/battle/BattleRulesState.h"
#include "core/battle/BattleScene.h"
#include "core/battle/ScreenEffectGrid.h"
#include "core/state/GameRecord.h"

#include <array>
#include <cstdint>
#include <memory>

namespace Varnoth
{

// The character options as the battle reads them: the console context's four bytes, with bytes 0 and 1
// read as 0 while the formation has fixed companions or an event script (flag bits 4 and 5); all 0
// without them.
FTextCodeOptions BattleCharacterOptions(const FTextCodeOptions* options,
                                        const FBattleFormation& formation) noexcept;

// True only for a party slot 0-2 asked with kind 1 whose gear is 15 while option byte 3 is set.
bool IsAltLookSlot(const FBattleRulesState& state, const FTextCodeOptions& options, std::uint8_t slot,
                   std::uint8_t kind) noexcept;

class FBattleRules
{
  public:
    // The pad chord (the pad device's button word) that stops the battle.
    static constexpr std::uint16_t StopChord = 0x090C;
    static constexpr std::uint8_t FinalPhase = 10;

    // Reads the scene and the stage of the set-up's formation and builds the host (see the file's
    // comment); the scene's or the stage's read error, or "the battle's event script N is past the event
    // archive's".
    static TResult<std::unique_ptr<FBattleRules>> Create(const FBattleSetup& setup,
                                                         const FBattleRulesLinks& links);

    // A host with only its links (the rules state linked to the character options): for the rules'
    // own tests.
    explicit FBattleRules(const FBattleRulesLinks& links) noexcept : Links(links)
    {
        State.CharacterOptionBytes = links.CharacterOptions;
    }
    // Create's host: the links copied, the battle kind taken, the scene taken over, the stage copied and
    // the rules state linked and reset for the formation.
    FBattleRules(const FBattleSetup& setup, const FBattleRulesLinks& links, FBattleSceneFile scene,
                 const FBattleStageLayout& stage);

    // One game frame of the rules.
    void Step();
    // True in phases 0-4; in 5-7 unless every present party member is down; false from 8.
    bool IsRunning() const noexcept;
    // 2 in phase 0 (the opening), else 1.
    std::uint32_t GetFrameVBlanks() const noexcept;
    // The opening's shatter and wave while in phase 0, else none; the shatter's own frame counter when it
    // exists, else IntroFrame.
    const FScreenShatterGrid* GetIntroGrid() const noexcept;
    const FScreenEffectGrid* GetIntroEffect() const noexcept;
    std::int32_t GetIntroFrame() const noexcept;

    // The steps of Step (public for tests).
    void RunIntro();
    void BeginPhases();
    // 1 when a logic step was made and the host must wait, 0 otherwise.
    std::uint8_t RunPhases();
    void StartWait();
    void RunWait();
    // Phase 2: battle event n into the event machine.
    void LoadBattleEvent(std::uint32_t n);

    FTextCodeOptions GetCharacterOptions() const noexcept { return State.GetCharacterOptions(); }
    bool IsAltLookSlot(std::uint8_t slot, std::uint8_t kind) const noexcept
    {
        return Varnoth::IsAltLookSlot(State, GetCharacterOptions(), slot, kind);
    }
    // The character a slot shows: an enemy slot's own; a party slot's passed through the character options
    // (character 9 shows as 2 while option byte 0 is set, 10 as 6 while byte 1 is); 127 past slot 10.
    std::uint8_t SlotCharacter(std::uint8_t slot) const noexcept;
    // The same from a rules state alone (the show holds only the state).
    static std::uint8_t SlotCharacter(const FBattleRulesState& state, std::uint8_t slot) noexcept;
    // The mask limited to the member's learnable entries of the growth table; unchanged without a table.
    std::uint16_t MaskLearnable(std::int32_t member, std::uint16_t mask) const noexcept;
    // The show's answers to the battle events: instruction 35's exchange is done (actor n's Handshake 1),
    // and what an event asked of slot n is finished (its SlotBusy entry cleared); n of 16 or more is
    // ignored.
    static void MarkSlot(FBattleRulesState& state, std::uint32_t n) noexcept;
    static void ClearSlotFlag(FBattleRulesState& state, std::uint32_t n) noexcept;
    // What the set-up takes of the console context.
    FBattlePartyContext PartyContext() const noexcept
    {
        return {GetCharacterOptions(), Links.PartyOrder != nullptr ? *Links.PartyOrder : FPartyOrder{}};
    }

    FBattleRulesLinks Links;
    // The battle event's message table as rebuilt from the story documents (empty unless rebuilt).
    FBytes EventMessages;
    std::uint8_t BattleKind = 0;
    FBattleSceneFile Scene;
    FBattleStageLayout Stage;
    FBattleRulesState State;
    // The opening: the shatter for battle kinds other than 1-4, the wave for 1-4.
    std::unique_ptr<FScreenShatterGrid> IntroGrid;
    std::unique_ptr<FScreenEffectGrid> IntroEffect;
    std::int32_t IntroCountdown = 0;
    std::int32_t IntroStep = 1;
    std::int32_t IntroParity = 0;
    std::int32_t IntroFrame = 0;
    FBattleInputWait InputWait;
    // 0 no wait, 1 the show's screen effect runs, 2 start an input wait, 3 an input wait runs.
    std::uint8_t WaitMode = 0;
    std::int32_t WaitCount = 0;
    std::uint8_t Phase = 0;
    std::uint8_t ShowReady = 1;
    std::uint8_t StopRequested = 0;
    std::array<std::uint8_t, 16> Result{};
    std::uint8_t ResultTaken = 0;
};

} // namespace Varnoth
