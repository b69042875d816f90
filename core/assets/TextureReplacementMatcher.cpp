/*
 * Works out, frame by frame, which texture regions have a replacement picture and keeps the
 * resulting list in Current. Match goes through the uploaded textures first and the drawn regions
 * second, hashing a region again only when its VRAM write stamp has moved. Pictures found with a
 * palette go into PaletteCache under their texels' key, where a drawn region with the same texels
 * and a palette without a picture can borrow them. If jobs were started or the cache changed,
 * unanswered entries are looked up once more before the list is built. FrameTextures points into
 * DrawnTextures, so the two are cleared together.
 */
#include "core/assets/TextureReplacementMatcher.h"

#include "core/assets/BackgroundWaits.h"
#include "core/assets/TextureCapture.h"
#include "core/assets/TexturePacks.h"
#include "core/graphics/TextureKey.h"
#include "core/graphics/TextureRegionImage.h"
#include "core/graphics/TextureWindow.h"

#include <array>
#include <utility>

namespace Varnoth
{
namespace
{

using FPalettePointer = std::shared_ptr<const std::vector<std::uint16_t>>;

// Each step can be undone (the multipliers are odd), so two different values never mix to the same
// result. Zero stays zero.
constexpr std::uint64_t MixBits(std::uint64_t value) noexcept
{
    value ^= value >> 30;
    value *= 0xbf58476d1ce4e5b9ull;
    value ^= value >> 27;
    value *= 0x94d049bb133111ebull;
    value ^= value >> 31;
    return value;
}

// The size a picture is asked for at: the wide one when the region has it.
std::pair<std::int32_t, std::int32_t> RequestSize(const FTextureRegion& region) noexcept
{
    if (region.WideWidth != 0)
        return {region.WideWidth, region.WideHeight};
    return {region.Width, region.Height};
}

std::uint64_t TexelKeyOf(const FMatchedTexture& entry) noexcept
{
    // The first eight digest bytes, high byte first. The palette has no part in it, so one drawing
    // in several palettes has one texel key.
    return ReadU64Be(entry.Texels.Digest.data());
}

// When the palette a key names was last written: 0 for direct colour.
std::uint32_t PaletteStampOf(const FVram& vram, TextureKey key) noexcept
{
    const FTexturePage page = DecodeTextureKeyPage(key);
    // With a constant stamp, a direct-colour region is looked at again only for its texels.
    if (page.ColourDepth == ColourDepthDirect)
        return 0;
    const FClutPosition clut = DecodeTextureKeyClut(key);
    // A palette is one row of 16 entries for 4-bit texels and 256 for the other indexed depth, so
    // writes elsewhere in the row do not count.
    const FVramRect rect{static_cast<std::int16_t>(clut.X), static_cast<std::int16_t>(clut.Y),
                         static_cast<std::int16_t>(page.ColourDepth == ColourDepthIndex4 ? 16 : 256), 1};
    return vram.LastWriteIn(rect);
}

bool HasPalette(const std::shared_ptr<const std::vector<std::uint16_t>>& palette) noexcept
{
    return palette && !palette->empty();
}

} // namespace

std::size_t FMatchKeyHash::operator()(const FMatchKey& key) const noexcept
{
    const FTextureRegion& r = key.Region;
    // The region's Key is split: its low 24 bits go here and the rest into the third word. The
    // signed WideX and WideY pass through uint16_t below, as sign extension would turn -1 into
    // ones across all higher bits and blot out the neighbouring fields.
    const std::uint64_t first = static_cast<std::uint64_t>(key.Identity) |
                                (static_cast<std::uint64_t>(r.Key & 0xFFFFFFu) << 32) |
                                (static_cast<std::uint64_t>(r.U) << 56);
    const std::uint64_t second = static_cast<std::uint64_t>(r.V) |
                                 (static_cast<std::uint64_t>(r.Width) << 8) |
                                 (static_cast<std::uint64_t>(r.Height) << 24) |
                                 (static_cast<std::uint64_t>(static_cast<std::uint16_t>(r.WideX)) << 40);
    const std::uint64_t third = static_cast<std::uint64_t>(static_cast<std::uint16_t>(r.WideY)) |
                                (static_cast<std::uint64_t>(r.WideWidth) << 16) |
                                (static_cast<std::uint64_t>(r.WideHeight) << 32) |
                                (static_cast<std::uint64_t>(r.Key >> 24) << 48);
    // Nesting the mixing makes the place of a value count, not just its bits. A collision costs
    // time but no correctness, since the map still compares whole keys.
    return static_cast<std::size_t>(MixBits(first ^ MixBits(second ^ MixBits(third))));
}

bool FTextureReplacementMatcher::Match(const FVram& vram, std::span<const FTextureRegion> drawn,
                                       std::span<const FTextureUse> uses, const FTextureRegionFilter& filter)
{
    const FTexturePackState& state = GetTexturePackState();
    // After a configuration change the remembered pictures and keys belong to the old tables, so
    // everything is matched afresh.
    if (state.Generation != PackGeneration)
    {
        PackGeneration = state.Generation;
        FrameTextures.clear();
        DrawnTextures.clear();
        UploadedTextures.clear();
        PaletteCache.clear();
        ++CacheGeneration;
    }

    // Moved on before any matching, so that LastSeen == FrameCounter means "matched in this call".
    ++FrameCounter;
    Next.clear();
    ReapPictureJobs();
    // Both counters are noted before matching begins; comparing them afterwards tells whether this
    // call started a picture job or changed the palette cache.
    const std::uint64_t jobsBefore = GetReplacementPictureTable().JobsStarted;
    const std::uint64_t cacheBefore = CacheGeneration;

    // While neither the VRAM nor its write count has changed, the uses collected last time still
    // hold and are matched again as they are.
    if (vram.Identity != UploadsIdentity || vram.WriteCount != UploadsWriteCount)
    {
        UploadsIdentity = vram.Identity;
        UploadsWriteCount = vram.WriteCount;
        UploadUses.clear();
        FUploadLog::CollectRegions(FUploadLog(vram), UploadUses);
    }

    const bool capture = state.CaptureOn;
    // Uploads and uses come before the drawn regions because the pictures they find fill
    // PaletteCache, which LookupDrawn reads in the same frame.
    for (const FTextureUse& use : UploadUses)
        MatchUse(vram, use, capture, filter);
    for (const FTextureUse& use : uses)
        MatchUse(vram, use, capture, filter);

    FrameTextures.clear();
    for (const FTextureRegion& region : drawn)
        MatchDrawn(vram, region, filter);

    const bool jobsStarted = GetReplacementPictureTable().JobsStarted != jobsBefore;
    if (jobsStarted)
    {
        // A bounded wait: a picture finished within it is shown in this frame, a slower one stays
        // pending and is asked for again in a later one.
        WaitForPendingTasks(MatcherPictureWaitSeconds);
        for (auto& [key, entry] : UploadedTextures)
        {
            // The map also holds textures of earlier frames; those wait until they are matched
            // again.
            if (entry.PicturePending && entry.LastSeen == FrameCounter)
                RequestUsePicture(entry, key.Region);
        }
        for (auto& [region, entry] : FrameTextures)
        {
            if (entry->PicturePending)
                LookupDrawn(vram, *entry, region, false);
        }
    }
    if (jobsStarted || CacheGeneration != cacheBefore)
    {
        for (auto& [region, entry] : FrameTextures)
        {
            // An entry without a picture tries again if the cache has changed since its last look:
            // looked up at generation 5, it gets another try at 6. A change made by a later turn
            // of this loop is picked up by MatchDrawn in the next frame.
            if (!entry->Picture && entry->CacheSeen != CacheGeneration)
                LookupDrawn(vram, *entry, region, false);
        }
    }

    for (const auto& [region, entry] : FrameTextures)
    {
        if (entry->Picture)
            Next.push_back({region, entry->Picture, entry->Palette});
    }

    // Comes after the list is built. Next holds its own shares of pictures and palettes, so
    // dropping an entry does not take them away.
    Trim();

    if (Next == Current)
        return false;
    std::swap(Current, Next);
    return true;
}

void FTextureReplacementMatcher::MatchDrawn(const FVram& vram, const FTextureRegion& region,
                                            const FTextureRegionFilter& filter)
{
    if (region.Width == 0 || region.Height == 0)
        return;
    if (filter && filter(region, true))
        return;
    FMatchedTexture& entry = DrawnTextures[FMatchKey{vram.Identity, region}];
    // The pointer stays good while later regions are added, since an unordered_map does not move
    // its elements when it grows.
    FrameTextures.emplace_back(region, &entry);

    const std::uint32_t texelStamp = vram.LastWriteIn(region.VramRect());
    const std::uint32_t paletteStamp = PaletteStampOf(vram, region.Key);
    if (entry.Valid && entry.TexelStamp == texelStamp)
    {
        // Only the palette was written, so the texel hash is kept and just finished with the new
        // colours. If they give the same key, as when the same palette is written again, there is
        // nothing to look up.
        if (paletteStamp != entry.PaletteStamp)
        {
            entry.PaletteStamp = paletteStamp;
            const std::uint64_t key = FinishRegionHashWithVramPalette(vram, region.Key, entry.Texels);
            if (key != entry.ContentKey)
            {
                entry.ContentKey = key;
                LookupDrawn(vram, entry, region, false);
            }
        }
        else if (entry.PicturePending || (!entry.Picture && entry.CacheSeen != CacheGeneration))
            LookupDrawn(vram, entry, region, false);
        // The image is read through a callback, so its cost arises only when a capture really
        // takes place.
        CaptureStep(entry, [&] { return ReadTextureRegionImage(vram, region); });
    }
    else
    {
        // New texels invalidate everything: the hash, the key, the capture and, through first =
        // true, the picture of the old contents.
        entry.Texels = HashTextureRegion(vram, region);
        ++RegionHashes;
        entry.ContentKey = FinishRegionHashWithVramPalette(vram, region.Key, entry.Texels);
        entry.TexelStamp = texelStamp;
        entry.PaletteStamp = paletteStamp;
        entry.CapturePending = GetTexturePackState().CaptureOn;
        entry.Valid = true;
        LookupDrawn(vram, entry, region, true);
    }
    entry.LastSeen = FrameCounter;
}

void FTextureReplacementMatcher::LookupDrawn(const FVram& vram, FMatchedTexture& entry,
                                             const FTextureRegion& region, bool first)
{
    // Noted before the lookup, so a change that this lookup itself makes to the cache counts as
    // not yet seen.
    entry.CacheSeen = CacheGeneration;
    const std::uint64_t texelKey = TexelKeyOf(entry);
    const bool whole = region == FTextureRegion::WholePage(region.Key);
    const auto [width, height] = RequestSize(region);

    FPictureRequest answer = RequestPackPicture(entry.ContentKey, width, height, PicturePixelBudget);
    // The outside layout is asked only when the own layout has neither a picture nor a pending
    // one, and not for a whole page.
    if (!answer.Picture && !answer.Pending && !whole)
        answer = RequestBeetlePicture(vram, region, entry.ContentKey, PicturePixelBudget);
    entry.PicturePending = answer.Pending;

    std::array<std::uint16_t, 256> scratch{};
    const std::span<const std::uint16_t> clut = ReadKeyClut(vram, region.Key, scratch);
    if (answer.Picture)
    {
        entry.Picture = std::move(answer.Picture);
        // Copied into a vector of its own, because scratch ends with this call while the entry and
        // the cache keep the palette.
        entry.Palette = clut.empty()
                            ? nullptr
                            : std::make_shared<const std::vector<std::uint16_t>>(clut.begin(), clut.end());
        if (entry.Palette && !whole)
            CachePalettePicture(texelKey, entry.Picture, entry.Palette);
        return;
    }
    if (!whole && !clut.empty())
    {
        // The borrowed picture comes with the palette it was cached with, not the region's present
        // one. PicturePending keeps its value, so an awaited picture can still replace the
        // borrowed one.
        if (const auto cached = PaletteCache.find(texelKey); cached != PaletteCache.end())
        {
            entry.Picture = cached->second.Picture;
            entry.Palette = cached->second.Palette;
            return;
        }
    }
    // Only new texels drop the old picture. After a mere palette change the previous picture stays
    // until a lookup finds another.
    if (first)
    {
        entry.Picture.reset();
        entry.Palette.reset();
    }
}

void FTextureReplacementMatcher::MatchUse(const FVram& vram, const FTextureUse& use, bool capture,
                                          const FTextureRegionFilter& filter)
{
    const FTextureRegion& region = use.Region;
    const bool direct = DecodeTextureKeyPage(region.Key).ColourDepth == ColourDepthDirect;
    // Without its palette an indexed texture has no content key, so there is nothing to match.
    if (!direct && !HasPalette(use.Palette))
        return;
    // A use names a texture only with texels to hash and read.
    if (region.Width == 0 || region.Height == 0)
        return;
    if (filter && filter(region, false))
        return;
    FMatchedTexture& entry = UploadedTextures[FMatchKey{vram.Identity, region}];

    // The palette of a direct-colour page is not looked at.
    std::span<const std::uint16_t> palette;
    if (!direct)
        palette = *use.Palette;

    const std::uint32_t texelStamp = vram.LastWriteIn(region.VramRect());
    if (entry.Valid && entry.TexelStamp == texelStamp)
    {
        // An OwnKey of 0 means that the use brings no key. Another key than the one last asked for
        // drops the old picture first, because RequestUsePicture leaves it in place when it finds
        // nothing.
        if (use.OwnKey != 0 && use.OwnKey != entry.RequestKey)
        {
            entry.RequestKey = use.OwnKey;
            entry.Picture.reset();
            RequestUsePicture(entry, region);
        }
        else if (entry.PicturePending)
            RequestUsePicture(entry, region);
        CaptureStep(entry, [&] { return ReadTextureRegionImageWithClut(vram, region, palette); });
    }
    else
    {
        entry.Texels = HashTextureRegion(vram, region);
        ++RegionHashes;
        entry.ContentKey = HashTextureWithPalette(entry.Texels, palette);
        // Pictures are asked for under RequestKey, while captures go by ContentKey, which is
        // computed from the texels and palette even when the use brings its own key.
        entry.RequestKey = use.OwnKey != 0 ? use.OwnKey : entry.ContentKey;
        entry.Valid = true;
        entry.TexelStamp = texelStamp;
        entry.CapturePending = capture;
        entry.Palette =
            direct ? nullptr
                   : std::make_shared<const std::vector<std::uint16_t>>(palette.begin(), palette.end());
        entry.Picture.reset();
        RequestUsePicture(entry, region);
    }
    entry.LastSeen = FrameCounter;
}

void FTextureReplacementMatcher::RequestUsePicture(FMatchedTexture& entry, const FTextureRegion& region)
{
    const auto [width, height] = RequestSize(region);
    FPictureRequest answer = RequestPackPicture(entry.RequestKey, width, height, PicturePixelBudget);
    entry.PicturePending = answer.Pending;
    if (!answer.Picture)
        return;
    entry.Picture = std::move(answer.Picture);
    // Direct-colour entries have a null palette and so stay out of the cache.
    if (entry.Palette)
        CachePalettePicture(TexelKeyOf(entry), entry.Picture, entry.Palette);
}

void FTextureReplacementMatcher::CachePalettePicture(
    std::uint64_t texelKey, const std::shared_ptr<const FReplacementPicture>& picture,
    const std::shared_ptr<const std::vector<std::uint16_t>>& palette)
{
    FPaletteCacheEntry& cached = PaletteCache[texelKey];
    // Leaving the generation alone for an unchanged pair spares the regions without a picture a
    // pointless new lookup. Palettes are compared by pointer, so equal colours in a new vector
    // count as a change.
    if (cached.Picture == picture && cached.Palette == palette)
        return;
    cached.Picture = picture;
    cached.Palette = palette;
    ++CacheGeneration;
}

template <class TReadImage>
void FTextureReplacementMatcher::CaptureStep(FMatchedTexture& entry, const TReadImage& readImage)
{
    if (!entry.CapturePending)
        return;
    const bool due = ShouldCaptureTexture(entry.ContentKey);
    // While every capture slot is taken, a due capture waits for a later frame.
    if (due && !IsCaptureSlotFree())
        return;
    // Cleared also when no capture is due, so the question is not asked again until the texels
    // change.
    entry.CapturePending = false;
    if (due)
        CaptureVramTexture(entry.ContentKey, readImage());
}

void FTextureReplacementMatcher::Trim()
{
    if (DrawnTextures.size() + UploadedTextures.size() <= MatcherTrimEntries)
        return;
    const auto trimMap = [this](std::unordered_map<FMatchKey, FMatchedTexture, FMatchKeyHash>& map)
    {
        // If MatcherForgetFrames were 100, an entry last seen in frame 50 would stay through frame
        // 150 and go in 151. Entries matched in this frame remain, and rehashing does not move
        // them, so the pointers in FrameTextures hold.
        std::erase_if(map, [this](const auto& item)
                      { return item.second.LastSeen + MatcherForgetFrames < FrameCounter; });
        // Far fewer entries than buckets: give the memory back.
        if (map.bucket_count() > 64 && map.size() * 4 < map.bucket_count())
            map.rehash(0);
    };
    trimMap(DrawnTextures);
    trimMap(UploadedTextures);
}

void FTextureReplacementMatcher::Clear()
{
    FrameTextures.clear();
    // Assigning an empty map also gives up the buckets, which clear() may keep.
    DrawnTextures = {};
    UploadedTextures = {};
    UploadUses.clear();
    UploadsIdentity = 0;
    UploadsWriteCount = 0;
    PaletteCache = {};
    // Moved on, not set back to 0, so no generation noted earlier can be mistaken for the current
    // one.
    ++CacheGeneration;
    Current.clear();
    Next.clear();
}

// The result is null for a region not matched or already forgotten, and an entry may have no
// picture. The pointer lasts until Trim, Clear or a new pack generation removes the entry.
const FMatchedTexture* FTextureReplacementMatcher::FindDrawn(const FVram& vram,
                                                             const FTextureRegion& region) const
{
    const auto found = DrawnTextures.find(FMatchKey{vram.Identity, region});
    return found == DrawnTextures.end() ? nullptr : &found->second;
}

// Kept apart from the drawn entries because these are hashed with the palette the use brought, not
// the one in VRAM.
const FMatchedTexture* FTextureReplacementMatcher::FindUploaded(const FVram& vram,
                                                                const FTextureRegion& region) const
{
    const auto found = UploadedTextures.find(FMatchKey{vram.Identity, region});
    return found == UploadedTextures.end() ? nullptr : &found->second;
}

} // namespace Varnoth
