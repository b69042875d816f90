// Reads of an opened CHD's logical data. Pieces of hunks come through a small cache of whole hunks; runs of
// whole hunks are decoded straight into the caller's buffer (or handed to its sink), in parallel on the
// image's decoding workers; and readers that move forward through the image have the hunks ahead of them
// decoded on the same workers while they use the ones they have, so that a paced reader (a movie, the
// game loading a file) finds each new hunk ready instead of waiting for its decoding.
//
// One mutex guards the cache, the hunks decoded ahead, the readers' positions and the workers' queue;
// nobody holds it while a hunk is decoded. A cache entry or a hunk ahead that is being decoded is marked
// so, nobody else touches its bytes meanwhile, and whoever else wants that hunk waits for the decoding
// instead of starting another. The workers belong to the image: its destructor stops them after their
// current hunk and joins them before anything they write into is destroyed.

#include "core/chd/ChdImage.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace Varnoth
{
namespace Chd
{
namespace
{

std::uint32_t HardwareThreads() noexcept
{
    static const std::uint32_t threads = std::max(1u, std::thread::hardware_concurrency());
    return threads;
}

using FClock = std::chrono::steady_clock;

// How often the watching worker looks for queued hunks, and how long after the last read it goes on.
constexpr std::chrono::milliseconds WatchInterval{1};
constexpr std::chrono::seconds WatchSpan{1};

enum class ESlotState : std::uint8_t
{
    Free,
    Queued,   // waiting for a worker
    Decoding, // a worker writes its bytes
    Ready,
};

} // namespace

struct FImage::FReads
{
    // A hunk that pieces of reads came from: the last four, least recently used first out.
    struct FCacheEntry
    {
        std::int32_t Hunk = -1; // a data hunk (never a copy), -1 when empty
        std::uint64_t LastUse = 0;
        bool Decoding = false; // a reading thread writes its bytes
        FBytes Bytes;
    };

    // A hunk decoded ahead of a reader (or queued to be).
    struct FSlot
    {
        std::int32_t Hunk = -1;
        ESlotState State = ESlotState::Free;
        std::uint32_t Stream = 0;
        std::uint64_t Ticket = 0; // tells its queue entry from stale ones
        std::uint64_t Stamp = 0;  // when it was queued: the oldest ready one gives its room first
        FBytes Bytes;
    };

    // A reader moving through the image, as far as its reads show it.
    struct FStream
    {
        bool Used = false;
        std::uint64_t Start = 0; // where its run of forward reads began
        std::uint64_t LastStart = 0;
        std::uint64_t LastEnd = 0;
        std::uint32_t Reads = 0;
        std::uint32_t AheadEnd = 0; // the hunk before which read-ahead has been queued
        std::uint64_t LastUse = 0;
        std::thread::id Thread;
    };

    // A decoder with a hunk of room, for one thread at a time.
    struct FDecoderSet
    {
        FChdHunkDecoder Decoder;
        FBytes Hunk;
    };

    struct FWorker
    {
        std::uint32_t Index = 0;
        FDecoderSet Set;
        std::thread Thread;
    };

    // One read of whole hunks, shared by the reading thread and the workers that help it.
    struct FBatch
    {
        std::uint32_t First = 0;
        std::uint32_t Count = 0;
        FMutableByteSpan Destination;     // whole hunks go here, or
        const FPieceSink* Sink = nullptr; // to the sink
        // The index whose bytes each index shares (its own when it is decoded); empty when every hunk of
        // the read holds its own data.
        std::vector<std::uint32_t> Origins;
        // For a sink: (origin, index) of the indices that take another's bytes, in order of origin.
        std::vector<std::pair<std::uint32_t, std::uint32_t>> Copies;
        std::uint32_t HelpersWanted = 0;
        std::uint32_t Helping = 0; // workers inside the batch, under the image's mutex
        std::atomic<std::uint32_t> Next{0};
        std::atomic<bool> Failed{false};
        std::mutex ErrorMutex;
        std::uint32_t ErrorIndex = 0;
        FOptionalError Error;

        std::uint32_t Origin(std::uint32_t index) const noexcept
        {
            return Origins.empty() ? index : Origins[index];
        }
    };

    explicit FReads(const FImage& image)
        : Image(image), HunkSize(image.HunkSize()),
          AheadHunks(static_cast<std::uint32_t>(
              std::clamp<std::uint64_t>((ReadAheadBytes + image.HunkSize() - 1) / image.HunkSize(),
                                        MinReadAheadHunks, MaxReadAheadHunks))),
          Threads(std::min<std::uint32_t>(HardwareThreads(), MaxWorkers))
    {
        // Room for the windows of two readers; fixed, so that a worker's hunk never moves.
        Slots.resize(std::size_t{2} * AheadHunks);
    }

    ~FReads()
    {
        {
            const std::lock_guard lock(Mutex);
            Closing = true;
            CancelQueued([](const FSlot&) { return true; });
        }
        WorkReady.notify_all();
        for (const std::unique_ptr<FWorker>& worker : Workers)
        {
            if (worker->Thread.joinable())
                worker->Thread.join();
        }
    }

    FReads(const FReads&) = delete;
    FReads& operator=(const FReads&) = delete;

    // --- Reads ------------------------------------------------------------------------------------------

    // A read of [offset, offset + length) into the destination, or to the sink when there is one.
    FOptionalError Run(std::uint64_t offset, std::uint64_t length, FMutableByteSpan destination,
                       const FPieceSink* sink)
    {
        std::unique_lock lock(Mutex);
        const std::uint32_t stream = NoteRead(offset, length);
        std::uint64_t done = 0;
        while (done < length)
        {
            const std::uint64_t position = offset + done;
            const auto hunk = static_cast<std::uint32_t>(position / HunkSize);
            const std::uint64_t inHunk = position % HunkSize;
            const std::uint64_t wanted = length - done;
            if (inHunk == 0 && wanted >= HunkSize)
            {
                const auto whole = static_cast<std::uint32_t>(wanted / HunkSize);
                const FMutableByteSpan part =
                    sink ? FMutableByteSpan() : destination.subspan(done, std::size_t{whole} * HunkSize);
                lock.unlock();
                FOptionalError error = RunBatch(hunk, whole, part, sink);
                lock.lock();
                if (error)
                    return error;
                done += std::uint64_t{whole} * HunkSize;
                continue;
            }
            const std::uint64_t piece = std::min<std::uint64_t>(HunkSize - inHunk, wanted);
            FOptionalError error =
                ReadPart(hunk, lock,
                         [&](const FBytes& bytes)
                         {
                             const FByteSpan from(bytes.data() + inHunk, piece);
                             if (sink)
                                 (*sink)(position, from);
                             else
                                 std::memcpy(destination.data() + done, from.data(), piece);
                         });
            if (error)
                return error;
            done += piece;
        }
        ScheduleAhead(stream);
        return std::nullopt;
    }

    // A piece of one hunk, through the cache: the hunk's bytes go to `deliver` under the lock. Called and
    // returns with the lock held; unlocks while it decodes.
    template <class TDeliver>
    FOptionalError ReadPart(std::uint32_t hunk, std::unique_lock<std::mutex>& lock, const TDeliver& deliver)
    {
        // Copies of one hunk share its cache entry, so a run of them holds one hunk's bytes, not four.
        const std::uint32_t data = Image.DataHunk(hunk);
        const FFound found = FindSettled(data, lock);
        if (found.Entry)
        {
            found.Entry->LastUse = ++UseCounter;
            deliver(found.Entry->Bytes);
            return std::nullopt;
        }
        if (found.Slot)
        {
            if (FCacheEntry* victim = CacheVictim())
            {
                // The decoded hunk moves into the cache; its old buffer gives the slot room.
                std::swap(victim->Bytes, found.Slot->Bytes);
                victim->Hunk = static_cast<std::int32_t>(data);
                victim->LastUse = ++UseCounter;
                FreeSlot(*found.Slot);
                deliver(victim->Bytes);
            }
            else
            {
                deliver(found.Slot->Bytes);
                FreeSlot(*found.Slot);
            }
            return std::nullopt;
        }

        std::unique_ptr<FDecoderSet> set = TakeDecoderSet();
        FCacheEntry* entry = CacheVictim();
        FBytes& bytes = entry ? entry->Bytes : set->Hunk;
        if (entry)
        {
            entry->Hunk = static_cast<std::int32_t>(data);
            entry->LastUse = ++UseCounter;
            entry->Decoding = true;
        }
        bytes.resize(HunkSize);
        lock.unlock();
        FOptionalError error = Image.ReadHunk(hunk, bytes, set->Decoder);
        lock.lock();
        if (entry)
        {
            entry->Decoding = false;
            if (error)
                entry->Hunk = -1; // a failure is not kept
            Settled.notify_all();
        }
        if (!error)
            deliver(bytes);
        ReturnDecoderSet(std::move(set));
        return error;
    }

    // Whole hunks first to first + count - 1, into the destination or to the sink, on the reading thread
    // and as many workers as the read is worth. Called without the lock.
    FOptionalError RunBatch(std::uint32_t first, std::uint32_t count, FMutableByteSpan destination,
                            const FPieceSink* sink)
    {
        FBatch batch;
        batch.First = first;
        batch.Count = count;
        batch.Destination = destination;
        batch.Sink = sink;
        batch.ErrorIndex = count;
        FindOrigins(batch);

        const std::uint32_t workers = Image.WorkerCount(count);
        std::unique_lock lock(Mutex);
        if (workers >= 2)
        {
            const std::uint32_t started = EnsureWorkers(workers - 1);
            batch.HelpersWanted = std::min(workers - 1, started);
            if (batch.HelpersWanted > 0)
            {
                Batches.push_back(&batch);
                WorkReady.notify_all();
            }
        }
        std::unique_ptr<FDecoderSet> set = TakeDecoderSet();
        lock.unlock();
        // A worker that cannot be started leaves its share to the others: the reading thread works
        // through the same counter until every hunk is taken.
        WorkOnBatch(batch, *set, lock);
        lock.lock();
        if (const auto found = std::find(Batches.begin(), Batches.end(), &batch); found != Batches.end())
            Batches.erase(found);
        Settled.wait(lock, [&] { return batch.Helping == 0; });
        ReturnDecoderSet(std::move(set));
        lock.unlock();

        if (batch.Error)
            return std::move(batch.Error);
        if (!sink && !batch.Origins.empty())
        {
            for (std::uint32_t index = 0; index < count; ++index)
            {
                if (const std::uint32_t from = batch.Origin(index); from != index)
                    std::memcpy(destination.data() + std::size_t{index} * HunkSize,
                                destination.data() + std::size_t{from} * HunkSize, HunkSize);
            }
        }
        return std::nullopt;
    }

    // Each data hunk is decoded once per read, for its first hunk in the read; the copies of it take its
    // bytes. Hunks that all copy one hunk, which cost a small file nothing, thus cost one decoding instead
    // of one each. A copy whose hunk lies inside the read takes that hunk's bytes; the first copy of a
    // hunk before the read is decoded, and later ones take its bytes.
    void FindOrigins(FBatch& batch) const
    {
        const std::uint32_t first = batch.First;
        bool anyCopy = false;
        for (std::uint32_t index = 0; index < batch.Count && !anyCopy; ++index)
            anyCopy = Image.DataHunk(first + index) != first + index;
        if (!anyCopy)
            return;
        std::unordered_map<std::uint32_t, std::uint32_t> firstCopyOf;
        batch.Origins.resize(batch.Count);
        for (std::uint32_t index = 0; index < batch.Count; ++index)
        {
            const std::uint32_t hunk = first + index;
            const std::uint32_t data = Image.DataHunk(hunk);
            if (data == hunk)
                batch.Origins[index] = index;
            else if (data >= first)
                batch.Origins[index] = data - first;
            else
                batch.Origins[index] = firstCopyOf.try_emplace(data, index).first->second;
            if (batch.Sink && batch.Origins[index] != index)
                batch.Copies.emplace_back(batch.Origins[index], index);
        }
        std::sort(batch.Copies.begin(), batch.Copies.end());
    }

    // Takes hunks of the batch until none is left or one failed. Called and returns without the lock.
    void WorkOnBatch(FBatch& batch, FDecoderSet& set, std::unique_lock<std::mutex>& lock)
    {
        while (!batch.Failed.load(std::memory_order_relaxed))
        {
            const std::uint32_t index = batch.Next.fetch_add(1, std::memory_order_relaxed);
            if (index >= batch.Count)
                break;
            if (batch.Origin(index) != index)
                continue;
            FOptionalError error = WholeHunk(batch, index, set, lock);
            if (!error)
                continue;
            // Hunks are taken in order, so every earlier hunk is taken already: of the hunks that fail,
            // the error of the first in the read is kept, whichever thread met it.
            batch.Failed.store(true, std::memory_order_relaxed);
            const std::lock_guard errorLock(batch.ErrorMutex);
            if (index < batch.ErrorIndex)
            {
                batch.ErrorIndex = index;
                batch.Error = std::move(error);
            }
        }
    }

    // One hunk of a batch: from the cache or the hunks decoded ahead when they hold it (the cache stays as
    // it was), else decoded.
    FOptionalError WholeHunk(FBatch& batch, std::uint32_t index, FDecoderSet& set,
                             std::unique_lock<std::mutex>& lock)
    {
        const std::uint32_t hunk = batch.First + index;
        const std::uint32_t data = Image.DataHunk(hunk);
        lock.lock();
        const FFound found = FindSettled(data, lock);
        if (found.Entry || found.Slot)
        {
            Deliver(batch, index, found.Entry ? found.Entry->Bytes : found.Slot->Bytes);
            if (found.Slot)
                FreeSlot(*found.Slot);
            lock.unlock();
            return std::nullopt;
        }
        lock.unlock();
        if (!batch.Sink)
            return Image.ReadHunk(hunk, batch.Destination.subspan(std::size_t{index} * HunkSize, HunkSize),
                                  set.Decoder);
        set.Hunk.resize(HunkSize);
        if (FOptionalError error = Image.ReadHunk(hunk, set.Hunk, set.Decoder))
            return error;
        Deliver(batch, index, set.Hunk);
        return std::nullopt;
    }

    // The bytes of the batch's hunk at the index, and of the copies that take them.
    void Deliver(const FBatch& batch, std::uint32_t index, FByteSpan bytes) const
    {
        if (!batch.Sink)
        {
            std::memcpy(batch.Destination.data() + std::size_t{index} * HunkSize, bytes.data(), HunkSize);
            return;
        }
        const FPieceSink& sink = *batch.Sink;
        sink((std::uint64_t{batch.First} + index) * HunkSize, bytes);
        auto copy = std::lower_bound(batch.Copies.begin(), batch.Copies.end(), std::pair{index, 0u});
        for (; copy != batch.Copies.end() && copy->first == index; ++copy)
            sink((std::uint64_t{batch.First} + copy->second) * HunkSize, bytes);
    }

    // --- Readers and read-ahead -------------------------------------------------------------------------

    // The reader that the read belongs to: the one whose last read it follows, else a new one, in the
    // place of the reading thread's own reader, which has jumped (its queued hunks are dropped), or of the
    // reader least recently seen (one that never moved forward first).
    std::uint32_t NoteRead(std::uint64_t offset, std::uint64_t length)
    {
        LastRead = FClock::now();
        const std::uint64_t end = offset + length;
        const std::uint64_t skip = std::max<std::uint64_t>(ShortSkipBytes, std::uint64_t{2} * HunkSize);
        const std::thread::id thread = std::this_thread::get_id();
        for (std::uint32_t index = 0; index < ReadStreams; ++index)
        {
            FStream& stream = Streams[index];
            // A read may also go back inside the hunk before the last read's start (a sector read again).
            if (stream.Used && offset + HunkSize >= stream.LastStart && offset <= stream.LastEnd + skip)
            {
                stream.Reads = std::min<std::uint32_t>(stream.Reads + 1, 2);
                stream.LastStart = offset;
                stream.LastEnd = std::max(stream.LastEnd, end);
                stream.LastUse = ++StreamUses;
                stream.Thread = thread;
                return index;
            }
        }
        std::uint32_t chosen = ReadStreams;
        for (std::uint32_t index = 0; index < ReadStreams; ++index)
        {
            const FStream& stream = Streams[index];
            if (stream.Used && stream.Thread == thread &&
                (chosen == ReadStreams || stream.LastUse > Streams[chosen].LastUse))
                chosen = index;
        }
        const auto leastRecent = [&](auto&& eligible)
        {
            std::uint32_t found = ReadStreams;
            for (std::uint32_t index = 0; index < ReadStreams; ++index)
            {
                if (eligible(Streams[index]) &&
                    (found == ReadStreams || Streams[index].LastUse < Streams[found].LastUse))
                    found = index;
            }
            return found;
        };
        if (chosen == ReadStreams)
            chosen = leastRecent([](const FStream& stream) { return !stream.Used; });
        if (chosen == ReadStreams)
            chosen = leastRecent([](const FStream& stream) { return stream.Reads < 2; });
        if (chosen == ReadStreams)
            chosen = leastRecent([](const FStream&) { return true; });
        CancelQueued([&](const FSlot& slot) { return slot.Stream == chosen; });
        FStream& stream = Streams[chosen];
        stream = FStream{};
        stream.Used = true;
        stream.Start = offset;
        stream.LastStart = offset;
        stream.LastEnd = end;
        stream.Reads = 1;
        stream.LastUse = ++StreamUses;
        stream.Thread = thread;
        return chosen;
    }

    // Queues the hunks after the reader's last read that are neither cached nor ahead already: as many
    // as its run has read, within the window.
    void ScheduleAhead(std::uint32_t index)
    {
        if (!ReadAhead || Threads < 2 || Closing)
            return;
        FStream& stream = Streams[index];
        if (stream.Reads < 2)
            return;
        const std::uint64_t next = (stream.LastEnd + HunkSize - 1) / HunkSize;
        const std::uint64_t run = (stream.LastEnd - stream.Start + HunkSize - 1) / HunkSize;
        const std::uint64_t window = std::clamp<std::uint64_t>(run, MinReadAheadHunks, AheadHunks);
        std::uint64_t end = std::min<std::uint64_t>(Image.HunkCount(), next + window);
        std::uint32_t queued = 0;
        for (std::uint64_t hunk = std::max<std::uint64_t>(next, stream.AheadEnd); hunk < end; ++hunk)
        {
            const std::uint32_t data = Image.DataHunk(static_cast<std::uint32_t>(hunk));
            if (FindCached(data) || FindSlot(data))
                continue;
            FSlot* slot = TakeSlot();
            if (!slot)
            {
                end = hunk;
                break;
            }
            slot->Hunk = static_cast<std::int32_t>(data);
            slot->State = ESlotState::Queued;
            slot->Stream = index;
            slot->Ticket = ++Tickets;
            slot->Stamp = ++UseCounter;
            Queue.emplace_back(static_cast<std::uint32_t>(slot - Slots.data()), slot->Ticket);
            ++QueuedSlots;
            ++Counts.Queued;
            ++queued;
        }
        stream.AheadEnd = std::max(stream.AheadEnd, static_cast<std::uint32_t>(end));
        if (queued == 0)
            return;
        // The reader starts one worker at most, and wakes it only from a long sleep: waking a sleeping
        // thread can cost the waker as much as a decoding. The watching worker finds the queue on its own
        // and brings in the others.
        if (EnsureWorkers(1) == 0)
        {
            // No worker could be started: nobody would decode them.
            CancelQueued([](const FSlot&) { return true; });
            return;
        }
        if (WatcherAsleep)
            WorkReady.notify_all();
    }

    // A free slot, else the room of the hunk decoded ahead longest ago that no read took.
    FSlot* TakeSlot()
    {
        FSlot* oldest = nullptr;
        for (FSlot& slot : Slots)
        {
            if (slot.State == ESlotState::Free)
                return &slot;
            if (slot.State == ESlotState::Ready && (!oldest || slot.Stamp < oldest->Stamp))
                oldest = &slot;
        }
        if (oldest)
        {
            ++Counts.Dropped;
            FreeSlot(*oldest);
        }
        return oldest;
    }

    // Decodes the next queued hunk, if there is one. Called and returns with the lock held.
    bool DecodeOneAhead(FDecoderSet& set, std::unique_lock<std::mutex>& lock)
    {
        while (!Queue.empty())
        {
            const auto [index, ticket] = Queue.front();
            Queue.pop_front();
            FSlot& slot = Slots[index];
            if (slot.State != ESlotState::Queued || slot.Ticket != ticket)
                continue;
            slot.State = ESlotState::Decoding;
            --QueuedSlots;
            ++DecodingSlots;
            const auto hunk = static_cast<std::uint32_t>(slot.Hunk);
            slot.Bytes.resize(HunkSize);
            const FMutableByteSpan bytes(slot.Bytes);
            lock.unlock();
            const FOptionalError error = Image.ReadHunk(hunk, bytes, set.Decoder);
            lock.lock();
            --DecodingSlots;
            if (error)
            {
                ++Counts.Failed;
                FreeSlot(slot);
            }
            else
            {
                ++Counts.Decoded;
                slot.State = ESlotState::Ready;
            }
            Settled.notify_all();
            return true;
        }
        return false;
    }

    // --- Workers ----------------------------------------------------------------------------------------

    // Starts workers until there are `wanted` (within the decoding threads); the number there is.
    std::uint32_t EnsureWorkers(std::uint32_t wanted)
    {
        wanted = std::min(wanted, Threads - 1);
        while (Workers.size() < wanted && !Closing)
        {
            auto worker = std::make_unique<FWorker>();
            worker->Index = static_cast<std::uint32_t>(Workers.size());
            try
            {
                worker->Thread = std::thread([this, raw = worker.get()] { WorkerLoop(*raw); });
            }
            catch (...)
            {
                break;
            }
            Workers.push_back(std::move(worker));
        }
        return static_cast<std::uint32_t>(std::min<std::size_t>(Workers.size(), wanted));
    }

    void WorkerLoop(FWorker& worker)
    {
        std::unique_lock lock(Mutex);
        while (!Closing)
        {
            // Workers past the decoding threads that are wanted now stay idle.
            if (worker.Index + 1 < Threads)
            {
                if (FBatch* batch = BatchToHelp())
                {
                    ++batch->Helping;
                    lock.unlock();
                    WorkOnBatch(*batch, worker.Set, lock);
                    lock.lock();
                    --batch->Helping;
                    Settled.notify_all();
                    continue;
                }
                if (QueuedSlots > 0)
                {
                    // More queued than this worker takes now: the next worker joins in (started, or woken,
                    // here rather than by a reader).
                    if (QueuedSlots > 1 && EnsureWorkers(worker.Index + 2) > worker.Index + 1)
                        WorkReady.notify_one();
                    if (DecodeOneAhead(worker.Set, lock))
                        continue;
                }
            }
            // The first worker watches the queue while readers are about, looking in every WatchInterval
            // instead of waiting to be woken; after a second without a read it sleeps until woken.
            if (worker.Index == 0 && FClock::now() - LastRead < WatchSpan)
            {
                WorkReady.wait_for(lock, WatchInterval);
                continue;
            }
            if (worker.Index == 0)
                WatcherAsleep = true;
            WorkReady.wait(lock);
            if (worker.Index == 0)
                WatcherAsleep = false;
        }
    }

    // A read of whole hunks waits first: it has a reader waiting for it.
    FBatch* BatchToHelp() const noexcept
    {
        for (FBatch* batch : Batches)
        {
            if (batch->Helping < batch->HelpersWanted && !batch->Failed.load(std::memory_order_relaxed) &&
                batch->Next.load(std::memory_order_relaxed) < batch->Count)
                return batch;
        }
        return nullptr;
    }

    std::unique_ptr<FDecoderSet> TakeDecoderSet()
    {
        if (Spares.empty())
            return std::make_unique<FDecoderSet>();
        std::unique_ptr<FDecoderSet> set = std::move(Spares.back());
        Spares.pop_back();
        return set;
    }

    void ReturnDecoderSet(std::unique_ptr<FDecoderSet> set) { Spares.push_back(std::move(set)); }

    // --- Cache and slots --------------------------------------------------------------------------------

    // What the cache or the hunks ahead hold of a data hunk once nobody is decoding it: a cache entry, a
    // hunk decoded ahead (counted as used), or neither; a hunk that was only queued is taken off the
    // queue, for the caller decodes it now. Called with the lock held; waits on it.
    struct FFound
    {
        FCacheEntry* Entry = nullptr;
        FSlot* Slot = nullptr;
    };

    FFound FindSettled(std::uint32_t data, std::unique_lock<std::mutex>& lock)
    {
        while (true)
        {
            if (FCacheEntry* entry = FindCached(data))
            {
                if (!entry->Decoding)
                    return {entry, nullptr};
                Settled.wait(lock);
                continue;
            }
            FSlot* slot = FindSlot(data);
            if (!slot)
                return {};
            if (slot->State == ESlotState::Decoding)
            {
                Settled.wait(lock);
                continue;
            }
            if (slot->State == ESlotState::Ready)
            {
                ++Counts.Used;
                return {nullptr, slot};
            }
            CancelSlot(*slot);
            return {};
        }
    }

    FCacheEntry* FindCached(std::uint32_t data) noexcept
    {
        for (FCacheEntry& entry : Cache)
        {
            if (entry.Hunk >= 0 && static_cast<std::uint32_t>(entry.Hunk) == data)
                return &entry;
        }
        return nullptr;
    }

    // The entry with the smallest last-use stamp (the first on a tie) that nobody is decoding into.
    FCacheEntry* CacheVictim() noexcept
    {
        FCacheEntry* victim = nullptr;
        for (FCacheEntry& entry : Cache)
        {
            if (!entry.Decoding && (!victim || entry.LastUse < victim->LastUse))
                victim = &entry;
        }
        return victim;
    }

    FSlot* FindSlot(std::uint32_t data) noexcept
    {
        for (FSlot& slot : Slots)
        {
            if (slot.State != ESlotState::Free && static_cast<std::uint32_t>(slot.Hunk) == data)
                return &slot;
        }
        return nullptr;
    }

    static void FreeSlot(FSlot& slot) noexcept
    {
        slot.State = ESlotState::Free;
        slot.Hunk = -1;
    }

    // A queued hunk that will not be decoded ahead after all; its queue entry goes stale.
    void CancelSlot(FSlot& slot) noexcept
    {
        FreeSlot(slot);
        --QueuedSlots;
        ++Counts.Cancelled;
        if (QueuedSlots == 0 && DecodingSlots == 0)
            Settled.notify_all();
    }

    template <class TWhich> void CancelQueued(const TWhich& which) noexcept
    {
        for (FSlot& slot : Slots)
        {
            if (slot.State == ESlotState::Queued && which(slot))
                CancelSlot(slot);
        }
    }

    const FImage& Image;
    const std::uint64_t HunkSize;
    const std::uint32_t AheadHunks;

    std::mutex Mutex;
    std::condition_variable WorkReady; // a batch wants helpers, a hunk was queued, or the image closes
    std::condition_variable Settled;   // a decoding ended, a helper left a batch, or the queue emptied

    std::array<FCacheEntry, 4> Cache;
    std::uint64_t UseCounter = 0;

    std::vector<FSlot> Slots;
    std::deque<std::pair<std::uint32_t, std::uint64_t>> Queue; // slot and ticket
    std::uint64_t Tickets = 0;
    std::uint32_t QueuedSlots = 0;
    std::uint32_t DecodingSlots = 0;

    std::array<FStream, ReadStreams> Streams;
    std::uint64_t StreamUses = 0;

    std::vector<FBatch*> Batches;
    std::vector<std::unique_ptr<FWorker>> Workers;
    std::vector<std::unique_ptr<FDecoderSet>> Spares; // decoders of reading threads between reads

    std::atomic<std::uint32_t> Threads;
    FClock::time_point LastRead{};
    bool WatcherAsleep = false;
    bool ReadAhead = true;
    bool Closing = false;
    FReadAheadCounts Counts;
};

FImage::FImage(std::shared_ptr<const IByteSource> source, FChdHeader header, std::vector<FChdMapEntry> map,
               std::vector<FChdMetadataEntry> metadata)
    : Source(std::move(source)), HeaderFields(header), Map(std::move(map)),
      MetadataEntries(std::move(metadata)), Reads(std::make_unique<FReads>(*this))
{
}

FImage::~FImage() = default;

FOptionalError FImage::Read(std::uint64_t offset, FMutableByteSpan span)
{
    if (FOptionalError outside = CheckReadRange(offset, span.size(), HeaderFields.LogicalSize))
        return outside;
    if (span.empty())
        return std::nullopt;
    return Reads->Run(offset, span.size(), span, nullptr);
}

FOptionalError FImage::ReadPieces(std::uint64_t offset, std::uint64_t length, const FPieceSink& sink)
{
    if (FOptionalError outside = CheckReadRange(offset, length, HeaderFields.LogicalSize))
        return outside;
    if (length == 0)
        return std::nullopt;
    return Reads->Run(offset, length, {}, &sink);
}

FOptionalError FImage::ReadHunks(std::uint32_t first, std::uint32_t count, FMutableByteSpan destination)
{
    const std::uint64_t hunkSize = HeaderFields.HunkSize;
    if (first > Map.size() || count > Map.size() - first)
        return MakeError("hunks ", first, " to ", std::uint64_t{first} + count - 1, " pass the CHD's ",
                         Map.size(), " hunks");
    if (destination.size() != hunkSize * count)
        return MakeError(count, " hunks of ", hunkSize, " bytes do not fill the ", destination.size(),
                         " bytes they are read into");
    return Reads->RunBatch(first, count, destination, nullptr);
}

std::uint32_t FImage::WorkerCount(std::uint32_t count) const noexcept
{
    const std::uint64_t byBytes = std::uint64_t{HeaderFields.HunkSize} * count / BytesPerWorker;
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(Reads->Threads.load(), byBytes));
}

void FImage::SetDecodingThreads(std::uint32_t threads)
{
    const std::lock_guard lock(Reads->Mutex);
    Reads->Threads = std::clamp<std::uint32_t>(threads, 1, MaxWorkers);
    if (Reads->Threads < 2)
        Reads->CancelQueued([](const FReads::FSlot&) { return true; });
    Reads->WorkReady.notify_all();
}

std::uint32_t FImage::DecodingThreads() const noexcept
{
    return Reads->Threads.load();
}

void FImage::SetReadAhead(bool enabled)
{
    const std::lock_guard lock(Reads->Mutex);
    Reads->ReadAhead = enabled;
    if (!enabled)
        Reads->CancelQueued([](const FReads::FSlot&) { return true; });
}

std::uint32_t FImage::ReadAheadHunks() const noexcept
{
    return Reads->AheadHunks;
}

void FImage::WaitForReadAhead()
{
    std::unique_lock lock(Reads->Mutex);
    Reads->Settled.wait(lock, [&] { return Reads->QueuedSlots == 0 && Reads->DecodingSlots == 0; });
}

FReadAheadCounts FImage::ReadAheadCounts() const
{
    const std::lock_guard lock(Reads->Mutex);
    return Reads->Counts;
}

} // namespace Chd
} // namespace Varnoth
