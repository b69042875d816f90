#pragma once

// What the battle program hands the rules host when it creates it: the disc and the file index of the
// running release, the console context's parts the rules use, the show, and the battle files that the
// console context loaded once for the game. The rules host copies the record and owns none of it.

#include "core/base/Bytes.h"
#include "core/graphics/FixedAngle.h"

#include <array>
#include <cstdint>

namespace Varnoth
{

class FIso9660;
class FDiscFileIndex;
class FGameState;
class FBattleProgram;
class IBattleShow;
class FConsoleContext;
class FPadQueue;
struct FPlayTime;
struct FBattleDataFile;
struct FBattleEventsArchive;
// The story documents' text source that the console context gives the programs (may be none).
class FStoryTextSource;
struct FTextCodeOptions;
struct FPartyOrder;

struct FBattleRulesLinks
{
    const FIso9660* Disc = nullptr;
    const FDiscFileIndex* FileIndex = nullptr;
    FGameState* GameState = nullptr;
    // The console context's sixteen shared battle words (FGameRecord::ScriptWords).
    std::array<std::uint16_t, 16>* ScriptWords = nullptr;
    // The console context: its notice list takes the rules' notices.
    FConsoleContext* HostBlock = nullptr;
    std::uint32_t* RandomSeed = nullptr;
    // The pad device's first 16-bit word, its button word: the rules read only that.
    const std::uint16_t* PadButtons = nullptr;
    // The console context's pad queue, which the battle's input reads; its play time, which the battle's
    // pauses hold; and its first port's presence byte (0 while the first pad is absent).
    FPadQueue* PadQueue = nullptr;
    FPlayTime* PlayTime = nullptr;
    const std::uint8_t* PortOnePresent = nullptr;
    IBattleShow* Show = nullptr;
    // The parts of the game's battle files (loaded once by the console context) that the rules read.
    const FBattleDataFile* BattleData = nullptr;
    const FBattleProgram* ProgramTables = nullptr;
    const FBytes* GrowthTable = nullptr;
    const FBattleEventsArchive* EventsArchive = nullptr;
    const FArctangentTable* ArctangentTable = nullptr;
    const FStoryTextSource* StoryText = nullptr;
    // 1 when the console context's text mode is 2 (texts found under the context's text name).
    std::uint8_t NamedText = 0;
    // The console context's four character option bytes and the player's party order.
    const FTextCodeOptions* CharacterOptions = nullptr;
    const FPartyOrder* PartyOrder = nullptr;
};

} // namespace Varnoth
