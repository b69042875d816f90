// A map's sprite section from random bytes. Checked on every run against the section's own reading: the
// count and the table must fit; entry by entry, an offset at or past the end fails, the files' copies may
// not pass 32 copies of the section, and a file's bytes, from its offset to the next greater offset of the
// table or the section's end, parse on their own with the same answer (the same text behind
// "sprite file i: " when they do not). The answer holds one file per entry with those bytes and header
// words, so files naming one offset are equal.
//
// Input: the section's bytes.

#include "core/fielddraw/SpriteSection.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

using namespace Varnoth;

namespace
{

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, unsigned long size)
{
    const FByteSpan section(data, size);
    const TResult<std::vector<FSpriteFile>> files = ParseSpriteSection(section);
    const std::string text(files.ErrorText());
    if (size < 4)
    {
        Check(text == "sprite section is shorter than its count");
        return 0;
    }
    const std::uint32_t count = LoadU32Le(data);
    if (4 * std::uint64_t{count} + 4 > size)
    {
        Check(text == "sprite section names " + std::to_string(count) + " files its " + std::to_string(size) +
                          " bytes cannot hold");
        return 0;
    }

    // The table's offsets and the section's end, sorted with their repeats.
    std::vector<std::uint64_t> ends;
    for (std::uint32_t i = 0; i < count; ++i)
        ends.push_back(LoadU32Le(data + 4 + 4 * std::size_t{i}));
    ends.push_back(size);
    std::sort(ends.begin(), ends.end());

    std::uint64_t copied = 0;
    for (std::uint32_t i = 0; i < count; ++i)
    {
        const std::uint64_t offset = LoadU32Le(data + 4 + 4 * std::size_t{i});
        const std::string name = "sprite file " + std::to_string(i);
        if (offset >= size)
        {
            Check(text == name + " starts past its section");
            return 0;
        }
        const std::uint64_t end = *std::upper_bound(ends.begin(), ends.end(), offset);
        copied += end - offset;
        if (copied > SpriteSectionCopyLimit * size)
        {
            Check(
                text.starts_with(name + " brings the sprite section's copies to " + std::to_string(copied)));
            return 0;
        }
        const FByteSpan bytes = section.subspan(offset, end - offset);
        const TResult<FSpriteFile> alone = ParseSpriteFile(bytes);
        if (!alone)
        {
            Check(text == name + ": " + std::string(alone.ErrorText()));
            return 0;
        }
        // A later file may still fail the whole parse.
        if (!files)
            continue;
        Check(files->size() == count);
        const FSpriteFile& file = (*files)[i];
        Check(std::equal(file.Bytes.begin(), file.Bytes.end(), bytes.begin(), bytes.end()));
        Check(file.AnimationTable == alone->AnimationTable && file.FrameTable == alone->FrameTable &&
              file.Palettes == alone->Palettes);
        Check(file.AnimationTable == LoadU32Le(bytes.data() + 4) &&
              file.FrameTable == LoadU32Le(bytes.data() + 8) &&
              file.Palettes == LoadU32Le(bytes.data() + 12));
    }
    Check(files.HasValue() && files->size() == count);
    return 0;
}
