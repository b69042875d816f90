// The battle files: each reader run in turn into a fresh record, the first fault ending the load.

#include "core/programs/BattleFiles.h"

#include "core/battle/GrowthTable.h"

#include <utility>

namespace Varnoth
{

// Both slots take the same sources and lose what they held. LoadBattleFiles does not fill them, so
// they stay at their defaults until this is called.
void FBattleFiles::SetVoiceSources(const FDiscSources& sources)
{
    VoiceSources.fill(sources);
}

// Each reader's result waits in a local until its error has been ruled out, and only then moves
// into the record. An early return destroys the unfinished record through its unique_ptr.
TResult<std::unique_ptr<FBattleFiles>> LoadBattleFiles(const FIso9660& disc, const FDiscFileIndex& index,
                                                       const FBootExecutable& executable)
{
    auto files = std::make_unique<FBattleFiles>();

    TResult<FBattleDataFile> battleData = ReadBattleDataFile(disc, index);
    if (battleData.HasError())
        return std::move(battleData).Error();
    files->BattleData = std::move(*battleData);

    TResult<FBattleProgram> program = ReadBattleProgram(disc, index);
    if (program.HasError())
        return std::move(program).Error();
    files->ProgramTables = std::move(*program);

    TResult<FBytes> growth = ReadGrowthTable(disc, index);
    if (growth.HasError())
        return std::move(growth).Error();
    files->GrowthTable = std::move(*growth);

    TResult<FBattleEventsArchive> events = ReadBattleEventsArchive(disc, index);
    if (events.HasError())
        return std::move(events).Error();
    files->EventsArchive = std::move(*events);

    TResult<FGearFileSource> gear = OpenGearFileSource(disc, index);
    if (gear.HasError())
        return std::move(gear).Error();
    // The source is built in place in an optional; MakeBattleShowLinks hands the show a null
    // pointer for one that was never set.
    files->GearFiles.emplace(std::move(*gear));

    TResult<FBattleSpriteFiles> sprites = LoadBattleEffects(disc, index);
    if (sprites.HasError())
        return std::move(sprites).Error();
    files->SpriteFiles.emplace(std::move(*sprites));

    TResult<FBattleHudSheet> hud = ReadHudSheet(disc, index);
    if (hud.HasError())
        return std::move(hud).Error();
    files->HudSheet = std::move(*hud);

    // This read has to come after the program tables: the voice-set table is made from their event
    // words, taken from files because the local program has been moved from.
    TResult<FBattleEventProgram> eventProgram =
        ReadBattleEventProgram(disc, index, MakeEventVoiceSetTable(files->ProgramTables.EventProgramWords()));
    if (eventProgram.HasError())
        return std::move(eventProgram).Error();
    files->EventProgram = std::move(*eventProgram);

    TResult<FBattleStartSounds> startSounds = ReadBattleStartSounds(executable);
    if (startSounds.HasError())
        return std::move(startSounds).Error();
    files->StartSounds = *startSounds;

    TResult<FMarkerModel> marker = LoadMarkerModel(executable);
    if (marker.HasError())
        return std::move(marker).Error();
    files->MarkerModel = std::move(*marker);

    TResult<FBattleHudData> hudData = LoadBattleHud(disc, index, executable, BuiltInBattleHudCatalogue());
    if (hudData.HasError())
        return std::move(hudData).Error();
    files->HudData = std::move(*hudData);

    return files;
}

std::function<TResult<std::unique_ptr<IBattleFiles>>(const FIso9660&, const FDiscFileIndex&,
                                                     const FBootExecutable&)>
MakeBattleFilesLoader()
{
    // The lambda captures nothing, so it can be stored and called again, and each call makes a
    // record of its own.
    return [](const FIso9660& disc, const FDiscFileIndex& index,
              const FBootExecutable& executable) -> TResult<std::unique_ptr<IBattleFiles>>
    {
        TResult<std::unique_ptr<FBattleFiles>> files = LoadBattleFiles(disc, index, executable);
        if (files.HasError())
            return std::move(files).Error();
        // The record is handed over as its interface; FBattleGameProgram::Create gets the concrete
        // type back with a dynamic_cast.
        return std::unique_ptr<IBattleFiles>(std::move(*files));
    };
}

} // namespace Varnoth
