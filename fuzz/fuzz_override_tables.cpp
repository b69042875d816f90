// Rebuilds arbitrary table bytes under fixed text overrides, in each kind of table. A rebuilt table
// parses with as many messages as the bytes named, replaces only the messages it lists (in ascending
// order, with their disc sizes), keeps every other message's text, and the window checks of each
// replaced message run on it.
//
// The first byte chooses the kind of table and the table name; the rest is the table.

#include "core/text/MessageCodec.h"
#include "core/text/MessageOverrides.h"

#include <algorithm>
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

const std::shared_ptr<const FMessageOverrides>& Overrides()
{
    static const std::shared_ptr<const FMessageOverrides> overrides = []
    {
        std::string file;
        WriteOverrideMessage(file, "field/1/0", "Hello {name 01}", "");
        WriteOverrideMessage(file, "field/1/1", "A\nmuch longer line than before\nand a third", "");
        WriteOverrideMessage(file, "field/1/2", "One{page}Two{page}Three{close 1E}", "");
        WriteOverrideMessage(file, "field/1/5", std::string(300, 'A'), "");
        WriteOverrideMessage(file, "field/1/9", "{FE05}{FE05}\n\n\n\n\n\n\n\n\n\n\n\n\n\nlast", "");
        WriteOverrideMessage(file, "field/1/70000", "far", "");
        WriteOverrideMessage(file, "menu/0", "", "");
        WriteOverrideMessage(file, "menu/3", "{item} and {number 02}", "");
        const std::vector<FOverrideFile> files = {{"a.txt", file}};
        return ParseOverrideFiles(files, GetAsciiCharacterMap(), [](const std::string&) {}, {{0xFE05, 2}});
    }();
    return overrides;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const EOverrideFit fit = static_cast<EOverrideFit>(data[0] % 3);
    const std::string_view name = (data[0] & 0x10) != 0 ? "menu" : "field/1";
    const FByteSpan bytes(data + 1, size - 1);
    const std::optional<FOverriddenTable> rebuilt =
        FMessageOverrides::ApplyToTable(Overrides(), name, bytes, fit);
    if (!rebuilt)
        return 0;
    const TResult<FMessageTable> disc = FMessageTable::Parse(bytes);
    const TResult<FMessageTable> table = FMessageTable::Parse(rebuilt->TableBytes);
    Check(disc.HasValue() && table.HasValue() && table->Count() == disc->Count());
    Check(!rebuilt->Replaced.empty() && rebuilt->Replaced.size() == rebuilt->DiscSizes.size());
    Check(std::is_sorted(rebuilt->Replaced.begin(), rebuilt->Replaced.end()));
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(disc->Count()); ++i)
    {
        const bool replaced = std::binary_search(rebuilt->Replaced.begin(), rebuilt->Replaced.end(), i);
        const FByteSpan now = table->GetMessage(i);
        if (replaced)
        {
            const FMessageOverride* offered = Overrides()->FindOverride(name, i);
            Check(offered != nullptr && now.size() >= offered->Bytes.size() &&
                  std::equal(offered->Bytes.begin(), offered->Bytes.end(), now.begin()));
            for (const std::int32_t width : {0, 20, 70, 255})
                for (const std::int32_t lines : {1, 4, 13})
                    CheckMessageFitsWindow(*rebuilt, i, now.first(MeasureEncodedText(now)), width, lines);
            CheckMessageFitsScreen(*rebuilt, i, 71, 70);
            continue;
        }
        const FByteSpan old = disc->GetMessage(i);
        const std::size_t kept = MeasureEncodedText(old);
        Check(now.size() >= kept &&
              std::equal(old.begin(), old.begin() + static_cast<std::ptrdiff_t>(kept), now.begin()));
        Check(table->WindowWidth(i) == disc->WindowWidth(i) && table->WindowLines(i) == disc->WindowLines(i));
    }
    return 0;
}
