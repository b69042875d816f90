/*
 * Packs keyed RGBA pictures into sheets, draws those sheets, and turns their rectangles into text
 * lines and back. LayOutTextureSheets decides the rectangles, and ComposeTextureSheetImage then
 * copies the pixels to them. Both settle a repeated key on its first pair, so they belong together
 * on the same span of pictures. WriteTextureSheetIndex prints the rectangles and
 * ReadTextureSheetIndex parses them back, checking bounds but not whether pictures overlap. No
 * state outlives a call; within one layout, the running position lives in a single FShelf.
 */
#include "core/assets/TextureSheet.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstring>
#include <string_view>
#include <system_error>
#include <unordered_set>

namespace Varnoth
{

namespace
{

// Rows of a sheet are at most this wide; a wider picture gets a row of its own.
constexpr std::int32_t ShelfWidth = 256;

// The leading "#" makes the reader skip this line, and the closing line feed is needed because the
// writer appends the "sheet" line directly behind it.
constexpr std::string_view IndexComment =
    "# The pictures of the PNG beside this file: each one's key, then its x, y, width and height.\n";

// These texts follow "line N" in the reader's errors, hence the leading colon.
constexpr const char* SheetLineFault = ": a sheet starts with \"sheet\", its width and its height";
constexpr const char* PictureLineFault = ": a picture is its key, x, y, width and height";
constexpr const char* OutsideFault = ": the picture lies outside the sheet";

// The shelf state of the sheet being filled.
struct FShelf
{
    FTextureSheet Sheet;
    // Where the next picture of the row would start, gap included; it is 0 only while the sheet is
    // still empty.
    std::int32_t X = 0;
    std::int32_t Y = 0;
    // Height of the tallest picture in the current row. Place only ever raises it, so the layout
    // sets it back to 0 when it opens a new row.
    std::int32_t RowHeight = 0;

