/*
 * Turns an archive description into bytes: a fixed-size header, the actor definitions, then the
 * packed sections back to back. Header words are filled in as the data is appended, and the
 * optional members of the description replace single words, so a test can write a header that
 * disagrees with its contents. FieldArchiveSectionOffset finds a section's place without writing
 * the archive; it agrees with the writer because both pack through PackSection.
 */
#include "tests/support/field/FieldArchiveWriter.h"

#include "tests/support/formats/LzssPacker.h"

#include <algorithm>

namespace Varnoth::Test
{

namespace
{

FBytes PackSection(const FBytes& section)
{
    // Greedy packing is preferred, with literals as the fallback when it does not end in whole
    // groups. If neither does, the greedy bytes are used.
    FPackedLzss greedy = PackLzss(section, ELzssPacking::Greedy);
    if (greedy.WholeGroups)
        return std::move(greedy.Bytes);
    FPackedLzss literals = PackLzss(section, ELzssPacking::Literals);
    return literals.WholeGroups ? std::move(literals.Bytes) : std::move(greedy.Bytes);
}

void Put16(FBytes& bytes, std::uint64_t offset, std::uint16_t value)
{
    StoreU16Le(&bytes[offset], value);
}

void Put32(FBytes& bytes, std::uint64_t offset, std::uint32_t value)
{
    StoreU32Le(&bytes[offset], value);
}

} // namespace

FFieldActorDefinition MakeActorDefinition(std::uint16_t flags, std::uint16_t model, std::uint16_t x,
                                          std::uint16_t y, std::uint16_t z,
                                          std::array<std::int16_t, 3> rotation)
{
    FFieldActorDefinition definition;
    // The order of the words is the layout: flags at byte 0, rotation at 2 to 6, position at 8 to
    // 12 and model at 14.
    const std::array<std::uint16_t, 8> words = {flags,
                                                static_cast<std::uint16_t>(rotation[0]),
                                                static_cast<std::uint16_t>(rotation[1]),
                                                static_cast<std::uint16_t>(rotation[2]),
                                                x,
                                                y,
                                                z,
                                                model};
    for (std::size_t k = 0; k < words.size(); ++k)
        StoreU16Le(&definition.Bytes[2 * k], words[k]);
    return definition;
}

std::uint64_t FieldArchiveSectionOffset(const FFieldArchiveSpec& spec, std::size_t section)
{
    std::uint64_t offset = FieldArchiveHeaderBytes + FieldActorDefinitionBytes * spec.Actors.size();
    // Sections are counted by their packed size: section 2 starts after the header, the actors and
    // the packed sections 0 and 1. OffsetWords and Length play no part here.
    for (std::size_t k = 0; k < section; ++k)
        offset += PackSection(spec.Sections[k]).size();
    return offset;
}

FBytes WriteFieldArchive(const FFieldArchiveSpec& spec)
{
    // The fill shows through wherever no value is written below, such as bytes 4 and 5 of each
    // slot entry.
    FBytes bytes(FieldArchiveHeaderBytes, spec.UnreadFill);
    for (std::size_t slot = 0; slot < FieldSpriteSlotCount; ++slot)
    {
        const std::uint64_t entry = 8 * slot;
        Put16(bytes, entry, static_cast<std::uint16_t>(spec.Slots[slot].X));
        Put16(bytes, entry + 2, static_cast<std::uint16_t>(spec.Slots[slot].Y));
        // The word is 0 when the slot's images are in the archive and 1 otherwise, unless
        // SlotWords gives another.
        const std::uint16_t word = spec.Slots[slot].ImagesInArchive ? 0 : 1;
        Put16(bytes, entry + 6, spec.SlotWords[slot].value_or(word));
    }
    for (std::size_t light = 0; light < 2; ++light)
    {
        const FFieldLightRecord& record = spec.Lights[light];
        // Each light takes 16 bytes, with the direction at 0, 2 and 4 and the colour at 8, 10 and
        // 12, so the red of light 1 is 24 bytes past LightRecords.
        const std::uint64_t at = FieldArchiveLayout::LightRecords + 16 * light;
        const std::array<std::int16_t, 6> values = {record.DirectionX, record.DirectionY, record.DirectionZ,
                                                    record.Red,        record.Green,      record.Blue};
        for (std::size_t k = 0; k < 3; ++k)
        {
            Put16(bytes, at + 2 * k, static_cast<std::uint16_t>(values[k]));
            Put16(bytes, at + 8 + 2 * k, static_cast<std::uint16_t>(values[3 + k]));
        }
    }
    for (std::size_t channel = 0; channel < 3; ++channel)
        Put16(bytes, FieldArchiveLayout::AmbientColour + 2 * channel,
              static_cast<std::uint16_t>(spec.Ambient[channel]));
    // Another count changes only this word; every actor in the description is still written.
    Put16(bytes, FieldArchiveLayout::ActorCount,
          spec.ActorCountWord.value_or(static_cast<std::uint16_t>(spec.Actors.size())));

    for (const FFieldActorDefinition& definition : spec.Actors)
        bytes.insert(bytes.end(), definition.Bytes.begin(), definition.Bytes.end());

    for (std::size_t k = 0; k < FieldArchiveSectionCount; ++k)
    {
        const FBytes packed = PackSection(spec.Sections[k]);
        // The current length is the section's start, so this must run before the packed bytes are
        // appended.
        Put32(bytes, FieldArchiveLayout::SectionOffsets + 4 * k,
              spec.OffsetWords[k].value_or(static_cast<std::uint32_t>(bytes.size())));
        // The size word holds the unpacked length, not the number of bytes stored.
        Put32(bytes, FieldArchiveLayout::SectionSizes + 4 * k,
              spec.SizeWords[k].value_or(static_cast<std::uint32_t>(spec.Sections[k].size())));
        bytes.insert(bytes.end(), packed.begin(), packed.end());
    }
    // Done last, so the header keeps the offsets and sizes of the full archive: a shorter Length
    // cuts the data off behind them, a longer one adds zeros.
    if (spec.Length)
        bytes.resize(*spec.Length, 0);
    return bytes;
}

} // namespace Varnoth::Test
