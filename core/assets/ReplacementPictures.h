#pragma once

// The pictures of texture packs as the matcher asks for them. Decoding a picture file takes far longer
// than a frame, so pictures are decoded by jobs on the worker pool and kept in a table keyed by the 64-bit
// key they were asked for under: the matcher gets the picture, or a pending answer and asks again later.
// Three kinds of jobs: a single own-layout picture, a texture sheet cut into its pictures (one job for all
// the sheet's keys asked for before it ran), and a composition of outside-layout pictures over the
// texture's own image, whose decoded files the compositions share through a cache.
//
// The table, the job list and the pack tables are the game thread's; results reach the table only there
// (ReapPictureJobs). Job bodies read only what their job copied and the shared cache, whose lock is held
// only to find, add, count and evict, and each of whose entries has its own lock while its file loads:
// taken cache then entry, never the cache while waiting for an entry.

#include "core/assets/TexturePacks.h"
#include "core/base/RgbaImage.h"
#include "core/graphics/TextureRegion.h"
#include "core/graphics/Vram.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Varnoth
{

inline constexpr std::uint64_t PictureTableBudgetBytes = 0x10000000; // 256 MiB
inline constexpr std::uint64_t PictureCacheBudgetBytes = 0xC000000;  // 192 MiB
inline constexpr std::uint64_t PicturePixelBudget = 0x4000000;       // passed with every request
inline constexpr std::uint64_t MaxPackPictureFileBytes = 0x8000000;  // 128 MiB
inline constexpr std::uint64_t MaxBeetlePicturePixels = 0x1FFFFFFF;  // width x height
inline constexpr std::int32_t MaxPackPictureScale = 16;              // own-layout size, composition scale
inline constexpr std::size_t PictureTableTrimThreshold = 16384;      // entries

struct FReplacementPicture
{
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    FBytes Pixels;         // Width x Height x 4, R, G, B, A
    bool Composed = false; // composed from outside-layout pictures: its alphas are 0, 128 or 255

    std::uint64_t ByteCount() const noexcept { return Pixels.size(); }
};

std::shared_ptr<FReplacementPicture> MakeReplacementPicture();

struct FPictureRequest
{
    std::shared_ptr<const FReplacementPicture> Picture;
    bool Pending = false;
};

struct FReplacementPictureEntry
{
    std::shared_ptr<const FReplacementPicture> Picture;
    std::weak_ptr<const FReplacementPicture> WeakPicture;
    std::int32_t Width = 0; // as last decoded or reported; 0 when unknown
    std::int32_t Height = 0;
    bool Failed = false;
    bool Pending = false;
    std::uint64_t LastUse = 0;
};

struct FPictureJobResult
{
    std::uint64_t Key = 0;
    std::shared_ptr<const FReplacementPicture> Picture;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    bool Failed = false;
    std::vector<std::pair<std::uint64_t, std::shared_ptr<const FReplacementPicture>>> Extras;
};

using FPictureJobBody = std::function<FPictureJobResult()>;

struct FPictureJob
{
    std::future<FPictureJobResult> Task;
    std::vector<std::uint64_t> Keys; // the first is the key it was started for
    std::int32_t Group = -1;         // the sheet's number for sheet jobs
};

struct FReplacementPictureTable
{
    std::unordered_map<std::uint64_t, FReplacementPictureEntry> Entries;
    std::uint64_t UseCounter = 0;
    std::uint64_t HeldBytes = 0; // of the pictures held strongly
    std::vector<std::shared_ptr<FPictureJob>> PendingJobs;
    std::uint64_t JobsStarted = 0;
};

// The process's table (beside the pack state). Game thread only.
FReplacementPictureTable& GetReplacementPictureTable();

// Empties the table (waiting for nothing: call WaitForPendingTasks(-1) first).
void ClearPictureTable();

// --- For the matcher ------------------------------------------------------------------------------------

// The own-layout picture of a key; width and height are the texture's size in texels.
FPictureRequest RequestPackPicture(std::uint64_t key, std::int32_t width, std::int32_t height,
                                   std::uint64_t pixelBudget);
// The composed outside-layout picture of a region.
FPictureRequest RequestBeetlePicture(const FVram& vram, const FTextureRegion& region,
                                     std::uint64_t contentKey, std::uint64_t pixelBudget);
// Applies the results of every finished job, in start order.
void ReapPictureJobs();

// --- Inside ---------------------------------------------------------------------------------------------

bool LookupPicture(std::uint64_t key, std::uint64_t pixelBudget, FPictureRequest& request);
void StartPictureJob(std::uint64_t key, std::int32_t group, FPictureJobBody body);
std::optional<FPictureJobBody> MakePackPictureJob(std::uint64_t key, std::int32_t width, std::int32_t height,
                                                  std::uint64_t pixelBudget);
void TrimPictureTable();
void StorePicture(std::uint64_t key, std::shared_ptr<const FReplacementPicture> picture);
void EvictPictures(std::uint64_t bytes);
void ApplyPictureJob(FPictureJob& job);

// One source of a region that an outside-layout picture replaces.
struct FBeetleMatch
{
    std::filesystem::path Path;
    FRegionSource Source;
};

// The combination key of the region's matched sources and the matches, or none without a match. Logs
// each picture's first use (verbose).
std::optional<std::pair<std::uint64_t, std::vector<FBeetleMatch>>>
FindBeetleMatches(FTexturePackTables& tables, const FVram& vram, const FTextureRegion& region,
                  std::uint64_t contentKey);

// The job bodies (they run on the worker pool; PictureJobBodies.cpp).
FPictureJobResult DecodePackPicture(const std::filesystem::path& canonicalFolder,
                                    const std::filesystem::path& path, std::uint64_t key, std::int32_t width,
                                    std::int32_t height, std::uint64_t pixelBudget);
FPictureJobResult CutSheetPictures(const std::filesystem::path& canonicalFolder,
                                   const FTexturePackSheet& sheet, std::uint64_t key, std::int32_t width,
                                   std::int32_t height, std::uint64_t pixelBudget);
// The base image of the region's texels, the matches in order, texels per VRAM unit (4, 2 or 1) and the
// pixel budget; none when no match's picture could be used.
std::shared_ptr<const FReplacementPicture>
ComposeBeetlePicture(const std::filesystem::path& canonicalFolder, FTexturePackPictureCache& cache,
                     const FRgbaImage& base, const std::vector<FBeetleMatch>& matches,
                     std::int32_t unitFactor, std::uint64_t pixelBudget);

// The bytes of a pack picture file inside the folder (no link on the way) of 1 byte to 128 MiB, or none
// with the warning that says why.
std::optional<FBytes> OpenPackPicture(const std::filesystem::path& canonicalFolder,
                                      const std::filesystem::path& path);
// An outside-layout picture decoded to RGBA (PNG, JPEG, BMP, TGA), or none with its warning.
std::shared_ptr<const FReplacementPicture> LoadBeetlePicture(const std::filesystem::path& canonicalFolder,
                                                             const std::filesystem::path& path);

// The decoded outside-layout files of one pack configuration, shared by the compositions.
class FTexturePackPictureCache
{
  public:
    // The file's picture, loaded once while the cache lives (a file that failed is not read again).
    std::shared_ptr<const FReplacementPicture> GetOrLoad(const std::filesystem::path& canonicalFolder,
                                                         const std::filesystem::path& path);
    std::uint64_t GetHeldBytes() const;
    std::size_t GetEntryCount() const;

  private:
    struct FEntry
    {
        std::mutex Mutex;
        std::shared_ptr<const FReplacementPicture> Picture;
        bool Loaded = false;
        std::uint64_t Bytes = 0;
        std::uint64_t LastUse = 0;
    };
    // With the cache locked: drops the least recently used counted entries but the given path's while the
    // cache holds more than its budget.
    void Evict(const std::string& keepPath);

    mutable std::mutex Mutex;
    // Keyed by the path with ASCII letters lowered.
    std::unordered_map<std::string, std::shared_ptr<FEntry>> Entries;
    std::uint64_t HeldBytes = 0;
    std::uint64_t UseCounter = 0;
};

} // namespace Varnoth
