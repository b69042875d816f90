// The work of the picture jobs: reading and decoding pack pictures, cutting texture sheets, composing
// outside-layout pictures over a region's own image, and the cache of decoded outside-layout files that
// the compositions share. Everything here but FindBeetleMatches runs on the worker pool.

#include "core/assets/PackPictureFormats.h"
#include "core/assets/ReplacementPictures.h"
#include "core/base/ByteSource.h"
#include "core/base/Checksums.h"
#include "core/base/FileHelpers.h"
#include "core/base/Log.h"
#include "core/base/Path.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace Varnoth
{
namespace
{

std::string SizeText(std::int32_t width, std::int32_t height)
{
    return std::to_string(width) + " x " + std::to_string(height);
}

void WarnLinkedFolder(const std::filesystem::path& path)
{
    LogWarning("Texture replacement inside a linked folder, which is not read (copy the folder instead): " +
               PathToText(path));
}

void WarnUnreadable(const std::filesystem::path& path)
{
    LogWarning("Cannot read texture replacement: " + PathToText(path));
}

void WarnUndecodable(const std::filesystem::path& path)
{
    LogWarning("Cannot decode texture replacement: " + PathToText(path));
}

// The whole file when it lies inside the folder, is 1 byte to the largest picture file and reads; none
// with its warning otherwise.
std::optional<FBytes> ReadPictureFile(const std::filesystem::path& canonicalFolder,
                                      const std::filesystem::path& path)
{
    // Tested before the open, so a path that fails here is not opened and gets the linked folder's
    // warning, not the unreadable one.
    if (!IsPathInsideFolder(path, canonicalFolder))
    {
        WarnLinkedFolder(path);
        return std::nullopt;
    }
    TResult<std::unique_ptr<FFileByteSource>> source = OpenFileByteSource(path, EFileLinks::Refuse);
    if (!source)
    {
        WarnUnreadable(path);
        return std::nullopt;
    }
    const std::uint64_t size = (*source)->Size();
    // Both bounds are tested before the buffer is made, so the file's size alone cannot ask for
    // more memory than the limit.
    if (size < 1 || size > MaxPackPictureFileBytes)
    {
        WarnUnreadable(path);
        return std::nullopt;
    }
    FBytes bytes(static_cast<std::size_t>(size));
    // ReadAt gives an error when it fails, so a true value here is the failure.
    if ((*source)->ReadAt(0, bytes))
    {
        WarnUnreadable(path);
        return std::nullopt;
    }
    return bytes;
}

// Neither side may be negative, as it would turn into a huge count. Two 32-bit sides multiply to
// less than 2^62, so the product does not wrap.
std::uint64_t PixelCount(std::int64_t width, std::int64_t height)
{
    return static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
}

// Only an upper bound, tested on each axis apart: the scale need not be whole, nor the same both
// ways. A width or height of 0 or less lets nothing pass, so a true result also shows that both
// are at least 1.
bool FitsScaledSize(const FPictureSize& size, std::int32_t width, std::int32_t height)
{
    return size.Width >= 1 && size.Height >= 1 &&
           size.Width <= std::int64_t{MaxPackPictureScale} * std::max<std::int64_t>(width, 0) &&
           size.Height <= std::int64_t{MaxPackPictureScale} * std::max<std::int64_t>(height, 0);
}

bool HasExactPixels(const FRgbaImage& image, const FPictureSize& size)
{
    return image.Width == size.Width && image.Height == size.Height && image.HasConsistentSize();
}

// Takes over the pixel buffer without copying it, so the image must not be used afterwards.
std::shared_ptr<const FReplacementPicture> ToPicture(FRgbaImage&& image)
{
    std::shared_ptr<FReplacementPicture> picture = MakeReplacementPicture();
    picture->Width = image.Width;
    picture->Height = image.Height;
    picture->Pixels = std::move(image.Pixels);
    return picture;
}

// Sheet units to pixels, rounding half up.
std::int64_t ScaleSheetUnit(std::int64_t value, std::int64_t pixels, std::int64_t units)
{
    // Adding half a unit before the division does the rounding: unit 3 of 64 on 100 pixels is
    // 4.6875, and (600 + 64) / 128 gives 5. The value must not be negative, as division rounds
    // towards zero, and units must be above 0. One unit always gives one pixel, so entries that
    // share an edge in the index share it in the picture.
    return (2 * pixels * value + units) / (2 * units);
}

// The rectangle runs from x0, y0 up to but not including x1, y1. It must be at least one pixel
// each way and lie inside the image, which the caller's clamping sees to; nothing is checked here.
std::shared_ptr<const FReplacementPicture> CopyRectangle(const FRgbaImage& image, std::int64_t x0,
                                                         std::int64_t y0, std::int64_t x1, std::int64_t y1)
{
    std::shared_ptr<FReplacementPicture> cut = MakeReplacementPicture();
    cut->Width = static_cast<std::int32_t>(x1 - x0);
    cut->Height = static_cast<std::int32_t>(y1 - y0);
    const std::size_t rowBytes = static_cast<std::size_t>(x1 - x0) * 4;
    cut->Pixels.resize(rowBytes * static_cast<std::size_t>(y1 - y0));
    const std::size_t stride = static_cast<std::size_t>(image.Width) * 4;
    for (std::int64_t y = y0; y < y1; ++y)
    {
        const std::uint8_t* from =
            image.Pixels.data() + static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x0) * 4;
        std::copy(from, from + rowBytes, cut->Pixels.data() + static_cast<std::size_t>(y - y0) * rowBytes);
    }
    return cut;
}

void FeedU32(FSha1& sha, std::uint32_t value)
{
    std::uint8_t bytes[4];
    StoreU32Le(bytes, value);
    sha.Update(bytes);
}

// Feeds the low half first, each half in little-endian order, so the digest does not depend on the
// machine's byte order.
void FeedU64(FSha1& sha, std::uint64_t value)
{
    std::uint8_t bytes[8];
    StoreU32Le(bytes, static_cast<std::uint32_t>(value));
    StoreU32Le(bytes + 4, static_cast<std::uint32_t>(value >> 32));
    sha.Update(bytes);
}

// Only the letters A to Z are lowered, so paths that differ just in the case of those letters
// share one cache entry. The result serves as a map key; the file is opened by the path as given.
std::string CacheKeyOf(const std::filesystem::path& path)
{
    std::string text = PathToText(path);
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// A match whose picture is loaded and large enough. Match points into the caller's vector, which
// must stay unchanged meanwhile; Picture shares ownership, so the pixels stay even when the cache
// evicts them. Fx and Fy are picture pixels per region texel.
struct FKeptMatch
{
    const FBeetleMatch* Match = nullptr;
    std::shared_ptr<const FReplacementPicture> Picture;
    double Fx = 0.0;
    double Fy = 0.0;
};

// Where a composed pixel samples the picture along one axis.
std::int64_t SamplePosition(std::int64_t output, std::int64_t start, std::int64_t n, std::int32_t source,
                            double factor, std::int32_t size)
{
    // Takes the middle of the output pixel. With start 0, n 4, source 2 and factor 2, output 5 is
    // at 5.5 / 4 + 2 = 3.375, which scales to 6.75 and samples pixel 6.
    const double at = (static_cast<double>(output - start) + 0.5) / static_cast<double>(n) + source;
    const double scaled = std::trunc(at * factor);
    // Written as a negation so that a value that is not a number is caught too. Both clamps come
    // before the cast, which is undefined for a value out of range.
    if (!(scaled >= 0.0))
        return 0;
    if (scaled >= static_cast<double>(size - 1))
        return size - 1;
    return static_cast<std::int64_t>(scaled);
}

} // namespace

// Gives the region's matches with a key for their composition, or no value when no source has a
// picture. The key mixes the content key with each match's checksums and placement, so the same
// pictures laid out differently get another key. It changes the tables by noting which pictures
// are in use.
std::optional<std::pair<std::uint64_t, std::vector<FBeetleMatch>>>
FindBeetleMatches(FTexturePackTables& tables, const FVram& vram, const FTextureRegion& region,
                  std::uint64_t contentKey)
{
    FSha1 sha;
    FeedU64(sha, contentKey);
    std::vector<FBeetleMatch> matches;
    for (const FRegionSource& source : vram.FindRegionSources(region))
    {
        // The source's tag picks one bit of the mask; the remainder keeps the shift below 32,
        // where it is defined.
        if (((std::uint32_t{tables.KindMask} >> (source.Tag % 32)) & 1) == 0)
            continue;
        // The key has the texels' checksum in its high half and the palette's in its low half:
        // 0x12345678 and 0x9ABCDEF0 look up 0x123456789ABCDEF0.
        const std::uint64_t texels = std::uint64_t{source.SourceCrc} << 32;
        std::uint32_t paletteCrc = source.WholePaletteCrc;
        auto found = tables.BeetlePictures.find(texels | paletteCrc);
        // The whole palette's checksum goes first and the used part's is the fallback, skipped
        // when both are equal since it would repeat the same search. paletteCrc ends as the one
        // that matched, and that one goes into the key.
        if (found == tables.BeetlePictures.end() && source.UsedPaletteCrc != source.WholePaletteCrc)
        {
            paletteCrc = source.UsedPaletteCrc;
            found = tables.BeetlePictures.find(texels | paletteCrc);
        }
        if (found == tables.BeetlePictures.end())
            continue;
        FeedU32(sha, source.SourceCrc);
        FeedU32(sha, paletteCrc);
        for (const std::int32_t field :
             {source.SourceWidth, source.SourceHeight, source.SourceX, source.SourceY, source.RegionX,
              source.RegionY, source.Width, source.Height})
            FeedU32(sha, static_cast<std::uint32_t>(field));
        // The order of the sources is kept, and ComposeBeetlePicture paints in this order.
        matches.push_back({found->second.Path, source});
        // The insertion succeeds only the first time, so a picture is logged once while it stays
        // in the set.
        if (tables.PicturesInUse.insert(found->first).second)
            Log(ELogLevel::Verbose, "Texture pack picture in use: " + PathToText(found->second.Path));
    }
    if (matches.empty())
        return std::nullopt;
    const FSha1Digest digest = sha.Finish();
    return std::make_pair(ReadU64Be(digest.data()), std::move(matches));
}

// Besides reading the file it checks that the header is a PNG's, so the callers get bytes whose
// size can be stated.
std::optional<FBytes> OpenPackPicture(const std::filesystem::path& canonicalFolder,
                                      const std::filesystem::path& path)
{
    std::optional<FBytes> bytes = ReadPictureFile(canonicalFolder, path);
    if (bytes && !ReadPackPictureSize(*bytes, EPackPictureFormat::Png))
    {
        WarnUnreadable(path);
        return std::nullopt;
    }
    return bytes;
}

// Three outcomes: Failed with no picture; not failed, with a size but no picture, when the pixels
// exceed the budget; and not failed with the picture. Failed starts as true, so an early return
// counts as a failure.
FPictureJobResult DecodePackPicture(const std::filesystem::path& canonicalFolder,
                                    const std::filesystem::path& path, std::uint64_t key, std::int32_t width,
                                    std::int32_t height, std::uint64_t pixelBudget)
{
    FPictureJobResult result;
    result.Key = key;
    result.Failed = true;
    const std::optional<FBytes> bytes = OpenPackPicture(canonicalFolder, path);
    if (!bytes)
        return result;
    const TResult<FPictureSize> size = ReadPackPictureSize(*bytes, EPackPictureFormat::Png);
    if (!size || !FitsScaledSize(*size, width, height))
    {
        LogWarning("Texture replacement must be at most " + std::to_string(MaxPackPictureScale) + " times " +
                   SizeText(width, height) + " pixels: " + PathToText(path));
        return result;
    }
    result.Width = size->Width;
    result.Height = size->Height;
    // Over the budget is not a fault of the file. With a budget of 1000000, a picture of 1024 x
    // 1024 gives its size and no pixels.
    if (PixelCount(size->Width, size->Height) > pixelBudget)
    {
        result.Failed = false;
        return result;
    }
    TResult<FRgbaImage> image = DecodePackPictureBytes(*bytes, EPackPictureFormat::Png, pixelBudget);
    if (!image || !HasExactPixels(*image, *size))
    {
        WarnUndecodable(path);
        return result;
    }
    result.Picture = ToPicture(std::move(*image));
    result.Failed = false;
    return result;
}

// Decodes the sheet once and cuts every usable entry from it: the one asked for goes to Picture
// and those of other keys to Extras. Extras may be filled while Failed stays true, when the key is
// not in the index or has another size there.
FPictureJobResult CutSheetPictures(const std::filesystem::path& canonicalFolder,
                                   const FTexturePackSheet& sheet, std::uint64_t key, std::int32_t width,
                                   std::int32_t height, std::uint64_t pixelBudget)
{
    FPictureJobResult result;
    result.Key = key;
    result.Failed = true;
    const std::optional<FBytes> bytes = OpenPackPicture(canonicalFolder, sheet.PngPath);
    if (!bytes)
        return result;
    const std::int32_t sheetWidth = sheet.Index.Width;
    const std::int32_t sheetHeight = sheet.Index.Height;
    const TResult<FPictureSize> size = ReadPackPictureSize(*bytes, EPackPictureFormat::Png);
    // Passing this also means that both sheet sides are above 0, which ScaleSheetUnit needs for
    // its division.
    if (!size || !FitsScaledSize(*size, sheetWidth, sheetHeight))
    {
        LogWarning("Texture sheet must be at most " + std::to_string(MaxPackPictureScale) + " times " +
                   SizeText(sheetWidth, sheetHeight) + " pixels: " + PathToText(sheet.PngPath));
        return result;
    }
    // Checked on the stated size, before any pixel memory is taken. As for a single picture, the size is
    // kept and the key is not failed: a lookup with the same budget answers with nothing.
    if (PixelCount(size->Width, size->Height) > pixelBudget)
    {
        result.Failed = false;
        result.Width = size->Width;
        result.Height = size->Height;
        return result;
    }
    const TResult<FRgbaImage> image = DecodePackPictureBytes(*bytes, EPackPictureFormat::Png, pixelBudget);
    if (!image || !HasExactPixels(*image, *size))
        return result;

    const std::int64_t w = size->Width;
    const std::int64_t h = size->Height;
    for (const FTextureSheetPicture& entry : sheet.Index.Pictures)
    {
        if (entry.X < 0 || entry.Y < 0)
            continue;
        const std::int64_t x0 = ScaleSheetUnit(entry.X, w, sheetWidth);
        const std::int64_t y0 = ScaleSheetUnit(entry.Y, h, sheetHeight);
        // Rounding can push an origin onto the far edge: on a sheet of 100 units drawn with 10
        // pixels, X = 96 gives 10, and there is no pixel left to cut.
        if (x0 >= w || y0 >= h)
            continue;
        // The end is clamped to the sheet and then kept at least one pixel past the start. On the
        // same sheet X = 10 and Width = 2 round to 1 and 1, and the cut still takes pixel 1. The
        // sum is made in 64 bits, so it cannot overflow.
        const std::int64_t x1 =
            std::max(std::min(ScaleSheetUnit(std::int64_t{entry.X} + entry.Width, w, sheetWidth), w), x0 + 1);
        const std::int64_t y1 = std::max(
            std::min(ScaleSheetUnit(std::int64_t{entry.Y} + entry.Height, h, sheetHeight), h), y0 + 1);
        std::shared_ptr<const FReplacementPicture> cut = CopyRectangle(*image, x0, y0, x1, y1);
        if (entry.Key != key)
        {
            result.Extras.emplace_back(entry.Key, std::move(cut));
            continue;
        }
        // Sizes are compared in sheet units, not in pixels of the cut.
        if (entry.Width == width && entry.Height == height)
        {
            result.Width = cut->Width;
            result.Height = cut->Height;
            result.Picture = std::move(cut);
            result.Failed = false;
        }
        else
        {
            LogWarning("Texture sheet " + PathToText(sheet.PngPath) + " holds key " + FormatHex64(entry.Key) +
                       " at " + SizeText(entry.Width, entry.Height) + ", where it is drawn " +
                       SizeText(width, height));
        }
    }
    return result;
}

// Enlarges the base by a whole factor n and paints each match's picture over its place. Gives null
// for an unusable base or when no match has a usable picture. Loading through the cache may wait
// for another job that is decoding the same file.
std::shared_ptr<const FReplacementPicture>
ComposeBeetlePicture(const std::filesystem::path& canonicalFolder, FTexturePackPictureCache& cache,
                     const FRgbaImage& base, const std::vector<FBeetleMatch>& matches,
                     std::int32_t unitFactor, std::uint64_t pixelBudget)
{
    if (base.Width < 1 || base.Height < 1 || !base.HasConsistentSize())
        return nullptr;
    const std::int32_t u = std::max(unitFactor, 1);
    double scale = 1.0;
    std::vector<FKeptMatch> kept;
    for (const FBeetleMatch& match : matches)
    {
        std::shared_ptr<const FReplacementPicture> picture = cache.GetOrLoad(canonicalFolder, match.Path);
        if (!picture)
            continue;
        // Whole division: a picture 300 wide for 128 units counts as 2 to the unit. A result of 0
        // means it is smaller than its upload, and it is left out.
        const std::int32_t sx = picture->Width / std::max(match.Source.SourceWidth, 1);
        const std::int32_t sy = picture->Height / std::max(match.Source.SourceHeight, 1);
        if (sx == 0 || sy == 0)
        {
            LogWarning("Texture pack picture is smaller than its upload's " +
                       SizeText(match.Source.SourceWidth, match.Source.SourceHeight) +
                       " units: " + PathToText(match.Path));
            continue;
        }
        // The unit factor applies across only, and the result may be a fraction: 2 pixels to a
        // unit with a factor of 4 is 0.5.
        const double fx = static_cast<double>(sx) / u;
        const double fy = sy;
        scale = std::max({scale, fy, fx});
        kept.push_back({&match, std::move(picture), fx, fy});
    }
    if (kept.empty())
        return nullptr;

    std::int64_t n = std::min<std::int64_t>(static_cast<std::int64_t>(std::ceil(scale)), MaxPackPictureScale);
    const std::uint64_t texels = PixelCount(base.Width, base.Height);
    // Lowers the factor until the result fits, but not below 1, even when the base alone is over
    // the budget. For 256 x 256 texels and a budget of 1000000, a factor of 8 goes down to 3,
    // which is 589824 pixels.
    while (n > 1 && texels * static_cast<std::uint64_t>(n * n) > pixelBudget)
        --n;

    const std::int64_t outWidth = n * base.Width;
    const std::int64_t outHeight = n * base.Height;
    std::shared_ptr<FReplacementPicture> picture = MakeReplacementPicture();
    picture->Width = static_cast<std::int32_t>(outWidth);
    picture->Height = static_cast<std::int32_t>(outHeight);
    picture->Composed = true;
    picture->Pixels.resize(static_cast<std::size_t>(outWidth * outHeight) * 4);
    std::uint8_t* out = picture->Pixels.data();
    for (std::int64_t y = 0; y < outHeight; ++y)
        for (std::int64_t x = 0; x < outWidth; ++x)
        {
            // Each base texel fills a square of n x n pixels, so the parts that no match covers
            // keep their look.
            const std::uint8_t* texel =
                base.Pixels.data() + static_cast<std::size_t>((y / n) * base.Width + x / n) * 4;
            std::copy(texel, texel + 4, out + static_cast<std::size_t>(y * outWidth + x) * 4);
        }

    // Later matches paint over earlier ones where they overlap.
    for (const FKeptMatch& k : kept)
    {
        const FRegionSource& s = k.Match->Source;
        const FReplacementPicture& from = *k.Picture;
        // The start is left unclamped because SamplePosition measures from it. With RegionX = -2
        // and n = 4 it is -8, and the first visible column, 0, rightly samples a little over two
        // texels into the source.
        const std::int64_t rowStart = n * s.RegionY;
        const std::int64_t columnStart = n * s.RegionX;
        const std::int64_t rowEnd = std::min(n * (std::int64_t{s.RegionY} + s.Height), outHeight);
        const std::int64_t columnEnd = std::min(n * (std::int64_t{s.RegionX} + s.Width), outWidth);
        for (std::int64_t i = std::max<std::int64_t>(rowStart, 0); i < rowEnd; ++i)
        {
            const std::int64_t py = SamplePosition(i, rowStart, n, s.SourceY, k.Fy, from.Height);
            for (std::int64_t j = std::max<std::int64_t>(columnStart, 0); j < columnEnd; ++j)
            {
                const std::int64_t px = SamplePosition(j, columnStart, n, s.SourceX, k.Fx, from.Width);
                const std::uint8_t* sample =
                    from.Pixels.data() + static_cast<std::size_t>(py * from.Width + px) * 4;
                std::uint8_t* target = out + static_cast<std::size_t>(i * outWidth + j) * 4;
                // The target is replaced, not blended. A clear sample writes four zeros and so
                // hides the base beneath it, and any alpha between 1 and 254 becomes 128.
                if (sample[3] != 0)
                {
                    target[0] = sample[0];
                    target[1] = sample[1];
                    target[2] = sample[2];
                    target[3] = sample[3] == 255 ? 255 : 128;
                }
                else
                {
                    std::fill(target, target + 4, std::uint8_t{0});
                }
            }
        }
    }
    return picture;
}

// Goes by the file's content, not its extension. Each way of failing logs a warning and gives
// null, which the cache keeps as the result.
std::shared_ptr<const FReplacementPicture> LoadBeetlePicture(const std::filesystem::path& canonicalFolder,
                                                             const std::filesystem::path& path)
{
    const std::optional<FBytes> bytes = ReadPictureFile(canonicalFolder, path);
    if (!bytes)
        return nullptr;
    const std::optional<EPackPictureFormat> format = DetectPackPictureFormat(*bytes);
    if (!format)
    {
        WarnUndecodable(path);
        return nullptr;
    }
    // Refused on the stated size, before any pixel memory is taken.
    const TResult<FPictureSize> size = ReadPackPictureSize(*bytes, *format);
    if (!size || size->Width < 1 || size->Height < 1 ||
        PixelCount(size->Width, size->Height) > MaxBeetlePicturePixels)
    {
        WarnUndecodable(path);
        return nullptr;
    }
    TResult<FRgbaImage> image = DecodePackPictureBytes(*bytes, *format, MaxBeetlePicturePixels);
    if (!image || !HasExactPixels(*image, *size))
    {
        WarnUndecodable(path);
        return nullptr;
    }
    return ToPicture(std::move(*image));
}

// Finds or creates the entry under the cache's lock, loads under the entry's lock, then counts the
// bytes under the cache's lock again. The two locks are not held together at any point. A null
// result means that the file could not be used.
std::shared_ptr<const FReplacementPicture>
FTexturePackPictureCache::GetOrLoad(const std::filesystem::path& canonicalFolder,
                                    const std::filesystem::path& path)
{
    const std::string key = CacheKeyOf(path);
    std::shared_ptr<FEntry> entry;
    {
        const std::lock_guard lock(Mutex);
        std::shared_ptr<FEntry>& slot = Entries[key];
        if (!slot)
            slot = std::make_shared<FEntry>();
        slot->LastUse = ++UseCounter;
        entry = slot;
    }
    // The entry's lock is held while its file loads, so that one file is decoded once; the cache's lock is
    // never held while waiting for it, and an entry's byte count and last use are the cache lock's.
    std::shared_ptr<const FReplacementPicture> picture;
    bool loadedNow = false;
    {
        const std::lock_guard lock(entry->Mutex);
        if (!entry->Loaded)
        {
            entry->Picture = LoadBeetlePicture(canonicalFolder, path);
            // Set for a failed load too, so a bad file is neither read nor warned about again
            // while its entry stays.
            entry->Loaded = true;
            loadedNow = true;
        }
        picture = entry->Picture;
    }
    if (loadedNow && picture)
    {
        const std::lock_guard lock(Mutex);
        const auto found = Entries.find(key);
        // The bytes are counted only while the map still holds this very entry; otherwise
        // HeldBytes would grow by an amount that no eviction gives back. Only the thread that
        // loaded the file gets here, so they are counted once.
        if (found != Entries.end() && found->second == entry)
        {
            entry->Bytes = picture->ByteCount();
            HeldBytes += entry->Bytes;
            Evict(key);
        }
    }
    // Shares ownership, so the picture outlives its entry's eviction.
    return picture;
}

std::uint64_t FTexturePackPictureCache::GetHeldBytes() const
{
    const std::lock_guard lock(Mutex);
    return HeldBytes;
}

// Counts entries that are still loading or that failed, not just those with pixels.
std::size_t FTexturePackPictureCache::GetEntryCount() const
{
    const std::lock_guard lock(Mutex);
    return Entries.size();
}

// The caller must hold the cache's lock. Drops the least recently used picture, again and again,
// until the budget is met; the one just loaded is spared, so it may stay held even when it alone
// exceeds the budget.
void FTexturePackPictureCache::Evict(const std::string& keepPath)
{
    while (HeldBytes > PictureCacheBudgetBytes)
    {
        auto oldest = Entries.end();
        // Entries of 0 bytes are passed over: they are not counted yet or failed to load, and
        // dropping them would free nothing.
        for (auto it = Entries.begin(); it != Entries.end(); ++it)
            if (it->second->Bytes > 0 && it->first != keepPath &&
                (oldest == Entries.end() || it->second->LastUse < oldest->second->LastUse))
                oldest = it;
        if (oldest == Entries.end())
            return;
        // Subtracted before the erase, which may destroy the entry that holds the count.
        HeldBytes -= oldest->second->Bytes;
        Entries.erase(oldest);
    }
}

} // namespace Varnoth
