#pragma once

// Field archives built in code: the 400-byte header, the actor definitions and the nine sections, each
// packed by the LZSS packer and placed one after another behind the definitions. Every header field that a
// broken archive gets wrong (actor count, section offsets and sizes) can be written as given, and the
// header's unread bytes can be filled with a byte of the test's choosing.

#include "core/base/Bytes.h"
#include "core/field/FieldArchive.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace Varnoth::Test
{

struct FFieldArchiveSpec
{
    std::array<FSpriteSlotPlacement, FieldSpriteSlotCount> Slots{};
    // The word at byte 6 of a slot entry when given, else 0 for a slot with its images in the archive and 1
    // for one without; bytes 4-5 of an entry take the unread fill.
    std::array<std::optional<std::uint16_t>, FieldSpriteSlotCount> SlotWords{};
    std::array<FFieldLightRecord, 2> Lights{};
    std::array<std::int16_t, 3> Ambient{};
    std::vector<FFieldActorDefinition> Actors;
    std::array<FBytes, FieldArchiveSectionCount> Sections;
    // Fields as written.
    std::optional<std::uint16_t> ActorCountWord;
    std::array<std::optional<std::uint32_t>, FieldArchiveSectionCount> OffsetWords{};
    std::array<std::optional<std::uint32_t>, FieldArchiveSectionCount> SizeWords{};
    std::uint8_t UnreadFill = 0;         // every header byte the parser never reads
    std::optional<std::uint64_t> Length; // the file cut or zero-padded to this length
};

// An actor definition of the given words.
FFieldActorDefinition MakeActorDefinition(std::uint16_t flags, std::uint16_t model, std::uint16_t x = 0,
                                          std::uint16_t y = 0, std::uint16_t z = 0,
                                          std::array<std::int16_t, 3> rotation = {});

FBytes WriteFieldArchive(const FFieldArchiveSpec& spec);

// Where the writer puts section k's packed data: the sections follow the definitions in order, each packed
// in whole groups where the data allows it.
std::uint64_t FieldArchiveSectionOffset(const FFieldArchiveSpec& spec, std::size_t section);

} // namespace Varnoth::Test
