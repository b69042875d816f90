/*
 * Loads battle models from disc files in layers: a bounds-checked file read, a model and motion
 * pair built on it, and a gear's table entry that selects the pair and perhaps a variant archive.
 * Parsing is kept apart from reading, so the parsers work on bytes alone. Each step stops at the
 * first fault and returns it, in places with the directory, file or gear put in front.
 */
#include "core/gear/BattleModel.h"

#include "core/disc/GameFile.h"
#include "core/gear/SectionContainer.h"

#include <limits>

namespace Varnoth
{

TResult<FBytes> ReadGearDiscFile(const FIso9660& disc, const FDiscFileIndex& index, std::int32_t directory,
                                 std::int64_t file)
{
    const std::string missing = JoinText("the disc lacks file ", file, " of directory ", directory);
    // The number arrives in 64 bits so that callers can add offsets without overflow; it is
    // narrowed only after this range check.
    if (file < 1 || file > std::numeric_limits<std::int32_t>::max())
        return FError(missing);
    return ReadGameFileSectors(disc, index, directory, static_cast<std::int32_t>(file), missing);
}

TResult<FBattleModel> ParseBattleModel(FByteSpan modelPack, FBytes motionPack)
{
    TResult<FGearModelPack> model = ParseGearModelPack(modelPack);
    if (!model)
        return std::move(model).Error();
    TResult<FGearMotionPack> motion = ParseGearMotionPack(std::move(motionPack));
    if (!motion)
        return std::move(motion).Error();
    // Variant and partner start empty; ReadGearVariant fills the variant afterwards.
    return FBattleModel{std::move(*model), std::move(*motion), std::nullopt, std::nullopt};
}

TResult<FBattleModel> ReadModelFilePair(const FIso9660& disc, const FDiscFileIndex& index,
                                        std::int32_t directory, std::int64_t file)
{
    TResult<FBytes> modelBytes = ReadGearDiscFile(disc, index, directory, file);
    if (!modelBytes)
        return std::move(modelBytes).Error();
    // The read above has already refused a number past the 32-bit range, so adding 1 cannot
    // overflow, and a sum just past that range is refused in turn.
    TResult<FBytes> motionBytes = ReadGearDiscFile(disc, index, directory, file + 1);
    if (!motionBytes)
        return std::move(motionBytes).Error();
    TResult<FBattleModel> model = ParseBattleModel(*modelBytes, std::move(*motionBytes));
    // Only parse faults get this prefix; faults of the two reads are passed on unchanged.
    if (!model)
        return MakeError("directory ", directory, " file ", file, ": ", model.Error());
    return model;
}

TResult<FGearVariantParts> ParseGearVariantParts(FByteSpan archive)
{
    const std::uint64_t size = archive.size();
    TResult<std::vector<std::uint32_t>> sections = ReadSectionContainer(archive, 0, "variant archive");
    // The order matters: the section count is checked before the first offset is used, and the two
    // bytes of the count before they are loaded. A container fault is replaced by this text.
    if (!sections || sections->size() < 2 || !RangeInside(size, (*sections)[0], 2))
        return FError("a gear variant's archive lacks its parts' list");
    const std::uint64_t list = (*sections)[0];
    const std::int16_t count = LoadI16Le(archive.data() + list);

    FGearVariantParts variant;
    // With no parts, section 1 is read as textures and both packs stay empty.
    if (count == 0)
    {
        TResult<std::vector<FModelTexture>> textures = ParseGearTextureList(archive, (*sections)[1]);
        if (!textures)
            return std::move(textures).Error();
        variant.Textures = std::move(*textures);
        return variant;
    }
    // A negative count must be caught before its conversion to unsigned. Three parts need 4 + 24 =
    // 28 bytes of list. Section 2 may not begin before section 1, or the motion pack's byte range
    // below would run backwards.
    if (count < 0 || sections->size() < 3 || !RangeInside(size, list, 4 + 8 * std::uint64_t(count)) ||
        (*sections)[2] < (*sections)[1])
        return FError("a gear variant's parts lack their list or their archives");
    variant.Parts.resize(static_cast<std::size_t>(count));
    for (std::size_t part = 0; part < variant.Parts.size(); ++part)
        for (std::size_t word = 0; word < 4; ++word)
            variant.Parts[part].Words[word] = LoadU16Le(archive.data() + list + 4 + 8 * part + 2 * word);

    const std::uint64_t motionAt = (*sections)[1];
    const std::uint64_t modelAt = (*sections)[2];
    // The motion parser takes its bytes as an owned buffer, so the section is copied out of the
    // archive, while the model parser gets a view of the rest.
    TResult<FGearMotionPack> motion =
        ParseGearMotionPack(FBytes(archive.begin() + static_cast<std::ptrdiff_t>(motionAt),
                                   archive.begin() + static_cast<std::ptrdiff_t>(modelAt)));
    if (!motion)
        return MakeError("a gear variant's parts: ", motion.Error());
    TResult<FGearModelPack> model = ParseGearModelPack(archive.subspan(modelAt));
    if (!model)
        return MakeError("a gear variant's parts: ", model.Error());
    variant.MotionPack = std::move(*motion);
    variant.ModelPack = std::move(*model);
    return variant;
}

TResult<FBattleModel> ReadGearVariant(const FIso9660& disc, const FDiscFileIndex& index,
                                      const FBattleObjectTables& tables, std::int32_t gear,
                                      std::int32_t variant)
{
    // The negative test comes first, as the cast alone would turn -1 into a huge number; after
    // both tests the value is a valid index.
    if (gear < 0 || static_cast<std::uint32_t>(gear) >= FBattleObjectTables::GearCount)
        return MakeError("gear ", gear, " is past the Battle program's table of gear models");
    const FGearModelEntry entry = tables.GearModels[static_cast<std::size_t>(gear)];
    // For an entry with first file 10 and three variants, the pair is files 11 and 12, and variant
    // 2 is file 10 + 2 + 2 = 14.
    TResult<FBattleModel> model =
        ReadModelFilePair(disc, index, BattleGearDirectory, std::int64_t{entry.FirstFile} + 1);
    if (!model)
        return model;
    // An out-of-range variant is no error: it falls back to 0, and the base model is returned with
    // Variant empty.
    const std::int32_t used = variant > 0 && variant <= entry.VariantCount ? variant : 0;
    if (used == 0)
        return model;
    TResult<FBytes> archive =
        ReadGearDiscFile(disc, index, BattleGearDirectory, std::int64_t{entry.FirstFile} + used + 2);
    if (!archive)
        return std::move(archive).Error();
    TResult<FGearVariantParts> parts = ParseGearVariantParts(*archive);
    if (!parts)
        return MakeError("gear ", gear, " variant ", used, ": ", parts.Error());
    // Set only once the archive has parsed, so a broken variant fails the whole load rather than
    // giving the base model.
    model->Variant = std::move(*parts);
    return model;
}

} // namespace Varnoth
