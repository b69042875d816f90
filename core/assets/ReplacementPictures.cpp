/*
 * Answers requests for replacement pictures from a table on the game thread and starts a worker
 * job when the table has no answer. A request looks its key up, trims the table, builds a job body
 * and marks the key pending; ReapPictureJobs later moves finished results into the table, where
 * the next request finds them. Strong references are bounded by a byte budget, while weak ones let
 * an evicted picture be found again for as long as someone else holds it.
 */
#include "core/assets/ReplacementPictures.h"

#include "core/base/WorkerPool.h"
#include "core/graphics/TextureKey.h"
#include "core/graphics/TextureRegionImage.h"

#include <chrono>

namespace Varnoth
{
namespace
{

// Whether the entry can hand out a picture without a new job: held strongly, or still alive elsewhere.
bool HoldsPicture(const FReplacementPictureEntry& entry)
{
    return entry.Picture != nullptr || !entry.WeakPicture.expired();
}

// Polls with a zero timeout, so the game thread never waits here. A future without shared state
// counts as finished, and is tested first because wait_for must not be called on one.
bool IsJobFinished(const FPictureJob& job)
{
    return !job.Task.valid() || job.Task.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

// The body that composes the region's outside-layout pictures over its own image. It copies everything it
// reads, so that the tables may change while it runs.
FPictureJobBody MakeCompositionJob(const FVram& vram, const FTextureRegion& region,
                                   std::vector<FBeetleMatch> matches, std::uint64_t combinationKey,
                                   std::uint64_t pixelBudget)
{
    const FTexturePackTables& tables = GetTexturePackState().Tables;
    // Read here on the calling thread, not inside the body: the VRAM may change before a worker
    // gets to run it.
    FRgbaImage base = ReadTextureRegionImageTranslucent(vram, region);
    const std::int32_t unitFactor = TexelsPerUnit(DecodeTextureKeyPage(region.Key).ColourDepth);
    return [folder = tables.CanonicalFolder, cache = tables.PictureCache, base = std::move(base),
            matches = std::move(matches), unitFactor, combinationKey, pixelBudget]
    {
        FPictureJobResult result;
        result.Key = combinationKey;
        // Without a cache nothing is composed, and the null picture below turns into a failed
        // result.
        if (cache)
            result.Picture = ComposeBeetlePicture(folder, *cache, base, matches, unitFactor, pixelBudget);
        if (result.Picture)
        {
            result.Width = result.Picture->Width;
            result.Height = result.Picture->Height;
        }
        result.Failed = result.Picture == nullptr;
        return result;
    };
}

} // namespace

std::shared_ptr<FReplacementPicture> MakeReplacementPicture()
{
    return std::make_shared<FReplacementPicture>();
}

FReplacementPictureTable& GetReplacementPictureTable()
{
    static FReplacementPictureTable table;
    return table;
}

// HeldBytes counts the strong references of the entries, so it has to go back to zero together
// with them. The job list and the counters are left as they are.
void ClearPictureTable()
{
    FReplacementPictureTable& table = GetReplacementPictureTable();
    table.Entries.clear();
    table.HeldBytes = 0;
}

FPictureRequest RequestPackPicture(std::uint64_t key, std::int32_t width, std::int32_t height,
                                   std::uint64_t pixelBudget)
{
    const FTexturePackState& state = GetTexturePackState();
    if (!state.PacksOn || !state.Tables.HasPackPicture(key))
        return {};
    FPictureRequest request;
    if (LookupPicture(key, pixelBudget, request))
        return request;
    TrimPictureTable();
    std::optional<FPictureJobBody> body = MakePackPictureJob(key, width, height, pixelBudget);
    if (!body)
        return {};
    // -1 marks a job that shares with no other. A key found on a sheet takes the sheet's number
    // instead, so that later keys of the same sheet can join its job.
    std::int32_t group = -1;
    if (const auto place = state.Tables.SheetEntries.find(key); place != state.Tables.SheetEntries.end())
        group = static_cast<std::int32_t>(place->second.Sheet);
    StartPictureJob(key, group, std::move(*body));
    // Pending even if the worker is already done: a result becomes visible only once
    // ReapPictureJobs has applied it.
    return {.Picture = nullptr, .Pending = true};
}

FPictureRequest RequestBeetlePicture(const FVram& vram, const FTextureRegion& region,
                                     std::uint64_t contentKey, std::uint64_t pixelBudget)
{
    FTexturePackState& state = GetTexturePackState();
    if (!state.PacksOn || state.Tables.BeetlePictures.empty())
        return {};
    auto found = FindBeetleMatches(state.Tables, vram, region, contentKey);
    if (!found)
        return {};
    // The table is keyed by the combination, not by contentKey, so requests that lead to the same
    // combination share one entry and one job.
    const std::uint64_t combinationKey = found->first;
    FPictureRequest request;
    if (LookupPicture(combinationKey, pixelBudget, request))
        return request;
    TrimPictureTable();
    // Reached only after the lookup has missed, since building the body copies the region's whole
    // image.
    StartPictureJob(combinationKey, -1,
                    MakeCompositionJob(vram, region, std::move(found->second), combinationKey, pixelBudget));
    return {.Picture = nullptr, .Pending = true};
}

void ReapPictureJobs()
{
    FReplacementPictureTable& table = GetReplacementPictureTable();
    std::vector<std::shared_ptr<FPictureJob>> finished;
    std::vector<std::shared_ptr<FPictureJob>> waiting;
    for (std::shared_ptr<FPictureJob>& job : table.PendingJobs)
        (IsJobFinished(*job) ? finished : waiting).push_back(std::move(job));
    // The running jobs go back into the list before any result is applied. With A, B and C started
    // in that order and B still running, A and C are applied in turn and B stays.
    table.PendingJobs = std::move(waiting);
    for (const std::shared_ptr<FPictureJob>& job : finished)
        ApplyPictureJob(*job);
}

// True means the request is answered, possibly with no picture; false tells the caller to start a
// job.
bool LookupPicture(std::uint64_t key, std::uint64_t pixelBudget, FPictureRequest& request)
{
    FReplacementPictureTable& table = GetReplacementPictureTable();
    const auto found = table.Entries.find(key);
    if (found == table.Entries.end())
        return false;
    FReplacementPictureEntry& entry = found->second;
    entry.LastUse = ++table.UseCounter;
    request.Pending = entry.Pending;
    // A failed key is answered with no picture and not pending, which keeps a bad file from being
    // decoded again on every request.
    if (entry.Pending || entry.Failed)
        return true;
    if (entry.Picture)
    {
        request.Picture = entry.Picture;
        return true;
    }
    // The picture was evicted but is still in use elsewhere. It is handed out without being held
    // strongly again, so HeldBytes does not change.
    if (std::shared_ptr<const FReplacementPicture> alive = entry.WeakPicture.lock())
    {
        request.Picture = std::move(alive);
        return true;
    }
    // A picture known to be larger than this budget is not decoded again for it. Sizes up to 2^31 - 1 a
    // side: the product needs 64 bits.
    const std::int64_t pixels =
        static_cast<std::int64_t>(entry.Width) * static_cast<std::int64_t>(entry.Height);
    // For a known 2048 x 2048 picture (4194304 pixels), a budget of 4000000 ends the request
    // empty, while 5000000 returns false and has it decoded again. An unknown size, stored as 0,
    // also returns false.
    return entry.Width != 0 && pixels > 0 && pixelBudget < static_cast<std::uint64_t>(pixels);
}

void StartPictureJob(std::uint64_t key, std::int32_t group, FPictureJobBody body)
{
    FReplacementPictureTable& table = GetReplacementPictureTable();
    FReplacementPictureEntry& entry = table.Entries[key];
    entry.Pending = true;
    entry.LastUse = ++table.UseCounter;
    if (group != -1)
    {
        for (const std::shared_ptr<FPictureJob>& job : table.PendingJobs)
        {
            if (job->Group == group)
            {
                // The key joins the sheet's pending job and the new body is dropped unused. Its
                // picture must then come from that job's Extras, or ApplyPictureJob marks the key
                // failed.
                job->Keys.push_back(key);
                return;
            }
        }
    }
    auto job = std::make_shared<FPictureJob>();
    job->Keys = {key};
    job->Group = group;
    job->Task = GetWorkerPool().Submit(std::move(body));
    table.PendingJobs.push_back(std::move(job));
    ++table.JobsStarted;
}

std::optional<FPictureJobBody> MakePackPictureJob(std::uint64_t key, std::int32_t width, std::int32_t height,
                                                  std::uint64_t pixelBudget)
{
    const FTexturePackTables& tables = GetTexturePackState().Tables;
    // A sheet takes precedence over a single file. If the sheet's number is out of range or its
    // slot is empty, the key's own file is tried next.
    if (const auto place = tables.SheetEntries.find(key); place != tables.SheetEntries.end())
    {
        const std::size_t sheetNumber = place->second.Sheet;
        if (sheetNumber < tables.Sheets.size() && tables.Sheets[sheetNumber])
        {
            return [folder = tables.CanonicalFolder, sheet = tables.Sheets[sheetNumber], key, width, height,
                    pixelBudget]
            { return CutSheetPictures(folder, *sheet, key, width, height, pixelBudget); };
        }
    }
    if (const auto path = tables.Pictures.find(key); path != tables.Pictures.end())
    {
        return [folder = tables.CanonicalFolder, path = path->second, key, width, height, pixelBudget]
        { return DecodePackPicture(folder, path, key, width, height, pixelBudget); };
    }
    return std::nullopt;
}

void TrimPictureTable()
{
    FReplacementPictureTable& table = GetReplacementPictureTable();
    if (table.Entries.size() < PictureTableTrimThreshold)
        return;
    // Failed entries go too: their pictures are tried again when next asked for.
    const std::size_t removed = std::erase_if(table.Entries, [](const auto& item)
                                              { return !HoldsPicture(item.second) && !item.second.Pending; });
    if (removed != 0)
        table.Entries.rehash(0);
}

void StorePicture(std::uint64_t key, std::shared_ptr<const FReplacementPicture> picture)
{
    if (!picture)
        return;
    FReplacementPictureTable& table = GetReplacementPictureTable();
    // The key's own picture goes first, so that room is made only for what the new one adds (the old one
    // stays reachable through the weak reference while anything else holds it).
    if (const auto held = table.Entries.find(key); held != table.Entries.end() && held->second.Picture)
    {
        table.HeldBytes -= held->second.Picture->ByteCount();
        held->second.Picture.reset();
    }
    // Room is made before the new picture is in the table, so it cannot be picked for eviction
    // itself.
    EvictPictures(picture->ByteCount());
    FReplacementPictureEntry& entry = table.Entries[key];
    table.HeldBytes += picture->ByteCount();
    entry.Width = picture->Width;
    entry.Height = picture->Height;
    // Set before the move on the next line, which leaves the parameter null.
    entry.WeakPicture = picture;
    entry.Picture = std::move(picture);
    entry.LastUse = ++table.UseCounter;
    entry.Failed = false;
    entry.Pending = false;
}

void EvictPictures(std::uint64_t bytes)
{
    FReplacementPictureTable& table = GetReplacementPictureTable();
    // With 250 MiB held and 10 MiB to add, the sum of 260 exceeds 256, so the least recently used
    // pictures go until it fits.
    while (table.HeldBytes + bytes > PictureTableBudgetBytes)
    {
        FReplacementPictureEntry* oldest = nullptr;
        for (auto& item : table.Entries)
        {
            FReplacementPictureEntry& entry = item.second;
            if (entry.Picture && (oldest == nullptr || entry.LastUse < oldest->LastUse))
                oldest = &entry;
        }
        // Nothing is left to drop. The caller stores its picture all the same, so a single one
        // larger than the budget is still held.
        if (oldest == nullptr)
            return;
        // The weak reference stays: whoever still draws the picture lets it be found again.
        table.HeldBytes -= oldest->Picture->ByteCount();
        oldest->Picture.reset();
    }
}

void ApplyPictureJob(FPictureJob& job)
{
    FReplacementPictureTable& table = GetReplacementPictureTable();
    FPictureJobResult result;
    try
    {
        result = job.Task.get();
    }
    catch (...)
    {
        // A body that could not finish (out of memory, as a rule) fails its key like an unreadable file.
        result = {};
        result.Key = job.Keys.empty() ? 0 : job.Keys.front();
        result.Failed = true;
    }

    for (auto& [key, picture] : result.Extras)
    {
        const auto found = table.Entries.find(key);
        // An extra does not replace a picture that is still alive, so those already using it and
        // later requests keep sharing one object.
        if (picture && (found == table.Entries.end() || !HoldsPicture(found->second)))
            StorePicture(key, std::move(picture));
    }
    if (result.Picture)
        StorePicture(result.Key, result.Picture);
    // Settles every key that waited on this job, whether or not a picture came for it, so that
    // none stays pending.
    for (const std::uint64_t key : job.Keys)
    {
        FReplacementPictureEntry& entry = table.Entries[key];
        entry.Pending = false;
        if (HoldsPicture(entry))
            continue;
        const bool served = key == result.Key;
        // If a job for key 5 was joined by 6 and 7 and brings pictures for 5 and 6 only, 7 is
        // marked failed with size 0. A served key with a size but neither picture nor failure
        // keeps that size, and LookupPicture then starts a new job only for a budget that covers
        // it.
        entry.Failed = !served || result.Failed;
        entry.Width = served ? result.Width : 0;
        entry.Height = served ? result.Height : 0;
    }
}

} // namespace Varnoth