    // The sheet grows to the far edges of its pictures, without the gap: a 100 x 50 picture at 0,
    // 0 gives a 100 x 50 sheet and leaves X at 101.
    void Place(std::uint64_t key, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height)
    {
        Sheet.Pictures.push_back({key, x, y, width, height});
        Sheet.Width = std::max(Sheet.Width, x + width);
        Sheet.Height = std::max(Sheet.Height, y + height);
        X = x + width + 1;
        Y = y;
        RowHeight = std::max(RowHeight, height);
    }
};

void AppendNumber(std::string& out, std::int64_t value)
{
    // The longest 64-bit value, with its sign, takes 20 characters, so the conversion cannot run
    // out of room and its error code can be ignored.
    char buffer[24];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    (void)ec;
    out.append(buffer, end);
}

// A signed 32-bit decimal number: an optional "-", then digits, and nothing else.
bool ParseNumber(std::string_view field, std::int32_t& value)
{
    if (field.empty())
        return false;
    const char* begin = field.data();
    const char* end = begin + field.size();
    const auto [at, ec] = std::from_chars(begin, end, value);
    // from_chars stops at the first character it cannot use, so reaching the end is what refuses
    // "12x"; a number outside 32 bits comes back as an error code.
    return ec == std::errc() && at == end;
}

bool IsHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Exactly 16 hexadecimal digits of either case.
bool ParseKey(std::string_view field, std::uint64_t& key)
{
    if (field.size() != 16 || !std::all_of(field.begin(), field.end(), IsHexDigit))
        return false;
    const char* end = field.data() + field.size();
    // Sixteen digits fill exactly 64 bits, so the value cannot overflow.
    const auto [at, ec] = std::from_chars(field.data(), end, key, 16);
    return ec == std::errc() && at == end;
}

// The line's fields between TABs, at most `limit` + 1 of them (one more than any line may have is enough
// to refuse it).
std::size_t SplitFields(std::string_view line, std::string_view* fields, std::size_t limit)
{
    std::size_t count = 0;
    while (true)
    {
        const std::size_t tab = line.find('\t');
        // Tested before the store, so no more than `limit` entries of `fields` are written. A
        // trailing TAB counts as one more, empty field: "sheet", 10 and 20 followed by a TAB gives
        // 4 with a limit of 3.
        if (count == limit)
            return count + 1;
        fields[count++] = line.substr(0, tab);
        if (tab == std::string_view::npos)
            return count;
        line.remove_prefix(tab + 1);
    }
}

} // namespace

std::vector<FTextureSheet> LayOutTextureSheets(std::span<const FKeyedPicture> pictures)
{
    std::vector<FTextureSheet> sheets;
    std::unordered_set<std::uint64_t> seen;
    FShelf shelf;
    const auto finishSheet = [&]
    {
        // A shelf without pictures yields no sheet, so this may be called at any point, even twice
        // in a row.
        if (!shelf.Sheet.Pictures.empty())
            sheets.push_back(std::move(shelf.Sheet));
        shelf = FShelf();
    };

    for (const FKeyedPicture& pair : pictures)
    {
        // The key is recorded before the size is looked at, so an empty first picture also uses up
        // its key for later pairs.
        if (!seen.insert(pair.first).second)
            continue;
        const std::int32_t w = pair.second.Width;
        const std::int32_t h = pair.second.Height;
        // An empty picture has nothing to place, and an index line of its size would not read back.
        if (w < 1 || h < 1)
            continue;
        if (w > MaxTextureSheetSize || h > MaxTextureSheetSize)
        {
            // Too large for any sheet the index may describe: alone, so that it spoils no other.
            finishSheet();
            shelf.Place(pair.first, 0, 0, w, h);
            // Closing the sheet here makes the next picture start at 0, 0 of a fresh one.
            finishSheet();
            continue;
        }
        std::int32_t x = shelf.X;
        std::int32_t y = shelf.Y;
        // With pictures 100 x 50, 100 x 30 and 100 x 20, the second goes to x 101; the third would
        // end at 302, so it opens a row at y 51. Without the test for x > 0, a picture wider than
        // 256 would leave an empty strip at the top of a new sheet.
        if (x > 0 && x + w > ShelfWidth)
        {
            y = shelf.Y + shelf.RowHeight + 1;
            x = 0;
            shelf.RowHeight = 0;
        }
        // This can also happen in the middle of a row, when a taller picture joins one near the
        // bottom.
        if (static_cast<std::int64_t>(y) + h > MaxTextureSheetSize)
        {
            finishSheet();
            x = 0;
            y = 0;
        }
        shelf.Place(pair.first, x, y, w, h);
    }
    finishSheet();
    return sheets;
}

FRgbaImage ComposeTextureSheetImage(const FTextureSheet& sheet, std::span<const FKeyedPicture> pictures)
{
    FRgbaImage image;
    if (sheet.Width <= 0 || sheet.Height <= 0)
        return image;
    image.Width = sheet.Width;
    image.Height = sheet.Height;
    const std::size_t sheetWidth = static_cast<std::size_t>(sheet.Width);
    // Zero bytes are the transparent black that shows in gaps and wherever a picture is skipped.
    image.Pixels.assign(sheetWidth * static_cast<std::size_t>(sheet.Height) * 4, 0);

    for (const FTextureSheetPicture& placed : sheet.Pictures)
    {
        const auto found = std::find_if(pictures.begin(), pictures.end(),
                                        [&](const FKeyedPicture& pair) { return pair.first == placed.Key; });
        if (found == pictures.end())
            continue;
        const FRgbaImage& picture = found->second;
        // Negative coordinates would turn into huge offsets once cast to an unsigned type below.
        if (!picture.HasConsistentSize() || placed.X < 0 || placed.Y < 0)
            continue;
        // What lies inside both the picture and the sheet; all of it when the sizes agree, as the layout
        // makes them.
        const std::int32_t columns =
            std::min({placed.Width, picture.Width, static_cast<std::int32_t>(sheet.Width - placed.X)});
        const std::int32_t rows =
            std::min({placed.Height, picture.Height, static_cast<std::int32_t>(sheet.Height - placed.Y)});
        // A position at or beyond the sheet's right or bottom edge gives a count of zero or less.
        if (columns <= 0 || rows <= 0)
            continue;
        const std::size_t rowBytes = static_cast<std::size_t>(columns) * 4;
        for (std::int32_t i = 0; i < rows; ++i)
        {
            const std::size_t from =
                static_cast<std::size_t>(i) * static_cast<std::size_t>(picture.Width) * 4;
            // Byte offset of the row's first pixel, at 4 bytes each: in a sheet 201 wide, row 2 of
            // a picture at 101, 0 starts at (2 * 201 + 101) * 4 = 2012.
            const std::size_t to =
                (static_cast<std::size_t>(placed.Y + i) * sheetWidth + static_cast<std::size_t>(placed.X)) *
                4;
            std::memcpy(image.Pixels.data() + to, picture.Pixels.data() + from, rowBytes);
        }
    }
    return image;
}

std::string WriteTextureSheetIndex(const FTextureSheet& sheet)
{
    std::string text(IndexComment);
    text.append("sheet\t");
    AppendNumber(text, sheet.Width);
    text.push_back('\t');
    AppendNumber(text, sheet.Height);
    text.push_back('\n');
    for (const FTextureSheetPicture& picture : sheet.Pictures)
    {
        static constexpr char Digits[] = "0123456789abcdef";
        char key[16];
        // Takes the highest four bits first, shifting by 60 down to 0, so leading zeros are kept
        // and the key always has the 16 digits ParseKey demands.
        for (int i = 0; i < 16; ++i)
            key[i] = Digits[(picture.Key >> (60 - 4 * i)) & 0xF];
        text.append(key, sizeof key);
        for (const std::int32_t value : {picture.X, picture.Y, picture.Width, picture.Height})
        {
            text.push_back('\t');
            AppendNumber(text, value);
        }
        text.push_back('\n');
    }
    return text;
}

TResult<FTextureSheet> ReadTextureSheetIndex(FByteSpan bytes)
{
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    FTextureSheet sheet;
    bool haveSheet = false;
    std::unordered_set<std::uint64_t> seen;
    std::uint64_t number = 0;

    while (!text.empty())
    {
        // Blank and comment lines count too, so the number in an error matches what a text editor
        // shows.
        ++number;
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // The last line may lack its line feed; the rest of the text is then consumed whole, which
        // ends the loop.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty() || line.front() == '#')
            continue;

        std::string_view fields[6];
        // The first line that is neither blank nor a comment must give the size, because every
        // picture is checked against it.
        if (!haveSheet)
        {
            const std::size_t count = SplitFields(line, fields, 3);
            std::int32_t width = 0;
            std::int32_t height = 0;
            if (count != 3 || fields[0] != "sheet" || !ParseNumber(fields[1], width) ||
                !ParseNumber(fields[2], height) || width < 1 || width > MaxTextureSheetSize || height < 1 ||
                height > MaxTextureSheetSize)
                return MakeError("line ", number, SheetLineFault);
            sheet.Width = width;
            sheet.Height = height;
            haveSheet = true;
            continue;
        }

        const std::size_t count = SplitFields(line, fields, 5);
        FTextureSheetPicture picture;
        if (count != 5 || !ParseKey(fields[0], picture.Key) || !ParseNumber(fields[1], picture.X) ||
            !ParseNumber(fields[2], picture.Y) || !ParseNumber(fields[3], picture.Width) ||
            !ParseNumber(fields[4], picture.Height))
            return MakeError("line ", number, PictureLineFault);
        // The sums are taken in 64 bits because x and width may each be as large as 2147483647,
        // which would overflow 32.
        if (picture.X < 0 || picture.Y < 0 || picture.Width < 1 || picture.Height < 1 ||
            static_cast<std::int64_t>(picture.X) + picture.Width > sheet.Width ||
            static_cast<std::int64_t>(picture.Y) + picture.Height > sheet.Height)
            return MakeError("line ", number, OutsideFault);
        // A repeated key is dropped only after its line has passed the checks, so a malformed
        // duplicate still fails the whole index.
        if (seen.insert(picture.Key).second)
            sheet.Pictures.push_back(picture);
    }

    // Reached by a text that is empty or holds only blank lines and comments; a size line with no
    // pictures after it is accepted.
    if (!haveSheet)
        return MakeError("the sheet's size is missing");
    return sheet;
}

} // namespace Varnoth
