/*
 * Builds the battle events' files in memory and places them on a fixture disc.
 * MakeEventProgramDisc gathers them in an FEventProgramDisc, which a test can alter or empty in
 * part before PlaceEventProgramDisc adds what is left to the builder. The contents come from fixed
 * seeds and formulas, so a test can call the same makers again for the bytes it expects.
 */
#include "tests/support/battledraw/EventProgramWriter.h"

#include "core/battle/BattleEventsArchive.h"
#include "tests/support/base/SampleBytes.h"
#include "tests/support/formats/LzssPacker.h"

#include <algorithm>
#include <stdexcept>

namespace Varnoth::Test
{

FEventPortraitTable MakeEventPortraitTable()
{
    FEventPortraitTable table{};
    for (std::size_t n = 0; n < EventPortraitCount; ++n)
    {
        // As 5 and 3 share no factor with 8, eight entries in a row cover 0 to 7 here and 8 to 15
        // below: entry 1 is 5 and 11, entry 2 is 2 and 14. Sixteen entries name each portrait
        // twice.
        table[2 * n] = static_cast<std::uint8_t>(5 * n % 8);
        table[2 * n + 1] = static_cast<std::uint8_t>(8 + 3 * n % 8);
    }
    return table;
}

FBytes WriteEventProgramFile(std::size_t size, const FEventPortraitTable& portraits)
{
    FBytes file = PatternBytes(size, 32);
    // The second condition cuts the table off at the end of a short file; a file ending before it
    // is pattern only.
    for (std::size_t k = 0; k < portraits.size() && EventPortraitTableAt + k < size; ++k)
        file[EventPortraitTableAt + k] = portraits[k];
    return file;
}

FWrittenEventObjects WriteEventObjectsArchive(const FEventObjectsSpec& spec)
{
    std::vector<FBytes> streams;
    for (const FBytes& object : spec.Objects)
    {
        FPackedLzss packed = PackLzss(object);
        // The default packing may end inside a group, so the object is tried again as literals
        // before it is refused.
        if (!packed.WholeGroups)
            packed = PackLzss(object, ELzssPacking::Literals);
        if (!packed.WholeGroups)
            throw std::invalid_argument("an event object does not pack in whole groups");
        streams.push_back(std::move(packed.Bytes));
    }
    const std::uint32_t entries = spec.WrittenEntries.value_or(static_cast<std::uint32_t>(streams.size()));

    FWrittenEventObjects written;
    // Streams follow the offsets actually written: two entries put the first at 12, three at 16.
    // Count has no say in this.
    std::uint32_t at = 4 + 4 * entries;
    for (const FBytes& stream : streams)
    {
        written.Starts.push_back(at);
        at += static_cast<std::uint32_t>(stream.size());
    }
    AppendU32Le(written.Bytes, spec.Count.value_or(static_cast<std::uint32_t>(streams.size())));
    for (std::uint32_t i = 0; i < entries; ++i)
    {
        const auto given = spec.Offsets.find(i);
        // After the loop above, at is the archive's end, which entries without an object get.
        // Starts keeps the true positions even where Offsets replaces the written one.
        const std::uint32_t start = i < written.Starts.size() ? written.Starts[i] : at;
        AppendU32Le(written.Bytes, given != spec.Offsets.end() ? given->second : start);
    }
    for (const FBytes& stream : streams)
        written.Bytes.insert(written.Bytes.end(), stream.begin(), stream.end());
    return written;
}

FBytes WriteEventEffectSet(std::int16_t id)
{
    FBytes set(32, 0);
    std::copy_n("seds", 4, set.begin());
    StoreU16Le(set.data() + 20, static_cast<std::uint16_t>(id));
    return set;
}

FEventVoiceSetTable MakeEventVoiceSets()
{
    FEventVoiceSetTable table{};
    for (std::size_t i = 0; i < EventVoiceSetCount; ++i)
        table[i] = {static_cast<std::int16_t>(200 + 10 * i), static_cast<std::uint16_t>(16 * i)};
    return table;
}

std::vector<FBytes> MakeEventObjects()
{
    return {MakeGameLikeContent(96, 11), MakeGameLikeContent(40, 12)};
}

FBytes EventPortraitFile(std::int32_t portrait)
{
    return PatternBytes(static_cast<std::size_t>(40 + portrait), static_cast<std::uint32_t>(portrait));
}

FBytes EventVoiceFile(std::int32_t file)
{
    return PatternBytes(24, static_cast<std::uint32_t>(file));
}

FEventProgramDisc MakeEventProgramDisc()
{
    FEventProgramDisc disc;
    disc.Program = WriteEventProgramFile();
    disc.Objects = WriteEventObjectsArchive({.Objects = MakeEventObjects()}).Bytes;
    disc.EffectSet = WriteEventEffectSet(EventEffectSetId);
    // The table repeats each number; the second pass stores the same bytes under the same key.
    for (const std::uint8_t portrait : MakeEventPortraitTable())
        disc.Portraits[portrait] = EventPortraitFile(portrait);
    // Bases lie 10 apart, so the runs of four (200 to 203, 210 to 213) never overlap.
    for (const FEventVoiceSet& set : MakeEventVoiceSets())
        for (std::int32_t file = set.BaseFile; file <= set.BaseFile + 3; ++file)
            disc.VoiceFiles[file] = EventVoiceFile(file);
    return disc;
}

void PlaceEventProgramDisc(FGameDiscBuilder& builder, const FEventProgramDisc& disc)
{
    if (disc.Program)
        builder.AddIndexedFile(BattleEventsDirectory, BattleEventProgramFile, *disc.Program);
    if (disc.Objects)
        builder.AddIndexedFile(BattleEventsDirectory, EventObjectsFile, *disc.Objects);
    if (disc.EffectSet)
        builder.AddIndexedFile(BattleEventsDirectory, EventEffectSetFile, *disc.EffectSet);
    // Portraits are keyed by number and need the first file added, whereas voice files are keyed
    // by file number already.
    for (const auto& [portrait, bytes] : disc.Portraits)
        builder.AddIndexedFile(EventPortraitDirectory, EventPortraitFirstFile + portrait, bytes);
    for (const auto& [file, bytes] : disc.VoiceFiles)
        builder.AddIndexedFile(EventVoiceDirectory, file, bytes);
}

} // namespace Varnoth::Test
