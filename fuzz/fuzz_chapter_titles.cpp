// Feeds arbitrary bytes to the chapter titles as the disc and the player's overrides bring them: a first
// byte counts up to 15 overrides, each a signed chapter number, a length byte and that many text bytes;
// the rest is the title file. The file is patched and split, and every line decoded. The patched copy is
// as long as the file and differs only inside lines' two-byte codes; chapters are numbered 1, 2, ... with
// titles that are not empty and end in no blank; Find gives the chapter whose first value is the greatest
// not above the value. The file's bytes also serve as script bytes for the script spots.

#include "core/kernel/ChapterTitles.h"
#include "tests/support/kernel/ConsoleFixtures.h"

#include <cstdint>
#include <cstdlib>

using namespace Varnoth;

namespace
{

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FByteSpan input(data, size);
    std::map<std::int32_t, std::string> titles;
    const std::size_t count = input.empty() ? 0 : input[0] & 15;
    input = input.empty() ? input : input.subspan(1);
    for (std::size_t k = 0; k < count && input.size() >= 2; ++k)
    {
        const auto number = static_cast<std::int8_t>(input[0]);
        const std::size_t length = std::min<std::size_t>(input[1], input.size() - 2);
        titles[number] =
            std::string(input.begin() + 2, input.begin() + 2 + static_cast<std::ptrdiff_t>(length));
        input = input.subspan(2 + length);
    }

    std::vector<std::string> warnings;
    const auto overrides = Test::MakeChapterOverrides(titles, [&warnings](const std::string& warning)
                                                      { warnings.push_back(warning); });
    const FBytes patched = ParseChapterTitles(input, overrides.get());
    Check(patched.size() == input.size());
    const std::vector<FChapterLine> lines = SplitChapterLines(input);
    std::vector<bool> inCode(input.size(), false);
    for (const FChapterLine& line : lines)
    {
        Check(line.Offset + line.Length <= input.size());
        const std::string title = DecodeChapterTitle(input.subspan(line.Offset, line.Length));
        Check(title.empty() || title.back() != ' ');
        for (std::size_t at = line.Offset; at + 1 < line.Offset + line.Length && input[at] > 0x7F; at += 2)
            inCode[at] = inCode[at + 1] = true;
    }
    for (std::size_t i = 0; i < input.size(); ++i)
        Check(inCode[i] || patched[i] == input[i]);
    for (const std::string& warning : warnings)
        Check(warning.starts_with("chapters/"));

    const FChapterTitles table = SplitChapterTitles(patched);
    for (std::size_t k = 0; k < table.Entries.size(); ++k)
    {
        const FChapterTitle& entry = table.Entries[k];
        Check(entry.Number == static_cast<std::int32_t>(k + 1));
        Check(!entry.Title.empty() && entry.Title.back() != ' ');
        Check(FormatChapterName(entry).starts_with("Chapter "));
    }
    for (const std::uint16_t value :
         {std::uint16_t{0}, std::uint16_t{1}, std::uint16_t{7}, table.LineCount, std::uint16_t{65535}})
        if (const FChapterTitle* found = table.Find(value))
        {
            Check(found->FirstProgress <= value);
            for (const FChapterTitle& entry : table.Entries)
                Check(entry.FirstProgress > value || entry.FirstProgress <= found->FirstProgress);
        }

    FActorScriptSlots slots{};
    for (std::size_t s = 0; s < slots.size() && 6 * s + 6 <= input.size(); ++s)
        slots[s] = {LoadU16Le(input.data() + 6 * s), LoadU32Le(input.data() + 6 * s + 2)};
    const std::vector<FActorScriptSlots> actors = {slots};
    for (const FChapterScriptSpot& spot : ChapterScriptSpots)
    {
        const std::int32_t chapter = FindChapterAtScriptSpot(spot.Map, true, input, actors);
        Check(chapter == 0 || chapter == spot.Chapter);
    }
    return 0;
}
