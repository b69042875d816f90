// The HUD's data: the battle data file's sections, the Battle program's tables, the help files, the result
// screen's file, the persona's face, the release checks and the text overrides.

#include "core/battlehud/BattleHudData.h"

#include "core/base/Checksums.h"
#include "core/battle/BattleDataFile.h"
#include "core/battle/BattleProgram.h"
#include "core/disc/BootExecutable.h"
#include "core/disc/DiscFileIndex.h"
#include "core/disc/GameFile.h"
#include "core/disc/Iso9660.h"
#include "core/formats/SectionedFile.h"
#include "core/graphics/TextureKey.h"
#include "core/graphics/Vram.h"
#include "core/state/PersonaFace.h"
#include "core/text/MesFont.h"
#include "core/text/MessageOverrides.h"

#include <algorithm>
#include <memory>
#include <string_view>
#include <utility>

namespace Varnoth
{

namespace
{

// Where the HUD's tables lie in the Battle program image (file offsets).
namespace Offsets
{
// The offsets count from the image's first byte, and the counts beside them must match the array
// sizes in FBattleHudTables, whose lengths drive the read loops. Pointer tables are four bytes an
// entry: 16 pointers from 337408 end at 337472, where the next table starts.
constexpr std::uint64_t RingRecordPointers = 337408; // 16 pointers to 8-byte records
constexpr std::uint64_t RingValuePointers = 337472;  // 3 pointers to 32-bit values
constexpr std::uint64_t RingListPointers = 341084;   // 19 pointers to record lists
constexpr std::uint64_t RingWordPointers = 341264;   // 26 pointers to word pairs
constexpr std::uint64_t PositionGroups = 341368;
constexpr std::uint64_t SixByteRecords = 341778;
constexpr std::uint64_t WordA = 341860;
constexpr std::uint64_t WordB = 341862;
// Seven 16-bit words from here end at 341864 + 14 = 341878, which is HudTablesMinimum. Tables
// placed past that point need a length check of their own.
constexpr std::uint64_t SevenWords = 341864;
constexpr std::uint64_t Result1Frames = 341880;
constexpr std::uint64_t Result1X = 341900;
constexpr std::uint64_t Result1Y = 341936;
constexpr std::uint64_t Result2Bytes = 341972; // frame, flag and kind, three bytes a record
constexpr std::uint64_t Result2X = 342056;
constexpr std::uint64_t Result2Y = 342112;
constexpr std::uint64_t Result3Frames = 342168;
constexpr std::uint64_t Result3X = 342176;
constexpr std::uint64_t Result3Y = 342192;
constexpr std::uint64_t FrameBytes = 342208;
constexpr std::uint64_t RingSlotFrames = 342212;
constexpr std::uint64_t RingSlotX = 342228; // 32-bit values, their low halves kept
constexpr std::uint64_t RingSlotY = 342292;
// End of the last table: 342292 plus 16 values of four bytes is 342356. It must move with
// RingSlotY or a change in the slot count, since ReadCommandRingTables checks the image against it
// before its unguarded reads.
constexpr std::uint64_t RingSlotsEnd = 342356;
} // namespace Offsets

// The pointers at 337472, 337476 and 337480 fill the three ring values in the order 0, 2, 1.
constexpr std::array<std::uint64_t, 3> RingValueEntries = {0, 8, 4};

// The help files are numbered from 1 in this directory; LoadBattleHud forms each number from its
// loop index plus one.
constexpr std::int32_t HelpDirectory = 35;
constexpr std::int32_t ResultFileDirectory = 18;
constexpr std::int32_t ResultFileNumber = 2;
constexpr std::int32_t ReleaseFileDirectory = 16;
constexpr std::int32_t ReleaseFileNumber = 4;
// The sheets' portrait frames: the texture catalogue uploads each portrait where frame F's first part
// shows it, and frames F + 1 and F + 2 show the same texels.
constexpr std::int32_t HudPortraitFrame = 97;
// Plays the part of HudPortraitFrame for the result sheet, so frames 252, 253 and 254 are the ones
// treated as portraits there.
constexpr std::int32_t ResultPortraitFrame = 252;

constexpr std::string_view LacksHudSections = "the battle data file lacks the HUD's sections";
constexpr std::string_view LacksResultSections =
    "the battle result's file lacks the result screen's sections";

// Sections of a sectioned file in the order asked; `missing` when any of them does not read.
template <std::size_t N>
TResult<std::array<FBytes, N>> ReadSections(FByteSpan file, const std::array<std::uint32_t, N>& numbers,
                                            std::string_view missing)
{
    // The result follows the order of `numbers`, not the order in the file, and callers pick
    // sections by that position. The first failing section ends the read, and its own error is
    // replaced by `missing`.
    std::array<FBytes, N> sections;
    for (std::size_t i = 0; i < N; ++i)
    {
        TResult<FBytes> section = ReadLzssSection(file, numbers[i]);
        if (!section)
            return FError(std::string(missing));
        sections[i] = std::move(*section);
    }
    return sections;
}

// The HUD sheet and its image list; the sheet's error, else the list's.
FOptionalError ParseHudSheet(FByteSpan sheetBytes, FByteSpan listBytes, FSpriteSheet& sheet,
                             std::vector<FVramImage>& images)
{
    // Both inputs are parsed into locals before either output is assigned, so an error leaves
    // `sheet` and `images` as they were.
    TResult<FSpriteSheet> parsed = FSpriteSheet::Parse(sheetBytes);
    if (!parsed)
        return std::move(parsed).Error();
    TResult<std::vector<FVramImage>> list = ReadImageList(listBytes);
    if (!list)
        return std::move(list).Error();
    sheet = std::move(*parsed);
    images = std::move(*list);
    return std::nullopt;
}

std::vector<FTextureRegion> SheetRegions(const FSpriteSheet& sheet)
{
    // BuildSpriteSheets takes a span of sheets; the single sheet is passed as a span of length
    // one, without copying it.
    return BuildSpriteSheets(std::span<const FSpriteSheet>(&sheet, 1));
}

bool MatchesFingerprint(FByteSpan bytes, const std::string& fingerprint)
{
    // The empty test comes first, so the default catalogue costs no hashing. The comparison is an
    // exact string match, so a fingerprint in upper-case hex would not match.
    return !fingerprint.empty() && Sha1ToHex(ComputeSha1(bytes)) == fingerprint;
}

// The offset of the `bytes` bytes that the pointer stored at image offset `entry` names.
std::optional<std::uint64_t> PointedBytes(FByteSpan program, std::uint64_t entry, std::uint64_t bytes)
{
    // Two steps can give none: the pointer's own four bytes do not read, or the bytes it names do
    // not resolve within the image. Callers may therefore load `bytes` bytes at the result without
    // another check.
    const std::optional<std::uint32_t> pointer = ReadU32Le(program, entry);
    return pointer ? BattleProgramOffset(program.size(), *pointer, bytes) : std::nullopt;
}

// Records of a byte column and two 16-bit columns; the caller has checked that the columns lie inside.
template <std::size_t N>
void ReadPlacements(FByteSpan program, std::uint64_t frames, std::uint64_t xs, std::uint64_t ys,
                    std::array<FHudPlacement6, N>& records)
{
    // The three columns are parallel: record k takes byte k of the first and 16-bit value k of the
    // others. For the last of 18 records in result group 1, y comes from 341936 + 34 = 341970 and
    // ends at 341972.
    for (std::size_t k = 0; k < N; ++k)
    {
        records[k].Frame = program[frames + k];
        records[k].Zero = 0;
        records[k].X = LoadI16Le(program.data() + xs + 2 * k);
        records[k].Y = LoadI16Le(program.data() + ys + 2 * k);
    }
}

// The key of the texels that the first part of a frame names, none for a frame without parts.
std::optional<TextureKey> FirstPartKey(const FSpriteSheet& sheet, std::int32_t frame)
{
    // Later parts of the frame are ignored: the key pairs the first part's texture page with its
    // palette, the form in which ForEachBattleHudCell compares it with the regions' keys.
    const std::span<const FSheetPart> parts = sheet.GetFrameParts(frame);
    if (parts.empty())
        return std::nullopt;
    return EncodeTextureKey(DecodeTexpageWordExtended(SheetPartTexpageWord(parts.front())),
                            DecodeClutWordExtended(SheetPartClutWord(parts.front())));
}

} // namespace

// The order is fixed by the word numbers in HudLayoutWord and by the rectangle ranges given in the
// header, so a value cannot be inserted or dropped without shifting all that follow. Words 27 to
// 30, for example, are the rectangle 208, 164, 80, 24.
const FHudLayoutWords DefaultHudLayoutWords = {200, 202, 99,  48,  152, 208, 56, 32,  218, 254, 140, 88,
                                               148, 252, 124, 72,  136, 56,  56, 28,  160, 172, 56,  32,
                                               44,  280, 112, 208, 164, 80,  24, 230, 192, 76,  24,  116,
                                               160, 172, 56,  132, 76,  156, 80, 28,  160, 80,  24};
// Among the window rectangles four words differ from the default set: the widths in words 29 and
// 45 grow from 80 to 94, and the x values in words 35 and 39 move right by 12, from 116 to 128 and
// from 132 to 144.
const FHudLayoutWords AlternativeHudLayoutWords = {196, 198, 97,  50,  154, 211, 55, 36,  216, 259, 151, 87,
                                                   160, 264, 136, 79,  148, 60,  60, 28,  160, 172, 56,  32,
                                                   44,  280, 112, 208, 164, 94,  24, 230, 192, 76,  24,  128,
                                                   160, 172, 56,  144, 76,  156, 80, 28,  160, 94,  24};
const FHudResultPositions DefaultHudResultPositions = {184, 192, 216, 224, 120, 120, 184, 90};
// Places 0 to 6 lie 8 further right than in the default set, while the name label, place 7, lies 5
// further left (85 against 90).
const FHudResultPositions AlternativeHudResultPositions = {192, 200, 224, 232, 128, 128, 192, 85};

// Treats three separate fields as one run of nine words: i = 2 reads SevenWords[0] and i = 8 reads
// SevenWords[6]. The index is signed, so negative values also reach the final 0.
std::uint16_t FBattleHudTables::PanelWord(std::int32_t i) const noexcept
{
    if (i == 0)
        return WordA;
    if (i == 1)
        return WordB;
    if (i >= 2 && i <= 8)
        return SevenWords[static_cast<std::size_t>(i - 2)];
    return 0;
}

// Runs in three stages: the required files, each of which ends the load with an error when it
// fails; the optional face and release check, whose failure leaves the defaults; and last the text
// overrides, which need the disc's tables in place.
TResult<FBattleHudData> LoadBattleHud(const FIso9660& disc, const FDiscFileIndex& index,
                                      const FBootExecutable& executable, const FBattleHudCatalogue& catalogue)
{
    TResult<FBytes> battleData = ReadGameFileSectors(disc, index, BattleDataDirectory, BattleDataFileNumber,
                                                     "the disc lacks the battle's data file");
    if (!battleData)
        return std::move(battleData).Error();
    TResult<FBytes> program = ReadBattleProgramImage(disc, index);
    if (!program)
        return std::move(program).Error();
    std::array<std::uint16_t, 32> textCluts{};
    const FByteSpan clutBytes = executable.View(FMesFont::TextClutsAddress, 2 * textCluts.size());
    // The size is compared before any load because the loop below reads all 64 bytes through a raw
    // pointer.
    if (clutBytes.size() != 2 * textCluts.size())
        return FError("the executable lacks the text's CLUTs");
    for (std::size_t i = 0; i < textCluts.size(); ++i)
        textCluts[i] = LoadU16Le(clutBytes.data() + 2 * i);

    // Creates the data object that the rest of this function fills in. It already holds the battle
    // messages and the items' help, which come from the battle data file rather than the help
    // directory.
    TResult<FBattleHudData> loaded = BuildHudData(*battleData, *program, textCluts, catalogue);
    if (!loaded)
        return loaded;
    FBattleHudData& data = *loaded;

    // Position in this array decides the file: the ethers' help is file 1, the gear ethers' file 2
    // and the specials' file 3. Reordering it would put texts under the wrong list.
    const std::array<FBytes*, 3> helps = {&data.EthersHelp, &data.GearEthersHelp, &data.SpecialsHelp};
    for (std::size_t k = 0; k < helps.size(); ++k)
    {
        TResult<FBytes> help =
            ReadGameFileSectors(disc, index, HelpDirectory, static_cast<std::int32_t>(k + 1),
                                "the disc lacks the battle lists' help");
        if (!help)
            return std::move(help).Error();
        *helps[k] = std::move(*help);
    }

    TResult<FBytes> resultFile = ReadGameFileSectors(disc, index, ResultFileDirectory, ResultFileNumber,
                                                     "the disc lacks the battle result's file");
    if (!resultFile)
        return std::move(resultFile).Error();
    // Fills the result sheet, its regions, pictures and portraits. The result positions are not
    // touched here; they stay at the default unless the release check below changes them.
    if (FOptionalError error = ReadResultScreenFile(data, *resultFile))
        return std::move(*error);

    // The persona's face is kept only when the HUD's small face can be made from it.
    if (TResult<FBytes> face = LoadPersonaFace(disc, index); face && LoadPersonaFaceSmall(*face))
        data.PersonaFace = std::move(*face);

    // The release check reads exactly as many bytes as the index gives for the file.
    const FDiscFileRecord* release = index.Find(ReleaseFileDirectory, ReleaseFileNumber);
    // The size must be above zero before it is cast to unsigned and used as the length to hash.
    // With an empty fingerprint the file is not read at all.
    if (release && release->Size > 0 && !catalogue.ReleaseFileFingerprint.empty())
    {
        const TResult<FBytes> bytes = ReadIndexedFileSectors(disc, *release);
        const auto size = static_cast<std::uint64_t>(release->Size);
        // The length test must precede first(size), which requires that many bytes. Bytes read
        // beyond the indexed size stay out of the hash. A failed read or a mismatch keeps the
        // default positions without failing the load.
        if (bytes && bytes->size() >= size &&
            MatchesFingerprint(FByteSpan(*bytes).first(size), catalogue.ReleaseFileFingerprint))
            data.ResultPositions = AlternativeHudResultPositions;
    }

    // The pairs hold pointers into `data`, so a rebuilt table replaces the disc's bytes in place.
    // The names are the keys handed to ResolveMessage.
    const std::array<std::pair<std::string_view, FBytes*>, 5> texts = {{
        {"battle", &data.BattleMessages},
        {"battle-help/items", &data.ItemsHelp},
        {"battle-help/ethers", &data.EthersHelp},
        {"battle-help/gear-ethers", &data.GearEthersHelp},
        {"battle-help/specials", &data.SpecialsHelp},
    }};
    // When no rebuilt table comes back, the bytes read from the disc remain as they are.
    for (const auto& [key, bytes] : texts)
        if (std::optional<FOverriddenTable> rebuilt =
                ResolveMessage(disc, key, *bytes, EOverrideFit::LargestOfTable))
            *bytes = std::move(rebuilt->TableBytes);
    return loaded;
}

TResult<FBattleHudData> BuildHudData(FByteSpan battleData, FByteSpan program,
                                     const std::array<std::uint16_t, 32>& textCluts,
                                     const FBattleHudCatalogue& catalogue)
{
    // The tables are read ahead of the sections, so if both inputs are bad the caller sees the
    // program's error.
    TResult<FBattleHudTables> tables = ReadHudProgramTables(program, catalogue);
    if (!tables)
        return std::move(tables).Error();
    // The numbers fix the positions used below: 0 the sheet, 1 its image list, 2 the portraits, 3
    // the battle messages, 4 the items' help. Section 16 stands last, so the list is not in
    // ascending order.
    TResult<std::array<FBytes, 5>> sections =
        ReadSections(battleData, std::array<std::uint32_t, 5>{1, 2, 36, 38, 16}, LacksHudSections);
    if (!sections)
        return std::move(sections).Error();
    FBattleHudData data;
    if (FOptionalError error = ParseHudSheet((*sections)[0], (*sections)[1], data.HudSheet, data.ImageList))
        return std::move(*error);
    // Built from the sheet after it has moved into `data`, so ParseHudSheet has to succeed first.
    data.HudSheetRegions = SheetRegions(data.HudSheet);
    data.PortraitPictures = std::move((*sections)[2]);
    data.BattleMessages = std::move((*sections)[3]);
    data.ItemsHelp = std::move((*sections)[4]);
    data.TextCluts = textCluts;
    data.Tables = std::move(*tables);
    data.ResultPositions = DefaultHudResultPositions;
    return data;
}

TResult<FBattleHudTables> ReadHudProgramTables(FByteSpan program, const FBattleHudCatalogue& catalogue)
{
    // Covers every raw read up to the ring tables: the position groups end at 341512, the six-byte
    // records at 341826 and the seven words at 341878. The ring and result tables lie or point
    // elsewhere and check for themselves.
    if (program.size() < HudTablesMinimum)
        return FError("the Battle program is too short to hold the HUD's tables");
    const std::uint8_t* bytes = program.data();
    FBattleHudTables tables;
    tables.WordA = LoadU16Le(bytes + Offsets::WordA);
    tables.WordB = LoadU16Le(bytes + Offsets::WordB);
    for (std::size_t k = 0; k < tables.SevenWords.size(); ++k)
        tables.SevenWords[k] = LoadU16Le(bytes + Offsets::SevenWords + 2 * k);
    // A group takes 48 bytes, two halves of twelve 16-bit values. The last value, g = 2, h = 1, k
    // = 11, is read at 341368 + 96 + 24 + 22 = 341510.
    for (std::size_t g = 0; g < tables.PositionGroups.size(); ++g)
        for (std::size_t h = 0; h < 2; ++h)
            for (std::size_t k = 0; k < 12; ++k)
                tables.PositionGroups[g][h][k] =
                    LoadI16Le(bytes + Offsets::PositionGroups + 48 * g + 24 * h + 2 * k);
    for (std::size_t r = 0; r < tables.SixByteRecords.size(); ++r)
        std::copy_n(bytes + Offsets::SixByteRecords + 6 * r, 6, tables.SixByteRecords[r].begin());

    if (!ReadCommandRingTables(program, tables))
        return FError("the Battle program's command ring tables run past it");
    if (!ReadResultScreenTables(program, tables))
        return FError("the Battle program is too short to hold the result screen's tables");
    // The hash covers the whole image, so one differing byte anywhere in it keeps the default
    // words.
    if (MatchesFingerprint(program, catalogue.ProgramFingerprint))
        tables.LayoutWords = AlternativeHudLayoutWords;
    return tables;
}

// On false, `tables` may already be partly filled. ReadHudProgramTables drops its local copy in
// that case; another caller must do likewise.
bool ReadCommandRingTables(FByteSpan program, FBattleHudTables& tables)
{
    for (std::size_t k = 0; k < tables.RingWords.size(); ++k)
    {
        // Four bytes are asked for because each pointer names a pair of 16-bit words, both loaded
        // below from the one checked offset.
        const std::optional<std::uint64_t> at = PointedBytes(program, Offsets::RingWordPointers + 4 * k, 4);
        if (!at)
            return false;
        tables.RingWords[k] = {LoadU16Le(program.data() + *at), LoadU16Le(program.data() + *at + 2)};
    }
    for (std::size_t k = 0; k < tables.RingLists.size(); ++k)
    {
        // ReadPointedRecordList takes the console address of the pointer, not a file offset, hence
        // the added base: for k = 0 it is 0x8006FAF0 + 341084 = 0x800C2F4C.
        std::optional<std::vector<FHudRingRecord>> list = ReadPointedRecordList(
            program, static_cast<std::uint32_t>(HudProgramBase + Offsets::RingListPointers + 4 * k));
        if (!list)
            return false;
        tables.RingLists[k] = std::move(*list);
    }
    for (std::size_t k = 0; k < tables.RingRecords.size(); ++k)
    {
        const std::optional<std::uint64_t> at = PointedBytes(program, Offsets::RingRecordPointers + 4 * k, 8);
        if (!at)
            return false;
        std::copy_n(program.begin() + static_cast<std::ptrdiff_t>(*at), 8, tables.RingRecords[k].begin());
    }
    for (std::size_t i = 0; i < RingValueEntries.size(); ++i)
    {
        const std::optional<std::uint64_t> at =
            PointedBytes(program, Offsets::RingValuePointers + RingValueEntries[i], 4);
        if (!at)
            return false;
        tables.RingValues[i] = LoadU32Le(program.data() + *at);
    }

    // Unlike the tables above, the slots and frame bytes are read at fixed offsets without
    // PointedBytes, so this one test guards all of them. The frame bytes end at 342212, well below
    // the limit.
    if (program.size() < Offsets::RingSlotsEnd)
        return false;
    for (std::size_t k = 0; k < tables.RingSlots.size(); ++k)
    {
        FHudPlacement6& slot = tables.RingSlots[k];
        slot.Frame = program[Offsets::RingSlotFrames + k];
        slot.Zero = 0;
        // The stride is four bytes but two are loaded. The values are little-endian, so the low
        // half is the first two bytes, taken as signed.
        slot.X = LoadI16Le(program.data() + Offsets::RingSlotX + 4 * k);
        slot.Y = LoadI16Le(program.data() + Offsets::RingSlotY + 4 * k);
    }
    std::copy_n(program.begin() + static_cast<std::ptrdiff_t>(Offsets::FrameBytes), 4,
                tables.FrameBytes.begin());
    return true;
}

bool ReadResultScreenTables(FByteSpan program, FBattleHudTables& tables)
{
    // The console checks the image's length column by column, for group 1, then 3, then 2: each group is
    // read once its last column's end lies inside.
    const std::uint64_t size = program.size();
    // The y column is the group's last, so its end, 341936 + 36 = 341972, also covers the frames
    // and x values before it.
    if (size < Offsets::Result1Y + 2 * tables.ResultGroup1.size())
        return false;
    ReadPlacements(program, Offsets::Result1Frames, Offsets::Result1X, Offsets::Result1Y,
                   tables.ResultGroup1);
    if (size < Offsets::Result3Y + 2 * tables.ResultGroup3.size())
        return false;
    ReadPlacements(program, Offsets::Result3Frames, Offsets::Result3X, Offsets::Result3Y,
                   tables.ResultGroup3);
    if (size < Offsets::Result2Y + 2 * tables.ResultGroup2.size())
        return false;
    for (std::size_t k = 0; k < tables.ResultGroup2.size(); ++k)
    {
        FHudPlacement8& record = tables.ResultGroup2[k];
        // Three bytes a record are packed without padding: record 26, the last, starts at 341972 +
        // 78 = 342050. The matching x and y lie in separate columns.
        const std::uint8_t* three = program.data() + Offsets::Result2Bytes + 3 * k;
        record.Frame = three[0];
        // Any nonzero byte becomes 1, so users can compare the flag with 1.
        record.Flag = three[1] != 0 ? 1 : 0;
        record.Kind = three[2];
        record.Zero = 0;
        record.X = LoadI16Le(program.data() + Offsets::Result2X + 2 * k);
        record.Y = LoadI16Le(program.data() + Offsets::Result2Y + 2 * k);
    }
    return true;
}

std::optional<std::vector<FHudRingRecord>> ReadPointedRecordList(FByteSpan program,
                                                                 std::uint32_t pointerAddress)
{
    const std::optional<std::uint64_t> entry = BattleProgramOffset(program.size(), pointerAddress, 4);
    if (!entry)
        return std::nullopt;
    const std::uint32_t pointer = LoadU32Le(program.data() + *entry);
    // A stored pointer below the image's base, such as zero, makes the read fail instead of giving
    // an empty list.
    if (pointer < HudProgramBase)
        return std::nullopt;
    // The walk's address grows in 64 bits, so it runs out of the image rather than wrapping into it.
    std::vector<FHudRingRecord> records;
    for (std::uint64_t address = pointer;; address += 8)
    {
        // Every step needs a full eight bytes, the end mark's included, so a list that reaches the
        // image's end without its mark gives none instead of the records collected so far.
        const std::optional<std::uint64_t> at = BattleProgramOffset(program.size(), address, 8);
        if (!at)
            return std::nullopt;
        FHudRingRecord record;
        for (std::size_t w = 0; w < record.Words.size(); ++w)
            record.Words[w] = LoadU16Le(program.data() + *at + 2 * w);
        // 0xFFFF in the first word ends the list and is not stored. A list that opens with it
        // gives an empty vector, which callers must keep apart from none, the failure.
        if (record.Words[0] == 0xFFFF)
            return records;
        records.push_back(record);
    }
}

FOptionalError ReadResultScreenFile(FBattleHudData& data, FByteSpan resultFile)
{
    TResult<std::array<FBytes, 3>> sections =
        ReadSections(resultFile, std::array<std::uint32_t, 3>{2, 3, 4}, LacksResultSections);
    if (!sections)
        return std::move(sections).Error();
    TResult<FSpriteSheet> sheet = FSpriteSheet::Parse((*sections)[0]);
    if (!sheet)
        return std::move(sheet).Error();
    TResult<std::vector<FVramImage>> pictures = ReadTimArchive((*sections)[1]);
    if (!pictures)
        return std::move(pictures).Error();
    // Nothing in `data` changes until all three sections have been read and both parses have
    // succeeded, so an error leaves it untouched. The regions are then built from the sheet in its
    // new home.
    data.ResultSheet = std::move(*sheet);
    data.ResultSheetRegions = SheetRegions(data.ResultSheet);
    data.ResultPictures = std::move(*pictures);
    data.ResultPortraits = std::move((*sections)[2]);
    return std::nullopt;
}

TResult<FBytes> ReadBattleHudFile(const FIso9660& disc, const FDiscFileIndex& index, std::int32_t directory,
                                  std::int32_t file)
{
    // One wording serves both files that ForEachBattleHudCell reads, so its error does not tell
    // which of them is lacking.
    return ReadGameFileSectors(disc, index, directory, file, "the disc lacks the battle HUD's files");
}

FOptionalError ForEachBattleHudCell(const FIso9660& disc, const FDiscFileIndex& index, bool resultScreen,
                                    const FBattleHudCellVisitor& visitor)
{
    TResult<FBytes> battleData = ReadBattleHudFile(disc, index, BattleDataDirectory, BattleDataFileNumber);
    if (!battleData)
        return std::move(battleData).Error();
    // Takes just what drawing needs, the sheet, its images and the portraits. The Battle program
    // and the texts are not read on this path.
    TResult<std::array<FBytes, 3>> sections =
        ReadSections(*battleData, std::array<std::uint32_t, 3>{1, 2, 36}, LacksHudSections);
    if (!sections)
        return std::move(sections).Error();
    FBattleHudData data;
    if (FOptionalError error = ParseHudSheet((*sections)[0], (*sections)[1], data.HudSheet, data.ImageList))
        return error;

    // Lives for this call alone and is changed between visits, so the visitor must take what it
    // needs from the reference before returning.
    const auto vram = std::make_unique<FVram>();
    for (const FVramImage& image : data.ImageList)
        vram->Upload(image);

    // The sheet, the portraits and the frame belong together, and the result branch swaps all
    // three. The pointer and the view refer to `data` or `sections`, which both outlive the loop.
    const FSpriteSheet* sheet = &data.HudSheet;
    FByteSpan pictures = (*sections)[2];
    std::int32_t frame = HudPortraitFrame;
    if (resultScreen)
    {
        TResult<FBytes> resultFile = ReadBattleHudFile(disc, index, ResultFileDirectory, ResultFileNumber);
        if (!resultFile)
            return std::move(resultFile).Error();
        if (FOptionalError error = ReadResultScreenFile(data, *resultFile))
            return error;
        // Uploaded over the HUD's images, not into empty memory, so whatever these pictures do not
        // cover still shows the HUD's.
        for (const FVramImage& image : data.ResultPictures)
            vram->Upload(image);
        sheet = &data.ResultSheet;
        pictures = data.ResultPortraits;
        frame = ResultPortraitFrame;
    }

    // The portrait frames' texels change with every portrait: they are visited once a portrait, the rest
    // of the sheet once.
    const std::array<std::optional<TextureKey>, 3> portraitKeys = {
        FirstPartKey(*sheet, frame), FirstPartKey(*sheet, frame + 1), FirstPartKey(*sheet, frame + 2)};
    const std::vector<FTextureRegion> regions = SheetRegions(*sheet);
    // A portrait frame without parts has an empty key, which equals no region's key, so it
    // excludes nothing here.
    for (const FTextureRegion& region : regions)
        if (std::find(portraitKeys.begin(), portraitKeys.end(), region.Key) == portraitKeys.end())
            visitor(*vram, region);

    const FSheetFrameInfo place = sheet->DescribeFrame(frame);
    // `at` advances only when a full picture remained, so it cannot pass the size and the unsigned
    // subtraction cannot wrap. With 2500 bytes, the pictures at 0 and 1120 are read and the last
    // 260 bytes ignored.
    for (std::size_t at = 0; pictures.size() - at >= HudPortraitBytes; at += HudPortraitBytes)
    {
        // An unreadable portrait ends the walk with its error, after the visitor has already
        // received the regions before it.
        TResult<FTimImage> portrait = ReadTimImage(pictures.subspan(at, HudPortraitBytes));
        if (!portrait)
            return std::move(portrait).Error();
        // The position stored in the TIM is replaced by the frame's own, so that every portrait
        // lands where the sheet looks for it. A picture without a CLUT is shown with the palette
        // already in place.
        if (portrait->Clut)
        {
            portrait->Clut->X = static_cast<std::uint16_t>(place.ClutX);
            portrait->Clut->Y = static_cast<std::uint16_t>(place.ClutY);
            vram->Upload(*portrait->Clut);
        }
        portrait->Picture.X = static_cast<std::uint16_t>(place.X);
        portrait->Picture.Y = static_cast<std::uint16_t>(place.Y);
        vram->Upload(portrait->Picture);
        // The first frame's key alone is tested, since the two frames after it show the same
        // texels and would repeat the picture. The visit must follow both uploads, and the next
        // portrait overwrites this one.
        for (const FTextureRegion& region : regions)
            if (portraitKeys[0] == region.Key)
                visitor(*vram, region);
    }
    return std::nullopt;
}

} // namespace Varnoth
