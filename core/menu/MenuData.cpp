#include "core/menu/MenuData.h"

#include "core/assets/ModFileMap.h"
#include "core/base/Checksums.h"
#include "core/disc/BootExecutable.h"
#include "core/disc/DiscFileIndex.h"
#include "core/disc/GameFile.h"
#include "core/disc/Iso9660.h"
#include "core/formats/SectionedFile.h"
#include "core/kernel/ChapterTitles.h"
#include "core/menu/MenuSheetEdits.h"
#include "core/state/EquipmentTables.h"
#include "core/state/PersonaFace.h"
#include "core/text/MesFont.h"
#include "core/text/MessageOverrides.h"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>

namespace Varnoth
{

namespace
{

// The sections of Menu file 1.
namespace ArchiveSection
{
constexpr std::uint32_t SaveIcon = 1;
constexpr std::uint32_t Pictures = 2;
constexpr std::uint32_t Sheet = 3;
constexpr std::uint32_t Texts = 4;
constexpr std::uint32_t Portraits = 5;
constexpr std::uint32_t NameEntry = 6;
constexpr std::uint32_t ShopStock = 7;
constexpr std::uint32_t GearShopStock = 8;
} // namespace ArchiveSection

// The sections of Menu file 2 that are not read through another reader.
namespace GameDataSection
{
constexpr std::uint32_t First = 1;
constexpr std::uint32_t FirstCharacterCommands = 4;
constexpr std::uint32_t FirstGearCommands = 23;
constexpr std::uint32_t Other = 43;
constexpr std::uint32_t Growth = 44;
} // namespace GameDataSection

// The section of Menu file 2 that each screen text comes from, in text order.
constexpr std::array<std::uint32_t, MenuFiles::ScreenTextCount> ScreenTextSections = {
    15, 16, 21, 22, 53, 54, 55, 56, 40, 41, 42, 51, 52, 48, 49, 50, 45, 46, 47};

constexpr std::size_t FontColourBytes = 64;
constexpr std::size_t SaveIconColours = 16;
constexpr std::size_t SaveIconWords = 64;

// The name of the text overrides' table that replaces the menu's own message table.
constexpr std::string_view MenuTextTable = "menu";
constexpr std::string_view ScreenTextTablePrefix = "menu-help/";

// A section, or the reader's fault behind the given words.
TResult<FBytes> ReadSection(FByteSpan file, std::uint32_t section, std::string_view fault = {})
{
    TResult<FBytes> bytes = ReadLzssSection(file, section);
    if (!bytes && !fault.empty())
        return MakeError(fault, bytes.Error());
    return bytes;
}

// The save icon's 16 colours and 64 pixel words, each as two bytes, low byte first.
TResult<bool> ReadSaveIconInto(FByteSpan archive, FMenuData& data)
{
    TResult<FBytes> section =
        ReadSection(archive, ArchiveSection::SaveIcon, "the save icon cannot be read: ");
    if (!section)
        return std::move(section).Error();
    const TResult<FTimImage> tim = ReadTimImage(*section);
    if (!tim || !tim->Clut || tim->Clut->Units.size() < SaveIconColours ||
        tim->Picture.Units.size() < SaveIconWords)
        return FError("the save icon is not a 16-colour TIM of 16 x 16 pixels");
    std::copy_n(tim->Clut->Units.begin(), SaveIconColours, data.SaveIconClut.begin());
    for (std::size_t w = 0; w < SaveIconWords; ++w)
        StoreU16Le(data.SaveIconPixels.data() + 2 * w, tim->Picture.Units[w]);
    return true;
}

// Sections first, first + 1, ... into the tables, each fault behind the given words.
template <std::size_t N>
TResult<bool> ReadSectionRun(FByteSpan file, std::uint32_t first, std::string_view fault,
                             std::array<FBytes, N>& tables)
{
    for (std::size_t i = 0; i < N; ++i)
    {
        TResult<FBytes> section = ReadSection(file, first + static_cast<std::uint32_t>(i), fault);
        if (!section)
            return std::move(section).Error();
        tables[i] = std::move(*section);
    }
    return true;
}

// The SHA-1 of the menu program's first S bytes, S its recorded size, as lower-case hexadecimal; none
// without a record or when the record claims more bytes than are held.
std::optional<std::string> MenuProgramDigest(const FDiscFileIndex& index, FByteSpan menuProgram)
{
    const FDiscFileRecord* record = index.Find(MenuFiles::Directory, MenuFiles::Program);
    if (!record || record->Size < 0 || static_cast<std::uint64_t>(record->Size) > menuProgram.size())
        return std::nullopt;
    return Sha1ToHex(ComputeSha1(menuProgram.first(static_cast<std::size_t>(record->Size))));
}

// Replaces one table by its text overrides. Rebuilt bytes that make no message table keep the disc's
// table, and the parser's complaint goes to the overrides' warnings.
void OverrideTable(const FIso9660& disc, std::string_view tableName, FBytes& bytes,
                   std::optional<FMessageTable>& table)
{
    std::optional<FOverriddenTable> rebuilt =
        ResolveMessage(disc, tableName, bytes, EOverrideFit::LargestOfTable);
    if (!rebuilt)
        return;
    FBytes replacement = std::move(rebuilt->TableBytes);
    TResult<FMessageTable> parsed = FMessageTable::Parse(replacement);
    if (!parsed)
    {
        const std::int32_t first = rebuilt->Replaced.empty() ? 0 : rebuilt->Replaced.front();
        FMessageOverrides::Warn(
            disc.GetExternalText(), tableName, first,
            JoinText("makes its table unreadable (", parsed.Error(), "): the disc's table is kept"));
        return;
    }
    // A swap keeps each buffer where it is, so the view now lies over the record's own bytes.
    bytes.swap(replacement);
    table.emplace(std::move(*parsed));
}

// The sheet's second pass: the disc's composed word, else the known art of frame 316, else the word
// drawn with the message font; a font that does not load leaves the first pass's frames.
void FinishOptionsWord(FMenuData& data, const FIso9660& disc, const FDiscFileIndex& index,
                       const FBootExecutable& executable, const FMenuCatalogue& catalogue)
{
    if (HasComposedOptionsWord(data.Sheet, data.Images, catalogue))
        return;
    if (ApplyKnownOptionsFrames(data.Sheet, data.MainTables, data.Images, catalogue))
        return;
    const TResult<FMesFont> font = LoadMessageFont(disc, index, executable);
    if (font)
        DrawOptionsWord(data.Sheet, data.MainTables, *font, data.Images);
}

// The tables of the Menu modules 6, 8, 9 and 10, in that order; the gear shop's module is handed back, for
// its gears' table.
TResult<FBytes> ReadModuleTables(const FIso9660& disc, const FDiscFileIndex& index, FMenuData& data)
{
    TResult<FBytes> memberChange = ReadMenuFile(disc, index, MenuFiles::MemberChange);
    if (!memberChange)
        return std::move(memberChange).Error();
    TResult<FMemberChangeTables> memberTables = ReadMemberChangeModuleTables(*memberChange);
    if (!memberTables)
        return std::move(memberTables).Error();
    data.MemberChangeTables = *memberTables;

    TResult<FBytes> enterName = ReadMenuFile(disc, index, MenuFiles::EnterName);
    if (!enterName)
        return std::move(enterName).Error();
    TResult<FEnterNameTables> enterTables = ReadEnterNameModuleTables(*enterName);
    if (!enterTables)
        return std::move(enterTables).Error();
    data.EnterNameTable = std::move(enterTables->Table);
    data.EnterNameWord = enterTables->Word;

    TResult<FBytes> shop = ReadMenuFile(disc, index, MenuFiles::Shop);
    if (!shop)
        return std::move(shop).Error();
    TResult<FShopTables> shopTables = ReadShopModuleTables(*shop);
    if (!shopTables)
        return std::move(shopTables).Error();
    data.ShopTables = *shopTables;

    TResult<FBytes> gearShop = ReadMenuFile(disc, index, MenuFiles::GearShop);
    if (!gearShop)
        return std::move(gearShop).Error();
    TResult<FGearShopTables> gearShopTables = ReadGearShopModuleTables(*gearShop);
    if (!gearShopTables)
        return std::move(gearShopTables).Error();
    data.GearShopTables = *gearShopTables;
    return gearShop;
}

} // namespace

FMenuData::FMenuData() = default;

FByteSpan FMenuData::FindSaveLocationName(std::uint16_t key) const noexcept
{
    if (SaveLocationNames.empty())
        return {};
    for (const FSaveLocationName& name : SaveLocationNames)
        if (name.Key > key)
            return name.Text;
    return SaveLocationNames.front().Text;
}

FByteSpan FMenuData::GetRecordTableA(std::uint32_t n) const noexcept
{
    return n < GearCommands.size() ? FByteSpan(GearCommands[n]) : FByteSpan();
}

FByteSpan FMenuData::GetRecordTableB(std::uint32_t n) const noexcept
{
    return n < CharacterCommands.size() ? FByteSpan(CharacterCommands[n]) : FByteSpan();
}

FByteSpan FMenuData::GetPortrait(std::uint32_t n) const noexcept
{
    const std::uint64_t at = std::uint64_t{n} * MenuFiles::PortraitBytes;
    if (n >= MenuFiles::PortraitCount || !RangeInside(Portraits.size(), at, MenuFiles::PortraitBytes))
        return {};
    return FByteSpan(Portraits).subspan(static_cast<std::size_t>(at), MenuFiles::PortraitBytes);
}

// Callers keep the low byte below 19; the bytes 19 to 255 name no text and give the section of text 0,
// so that no index reaches past the table.
std::uint32_t GetMenuTextId(std::uint32_t i) noexcept
{
    const std::uint32_t text = i & 0xFF;
    return ScreenTextSections[text < ScreenTextSections.size() ? text : 0];
}

TResult<FBytes> ReadMenuFile(const FIso9660& disc, const FDiscFileIndex& index, std::int32_t file)
{
    return ReadGameFileSectors(disc, index, MenuFiles::Directory, file, MenuFilesMissing);
}

TResult<std::vector<FVramImage>> ReadMenuArchivePictures(FByteSpan section)
{
    if (section.size() < 4)
        return FError("the Menu's TIM archive is too short");
    const std::uint32_t count = LoadU32Le(section.data());
    if (4 * (std::uint64_t{count} + 1) > section.size())
        return FError("the Menu's TIM archive is too short");
    for (std::uint32_t k = count; k-- > 0;)
    {
        const std::uint32_t offset = LoadU32Le(section.data() + 4 * (std::size_t{k} + 1)) & ~std::uint32_t{3};
        if (offset >= section.size())
            return FError("a TIM of the Menu's archive starts past its end");
    }
    // The reading itself, last TIM to first and each CLUT before its pixels, is the archive reader's,
    // which also bounds the units that repeated offsets could copy.
    return ReadTimArchive(section);
}

TResult<FMenuData> ReadMenuArchive(FByteSpan archive, FByteSpan menuProgram,
                                   const std::array<std::uint16_t, 32>& fontColours, FByteSpan gameData)
{
    FMenuData data;

    // 5: the pictures.
    TResult<FBytes> pictures = ReadSection(archive, ArchiveSection::Pictures);
    if (!pictures)
        return std::move(pictures).Error();
    TResult<std::vector<FVramImage>> images = ReadMenuArchivePictures(*pictures);
    if (!images)
        return std::move(images).Error();
    data.Images = std::move(*images);

    // 6: the sprite sheet.
    TResult<FBytes> sheetBytes = ReadSection(archive, ArchiveSection::Sheet);
    if (!sheetBytes)
        return std::move(sheetBytes).Error();
    TResult<FSpriteSheet> sheet = FSpriteSheet::Parse(*sheetBytes);
    if (!sheet)
        return std::move(sheet).Error();
    data.Sheet = std::move(*sheet);

    // 7: the menu's message table, viewed over the record's own bytes.
    TResult<FBytes> texts = ReadSection(archive, ArchiveSection::Texts);
    if (!texts)
        return std::move(texts).Error();
    data.MenuTextBytes = std::move(*texts);
    TResult<FMessageTable> menuTexts = FMessageTable::Parse(data.MenuTextBytes);
    if (!menuTexts)
        return std::move(menuTexts).Error();
    data.MenuTexts.emplace(std::move(*menuTexts));

    // 8: the portraits.
    TResult<FBytes> portraits = ReadSection(archive, ArchiveSection::Portraits);
    if (!portraits)
        return std::move(portraits).Error();
    if (portraits->size() < MenuFiles::PortraitCount * MenuFiles::PortraitBytes)
        return FError("the Menu's portraits are too short");
    data.Portraits = std::move(*portraits);

    // 9: the name entry table.
    TResult<FBytes> nameEntry =
        ReadSection(archive, ArchiveSection::NameEntry, "the Menu's name entry table cannot be read: ");
    if (!nameEntry)
        return std::move(nameEntry).Error();
    data.NameEntryTable = std::move(*nameEntry);

    // 10: the save icon.
    if (TResult<bool> icon = ReadSaveIconInto(archive, data); !icon)
        return std::move(icon).Error();

    // 11: the stocks.
    TResult<FBytes> shopStock =
        ReadSection(archive, ArchiveSection::ShopStock, "the shops' stock cannot be read: ");
    if (!shopStock)
        return std::move(shopStock).Error();
    data.ShopStock = std::move(*shopStock);
    TResult<FBytes> gearShopStock =
        ReadSection(archive, ArchiveSection::GearShopStock, "the gear shops' stock cannot be read: ");
    if (!gearShopStock)
        return std::move(gearShopStock).Error();
    data.GearShopStock = std::move(*gearShopStock);

    // 12 and 13: the main tables, then the sheet's first pass, which reads them.
    TResult<FMenuModuleTables> mainTables = ReadMenuModuleTables(menuProgram);
    if (!mainTables)
        return std::move(mainTables).Error();
    data.MainTables = *mainTables;
    EditMenuSheet(data.Sheet, data.MainTables);

    // 14: the font colours.
    data.FontColours = fontColours;

    // 15: the equipment.
    TResult<FEquipmentTables> equipment = ReadEquipmentTables(gameData);
    if (!equipment)
        return std::move(equipment).Error();
    data.Weapons = std::move(equipment->Weapons);
    data.Accessories = std::move(equipment->Accessories);

    // 16: the characters' commands.
    if (TResult<bool> read =
            ReadSectionRun(gameData, GameDataSection::FirstCharacterCommands,
                           "the characters' commands cannot be read: ", data.CharacterCommands);
        !read)
        return std::move(read).Error();

    // 17: the growth table.
    TResult<FBytes> growth =
        ReadSection(gameData, GameDataSection::Growth, "the growth table cannot be read: ");
    if (!growth)
        return std::move(growth).Error();
    data.GrowthTable = std::move(*growth);

    // 18: the gear part tables and the pilots.
    TResult<FGearPartTables> gearParts = ListGearPilots(gameData, menuProgram);
    if (!gearParts)
        return std::move(gearParts).Error();
    data.GearParts = std::move(*gearParts);

    // 19: the game's data file's sections 1 and 43.
    TResult<FBytes> first =
        ReadSection(gameData, GameDataSection::First, "the game's data file cannot be read: ");
    if (!first)
        return std::move(first).Error();
    data.GameDataFile1 = std::move(*first);
    TResult<FBytes> other =
        ReadSection(gameData, GameDataSection::Other, "the game's data file cannot be read: ");
    if (!other)
        return std::move(other).Error();
    data.GameDataFile43 = std::move(*other);

    // 20: the gears' commands.
    if (TResult<bool> read = ReadSectionRun(gameData, GameDataSection::FirstGearCommands,
                                            "the gears' commands cannot be read: ", data.GearCommands);
        !read)
        return std::move(read).Error();

    // 21: the screen texts, each viewed over the record's own bytes.
    for (std::size_t i = 0; i < MenuFiles::ScreenTextCount; ++i)
    {
        TResult<FBytes> screenText =
            ReadSection(gameData, ScreenTextSections[i], "the screens' texts cannot be read: ");
        if (!screenText)
            return std::move(screenText).Error();
        data.ScreenTextBytes[i] = std::move(*screenText);
        TResult<FMessageTable> table = FMessageTable::Parse(data.ScreenTextBytes[i]);
        if (!table)
            return std::move(table).Error();
        data.ScreenTexts[i].emplace(std::move(*table));
    }
    return data;
}

bool MatchesMenuProgramDigest(const FDiscFileIndex& index, FByteSpan menuProgram, std::string_view digest)
{
    if (digest.empty())
        return false;
    const std::optional<std::string> actual = MenuProgramDigest(index, menuProgram);
    return actual && *actual == digest;
}

std::vector<FSaveLocationName> ReadSaveLocationNames(FByteSpan menuProgram)
{
    if (menuProgram.size() < MenuFiles::SaveLocationTextsAt)
        return {};
    std::vector<FSaveLocationName> names;
    names.reserve(MenuFiles::SaveLocationCount);
    for (std::size_t i = 0; i < MenuFiles::SaveLocationCount; ++i)
    {
        const std::size_t offset = LoadU16Le(menuProgram.data() + MenuFiles::SaveLocationOffsetsAt + 2 * i);
        const std::size_t start = std::min(MenuFiles::SaveLocationTextsAt + offset, menuProgram.size());
        const auto end = std::find(menuProgram.begin() + static_cast<std::ptrdiff_t>(start),
                                   menuProgram.end(), std::uint8_t{0});
        if (end == menuProgram.end())
            return {};
        FSaveLocationName name;
        name.Key = LoadU16Le(menuProgram.data() + MenuFiles::SaveLocationKeysAt + 2 * i);
        name.Text.assign(menuProgram.begin() + static_cast<std::ptrdiff_t>(start), end + 1);
        names.push_back(std::move(name));
    }
    return names;
}

void ApplyMenuTextOverrides(FMenuData& data, const FIso9660& disc)
{
    OverrideTable(disc, MenuTextTable, data.MenuTextBytes, data.MenuTexts);
    for (std::size_t i = 0; i < MenuFiles::ScreenTextCount; ++i)
        OverrideTable(disc, JoinText(ScreenTextTablePrefix, ScreenTextSections[i]), data.ScreenTextBytes[i],
                      data.ScreenTexts[i]);
}

TResult<FMenuData> LoadMenuData(const FIso9660& disc, const FDiscFileIndex& index,
                                const FBootExecutable& executable, const FMenuCatalogue& catalogue)
{
    // 1 to 3: the archive, the menu program and the game data file.
    TResult<FBytes> archive = ReadMenuFile(disc, index, MenuFiles::Archive);
    if (!archive)
        return std::move(archive).Error();
    TResult<FBytes> program = ReadMenuFile(disc, index, MenuFiles::Program);
    if (!program)
        return std::move(program).Error();
    TResult<FBytes> gameData = ReadMenuFile(disc, index, MenuFiles::GameData);
    if (!gameData)
        return std::move(gameData).Error();

    // 4: the message font's colours.
    const FByteSpan colourBytes = executable.View(MenuFiles::FontColoursAddress, FontColourBytes);
    if (colourBytes.size() < FontColourBytes)
        return FError("the kernel lacks the message font's colours");
    std::array<std::uint16_t, 32> fontColours{};
    for (std::size_t i = 0; i < fontColours.size(); ++i)
        fontColours[i] = LoadU16Le(colourBytes.data() + 2 * i);

    // 5 to 21.
    TResult<FMenuData> read = ReadMenuArchive(*archive, *program, fontColours, *gameData);
    if (!read)
        return std::move(read).Error();
    FMenuData data = std::move(*read);

    // 22: the mod's rebalanced-party option.
    const auto modMap = std::dynamic_pointer_cast<const FModFileMap>(disc.GetModFiles());
    data.GearParts.ModFlag = modMap ? modMap->GetRebalancedPartyOption() : std::uint8_t{0};

    // 23 and 24: which build of the menu program, and its save places when it is the first. The digest
    // is taken once for both, and not at all when no build is known.
    const bool anyKnown = !catalogue.MenuProgramDigestA.empty() || !catalogue.MenuProgramDigestB.empty();
    const std::optional<std::string> digest =
        anyKnown ? MenuProgramDigest(index, *program) : std::optional<std::string>();
    const auto matches = [&](const std::string& known)
    { return digest && !known.empty() && *digest == known; };
    data.IsMenuProgramA = matches(catalogue.MenuProgramDigestA);
    data.IsKnownMenuProgram = data.IsMenuProgramA || matches(catalogue.MenuProgramDigestB);
    if (data.IsMenuProgramA)
        data.SaveLocationNames = ReadSaveLocationNames(*program);

    // 25 and 26.
    FinishOptionsWord(data, disc, index, executable, catalogue);
    ApplyMenuTextOverrides(data, disc);

    // 27 to 31: the modules' tables and the gear shop's gears, read from the module already in hand (the
    // same sectors that ReadGearShopTable would read again).
    TResult<FBytes> gearShopModule = ReadModuleTables(disc, index, data);
    if (!gearShopModule)
        return std::move(gearShopModule).Error();
    TResult<FGearShopTable> gearShopGears = ParseGearShopTable(*gearShopModule);
    if (!gearShopGears)
        return std::move(gearShopGears).Error();
    data.GearShopGears = *gearShopGears;

    // 32: the chapter titles, cut to the file's recorded size.
    TResult<FBytes> chapters = ReadGameFileSectors(disc, index, MenuFiles::ChapterDirectory,
                                                   MenuFiles::ChapterFile, SaveSpotsMissing);
    if (!chapters)
        return std::move(chapters).Error();
    if (const FDiscFileRecord* record = index.Find(MenuFiles::ChapterDirectory, MenuFiles::ChapterFile))
        chapters->resize(std::min(chapters->size(), static_cast<std::size_t>(std::max(record->Size, 0))));
    data.ChapterTitles = ParseChapterTitles(disc, *chapters);

    // 33: the arctangent table.
    TResult<FArctangentTable> arctangents = ReadArctangentTable(executable);
    if (!arctangents)
        return std::move(arctangents).Error();
    data.ArctangentTable = *arctangents;

    // 34: the persona's face, kept only when the battle HUD's small face can be made of it.
    if (TResult<FBytes> face = LoadPersonaFace(disc, index); face && LoadPersonaFaceSmall(*face))
        data.PersonaFace = std::move(*face);

    return data;
}

} // namespace Varnoth
