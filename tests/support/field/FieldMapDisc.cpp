#include "tests/support/field/FieldMapDisc.h"

#include <algorithm>
#include <string_view>

namespace Varnoth::Test
{

FBytes FieldPlaceholderFile(std::size_t length)
{
    constexpr std::string_view Text = "It's CDMAKE Dummy !";
    FBytes bytes(std::max(length, Text.size()), 0);
    std::copy(Text.begin(), Text.end(), bytes.begin());
    bytes.resize(length);
    return bytes;
}

void AddFieldMap(FGameDiscBuilder& disc, std::int32_t map, std::optional<FBytes> archive,
                 std::optional<FBytes> stream)
{
    if (archive)
        disc.AddIndexedFile(FieldMapDirectory, FieldArchiveFileOf(map), std::move(*archive));
    if (stream)
        disc.AddIndexedFile(FieldMapDirectory, FieldStreamFileOf(map), std::move(*stream));
}

void AddFieldPlaceholder(FGameDiscBuilder& disc, std::int32_t file, std::size_t length)
{
    disc.AddIndexedFile(FieldMapDirectory, file, FieldPlaceholderFile(length));
}

void SetFieldRecord(FGameDiscBuilder& disc, std::int32_t file, FDiscFileRecord record)
{
    disc.SetIndexRecord(FieldMapDirectory, file, record);
}

} // namespace Varnoth::Test
