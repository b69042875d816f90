#pragma once

// The battle events' program files for tests: the event program (file 1 of directory 32) of a chosen size
// holding a portrait table, the event objects' archive (file 3: a count, offsets and the objects packed
// with the LZSS packer, the count and offsets written as given or as a test makes them lie), the event
// effect set (file 4, its id at bytes 20-21), and the three placed on a fixture disc with portraits
// (directory 4 file 70 + p) and voice files (directory 45).

#include "core/base/Bytes.h"
#include "core/battledraw/BattleEventProgram.h"
#include "tests/support/disc/GameDiscBuilder.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace Varnoth::Test
{

using FEventPortraitTable = std::array<std::uint8_t, 2 * EventPortraitCount>;

// A table of 16 portraits: entry n's first byte (5n mod 8), its second 8 + (3n mod 8).
FEventPortraitTable MakeEventPortraitTable();

// `size` pattern bytes with the table at 19,292 (as much of it as the size holds).
FBytes WriteEventProgramFile(std::size_t size = EventProgramMinimumBytes,
                             const FEventPortraitTable& portraits = MakeEventPortraitTable());

struct FEventObjectsSpec
{
    std::vector<FBytes> Objects = {};                    // unpacked; each packed in whole groups
    std::optional<std::uint32_t> Count = std::nullopt;   // written instead of the number of objects
    std::map<std::uint32_t, std::uint32_t> Offsets = {}; // entry -> offset written instead of its stream's
    // Offsets written (those past the objects name the archive's end); none: one per object.
    std::optional<std::uint32_t> WrittenEntries = std::nullopt;
};

struct FWrittenEventObjects
{
    FBytes Bytes;
    std::vector<std::uint32_t> Starts; // each object's stream, from the archive's start
};

// The count, the offset table and the streams back to back. Throws std::invalid_argument for an object
// the packer cannot end on a whole group.
FWrittenEventObjects WriteEventObjectsArchive(const FEventObjectsSpec& spec);

// A 32-byte effect set ("seds", no effects) with its id at bytes 20-21.
FBytes WriteEventEffectSet(std::int16_t id);

// Voice set i of the fixture: base file 200 + 10i, first sound 16i.
FEventVoiceSetTable MakeEventVoiceSets();

// The disc's files of the event program (none: the disc lacks it).
struct FEventProgramDisc
{
    std::optional<FBytes> Program;
    std::optional<FBytes> Objects;
    std::optional<FBytes> EffectSet;
    std::map<std::int32_t, FBytes> Portraits = {};  // by portrait number p
    std::map<std::int32_t, FBytes> VoiceFiles = {}; // directory 45, by file number
};

// The fixture's objects: two of game-like content.
std::vector<FBytes> MakeEventObjects();
inline constexpr std::int16_t EventEffectSetId = 3;
// Portrait p: 40 + p pattern bytes of seed p; voice file f: 24 pattern bytes of seed f.
FBytes EventPortraitFile(std::int32_t portrait);
FBytes EventVoiceFile(std::int32_t file);

// The fixture: a program of the shortest size with MakeEventPortraitTable, the archive of MakeEventObjects,
// the effect set of EventEffectSetId, every portrait of the table, and each voice set of MakeEventVoiceSets
// as its base file and the three files after it.
FEventProgramDisc MakeEventProgramDisc();

void PlaceEventProgramDisc(FGameDiscBuilder& builder, const FEventProgramDisc& disc);

} // namespace Varnoth::Test
