// Feeds arbitrary bytes to the boot notice's picture reader: with a first byte of 0 the rest as the packed
// bytes themselves, otherwise the rest packed as literals first, so that the TIM reader sees the bytes. A
// picture that reads has a palette, and both lie where the notice puts them. The notice is then stepped
// and drawn with quads whose texture blocks may be missing.

#include "core/kernel/BootNotice.h"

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

// The bytes as an LZSS stream of literals in whole groups (zero-padded to a multiple of eight).
FBytes PackLiterals(FByteSpan bytes)
{
    FBytes padded(bytes.begin(), bytes.end());
    padded.resize((padded.size() + 7) / 8 * 8, 0);
    FBytes stream;
    AppendU32Le(stream, static_cast<std::uint32_t>(padded.size()));
    for (std::size_t at = 0; at < padded.size(); at += 8)
    {
        stream.push_back(0);
        stream.insert(stream.end(), padded.begin() + static_cast<std::ptrdiff_t>(at),
                      padded.begin() + static_cast<std::ptrdiff_t>(at + 8));
    }
    return stream;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    // One notice for every run: its video memory is large, and each read writes over the last.
    static FBootNotice notice;
    const FByteSpan rest(data + 1, size - 1);
    const FBytes bytes = data[0] == 0 ? FBytes(rest.begin(), rest.end()) : PackLiterals(rest);
    const TResult<FTimImage> picture = ReadNoticePicture(bytes, notice);
    if (picture)
    {
        Check(picture->Clut.has_value());
        // The pixels go in last; a picture that does not wrap onto itself begins at (640, 0).
        const FVramImage& pixels = picture->Picture;
        if (pixels.Width > 0 && pixels.Width <= 384 && pixels.Height > 0 && pixels.Height <= 512)
            Check(notice.Vram.Texels[640] == pixels.Units[0]);
    }
    else
        Check(!picture.ErrorText().empty());

    static FBootNotice stepped;
    stepped.Count = 0;
    stepped.SkipRequested = 0;
    stepped.LastButtons = 0;
    stepped.Quads.clear();
    stepped.Skippable = data[0] & 1;
    stepped.FadeStart = static_cast<std::int8_t>(data[0]);
    stepped.Blocks.resize(data[0] % 3);
    for (std::size_t q = 0; q < 3; ++q)
        stepped.Quads.push_back({0, 0, 16, 16, q});
    std::vector<FScreenPrimitive> list;
    for (std::size_t i = 0; i < rest.size() && stepped.Step(static_cast<std::uint16_t>(rest[i] << 4)); ++i)
    {
        stepped.Draw(list);
        Check(list.size() <= stepped.Blocks.size());
        Check(stepped.Brightness() >= 0 && stepped.Brightness() <= 128);
    }
    return 0;
}
