/*
 * Locates the archives of models and sequence extensions in disc files or loaded scene graphics,
 * checks their offsets, and hands the bytes to the model and motion pack parsers. The disc readers
 * fetch the data first and then call the in-memory reader or the shared file-pair reader. Errors
 * travel back as results, and the outer functions put the scene, directory or file number in front
 * of the inner message.
 */
#include "core/gear/SceneModels.h"

#include "core/battle/BattleSceneGraphics.h"
#include "core/gear/SectionContainer.h"

namespace Varnoth
{

TResult<FBattleModel> ReadSceneModelEntry(const FBattleSceneGraphics& graphics, std::int64_t entry)
{
    if (entry < 0 || static_cast<std::uint64_t>(entry) >= graphics.Entries.size())
        return MakeError("a scene's graphics have no entry ", entry);
    const FBattleSceneGraphicsEntry& record = graphics.Entries[static_cast<std::size_t>(entry)];
    const std::uint64_t first = record.DataOffset();
    const std::uint64_t second = record.ImageSetOffset();
    if (record.ModelFlag() == 0 || second <= FBattleSceneGraphicsEntry::NoOffset)
        return MakeError("a scene's graphics entry ", entry, " is not a model with its own archives");
    const std::uint64_t kept = graphics.KeptDataEnd;
    const std::uint64_t size = graphics.Bytes.size();
    // Together these give first <= kept <= size and second <= size, without which the subspan and
    // the iterators below would leave the buffer. Equal offsets pass and give an empty range.
    if (kept < first || size < kept || size < second)
        return FError("a scene's model entry points past its file");
    const FByteSpan bytes = graphics.Bytes;
    // The model pack is a view that runs to the file's end, while the motion pack's bytes are
    // copied out. With first = 0x100 and kept = 0x900 the copy holds 0x800 bytes.
    TResult<FBattleModel> model =
        ParseBattleModel(bytes.subspan(second), FBytes(bytes.begin() + static_cast<std::ptrdiff_t>(first),
                                                       bytes.begin() + static_cast<std::ptrdiff_t>(kept)));
    if (!model)
        return MakeError("a scene's model entry ", entry, ": ", model.Error());
    return model;
}

TResult<FBattleModel> ReadSceneModels(const FIso9660& disc, const FDiscFileIndex& index, std::int32_t scene,
                                      std::int64_t entry)
{
    TResult<FBattleSceneGraphics> graphics = ReadBattleSceneGraphics(disc, index, scene);
    if (!graphics)
        return std::move(graphics).Error();
    TResult<FBattleModel> model = ReadSceneModelEntry(*graphics, entry);
    if (!model)
        return MakeError("scene ", scene, ": ", model.Error());
    return model;
}

TResult<FBattleModel> ReadSpecialModel(const FIso9660& disc, const FDiscFileIndex& index, std::int32_t model)
{
    // The unsigned cast lets one comparison refuse both ends: -1 becomes 4,294,967,295.
    if (static_cast<std::uint32_t>(model) > 2)
        return MakeError("there is no special model ", model);
    // Model 0 gives file 1 and model 2 gives file 5, the first file of each pair.
    return ReadModelFilePair(disc, index, SpecialModelDirectory, 2 * std::int64_t{model} + 1);
}

TResult<FSequenceExtension> ParseSequenceExtension(FByteSpan bytes)
{
    // The sound container is looked at before the motion pack is read: its six sections are what the
    // sequences take from an extension.
    std::vector<std::uint32_t> sounds;
    // Section 1 of the file is where the sound container starts, so at least two sections must
    // exist before it is read. A failure in either read leaves `sounds` empty and ends in the one
    // error below.
    if (TResult<std::vector<std::uint32_t>> sections = ReadSectionContainer(bytes, 0, "motion pack");
        sections && sections->size() >= 2)
        if (TResult<std::vector<std::uint32_t>> container =
                ReadSectionContainer(bytes, (*sections)[1], "sound container"))
            sounds = std::move(*container);
    if (sounds.size() < 6)
        return FError("a sequence extension lacks its sound container's entries");
    TResult<FGearMotionPack> pack = ParseGearMotionPack(FBytes(bytes.begin(), bytes.end()));
    if (!pack)
        return MakeError("a sequence extension: ", pack.Error());
    // Section 1 fills two slots and section 3 is skipped. The highest index used is 5, which the
    // size test above covers.
    return FSequenceExtension{std::move(*pack),
                              {sounds[0], sounds[1], sounds[1], sounds[2], sounds[4], sounds[5]}};
}

TResult<FSequenceExtension> ReadSequenceExtension(const FIso9660& disc, const FDiscFileIndex& index,
                                                  std::int32_t file)
{
    TResult<FBytes> bytes = ReadGearDiscFile(disc, index, SequenceExtensionDirectory, file);
    if (!bytes)
        return std::move(bytes).Error();
    // Parsing copies the bytes it needs for the motion pack, so the local buffer may go away on
    // return. A bad pack in file 3 reads "directory 42 file 3: a sequence extension: " and then
    // the parser's message.
    TResult<FSequenceExtension> extension = ParseSequenceExtension(*bytes);
    if (!extension)
        return MakeError("directory ", SequenceExtensionDirectory, " file ", file, ": ", extension.Error());
    return extension;
}

} // namespace Varnoth
