#pragma once

// The battle's files that stay the same from battle to battle, read once when the console context is
// created for a game and owned by it for the whole game: the battle data, the Battle program's tables,
// the growth table, the battle events' archive, the gear file source, the index of the battle's sprite
// files, the HUD sheet, the battle event program, the battle start sounds and the target marker's model,
// plus the two voice source slots that follow the voice release the player chose. The battle's further show
// files join with their readers.

#include "core/base/Bytes.h"
#include "core/base/Result.h"
#include "core/battle/BattleDataFile.h"
#include "core/battle/BattleEventsArchive.h"
#include "core/battle/BattleProgram.h"
#include "core/battledraw/BattleEventProgram.h"
#include "core/battledraw/BattleSpriteFiles.h"
#include "core/battledraw/HudSheet.h"
#include "core/battledraw/MarkerModel.h"
#include "core/battlehud/BattleHudData.h"
#include "core/gear/GearFileSource.h"
#include "core/kernel/ConsoleServices.h"

#include <array>
#include <functional>
#include <memory>
#include <optional>

namespace Varnoth
{

class FBattleFiles final : public IBattleFiles
{
  public:
    FBattleDataFile BattleData;
    FBattleProgram ProgramTables;
    FBytes GrowthTable;
    FBattleEventsArchive EventsArchive;
    // Set once the load has opened it; it keeps pointers to the disc and index it was opened on.
    std::optional<FGearFileSource> GearFiles;
    // Set once the load has read the setup program's tables; it reads through the disc and index too.
    std::optional<FBattleSpriteFiles> SpriteFiles;
    FBattleHudSheet HudSheet;
    // What the HUD draws with: its sheet and images, tables, texts, portraits and the result screen.
    FBattleHudData HudData;
    // Reads portraits, voice sets and event objects through the disc and index it was read from.
    FBattleEventProgram EventProgram;
    FBattleStartSounds StartSounds{};
    // The target marker's model, from the executable.
    FMarkerModel MarkerModel;
    std::array<FDiscSources, 2> VoiceSources{};

    void SetVoiceSources(const FDiscSources& sources) override;
};

// The files read in order (battle data, program tables, growth table, events archive, gear file source,
// the sprite files' index from the setup program and the effects' count record, the HUD sheet from section
// 1 of the battle data, the battle event program with the voice-set table of the program tables' event
// words, the start sounds and the marker model from the executable, then the HUD's data); the first reader's
// error text ends the load unchanged and nothing read before it is kept. The disc and index must outlive the
// result (the gear file source, the sprite files' index and the event program read through them).
TResult<std::unique_ptr<FBattleFiles>> LoadBattleFiles(const FIso9660& disc, const FDiscFileIndex& index,
                                                       const FBootExecutable& executable);

// LoadBattleFiles in the form the console context's loaders take.
std::function<TResult<std::unique_ptr<IBattleFiles>>(const FIso9660&, const FDiscFileIndex&,
                                                     const FBootExecutable&)>
MakeBattleFilesLoader();

} // namespace Varnoth
