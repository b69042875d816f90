/*
 * Makes a battle HUD that runs without a disc. Small builders give sheet parts, portraits and
 * message tables, MakeHudData joins them into the HUD's data, and FHudFixture sets up font, rules
 * and scene bytes before it creates the HUD over them. After that a test changes the state or the
 * message tables and calls Frame to get a draw list. A piece that cannot be built or parsed throws
 * std::logic_error, so a broken fixture is not mistaken for a HUD failure.
 */
#include "tests/support/battlehud/HudFixture.h"

#include "core/text/MessageTable.h"
#include "tests/support/formats/TimWriter.h"
#include "tests/support/text/FontFixtures.h"
#include "tests/support/text/WindowFixtures.h"

#include <stdexcept>
#include <string>
#include <utility>

namespace Varnoth::Test
{
namespace
{

constexpr std::int32_t FirstPortraitFrame = 97;

} // namespace

FSheetPart HudGridPart(std::int32_t frame, std::int16_t pageX, std::int16_t clutY)
{
    FSheetPart part;
    // Frame 70 is column 6 of row 2, so u 48 and v 16. The 256 frames of a fixture sheet fill 256
    // x 64 texels, which at 4 bits is 64 x 64 words of video memory. The frame must not be
    // negative.
    part.U = static_cast<std::int16_t>((frame % 32) * 8);
    part.V = static_cast<std::int16_t>((frame / 32) * 8);
    part.Width = 8;
    part.Height = 8;
    part.PageX = pageX;
    part.PageY = 256;
    part.ClutY = clutY;
    return part;
}

FSheetPart HudPortraitPart(std::int32_t index, std::int16_t pageX, std::int16_t clutX, std::int16_t clutY)
{
    FSheetPart part;
    // Portraits lie side by side: the three of a sheet take u 0 to 71.
    part.U = static_cast<std::int16_t>(24 * index);
    part.Width = 24;
    part.Height = 24;
    part.PageX = pageX;
    part.PageY = 256;
    part.ClutX = clutX;
    part.ClutY = clutY;
    return part;
}

FSheetPart HudFixturePart(std::int32_t frame)
{
    // The portraits are picked out first, so grid cells 97 to 99 have no frame.
    if (frame >= FirstPortraitFrame && frame < FirstPortraitFrame + 3)
        return HudPortraitPart(frame - FirstPortraitFrame, 768, 0, 490);
    // Sixteen CLUT rows in turn let neighbouring frames be told apart by palette: frame 20 gets
    // row 484, frame 21 row 485. Row 490 is shared by the portraits and the grid frames with N %
    // 16 = 10.
    return HudGridPart(frame, 640, static_cast<std::int16_t>(480 + frame % 16));
}

std::vector<std::vector<FSheetPart>> MakeHudFixtureFrames()
{
    std::vector<std::vector<FSheetPart>> frames(HudFixtureFrameCount);
    for (std::int32_t frame = 0; frame < HudFixtureFrameCount; ++frame)
        frames[static_cast<std::size_t>(frame)].push_back(HudFixturePart(frame));
    return frames;
}

FBytes MakeHudPortraitPicture(std::uint8_t character, std::uint8_t colourIndex)
{
    FTimBlockSpec clut;
    clut.Width = 16;
    clut.Height = 1;
    // Entry 0 stays 0, which the console draws as transparent. The others carry the character in
    // the blue bits: character 2 has 0x0C01 to 0x0C0F. The remainder keeps the highest colour at
    // 0x7C0F, clear of bit 15, so characters 31 apart share their colours.
    for (std::uint16_t i = 0; i < 16; ++i)
        clut.Units.push_back(i == 0 ? 0 : static_cast<std::uint16_t>(0x0400 * (character % 31 + 1) + i));
    FTimBlockSpec picture;
    picture.Width = 6;
    picture.Height = 24;
    // A pixel has 4 bits, so only the low 4 of the index count: 17 gives 1.
    const std::vector<std::uint8_t> indices(24 * 24, static_cast<std::uint8_t>(colourIndex & 15));
    picture.Units = PackIndices4(indices, 24, 24);
    FBytes bytes = WriteTim(0x08, clut, picture);
    // Checked before the resize, which would otherwise cut a longer picture short without notice.
    if (bytes.size() > HudPortraitBytes)
        throw std::logic_error("a portrait picture does not fit its 1,120 bytes");
    bytes.resize(HudPortraitBytes, 0);
    return bytes;
}

FBytes MakeHudMessageTable(const std::vector<std::string>& texts)
{
    std::vector<FEncodedMessage> messages;
    for (const std::string& text : texts)
        messages.push_back({EncodeText(text), 20, 1});
    // Callers get plain bytes: a table that cannot be made throws here instead of passing on an
    // empty optional.
    std::optional<FBytes> table = MakeMessageTable(messages);
    if (!table)
        throw std::logic_error("the HUD fixture's message table does not fit");
    return std::move(*table);
}

FBytes MakeHudMessageTableSet(const std::map<std::int32_t, std::vector<std::string>>& replaced)
{
    std::vector<FBytes> tables = MakeTestNameTableList();
    std::vector<std::string> system;
    // A text's place in this list is its message number, so one added ahead of the labels would
    // move every label after it.
    for (int digit = 0; digit < 10; ++digit)
        system.push_back(std::to_string(digit));
    for (int i = 0; i <= 10; ++i)
        system.push_back("Label " + std::to_string(i));
    for (int i = 0; i <= 10; ++i)
        system.push_back("Other " + std::to_string(i));
    // Assigned, not appended: the test name tables must already reach number 18.
    tables[18] = MakeHudMessageTable(system);
    // Numbers past the end of the test name tables get two texts of their own, such as "T63 A" and
    // "T63 B" for table 63.
    for (int t = static_cast<int>(tables.size()); t < 64; ++t)
        tables.push_back(
            MakeHudMessageTable({"T" + std::to_string(t) + " A", "T" + std::to_string(t) + " B"}));
    // Applied last, so a replacement also wins over table 18 and its digits and labels. Numbers
    // outside the set are ignored.
    for (const auto& [table, texts] : replaced)
        if (table >= 0 && static_cast<std::size_t>(table) < tables.size())
            tables[static_cast<std::size_t>(table)] = MakeHudMessageTable(texts);
    return BuildNameTableSet(tables);
}

FBattleHudData MakeHudData(const FHudDataSpec& spec)
{
    std::vector<std::vector<FSheetPart>> frames = MakeHudFixtureFrames();
    // A replacement past the end makes the sheet longer: frame 300 gives 301 frames, with 256 to
    // 299 left without parts. Negative numbers are skipped, and the later of two entries for one
    // frame wins.
    for (const auto& [frame, parts] : spec.Frames)
    {
        if (frame < 0)
            continue;
        if (static_cast<std::size_t>(frame) >= frames.size())
            frames.resize(static_cast<std::size_t>(frame) + 1);
        frames[static_cast<std::size_t>(frame)] = parts;
    }
    const FBytes sheetFile = BuildSpriteSheetFile(frames);
    TResult<FSpriteSheet> sheet = FSpriteSheet::Parse(sheetFile);
    if (!sheet)
        throw std::logic_error("the HUD fixture's sheet does not parse");

    FBattleHudData data;
    data.HudSheet = std::move(*sheet);
    // Built from the sheet inside `data`, because the local one has been moved from by now.
    data.HudSheetRegions = BuildSpriteSheets(std::span<const FSpriteSheet>(&data.HudSheet, 1));
    // One image of the image list: a 4 x 2 block at (640, 256).
    FVramImage image;
    image.X = 640;
    image.Y = 256;
    image.Width = 4;
    image.Height = 2;
    image.Units = {1, 2, 3, 4, 5, 6, 7, 8};
    data.ImageList.push_back(image);
    for (std::int32_t c = 0; c < spec.PortraitCount; ++c)
    {
        const FBytes picture = MakeHudPortraitPicture(static_cast<std::uint8_t>(c));
        data.PortraitPictures.insert(data.PortraitPictures.end(), picture.begin(), picture.end());
    }
    // The result screen: its sheet is the same grid at page (576, 256) with CLUTs (0, 464 + N % 8), its
    // faces (frames 252-254) 24 x 24 at page (512, 256); one picture (a 2 x 1 block at (576, 240)) and
    // the characters' face pictures.
    std::vector<std::vector<FSheetPart>> resultFrames(HudFixtureFrameCount);
    // The replacements in spec.Frames apply to the HUD sheet alone and do not reach this one.
    for (std::int32_t frame = 0; frame < HudFixtureFrameCount; ++frame)
        resultFrames[static_cast<std::size_t>(frame)].push_back(
            frame >= HudFixtureFirstResultFace && frame < HudFixtureFirstResultFace + 3
                ? HudPortraitPart(frame - HudFixtureFirstResultFace, 512, 0, 463)
                : HudGridPart(frame, 576, static_cast<std::int16_t>(464 + frame % 8)));
    TResult<FSpriteSheet> resultSheet = FSpriteSheet::Parse(BuildSpriteSheetFile(resultFrames));
    if (!resultSheet)
        throw std::logic_error("the HUD fixture's result sheet does not parse");
    data.ResultSheet = std::move(*resultSheet);
    FVramImage resultPicture;
    resultPicture.X = 576;
    resultPicture.Y = 240;
    resultPicture.Width = 2;
    resultPicture.Height = 1;
    resultPicture.Units = {0x1234, 0x5678};
    data.ResultPictures.push_back(resultPicture);
    for (std::int32_t c = 0; c < spec.PortraitCount; ++c)
    {
        // Index 2 instead of the default 1 sets the result faces apart from the HUD's portraits:
        // character 0 shows 0x0402 here and 0x0401 there.
        const FBytes picture = MakeHudPortraitPicture(static_cast<std::uint8_t>(c), 2);
        data.ResultPortraits.insert(data.ResultPortraits.end(), picture.begin(), picture.end());
    }
    data.BattleMessages = MakeHudMessageTable(spec.BattleMessages);
    data.ItemsHelp = MakeHudMessageTable({"Item help 0", "Item help 1"});
    data.EthersHelp = MakeHudMessageTable({"Ether help 0", "Ether help 1"});
    data.GearEthersHelp = MakeHudMessageTable({"Gear help 0", "Gear help 1"});
    data.SpecialsHelp = MakeHudMessageTable({"Special help 0", "Special help 1"});
    // 0x0421 is 1 in each of the three 5-bit channels, so the colours form a grey ramp with bit 15
    // set: 0x8000, 0x8421 and so on, up to 0xFFFF for i = 31.
    for (std::size_t i = 0; i < data.TextCluts.size(); ++i)
        data.TextCluts[i] = static_cast<std::uint16_t>(0x8000 | (i * 0x0421));
    // Panel words 10, 20, ... 90 (word A, word B, the seven words).
    data.Tables.WordA = 10;
    data.Tables.WordB = 20;
    for (std::size_t i = 0; i < data.Tables.SevenWords.size(); ++i)
        data.Tables.SevenWords[i] = static_cast<std::uint16_t>(30 + 10 * i);
    return data;
}

FHudFixture::FHudFixture(std::array<std::uint8_t, 3> party, const FHudDataSpec& spec, bool begin)
    : Data(MakeHudData(spec))
{
    TResult<FMesFont> font = MakeTestFont({});
    if (!font)
        throw std::logic_error("the HUD fixture's font does not load");
    TResult<FMessageTableSet> tables = FMessageTableSet::Parse(MakeHudMessageTableSet());
    if (!tables)
        throw std::logic_error("the HUD fixture's message tables do not parse");
    // The tables go in before the font moves to its member, so Font is complete when the text
    // links are taken from it.
    font->SetNameTables(std::move(*tables));
    Font.emplace(std::move(*font));

    FBattleRulesState& rules = Rules.Rules();
    for (std::uint8_t slot = 0; slot < 3; ++slot)
    {
        // An empty slot is marked in the party and is not placed in the rules.
        if (party[slot] == NoCharacter)
        {
            rules.PartyMembers[slot] = NoCharacter;
            continue;
        }
        // The character is written after Place, so the number from `party` stands whatever Place
        // sets.
        Rules.Place(slot);
        rules.PartyMembers[slot] = party[slot];
    }
    // The scene file: 48 bytes, the table's offset at byte 48, the table from byte 64.
    SceneBytes.assign(64, 0);
    // One byte is enough for the offset 64. It must equal the length assigned above, since the
    // table is appended there.
    SceneBytes[48] = 64;
    const FBytes table = MakeHudMessageTable({"Scene 0", "Scene 1", "Scene 2", "Scene 3"});
    SceneBytes.insert(SceneBytes.end(), table.begin(), table.end());
    // Done after the insert, so that the rules get the table too and not just the 64 bytes before
    // it.
    rules.SceneBytes = SceneBytes;

    // Holds the addresses of the font and its table set, so Font must be filled before this line.
    const FHudTextLinks text{&*Font, &Font->NameTables(), nullptr};
    Hud = std::make_unique<FBattleHud>(Data, text, Options, nullptr, nullptr);
    if (begin)
        Begin();
}

void FHudFixture::SetMessageTable(std::int32_t table, const std::vector<std::string>& texts)
{
    // Replacements add up: the whole set is built again from this map, so tables replaced by
    // earlier calls keep their texts, and a second call for the same table overrides the first.
    ReplacedTables[table] = texts;
    TResult<FMessageTableSet> tables = FMessageTableSet::Parse(MakeHudMessageTableSet(ReplacedTables));
    if (!tables)
        throw std::logic_error("the HUD fixture's message tables do not parse");
    Font->SetNameTables(std::move(*tables));
}

void FHudFixture::Begin()
{
    // The rules and the video memory are passed as they stand; neither is reset here.
    Hud->Begin(&Rules.Rules(), Vram);
}

const FBattleHudQuads& FHudFixture::Frame(std::uint8_t panelsOff)
{
    // The flag flips on every call, before the list is built, so two calls in a row build with
    // opposite flags. Both return the same List, so copy the first result to compare them.
    Hud->ToggleFlag();
    Hud->BuildDrawList(List, panelsOff);
    return List;
}

} // namespace Varnoth::Test
