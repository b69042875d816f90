/*
 * Packs a game record into a fixed-size, checksummed save block and unpacks it again.
 * BuildMemoryCardSave fills the block through BuildSaveBlock and, for some games, swaps in a
 * second build from an altered copy, with the real bytes kept as patches in the block's tail; the
 * extension goes in next and the checksum last. LoadMemoryCardSave first has ResolveSaveBytes put
 * the patched bytes back, then fills a copy of the current record, copying the gear rows in a
 * fixed order around the refresher. Saving and loading share the range tables, and the extension
 * getters give defaults when the magic number is absent.
 */
#include "core/saves/MemoryCardSave.h"

#include "core/saves/GearRefresher.h"
#include "core/state/ClearSaveState.h"
#include "core/state/GameState.h"
#include "core/state/GameStateBytes.h"
#include "core/state/StateNames.h"
#include "core/state/TextCodeOptions.h"

#include <algorithm>
#include <numeric>

namespace Varnoth
{

namespace
{

namespace L = StateLayout;

// A range copied byte for byte between the block and the state record.
struct FSaveRange
{
    std::uint32_t BlockOffset;
    std::uint32_t RecordOffset;
    std::uint32_t Length;
};

constexpr FSaveRange CharacterRange{SaveBlock::Characters, L::CharacterRecords,
                                    L::CharacterRecordBytes* L::CharacterCount};
constexpr FSaveRange PartyRange{SaveBlock::PartyRecords, L::PartyRecords,
                                L::PartyRecordBytes* L::CharacterCount};
// The names (as text in the record; the builder overwrites them with glyph codes) and the rest of the
// state block that is kept whole.
constexpr std::array<FSaveRange, 5> PlainRanges = {{
    {36, 5, 220},
    {256, 225, 400},
    {3660, 5709, 120},
    {4132, 6181, 256},
    {4388, 6437, 2616},
}};

// The seven rows a save keeps of a 164-byte gear record, copied like the ranges above between the
// 60-byte block record and the state's gear record: (offset in the block record, offset in the gear
// record, length).
constexpr std::array<FSaveRange, 7> GearRows = {{
    {0, 0, 40},
    {40, 92, 4},
    {44, 96, 4},
    {52, 56, 2},
    {56, 153, 1},
    {57, 116, 1},
    {58, 117, 1},
}};
// GearRows[6]: the row of gear byte 117, which the first load option hands the refresh early.
constexpr std::size_t SavedToleranceRow = 6;

// The summary: character record words 0 to 3 (the word table at +76) and bytes 98 and 99.
constexpr std::uint32_t SummaryWord0 = 4;
// Each summary field holds three values side by side, one for each party place: word 0 fills bytes
// 4 to 9, word 1 bytes 10 to 15, and the member codes 28 to 30.
constexpr std::uint32_t SummaryWord1 = 10;
constexpr std::uint32_t SummaryByte2 = 16;
constexpr std::uint32_t SummaryByte3 = 19;
constexpr std::uint32_t SummaryByte98 = 22;
constexpr std::uint32_t SummaryByte99 = 25;
constexpr std::uint32_t SummaryCodes = 28;
constexpr std::uint16_t SummaryMemberMask = 0x07FF;
constexpr std::uint8_t NoMember = 255;

// Story progress from which a New Game+ game that chose the seventh category saves in console form.
constexpr std::uint16_t ConsoleFormProgress = 298;

constexpr std::uint32_t PatchHeadBytes = 3;

void CopyToBlock(FMutableByteSpan block, FByteSpan record, const FSaveRange& range) noexcept
{
    std::copy_n(record.begin() + range.RecordOffset, range.Length, block.begin() + range.BlockOffset);
}

void CopyToRecord(FMutableByteSpan record, FByteSpan block, const FSaveRange& range) noexcept
{
    std::copy_n(block.begin() + range.BlockOffset, range.Length, record.begin() + range.RecordOffset);
}

// The sum of the bytes before the checksum's own offset, cut to eight bits: a sum of 0x1234 gives
// 0x34. The checksum byte and whatever follows it are not covered, so sealing a block twice gives
// the same value.
std::uint8_t Checksum(FByteSpan bytes) noexcept
{
    return static_cast<std::uint8_t>(
        std::accumulate(bytes.begin(), bytes.begin() + SaveBlock::Checksum, std::uint32_t{0}));
}

void WriteSaveSummary(FMutableByteSpan block, const FGameRecord& record, std::uint8_t slotInCard) noexcept
{
    const FGameState& state = record.State;
    const FByteSpan bytes = state.Record();
    const FPartyOrder::FSlots slots = GetPartySlots(state);
    const FPartyOrder::FSlots order = record.PartyOrder.SlotOrder(slots);
    const std::uint32_t kept = GetMemberMaskA(state) & GetMemberMaskB(state) & SummaryMemberMask;

    for (std::uint32_t k = 0; k < 3; ++k)
    {
        const std::uint8_t member = order[k] < slots.size() ? slots[order[k]] : NoMember;
        // The range test has to come first, since shifting by 255 would be undefined. A place that
        // fails gets only its code byte, 255; its other summary fields are not written here.
        if (member >= 16 || (kept & (1u << member)) == 0)
        {
            block[SummaryCodes + k] = NoMember;
            continue;
        }
        // The mask keeps members 0 to 10, whose records lie inside the state.
        const std::uint8_t* character = bytes.data() + CharacterRecordOffset(member);
        const std::uint8_t* words = character + L::CharacterWords;
        StoreU16Le(block.data() + SummaryWord0 + 2 * k, LoadU16Le(words));
        StoreU16Le(block.data() + SummaryWord1 + 2 * k, LoadU16Le(words + 2));
        block[SummaryByte2 + k] = words[4];
        block[SummaryByte3 + k] = words[6];
        block[SummaryByte98 + k] = character[98];
        block[SummaryByte99 + k] = character[99];
        block[SummaryCodes + k] = MapTextControlCode(record.TextCodeOptions, member);
    }
    block[SaveBlock::SlotByte] = slotInCard;
}

// One block from the record, which is brought up to date first and takes back the names as the block
// holds them.
FMemoryCardSave BuildSaveBlock(FGameRecord& record, std::uint8_t slotInCard, std::uint16_t word6617,
                               const FMessageTableSet& glyphMap, std::uint8_t leadThreshold)
{
    // This is a view into the caller's record, so the script words, the extra word and the names
    // written below change that record and not just the block.
    const FMutableByteSpan state = record.State.Record();
    // These go in before any range is copied, so that the copies take the new values rather than
    // those of an earlier save.
    for (std::size_t i = 0; i < record.ScriptWords.size(); ++i)
        StoreU16Le(state.data() + L::SavedScriptWords + 2 * i, record.ScriptWords[i]);
    StoreU16Le(state.data() + L::Word6617, word6617);

    FMemoryCardSave save;
    const FMutableByteSpan block = save.Bytes();
    StoreU32Le(block.data() + SaveBlock::TickCounter, static_cast<std::uint32_t>(record.TickCounter));
    WriteSaveSummary(block, record, slotInCard);

    CopyToBlock(block, state, CharacterRange);
    CopyToBlock(block, state, PartyRange);
    for (const FSaveRange& range : PlainRanges)
        CopyToBlock(block, state, range);

    for (std::uint32_t k = 0; k < L::NameCount; ++k)
    {
        const std::uint32_t at = L::Names + L::NameBytes * k;
        const FMutableByteSpan name = state.subspan(at, L::NameBytes);
        const FStateName glyphs = TextToGlyphs(name, leadThreshold, glyphMap);
        std::copy(glyphs.begin(), glyphs.end(), block.begin() + SaveBlock::Names + L::NameBytes * k);
        // The record takes the name as a load would decode it, so a character altered by the glyph
        // map shows at once and not only after loading. A name that cannot be turned back stays as
        // it was.
        if (const TResult<FStateName> back = GlyphsToText(glyphs, 0, glyphMap))
            std::copy(back->begin(), back->end(), name.begin());
    }

    for (std::uint32_t g = 0; g < L::GearCount; ++g)
        for (const FSaveRange& row : GearRows)
            CopyToBlock(block.subspan(SaveBlock::Gears + SaveBlock::GearBytes * g),
                        state.subspan(GearRecordOffset(g)), row);
    return save;
}

// Without an extension the getters give their defaults on load, so a record needs one as soon as a
// single one of these four settings differs from its default.
bool NeedsExtension(const FGameRecord& record) noexcept
{
    return record.TextMode != TextModeNone || !record.PartyOrder.IsEmpty() ||
           PackTextCodeOptions(record.TextCodeOptions) != 0 || record.ExtensionKind != ExtensionOrdinary;
}

void WriteExtension(FMutableByteSpan block, const FGameRecord& record) noexcept
{
    block[SaveBlock::ExtensionKind] = record.ExtensionKind;
    StoreU32Le(block.data() + SaveBlock::Extension, SaveBlock::Magic);
    block[SaveBlock::TextMode] = record.TextMode;
    if (record.TextMode == TextModeExpansion)
    {
        const std::size_t length =
            std::min<std::size_t>(record.TextName.size(), SaveBlock::ExpansionNameBytes);
        std::copy_n(record.TextName.begin(), length, block.begin() + SaveBlock::ExpansionName);
    }
    const FPartyOrder::FPacked order = record.PartyOrder.Serialize();
    std::copy(order.begin(), order.end(), block.begin() + SaveBlock::PartyOrder);
    block[SaveBlock::TextCodeOptions] = PackTextCodeOptions(record.TextCodeOptions);
}

bool PatchesApply(const FMemoryCardSave& block, bool includeExpansion) noexcept
{
    if (!HasSaveExtension(block))
        return false;
    const FByteSpan bytes = block.Bytes();
    const std::uint8_t kind = bytes[SaveBlock::ExtensionKind];
    // The raw kind is tested: 1 and 2 both count, though GetSaveExtensionKind reports them as one.
    // An expansion's save loaded without includeExpansion keeps its console form unless its kind
    // alone calls for the patches.
    return (bytes[SaveBlock::TextMode] == TextModeExpansion && includeExpansion) || kind == 1 || kind == 2 ||
           kind == 4;
}

} // namespace

TResult<FMemoryCardSave> CheckSaveBlock(FByteSpan bytes)
{
    if (bytes.size() != SaveBlock::Bytes)
        return MakeError("a save's data is ", SaveBlock::Bytes, " bytes, not ", std::uint64_t{bytes.size()});
    if (Checksum(bytes) != bytes[SaveBlock::Checksum])
        return MakeError("its checksum does not hold");
    FMemoryCardSave save;
    std::copy(bytes.begin(), bytes.end(), save.Bytes().begin());
    return save;
}

// Call it after the last change to the block; a byte changed later, before the checksum's offset,
// can make CheckSaveBlock refuse the save.
FMemoryCardSave SealSaveBlock(FMemoryCardSave block) noexcept
{
    block.Bytes()[SaveBlock::Checksum] = Checksum(block.Bytes());
    return block;
}

// Lists where the two blocks differ before the extension, so that ResolveSaveBytes can rebuild the
// real one from the console one. Each patch is a two-byte offset, a one-byte length and the real
// bytes. The console block is written only when all patches fit; on false it is unchanged.
bool RecordSavePatches(FMutableByteSpan console, FByteSpan real) noexcept
{
    constexpr std::uint32_t End = SaveBlock::Extension;
    constexpr std::uint32_t LongestRun = 255;
    constexpr std::uint32_t EqualBytesEndingARun = 3;

    FBytes records;
    records.reserve(SaveBlock::PatchesEnd - SaveBlock::Patches + LongestRun + PatchHeadBytes);
    std::uint32_t count = 0;
    std::uint32_t j = 0;
    while (j < End)
    {
        if (console[j] == real[j])
        {
            ++j;
            continue;
        }
        std::uint32_t e = j + 1;
        // Up to two equal bytes are taken into a run, as a new patch would cost three bytes for
        // its head. With differences at 100, 103 and 108 the first run is 100 to 103, and 108
        // starts another. A run stops at 255 bytes, the most its length byte holds.
        for (std::uint32_t k = j + 1; k < End && k - j < LongestRun && k - e < EqualBytesEndingARun; ++k)
            if (console[k] != real[k])
                e = k + 1;
        ++count;
        // Once past what the tail holds, the patches cannot fit: stop collecting.
        if (count > SaveBlock::MostPatches ||
            std::uint64_t{SaveBlock::Patches} + records.size() + PatchHeadBytes + (e - j) >
                SaveBlock::PatchesEnd)
            return false;
        AppendU16Le(records, static_cast<std::uint16_t>(j));
        AppendU8(records, static_cast<std::uint8_t>(e - j));
        records.insert(records.end(), real.begin() + j, real.begin() + e);
        j = e;
    }
    console[SaveBlock::PatchCount] = static_cast<std::uint8_t>(count);
    std::copy(records.begin(), records.end(), console.begin() + SaveBlock::Patches);
    return true;
}

FMemoryCardSave BuildMemoryCardSave(FGameRecord& record, std::uint8_t slotInCard, std::uint16_t word6617,
                                    const FMessageTableSet& glyphMap, std::uint8_t leadThreshold,
                                    const std::optional<FSaveStartPoint>& startPoint)
{
    FMemoryCardSave result = BuildSaveBlock(record, slotInCard, word6617, glyphMap, leadThreshold);

    // A clear save, or a New Game+ game past the point where the seventh category matters, is stored
    // with the party the console program can hold; an expansion's game with the start point where it
    // rejoins the unchanged story.
    const bool consoleParty = record.ExtensionKind == ExtensionClearSave ||
                              (record.ExtensionKind == ExtensionNewGamePlusCategoryChosen &&
                               GetStateWord(record.State, 0) >= ConsoleFormProgress);
    if (startPoint || consoleParty)
    {
        // Only a copy is altered, so the party and start point in the caller's record stay as they
        // are.
        FGameRecord copy = record;
        if (startPoint)
            SetStartPoint(copy.State, startPoint->Map, startPoint->Param, startPoint->Progress);
        if (consoleParty)
            DropCharacterOneFromParty(copy.State);
        FMemoryCardSave console = BuildSaveBlock(copy, slotInCard, word6617, glyphMap, leadThreshold);
        // When the differences do not fit, the real block is saved as it is, without the console
        // form.
        if (RecordSavePatches(console.Bytes(), result.Bytes()))
            result = console;
    }

    if (NeedsExtension(record))
        WriteExtension(result.Bytes(), record);
    return SealSaveBlock(result);
}

// The block's bytes in their real form. One malformed patch gives the unpatched bytes back whole,
// never a half-patched mixture.
FBytes ResolveSaveBytes(const FMemoryCardSave& block, bool includeExpansion)
{
    const FByteSpan bytes = block.Bytes();
    FBytes copy(bytes.begin(), bytes.end());
    if (!PatchesApply(block, includeExpansion))
        return copy;

    std::uint64_t at = SaveBlock::Patches;
    for (std::uint32_t i = 0; i < bytes[SaveBlock::PatchCount]; ++i)
    {
        if (at + PatchHeadBytes > SaveBlock::PatchesEnd)
            return FBytes(bytes.begin(), bytes.end());
        // The offset is little-endian: a four-byte patch at offset 100 begins 64 00 04 and takes
        // seven bytes in all.
        const std::uint64_t offset = LoadU16Le(bytes.data() + at);
        const std::uint64_t length = bytes[at + 2];
        const std::uint64_t end = at + PatchHeadBytes + length;
        // A patch may change only bytes before the extension, and its own bytes have to end inside
        // the patch area; both are checked before the copy.
        if (offset + length > SaveBlock::Extension || end > SaveBlock::PatchesEnd)
            return FBytes(bytes.begin(), bytes.end());
        std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at + PatchHeadBytes), length,
                    copy.begin() + static_cast<std::ptrdiff_t>(offset));
        at = end;
    }
    return copy;
}

