#pragma once

// The battle's sprite load job: a task of the show's sprite engine that reads the combatants' sprites,
// places them in video memory, gives them actors, loads the common effect images and sounds and waits for
// the party to stand, one state per engine tick so that the work is spread over frames. Each battle begin
// makes a new one; when it is done it sets the show's ready byte and leaves the engine. It never throws: a
// failure sets the show's fault and stops the job, and the ready byte then stays 0.

#include "core/battledraw/BattleSpriteFile.h"
#include "core/battledraw/SceneImages.h"
#include "core/battleshow/BattleSpriteActors.h"
#include "core/graphics/SpriteEngine.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace Varnoth
{

class FBattleShow;
struct FBattleShowSetup;
class FBattleSpriteFiles;
struct FBattleSceneGraphics;
struct FScene51Sprites;

// Where a combatant's sprite lies in video memory: its file (none), the VRAM column and row, and its
// palette byte.
struct FSpritePlacement
{
    const FSpriteFile* File = nullptr;
    std::int16_t X = 0;
    std::int16_t Y = 0;
    std::uint8_t Palette = 0;
};

class FBattleSpriteLoadJob final : public ISpriteTask
{
  public:
    // The states; Done once the job has left the engine.
    enum class EState : std::uint8_t
    {
        SpriteFiles = 0,
        PartyActors = 1,
        UploadAndBind = 2,
        QueueGears = 3,
        AwaitGears = 4,
        AwaitLanding = 5,
        Done = 6,
    };

    FBattleSpriteLoadJob(FBattleShow& show, const FBattleShowSetup& setup);
    // Leaves the engine when still listed, and takes its files back from the sprite actors (their sprite
    // sources and the enemy sequence record).
    ~FBattleSpriteLoadJob() override;
    FBattleSpriteLoadJob(const FBattleSpriteLoadJob&) = delete;
    FBattleSpriteLoadJob& operator=(const FBattleSpriteLoadJob&) = delete;

    // One state per engine tick.
    void Tick() override;
    void Release() override {}

    FBattleShow* Show;
    const FBattleSpriteFiles* SpriteFiles = nullptr;
    const FBattleSceneGraphics* SceneGraphics = nullptr;
    const FScene51Sprites* Scene51 = nullptr;
    std::uint8_t BeginKind = 0;
    EState State = EState::SpriteFiles;
    std::int32_t Wait = 0;
    // Slots 0-2 the party's; 3-10 scene graphics entries 0-7.
    std::array<FSpritePlacement, 11> Placements{};
    FScenePlaces ScenePlaces;
    // The files the job reads and owns: the scene's distinct sprite data, the party's battle sprites and
    // the common effects' sprites.
    std::array<std::optional<FBattleSpriteFile>, 8> SceneSpriteFiles;
    std::array<std::optional<FBattleSpriteFile>, 3> PartySpriteFiles;
    std::optional<FBattleSpriteFile> CommonEffects;
    std::array<std::uint32_t, 8> SceneSpriteOffsets{};
    std::int32_t SceneSpriteCount = 0;
    FBytes CommonImages; // directory 44 file 1, emptied once uploaded
    FBytes CommonSounds; // the battle sprite files' section 3: an effect set

  private:
    // Sets the show's fault (none for 0) and leaves the engine; Fail keeps the reader's text with it.
    void Stop(std::uint8_t fault);
    void Fail(std::uint8_t fault, std::string_view text);
    // A party slot shows a sprite with a sprite index below 17 and its model flag clear.
    bool ShowsPartySprite(std::size_t slot) const noexcept;
    // The slot stands on foot, the fourth character option is set and scene 51's sprites are loaded.
    bool TakesScene51Sprites(std::size_t slot) const noexcept;
    // The actor's video memory words: its palette at (0, 448 + slot), its cells at the placement.
    FActorPlacement ActorPlacement(const FSpritePlacement& placement, std::size_t slot) const;
    void StepSpriteFiles();
    void StepPartyActors();
    void StepUploadAndBind();
    void StepQueueGears();
    void StepAwaitGears();
    void StepAwaitLanding();
};

} // namespace Varnoth
