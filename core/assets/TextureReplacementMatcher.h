#pragma once

// Matching the textures a frame draws with the texture packs' pictures. One matcher belongs to each
// picture's video-memory texture; after every game frame, while packs or capture are on, the picture
// builder hands it the frame's drawn regions and the texture uses it knows. The matcher keys each region
// by content (its texels and the colours they use), asks the replacement pictures for it, and lists the
// regions that have a picture (Output), which the GPU tables are built from; on the way it starts the
// capture of textures not yet captured.
//
// A region is hashed only when its rectangle was written since (FVram::LastWriteIn); a palette change
// costs only the finishing hash. Pictures found for a region's texels under one palette serve the same
// texels under another palette that has no picture of its own (the palette cache). Game thread only.

#include "core/assets/ReplacementPictures.h"
#include "core/base/Checksums.h"
#include "core/graphics/ContentKeys.h"
#include "core/graphics/TextureRegion.h"
#include "core/graphics/Vram.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

namespace Varnoth
{

inline constexpr std::uint64_t MatcherTrimEntries = 0x4000; // entries in both maps before the trim
inline constexpr std::uint64_t MatcherForgetFrames = 600;   // frames unseen before an entry is trimmed
inline constexpr double MatcherPictureWaitSeconds = 0.008;  // the wait of a frame that started jobs

// One region with its replacement picture, and the palette the picture was found under (may be none).
struct FTextureReplacementMatch
{
    FTextureRegion Region;
    std::shared_ptr<const FReplacementPicture> Picture;
    std::shared_ptr<const std::vector<std::uint16_t>> Palette;

    // The region's fields, and the same picture and palette objects.
    friend bool operator==(const FTextureReplacementMatch&, const FTextureReplacementMatch&) = default;
};

struct FMatchedTexture
{
    FRegionHash Texels; // digest of depth, size and texels, and the palette indices they use
    std::uint64_t ContentKey = 0;
    std::uint64_t RequestKey = 0;
    std::uint32_t TexelStamp = 0;
    std::uint32_t PaletteStamp = 0;
    std::uint64_t LastSeen = 0;
    std::uint64_t CacheSeen = 0;
    bool Valid = false;
    bool CapturePending = false;
    bool PicturePending = false;
    std::shared_ptr<const FReplacementPicture> Picture;
    std::shared_ptr<const std::vector<std::uint16_t>> Palette;
};

// True when the region is left alone: it (or, when asked, its palette) lies in a rectangle of video
// memory that the picture keeps for itself. May be empty (nothing is left alone).
using FTextureRegionFilter = std::function<bool(const FTextureRegion& region, bool checkPalette)>;

// The maps' key: the VRAM image's identity and the region's fields.
struct FMatchKey
{
    std::uint32_t Identity = 0;
    FTextureRegion Region;

    friend bool operator==(const FMatchKey&, const FMatchKey&) = default;
};

struct FMatchKeyHash
{
    std::size_t operator()(const FMatchKey& key) const noexcept;
};

struct FPaletteCacheEntry
{
    std::shared_ptr<const FReplacementPicture> Picture;
    std::shared_ptr<const std::vector<std::uint16_t>> Palette;
};

class FTextureReplacementMatcher
{
  public:
    // One frame: true when Output changed.
    bool Match(const FVram& vram, std::span<const FTextureRegion> drawn, std::span<const FTextureUse> uses,
               const FTextureRegionFilter& filter);

    const std::vector<FTextureReplacementMatch>& Output() const noexcept { return Current; }

    // Forgets every entry, the upload uses, the palette cache and both outputs (packs and capture off).
    void Clear();

    // What the matcher holds, for its owner's trim and for tests.
    std::size_t DrawnCount() const noexcept { return DrawnTextures.size(); }
    std::size_t UploadedCount() const noexcept { return UploadedTextures.size(); }
    std::uint64_t GetFrameCounter() const noexcept { return FrameCounter; }
    std::uint64_t GetCacheGeneration() const noexcept { return CacheGeneration; }
    // The entry of a drawn region (or of a use) of the VRAM image, or none.
    const FMatchedTexture* FindDrawn(const FVram& vram, const FTextureRegion& region) const;
    const FMatchedTexture* FindUploaded(const FVram& vram, const FTextureRegion& region) const;
    // How many regions were hashed whole (HashTextureRegion) so far.
    std::uint64_t GetRegionHashes() const noexcept { return RegionHashes; }

  private:
    void MatchDrawn(const FVram& vram, const FTextureRegion& region, const FTextureRegionFilter& filter);
    void LookupDrawn(const FVram& vram, FMatchedTexture& entry, const FTextureRegion& region, bool first);
    void MatchUse(const FVram& vram, const FTextureUse& use, bool capture,
                  const FTextureRegionFilter& filter);
    void RequestUsePicture(FMatchedTexture& entry, const FTextureRegion& region);
    void CachePalettePicture(std::uint64_t texelKey,
                             const std::shared_ptr<const FReplacementPicture>& picture,
                             const std::shared_ptr<const std::vector<std::uint16_t>>& palette);
    template <class TReadImage> void CaptureStep(FMatchedTexture& entry, const TReadImage& readImage);
    void Trim();

    std::unordered_map<FMatchKey, FMatchedTexture, FMatchKeyHash> DrawnTextures;
    std::unordered_map<FMatchKey, FMatchedTexture, FMatchKeyHash> UploadedTextures;
    // The drawn regions of the current frame that passed the filter, in order (a region drawn twice is
    // listed twice), with their entries.
    std::vector<std::pair<FTextureRegion, FMatchedTexture*>> FrameTextures;
    std::vector<FTextureUse> UploadUses;
    std::uint32_t UploadsIdentity = 0;
    std::uint32_t UploadsWriteCount = 0;
    std::unordered_map<std::uint64_t, FPaletteCacheEntry> PaletteCache;
    std::uint64_t CacheGeneration = 1;
    std::vector<FTextureReplacementMatch> Current;
    std::vector<FTextureReplacementMatch> Next;
    std::uint64_t FrameCounter = 0;
    std::uint64_t PackGeneration = ~std::uint64_t{0};
    std::uint64_t RegionHashes = 0;
};

} // namespace Varnoth
