/*
 * Turns the two disc files of a field map into one FFieldMap. LoadFieldMap reads both files before
 * it builds anything, BuildFieldMapAssets parses the archive and fills the map step by step,
 * starting with BuildFieldMapPlacements, and the text overrides come last because they work on the
 * finished message table. The parsed archive is used up on the way: its actor definitions and
 * several sections are moved out, so a step that needs them in the archive must run before the
 * move. The first failing step ends the load, and the functions that know the map number put it in
 * front of the error.
 */
#include "core/field/FieldMap.h"

#include "core/base/ConsoleMath.h"
#include "core/disc/DiscFileIndex.h"
#include "core/disc/Iso9660.h"
#include "core/graphics/VramStream.h"
#include "core/text/MessageCodec.h"
#include "core/text/MessageOverrides.h"

#include <algorithm>
#include <string_view>

namespace Varnoth
{

namespace
{

constexpr std::string_view PlaceholderText = "It's CDMAKE Dummy !";

// Looks only at the start of the file, so the padding that follows the text in its sector does not
// matter.
bool IsPlaceholder(FByteSpan bytes) noexcept
{
    // The size test must come first: std::equal reads 19 bytes from the file without checking its
    // end.
    return bytes.size() >= PlaceholderText.size() &&
           std::equal(PlaceholderText.begin(), PlaceholderText.end(), bytes.begin());
}

bool IsFieldMapNumber(std::int32_t map) noexcept
{
    // As unsigned, a negative number becomes huge (-1 turns into 4,294,967,295), so one comparison
    // refuses both ends of the range.
    return static_cast<std::uint32_t>(map) <= static_cast<std::uint32_t>(LastFieldMap);
}

// The file's sectors, without the placeholder test.
TResult<FBytes> ReadDirectoryFile(const FIso9660& disc, const FDiscFileIndex& index, std::int32_t file)
{
    const FDiscFileRecord* record = index.Find(FieldMapDirectory, file);
    if (record == nullptr)
        return MakeError("the disc lacks file ", file, " of directory 4");
    return ReadIndexedFileSectors(disc, *record);
}

std::int32_t ArchiveFileOf(std::int32_t map) noexcept
{
    // Map 0 gives file 184 and map 729 gives file 1642; the texture stream is the file after it.
    // The range is not tested here, so callers check the map number first.
    return 2 * map + 184;
}

FError MapError(std::int32_t map, const FError& error)
{
    return MakeError("field map ", map, ": ", error);
}

} // namespace

TResult<FBytes> ReadFieldDiscFile(const FIso9660& disc, const FDiscFileIndex& index, std::int32_t file)
{
    TResult<FBytes> bytes = ReadDirectoryFile(disc, index, file);
    // Only a successful read is tested; a failed one falls through and keeps its own error.
    if (bytes.HasValue() && IsPlaceholder(*bytes))
        return MakeError("this disc holds a placeholder for file ", file, " of directory 4");
    return bytes;
}

bool IsRealFieldMap(const FIso9660& disc, const FDiscFileIndex& index, std::int32_t map)
{
    if (!IsFieldMapNumber(map))
        return false;
    // Goes past ReadFieldDiscFile on purpose: there a placeholder and a failed read are both
    // errors, and the two must give different answers here. Each call reads the archive from the
    // disc.
    const TResult<FBytes> bytes = ReadDirectoryFile(disc, index, ArchiveFileOf(map));
    return !(bytes.HasValue() && IsPlaceholder(*bytes));
}

TResult<FFieldArchive> ReadFieldArchiveFile(const FIso9660& disc, const FDiscFileIndex& index,
                                            std::int32_t map)
{
    if (!IsFieldMapNumber(map))
        return MakeError("there is no field map ", map);
    TResult<FBytes> bytes = ReadFieldDiscFile(disc, index, ArchiveFileOf(map));
    if (bytes.HasError())
        return MapError(map, bytes.Error());
    TResult<FFieldArchive> archive = ParseFieldArchive(*bytes);
    if (archive.HasError())
        return MapError(map, archive.Error());
    return archive;
}

std::string FieldMapKey(std::int32_t map)
{
    // Map 12 gives "field/12", the key under which ApplyFieldMapTextOverrides looks for replaced
    // messages.
    return JoinText("field/", map);
}

TResult<FFieldMap> LoadFieldMap(const FIso9660& disc, const FDiscFileIndex& index, std::int32_t map,
                                const IFieldArchiveImages& images)
{
    if (!IsFieldMapNumber(map))
        return MakeError("there is no field map ", map);
    TResult<FBytes> archive = ReadFieldDiscFile(disc, index, ArchiveFileOf(map));
    if (archive.HasError())
        return MapError(map, archive.Error());
    TResult<FBytes> stream = ReadFieldDiscFile(disc, index, ArchiveFileOf(map) + 1);
    if (stream.HasError())
        return MapError(map, stream.Error());
    // The build does not know the map number, so its errors get it here.
    TResult<FFieldMap> built = BuildFieldMapAssets(*archive, *stream, images);
    if (built.HasError())
        return MapError(map, built.Error());

    FFieldMap& loaded = *built;
    // The copy must be taken before the overrides, which replace the table in place.
    FBytes disced = loaded.Messages;
    ApplyFieldMapTextOverrides(disc, map, loaded.Messages, loaded.MessageOverrides);
    // Compares the bytes, not the override record: overrides that end in the same bytes leave
    // DiscMessages empty.
    if (loaded.Messages != disced)
        loaded.DiscMessages = std::move(disced);
    return built;
}

TResult<FBytes> ReadFieldMapMessages(const FIso9660& disc, const FDiscFileIndex& index, std::int32_t map)
{
    TResult<FFieldArchive> archive = ReadFieldArchiveFile(disc, index, map);
    // The error already names the map, so it is passed on unchanged.
    if (archive.HasError())
        return std::move(archive).Error();
    FBytes messages = std::move(archive->Sections[FieldArchiveSection::Messages]);
    FFieldMessageOverrides discarded;
    ApplyFieldMapTextOverrides(disc, map, messages, discarded);
    return messages;
}

TResult<FFieldMap> BuildFieldMapPlacements(FFieldArchive& archive)
{
    FFieldMap map;
    map.SlotPlacements = archive.SlotPlacements;
    map.LightRecords = archive.LightRecords;
    map.AmbientColour = archive.AmbientColour;
    map.ActorDefinitions = std::move(archive.ActorDefinitions);

    // The models and the moved actor definitions must both be in the map before the bounds are
    // built, since each model-carrying actor picks its model by index.
    TResult<std::vector<FMdlModel>> models = ReadMdlModelList(archive.Sections[FieldArchiveSection::Models]);
    if (models.HasError())
        return MakeError("field models: ", models.Error());
    map.Models = std::move(models).Value();

    TResult<std::vector<FActorModelBounds>> bounds = BuildActorModelBounds(map.ActorDefinitions, map.Models);
    if (bounds.HasError())
        return std::move(bounds).Error();
    map.ActorModelBounds = std::move(bounds).Value();
    return map;
}

TResult<FFieldMap> BuildFieldMapAssets(FByteSpan archiveBytes, FByteSpan stream,
                                       const IFieldArchiveImages& images)
{
    TResult<FFieldArchive> parsed = ParseFieldArchive(archiveBytes);
    if (parsed.HasError())
        return std::move(parsed).Error();
    FFieldArchive& archive = *parsed;

    TResult<FFieldMap> placed = BuildFieldMapPlacements(archive);
    if (placed.HasError())
        return placed;
    FFieldMap& map = *placed;

    TResult<FWalkmesh> walkmesh = ParseWalkmesh(archive.Sections[FieldArchiveSection::Walkmesh]);
    if (walkmesh.HasError())
        return MakeError("field walkmesh: ", walkmesh.Error());
    map.Walkmesh = std::move(walkmesh).Value();

    map.Areas = ReadFieldAreas(archive.Sections[FieldArchiveSection::Areas]);

    // Must run before the sections are moved out below, because the reader is given the whole
    // archive.
    TResult<FFieldArchiveImageList> archiveImages = images.ReadFieldArchiveImages(archive);
    if (archiveImages.HasError())
        return MakeError("field archive images: ", archiveImages.Error());
    map.Images = std::move(archiveImages->Images);
    // Taken before the stream's images are appended, so this count is also the index of the first
    // stream image, or the list's size when the stream gives none.
    map.ArchiveImageCount = map.Images.size();
    // A count past the reader's own images never reaches into the texture stream's.
    map.TimImageCount = std::min<std::uint64_t>(archiveImages->TimImageCount, map.ArchiveImageCount);

    TResult<std::vector<FVramImage>> streamImages = LoadVramStream(stream);
    if (streamImages.HasError())
        return MakeError("field texture stream: ", streamImages.Error());
    std::move(streamImages->begin(), streamImages->end(), std::back_inserter(map.Images));

    map.SpriteSection = std::move(archive.Sections[FieldArchiveSection::Sprites]);
    map.EventScripts = std::move(archive.Sections[FieldArchiveSection::EventScripts]);
    map.EncounterData = std::move(archive.Sections[FieldArchiveSection::Encounters]);
    map.Messages = std::move(archive.Sections[FieldArchiveSection::Messages]);
    // The reference map points into placed, so this returns everything filled in above.
    return placed;
}

void ApplyFieldMapTextOverrides(const FIso9660& disc, std::int32_t map, FBytes& messages,
                                FFieldMessageOverrides& record)
{
    std::optional<FOverriddenTable> resolved =
        ResolveMessage(disc, FieldMapKey(map), messages, EOverrideFit::FieldWindow);
    if (!resolved)
        return;
    messages = std::move(resolved->TableBytes);
    // Built apart and assigned whole at the end, so that nothing from an earlier use of the record
    // remains.
    FFieldMessageOverrides applied;
    applied.Overrides = std::move(resolved->Overrides);
    applied.TableId = std::move(resolved->TableName);
    applied.Replaced = std::move(resolved->Replaced);
    for (const std::uint64_t packed : resolved->DiscSizes)
    {
        const FMessageWindowNeed need = FMessageWindowNeed::Unpack(packed);
        applied.WindowSizes.push_back(
            {static_cast<std::int32_t>(need.Widest), static_cast<std::int32_t>(need.Lines)});
    }
    record = std::move(applied);
}

TResult<std::vector<FActorModelBounds>>
BuildActorModelBounds(std::span<const FFieldActorDefinition> definitions, std::span<const FMdlModel> models)
{
    std::vector<FActorModelBounds> bounds;
    // The texture words in force before the current actor, zero at the start. Actors without a
    // model leave them as they are.
    FMdlTextureWords running;
    for (std::size_t actor = 0; actor < definitions.size(); ++actor)
    {
        const FFieldActorDefinition& definition = definitions[actor];
        if (!definition.CarriesModel())
            continue;
        const std::uint16_t model = definition.ModelIndex();
        // An empty model is refused too, since front() below needs at least one part.
        if (model >= models.size() || models[model].empty())
            return MakeError("actor ", actor, " places model ", model, ", which the map lacks");
        const FMdlPart& part = models[model].front();
        const std::array<std::int32_t, 3> low = {part.BoundsMin.X, part.BoundsMin.Y, part.BoundsMin.Z};
        const std::array<std::int32_t, 3> high = {part.BoundsMax.X, part.BoundsMax.Y, part.BoundsMax.Z};
        std::array<std::int16_t, 3> centre{};
        // Starts from the x extent rather than 0, so the result is a real extent of the box.
        std::int32_t largest = high[0] - low[0];
        for (std::size_t axis = 0; axis < 3; ++axis)
        {
            const std::int32_t extent = high[axis] - low[axis];
            // Halving drops the fraction: from -100 to 51 the extent is 151, its half 75 and the
            // centre -25.
            centre[axis] = Wrap16(low[axis] + extent / 2);
            largest = std::max(largest, extent);
        }
        // The size is twice the largest extent with the lowest bit set: 151 gives 303, and a box
        // without extent gives 1, not 0.
        bounds.push_back({static_cast<std::uint16_t>(actor), running.Texpage, running.Clut, centre[0],
                          centre[1], centre[2], Wrap16((2 * largest) | 1)});
        // Updated only after the entry is stored, so an actor records what earlier models left and
        // not its own texture.
        running = FMdlPart::FindLastTexture(part, running);
    }
    return bounds;
}

std::vector<FFieldArea> ReadFieldAreas(FByteSpan section)
{
    // Whole-number division: a section of two and a half records gives two areas, and one shorter
    // than a record gives none.
    std::vector<FFieldArea> areas(section.size() / FieldAreaBytes);
    for (std::size_t k = 0; k < areas.size(); ++k)
    {
        const std::uint8_t* record = section.data() + FieldAreaBytes * k;
        for (std::size_t corner = 0; corner < 4; ++corner)
        {
            // A corner is three signed 16-bit little-endian values, 6 bytes in all, so corner 2
            // starts at byte 12 of its record.
            const std::uint8_t* p = record + 6 * corner;
            areas[k].Corners[corner] = {LoadI16Le(p), LoadI16Le(p + 2), LoadI16Le(p + 4)};
        }
    }
    return areas;
}

} // namespace Varnoth