TResult<FGameRecord> LoadMemoryCardSave(const FMemoryCardSave& block, const FGameRecord& current,
                                        const IGearRefresher& gears, const FMessageTableSet& glyphMap,
                                        bool penaltyFromSavedTolerance, bool deathblowsFromGearInUse,
                                        bool includeExpansion)
{
    const FBytes resolved = ResolveSaveBytes(block, includeExpansion);
    const FByteSpan bytes = resolved;
    // Starts from the current game, which supplies whatever a save does not hold. Since this is a
    // copy, a load that fails halfway leaves the caller's record unchanged.
    FGameRecord record = current;
    const FMutableByteSpan state = record.State.Record();

    CopyToRecord(state, bytes, CharacterRange);
    CopyToRecord(state, bytes, PartyRange);

    for (std::uint32_t g = 0; g < L::GearCount; ++g)
    {
        const FMutableByteSpan stateGear = state.subspan(GearRecordOffset(g));
        const FByteSpan blockGear = bytes.subspan(SaveBlock::Gears + SaveBlock::GearBytes * g);
        const auto copyRow = [&](const FSaveRange& row) { CopyToRecord(stateGear, blockGear, row); };
        copyRow(GearRows[0]);
        copyRow(GearRows[1]);
        // Without this the refresh starts with gear byte 117 of the current game; with it, the
        // saved one. Either way the row loop below ends by copying the saved byte.
        if (penaltyFromSavedTolerance)
            copyRow(GearRows[SavedToleranceRow]);
        const std::int32_t gear = static_cast<std::int32_t>(g);
        if (!gears.RefreshGearFromTableA(record.State, gear) ||
            !gears.RefreshGearFromTableB(record.State, gear) ||
            !gears.RefreshGearFromTableC(record.State, gear) ||
            !gears.RefreshGearFromTableE(record.State, gear))
            return MakeError("the save's gear ", g, " is built of a part the game lacks");
        // Copied after the refresh, so that the saved values stand over whatever it put there.
        for (std::size_t row = 2; row < GearRows.size(); ++row)
            copyRow(GearRows[row]);
    }

    // Runs only after the characters and all gears are loaded, as it goes by each character's gear
    // number and that gear's pilot. The result can be dropped: the same refresh has already
    // succeeded for each gear above.
    if (deathblowsFromGearInUse)
        for (std::uint32_t j = 0; j < L::CharacterCount; ++j)
        {
            const std::uint8_t gear = state[CharacterRecordOffset(j, L::CharacterGear)];
            if (gear < L::GearCount && gears.GetGearPilot(gear) == j)
                (void)gears.RefreshGearFromTableE(record.State, gear);
        }

    for (const FSaveRange& range : PlainRanges)
        CopyToRecord(state, bytes, range);
    record.TickCounter = static_cast<std::int32_t>(LoadU32Le(bytes.data() + SaveBlock::TickCounter));

    const std::uint8_t expansion = GetSaveExpansionFlag(block);
    // For an expansion's save, includeExpansion true gives the expansion mode and its name; false
    // gives the unchanged story and no name. Any other flag passes through with an empty name.
    const bool included = expansion == TextModeExpansion && includeExpansion;
    record.TextMode =
        expansion == TextModeExpansion && !includeExpansion ? TextModeUnchangedStory : expansion;
    record.TextName = included ? GetSaveExpansionName(block) : std::string();
    record.PartyOrder = GetSavePartyOrder(block);
    record.TextCodeOptions = GetSaveTextCodeOptions(block);
    record.ExtensionKind = GetSaveExtensionKind(block);
    // Read from the state, so this has to follow the copies above, just as BuildSaveBlock stores
    // the words there before copying.
    for (std::size_t i = 0; i < record.ScriptWords.size(); ++i)
        record.ScriptWords[i] = LoadU16Le(state.data() + L::SavedScriptWords + 2 * i);

    for (std::uint32_t k = 0; k < L::NameCount; ++k)
    {
        const FMutableByteSpan name = state.subspan(L::Names + L::NameBytes * k, L::NameBytes);
        TResult<FStateName> text = GlyphsToText(name, 0, glyphMap);
        // Unlike on saving, a name that cannot be decoded fails the whole load.
        if (!text)
            return std::move(text).Error();
        std::copy(text->begin(), text->end(), name.begin());
    }
    return record;
}

