/*
 * Splits a battle sprite file into its own sprite and the extra sections behind it. The extended
 * parser takes the bytes first, and the walk over the offset table relies on its having accepted
 * them. Each extra section's first four bytes then choose its kind, and one without a sound tag
 * goes through the sprite parser. A fault in one section refuses the whole file, so a caller never
 * gets a partly filled result.
 */
#include "core/battledraw/BattleSpriteFile.h"

#include <string>
#include <utility>

namespace Varnoth
{

namespace
{

constexpr std::uint32_t SoundBankTag = 0x20736477; // "wds "
constexpr std::uint32_t EffectSetTag = 0x73646573; // "seds"
constexpr std::uint64_t FirstExtraSection = 3;

FError SectionLiesPast(std::uint64_t section)
{
    return MakeError("a battle sprite file's section ", section, " lies past it");
}

} // namespace

TResult<FBattleSpriteFile> ReadBattleSpriteFile(FByteSpan bytes)
{
    TResult<FSpriteFile> sprite = ParseExtendedSpriteFile(bytes);
    if (!sprite)
        return std::move(sprite).Error();

    // The parser has seen at least 20 bytes. Offsets are summed in 64 bits: a count of 0x40000000 or a
    // start of 0xFFFFFFFE must not wrap round to a small number.
    const std::uint64_t length = bytes.size();
    const std::uint64_t count = LoadU32Le(bytes.data());
    // The count word is followed by count + 1 offsets, 4 + 4 x (count + 1) bytes in all: a count
    // of 4 needs 24.
    if (length < 4 * count + 8)
        return FError("a battle sprite file's sections run past it");

    FBattleSpriteFile file;
    for (std::uint64_t i = FirstExtraSection; i < count; ++i)
    {
        const std::uint64_t start = LoadU32Le(bytes.data() + 4 + 4 * i);
        // A section's end is the next one's start: section 3 runs from the word at 16 to the word
        // at 20.
        const std::uint64_t end = LoadU32Le(bytes.data() + 8 + 4 * i);
        // Even an empty section must leave room for its four-byte tag inside the file.
        if (start + 4 > length || end < start || end > length)
            return SectionLiesPast(i);
        const std::uint32_t tag = LoadU32Le(bytes.data() + start);
        FBattleSpriteSection section;
        section.Offset = static_cast<std::uint32_t>(start);
        section.Size = static_cast<std::uint32_t>(end - start);
        std::optional<FSpriteFile> nested;
        if (tag == SoundBankTag)
            section.Kind = BattleSpriteSectionKind::SoundBank;
        else if (tag == EffectSetTag)
            section.Kind = BattleSpriteSectionKind::EffectSet;
        else
        {
            section.Kind = BattleSpriteSectionKind::Nested;
            TResult<FSpriteFile> parsed = ParseSpriteFile(bytes.subspan(start, end - start));
            if (!parsed)
                return MakeError("a battle sprite file's section ", i, ": ", parsed.Error());
            nested = std::move(*parsed);
        }
        file.Sections.push_back(section);
        // Sound sections push an empty entry too, which keeps both lists on one index.
        file.NestedSprites.push_back(std::move(nested));
    }
    file.Sprite = std::move(*sprite);
    return file;
}

TResult<FBattleSpriteFile> ReadNamedBattleSpriteFile(const TResult<FBytes>& read, std::string_view name)
{
    if (!read)
        return read.Error();
    TResult<FBattleSpriteFile> file = ReadBattleSpriteFile(*read);
    if (!file)
        return MakeError(name, ": ", file.Error());
    return file;
}

bool FindSpriteFileRecord(const FSpriteFile& block, std::uint32_t position, std::uint32_t colourMode) noexcept
{
    constexpr std::uint64_t RecordBytes = 28;
    // With 100 bytes the last position that passes is 72.
    return colourMode >= 1 && colourMode <= 7 && std::uint64_t{position} + RecordBytes <= block.Size();
}

} // namespace Varnoth
