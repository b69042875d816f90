/*
 * Turns the bytes of a field archive into an FFieldArchive, stopping at the first check that
 * fails. The fixed header is decoded first, since its actor count and section tables steer the
 * later reads. The result grows in a local, so a failure hands back an error and no half-filled
 * archive.
 */
#include "core/field/FieldArchive.h"

#include "core/formats/Lzss.h"

#include <algorithm>

namespace Varnoth
{

namespace
{

FFieldLightRecord ReadLightRecord(const std::uint8_t* p) noexcept
{
    FFieldLightRecord light;
    light.DirectionX = LoadI16Le(p + 0);
    light.DirectionY = LoadI16Le(p + 2);
    light.DirectionZ = LoadI16Le(p + 4);
    // The colour starts at byte 8: the word at byte 6 is skipped, as is the one at 14 that
    // completes the 16-byte stride.
    light.Red = LoadI16Le(p + 8);
    light.Green = LoadI16Le(p + 10);
    light.Blue = LoadI16Le(p + 12);
    return light;
}

} // namespace

TResult<FFieldArchive> ParseFieldArchive(FByteSpan bytes)
{
    const std::uint64_t length = bytes.size();
    // Every fixed-offset header read below relies on this check; the furthest, the actor count,
    // ends at byte 398.
    if (length < FieldArchiveHeaderBytes)
        return FError("field archive is shorter than its header");
    const std::uint8_t* header = bytes.data();

    FFieldArchive archive;
    for (std::size_t slot = 0; slot < FieldSpriteSlotCount; ++slot)
    {
        const std::uint8_t* entry = header + FieldArchiveLayout::SlotPlacements + 8 * slot;
        archive.SlotPlacements[slot] = {LoadI16Le(entry), LoadI16Le(entry + 2), LoadU16Le(entry + 6) == 0};
    }
    for (std::size_t light = 0; light < archive.LightRecords.size(); ++light)
        archive.LightRecords[light] = ReadLightRecord(header + FieldArchiveLayout::LightRecords + 16 * light);
    for (std::size_t channel = 0; channel < archive.AmbientColour.size(); ++channel)
        archive.AmbientColour[channel] = LoadI16Le(header + FieldArchiveLayout::AmbientColour + 2 * channel);

    const std::uint64_t actors = LoadU16Le(header + FieldArchiveLayout::ActorCount);
    // Three actors need 400 + 48 = 448 bytes. Checking before the resize keeps a bad count from
    // sizing the vector.
    if (!RangeInside(length, FieldArchiveHeaderBytes, actors * FieldActorDefinitionBytes))
        return FError("field archive's actor definitions run past it");
    archive.ActorDefinitions.resize(actors);
    for (std::uint64_t actor = 0; actor < actors; ++actor)
    {
        const std::uint8_t* definition = header + FieldArchiveHeaderBytes + FieldActorDefinitionBytes * actor;
        std::copy_n(definition, FieldActorDefinitionBytes, archive.ActorDefinitions[actor].Bytes.begin());
    }

    for (std::size_t k = 0; k < FieldArchiveSectionCount; ++k)
    {
        const std::uint64_t offset = LoadU32Le(header + FieldArchiveLayout::SectionOffsets + 4 * k);
        const std::uint32_t size = LoadU32Le(header + FieldArchiveLayout::SectionSizes + 4 * k);
        // An offset equal to the length fails too, even for a section of unpacked size 0.
        if (offset >= length)
            return MakeError("field archive section ", k, ": it lies past the archive");
        // The header gives no packed size, so the decoder gets everything from the offset to the
        // file's end.
        TResult<FBytes> section = DecompressLzssAtLeast(bytes.subspan(offset), size);
        if (section.HasError())
            return MakeError("field archive section ", k, ": ", section.Error());
        archive.Sections[k] = std::move(section).Value();
    }
    return archive;
}

} // namespace Varnoth