// The other extension getters ask this first; without the magic number the tail's bytes are not
// read as settings.
bool HasSaveExtension(const FMemoryCardSave& block) noexcept
{
    return LoadU32Le(block.Bytes().data() + SaveBlock::Extension) == SaveBlock::Magic;
}

std::uint8_t GetSaveExpansionFlag(const FMemoryCardSave& block) noexcept
{
    if (!HasSaveExtension(block))
        return 0;
    const std::uint8_t mode = block.Bytes()[SaveBlock::TextMode];
    return mode == TextModeUnchangedStory || mode == TextModeExpansion ? mode : 0;
}

std::string GetSaveExpansionName(const FMemoryCardSave& block)
{
    if (!HasSaveExtension(block) || block.Bytes()[SaveBlock::TextMode] != TextModeExpansion)
        return {};
    const FByteSpan field = block.Bytes().subspan(SaveBlock::ExpansionName, SaveBlock::ExpansionNameBytes);
    const auto end = std::find(field.begin(), field.end(), std::uint8_t{0});
    // A field that begins with zero stands for the default name; one without any zero is taken
    // whole.
    if (end == field.begin())
        return std::string(DefaultExpansionName);
    return std::string(field.begin(), end);
}

FPartyOrder GetSavePartyOrder(const FMemoryCardSave& block) noexcept
{
    if (!HasSaveExtension(block))
        return {};
    FPartyOrder::FPacked packed{};
    std::copy_n(block.Bytes().begin() + SaveBlock::PartyOrder, packed.size(), packed.begin());
    return FPartyOrder::Parse(packed);
}

