#pragma once

// A battle show over the maximal battle (3 gears, 8 enemies, 12 clones and the stage): the show with the
// rules fixture, a recording sound set and HUD, the test arctangent table and a game disc that holds what
// the show loads when the rules prepare it with kind 2: the maximal battle's stage, the scene's graphics
// and the battle's effect set (directory 12 file 2), and the battle events' program (directory 32 with its
// portraits and voice sets), read and linked as the battle's loader links it; and what the sprite load job
// reads: every character's battle sprite (one file of 24 holding animations), the common effects' images,
// sprites and sounds (directory 44 files 1-3). The show's own battle objects hold the maximal battle's
// objects once it has begun.

#include "core/battledraw/BattleEventProgram.h"
#include "core/battledraw/BattleSpriteFiles.h"
#include "core/battleshow/BattleShow.h"
#include "core/gear/GearFileSource.h"
#include "core/graphics/FixedAngle.h"
#include "tests/support/battle/RecordingBattleSound.h"
#include "tests/support/battle/RulesStateBuilder.h"
#include "tests/support/battledraw/MaximalBattle.h"
#include "tests/support/battleshow/RecordingBattleHud.h"
#include "tests/support/disc/GameDiscBuilder.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace Varnoth::Test
{

// What the fixture's disc holds, and the stage record as a test edits it.
struct FBattleShowDiscSpec
{
    bool Stage = true;
    bool Scene = true;
    std::function<void(FStageRecordSpec&)> EditStage = {};
    // Further files a test places (or places over the fixture's), after the fixture's own.
    std::function<void(FGameDiscBuilder&)> AddFiles = {};
};

class FBattleShowFixture
{
  public:
    static constexpr std::uint8_t StageNumber = 2;
    static constexpr std::uint8_t SceneNumber = 4;
    static constexpr std::uint16_t EffectSetId = 0x1234;
    // The sprite load job's files: the battle sprite file (directory 45) every character reads, with
    // animations 0 to 23, and the set number of the common effects' sounds.
    static constexpr std::int32_t CharacterSpriteFile = 1;
    static constexpr std::size_t CharacterAnimations = 24;
    static constexpr std::uint16_t CommonSoundSetId = 0x2345;

    explicit FBattleShowFixture(std::uint32_t seed = 1, const FBattleShowDiscSpec& disc = {});
    FBattleShowFixture(const FBattleShowFixture&) = delete;
    FBattleShowFixture& operator=(const FBattleShowFixture&) = delete;

    // The rules' preparation of a battle: its start sounds (kind 0) and the load and begin (kind 2).
    void Prepare(bool keepWhite = false);
    // Prepare, then the maximal battle's objects made in the show's objects.
    void BeginMaximalBattle(bool keepWhite = false);

    std::uint32_t Seed;
    FRulesFixture Rules;
    FRecordingBattleSound Sound;
    FRecordingBattleHud Hud;
    FArctangentTable Arctangents;
    std::unique_ptr<FOpenedGameDisc> Disc;
    FBattleSpriteFiles SpriteFiles;
    std::optional<FGearFileSource> GearFiles;
    FBattleEventProgram EventProgram;
    std::unique_ptr<FBattleShow> Show;
};

// The battle's effect set as directory 12 file 2 holds it: 24 bytes, the id at bytes 20-21.
FBytes MakeShowEffectSet(std::uint16_t id);
// The characters' battle sprite: 24 animations, each holding still at once.
FBytes MakeShowCharacterSprite();

// The fixture's files on a disc: the stage, the scene graphics, the effect set, the event program's files
// and the sprite load job's files.
void PlaceBattleShowFiles(FGameDiscBuilder& builder, std::uint32_t seed, const FBattleShowDiscSpec& spec);

} // namespace Varnoth::Test
