#pragma once

// What a disc consults before it reads its image: the player's external assets and the mods' file
// replacements. The disc declares these narrow interfaces; the assets library implements them
// (FExternalAssets, FModFileMap), and tests fake them.

#include "core/base/Bytes.h"
#include "core/base/Result.h"
#include "core/disc/DiscFileRecord.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace Varnoth
{

class FMesFontSheet;     // the player's font sheet (message text)
class FMessageOverrides; // the player's text overrides (message text)

// A replacement of a disc file: its bytes and the number of bytes that a reader delivers for the file
// (the bytes may be fewer or more).
struct FFileOverride
{
    FBytes Bytes;
    std::uint64_t Size = 0;
};

class IExternalAssets
{
  public:
    virtual ~IExternalAssets() = default;

    // True when the sector lies inside a movie that a replacement file replaces: the span (one stored
    // sector) is then filled from the replacement. False leaves the span untouched.
    virtual TResult<bool> ReadSectors(std::uint32_t sector, FMutableByteSpan span) const = 0;

    // The content of the asset file that replaces the record, or none.
    virtual TResult<std::optional<FBytes>> ReadFile(const FDiscFileRecord& record) const = 0;

    virtual std::shared_ptr<const FMesFontSheet> GetFontSheet() const = 0;
    virtual std::shared_ptr<const FMessageOverrides> GetMessageOverrides() const = 0;

    // The music replacement of a song (keyed by its sequence file's digest), or none.
    virtual TResult<std::optional<FBytes>> FindMusic(std::uint64_t songKey) const = 0;
};

class IModFiles
{
  public:
    virtual ~IModFiles() = default;

    // The mod replacement of the disc file that begins at the sector, or none.
    virtual TResult<std::optional<FFileOverride>> Find(std::uint32_t startSector) const = 0;

    // The same for a record's start sector; none for a record whose size is not positive.
    virtual TResult<std::optional<FFileOverride>> FindForIndexRecord(const FDiscFileRecord& record) const = 0;
};

} // namespace Varnoth