FTextCodeOptions GetSaveTextCodeOptions(const FMemoryCardSave& block) noexcept
{
    if (!HasSaveExtension(block))
        return {};
    return UnpackTextCodeOptions(block.Bytes()[SaveBlock::TextCodeOptions]);
}

std::uint8_t GetSaveExtensionKind(const FMemoryCardSave& block) noexcept
{
    if (!HasSaveExtension(block))
        return ExtensionOrdinary;
    // The stored 1 and 2 become one kind; the two New Game+ kinds pass as they are, and an unknown
    // value counts as an ordinary game.
    switch (const std::uint8_t kind = block.Bytes()[SaveBlock::ExtensionKind])
    {
    case 1:
    case 2:
        return ExtensionClearSave;
    case ExtensionNewGamePlus:
    case ExtensionNewGamePlusCategoryChosen:
        return kind;
    default:
        return ExtensionOrdinary;
    }
}

std::uint32_t GetSaveTickCount(const FMemoryCardSave& block) noexcept
{
    return LoadU32Le(block.Bytes().data() + SaveBlock::TickCounter);
}

// Given as stored, without a range check; ImportMemoryCardSaves tests it against SavesPerCard
// before using it as a save number.
std::uint8_t GetSaveSlotByte(const FMemoryCardSave& block) noexcept
{
    return block.Bytes()[SaveBlock::SlotByte];
}

} // namespace Varnoth
