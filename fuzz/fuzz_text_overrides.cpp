// Feeds arbitrary text to the reader of text override files, as one file and split into two, with the
// ASCII map, the full map and a font sheet's changed map. Every message and error names a line of the
// file; every override it keeps encodes, decodes back to its own bytes and ends with its end byte; a
// text that does not encode has its problem named in words.
//
// The first byte chooses the character map; the rest is the files' text.

#include "core/text/MessageCodec.h"
#include "core/text/MessageOverrides.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

using namespace Varnoth;

namespace
{

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

const FGlyphCharacterMap& SheetMap()
{
    static const FGlyphCharacterMap map = []
    {
        FGlyphCharacterMap changed = GetGlyphCharacterMap();
        changed.Set(FGlyphCode::OneByte(0x41), "\xC3\xA9");
        changed.Set(FGlyphCode{0xFE, 0x05}, "~");
        return changed;
    }();
    return map;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const FGlyphCharacterMap& map = data[0] % 3 == 0   ? GetAsciiCharacterMap()
                                    : data[0] % 3 == 1 ? GetGlyphCharacterMap()
                                                       : SheetMap();
    const std::string content(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::int64_t lines =
        1 + static_cast<std::int64_t>(std::count(content.begin(), content.end(), '\n'));

    std::vector<FOverrideParseError> errors;
    const std::vector<FOverrideMessageText> messages = ParseOverrideDocument(content, errors);
    for (const FOverrideMessageText& message : messages)
    {
        Check(message.Line >= 1 && message.Line <= lines && !message.Id.empty());
        Check(content.find(message.Text) != std::string::npos ||
              message.Text.find('\n') != std::string::npos);
        const std::optional<FBytes> bytes = EncodeMessageTextWith(message.Text, map);
        if (!bytes)
            Check(DescribeEncodingProblem(message.Text, map) != "a part it cannot read");
    }
    for (const FOverrideParseError& error : errors)
        Check(error.Line >= 1 && error.Line <= lines && !error.Message.empty());

    std::uint64_t warnings = 0;
    const std::vector<FOverrideFile> files = {{"a.txt", content.substr(0, content.size() / 2)},
                                              {"b/c.txt", content}};
    const std::shared_ptr<const FMessageOverrides> overrides = ParseOverrideFiles(
        files, map,
        [&warnings](const std::string& warning)
        {
            Check(warning.starts_with("a.txt line ") || warning.starts_with("b/c.txt line "));
            ++warnings;
        },
        {{0xFE05, 2}});
    for (const auto& [table, numbers] : overrides->Tables)
    {
        Check(IsMessageTableId(table));
        for (const auto& [number, message] : numbers)
        {
            Check(number >= 0 && !message.Bytes.empty() && message.Bytes.back() == MessageEndByte);
            Check(EncodeMessageTextWith(DecodeMessageTextWith(message.Bytes, map), map) == message.Bytes);
            Check(overrides->Find(table, number) == &message.Text);
        }
        Check(overrides->MessagesOfTable(table).size() == numbers.size());
    }
    Check(overrides->Count() <= 2 * messages.size() + errors.size() + warnings + 1);
    return 0;
}
