// The waits for the picture jobs on a clock of the tests' own, whose timed waits the cases script: which
// entries are waited for, for how long, where the waits stop, and what is applied afterwards; then the
// same on the system clock over jobs of the worker pool.

#include "core/assets/BackgroundWaits.h"

#include "core/assets/TextureCapture.h"
#include "core/base/WorkerPool.h"
#include "tests/support/base/Gate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstddef>
#include <future>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Varnoth
{
namespace
{

using namespace Test;

// The millisecond count a wait without limit asks for. Limits of 2^32 ms and more end here too, so
// 4294967.295 seconds, which is exactly this count, cannot be told from no limit.
constexpr std::uint32_t NoLimit = 0xFFFFFFFF;
// Job number n has the key 0x1000 + n, so a key minus this value gives the job's number back.
constexpr std::uint64_t FirstKey = 0x1000;

FReplacementPictureTable& Table()
{
    return GetReplacementPictureTable();
}

// The picture is filled in before it is handed out as const: one pixel, whose four bytes are 1 to
// 4.
std::shared_ptr<const FReplacementPicture> OnePixel()
{
    std::shared_ptr<FReplacementPicture> picture = MakeReplacementPicture();
    picture->Width = 1;
    picture->Height = 1;
    picture->Pixels = {1, 2, 3, 4};
    return picture;
}

// A successful result. The key must be that of the job it answers, and the picture is not null,
// which is what the tests later look for in the table's entry.
FPictureJobResult ServedResult(std::uint64_t key)
{
    FPictureJobResult result;
    result.Key = key;
    result.Picture = OnePixel();
    result.Width = 1;
    result.Height = 1;
    return result;
}

// A tick is 100 ns, so a millisecond has 10,000. Seconds are rounded to the nearest tick first and
// the ticks then cut to whole milliseconds: 0.00099996 s is 9,999.6 ticks, rounds to 10,000 and
// gives 1, while 0.00099994 s gives 9,999 ticks and 0.
TEST(BackgroundWaits, LimitsBecomeWholeMillisecondsOfRoundedTicks)
{
    struct FCase
    {
        double Seconds;
        std::uint32_t Milliseconds;
    };
    const double infinity = std::numeric_limits<double>::infinity();
    // Negative values and NaN give 0 here, although a negative limit means no limit to
    // WaitForPendingTasks. That meaning has to be settled before the conversion.
    const std::vector<FCase> cases = {
        {0.0, 0},
        {-0.0, 0},
        {-1.0, 0},
        {-infinity, 0},
        {std::numeric_limits<double>::quiet_NaN(), 0},
        {std::numeric_limits<double>::denorm_min(), 0},
        {0.0000999, 0},  // 999 ticks
        {0.00015, 0},    // 1,500 ticks
        {0.00099994, 0}, // 9,999.4 ticks round down
        {0.00099996, 1}, // 9,999.6 ticks round up to a whole millisecond
        {0.001, 1},
        {0.008, 8},
        {0.008 - 0.003, 5}, // a shade under 50,000 ticks
        {1.5, 1500},
        {4294967.294, 4294967294u},
        {4294967.295, 4294967295u},
        {4294967.296, NoLimit},
        {1e300, NoLimit},
        {infinity, NoLimit},
    };
    for (const FCase& c : cases)
        EXPECT_EQ(WaitMilliseconds(c.Seconds), c.Milliseconds) << c.Seconds;
}

// How a job stands when the wait begins.
enum class EJobStart
{
    Running,  // its result comes only in its wait, if at all
    Finished, // its result is there already
    NoFuture, // it has no future
};

// A job of a case: how it stands, how long its wait takes on the fake clock, and whether it finishes in it.
struct FScriptedJob
{
    EJobStart Start = EJobStart::Running;
    // Added to the fake time by each wait on the job, whether it finishes or not, and even when it
    // is longer than the wait that was asked for.
    double WaitSeconds = 0.0;
    bool FinishesInWait = false;
};

FScriptedJob Running(double waitSeconds, bool finishes)
{
    return {.Start = EJobStart::Running, .WaitSeconds = waitSeconds, .FinishesInWait = finishes};
}
// Its WaitSeconds stays 0, so a wait on a finished job costs no fake time.
constexpr FScriptedJob Finished{.Start = EJobStart::Finished};
constexpr FScriptedJob NoFuture{.Start = EJobStart::NoFuture};

// Every test starts and ends with an empty table; the jobs are the table's entries FirstKey + their number,
// each with a promise the fake clock keeps, fulfilled as the script says.
class BackgroundWaitsTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // Jobs left by an earlier test are waited for before the table is cleared, so that none is
        // still running when it is emptied.
        WaitForPendingTasks(-1);
        ClearPictureTable();
    }
    void TearDown() override
    {
        // The promises must be kept first: the wait below has no limit and would block for ever on
        // a future whose promise is still open.
        for (std::size_t i = 0; i < Promises.size(); ++i)
            Fulfil(i);
        WaitForPendingTasks(-1);
        ClearPictureTable();
    }

    // Puts jobs straight into the pending list without StartPictureJob, so the table has no entry
    // for their keys until a wait applies them. Scripts, Promises, Fulfilled and Jobs grow
    // together and share one index, the job's number; a job without a future still gets a promise
    // to keep them in step.
    void AddJobs(const std::vector<FScriptedJob>& jobs)
    {
        for (const FScriptedJob& scripted : jobs)
        {
            const std::size_t number = Scripts.size();
            Scripts.push_back(scripted);
            Promises.emplace_back();
            Fulfilled.push_back(false);
            auto job = std::make_shared<FPictureJob>();
            job->Keys = {FirstKey + number};
            if (scripted.Start != EJobStart::NoFuture)
                job->Task = Promises.back().get_future();
            if (scripted.Start == EJobStart::Finished)
                Fulfil(number);
            // The table and Jobs hold the same object. The fake clock depends on this, as it finds
            // a job by the address of its Task.
            Table().PendingJobs.push_back(job);
            Jobs.push_back(std::move(job));
        }
    }

    void Fulfil(std::size_t number)
    {
        // A promise can be set only once and throws the second time, but a job may be fulfilled by
        // its script, by a test and again by TearDown.
        if (Fulfilled[number])
            return;
        Fulfilled[number] = true;
        Promises[number].set_value(ServedResult(FirstKey + number));
    }

    // The clock refers to the fixture through this, so it must not outlive it. Its time stands
    // still except in Wait, which moves it on by the script instead of sleeping.
    FTaskWaitClock Clock()
    {
        FTaskWaitClock clock;
        clock.Now = [this] { return Time; };
        clock.Wait = [this](std::future<FPictureJobResult>& task, std::uint32_t milliseconds)
        {
            std::size_t number = 0;
            while (number < Jobs.size() && &Jobs[number]->Task != &task)
                ++number;
            EXPECT_LT(number, Jobs.size()) << "a wait on a future of no job";
            // EXPECT_LT does not leave the function, so this return keeps the unknown number from
            // being used as an index below.
            if (number == Jobs.size())
                return false;
            Waits.emplace_back(number, milliseconds);
            Time += Scripts[number].WaitSeconds;
            if (Scripts[number].FinishesInWait)
                Fulfil(number);
            // True also for a job fulfilled before the wait. The cast is needed because an element
            // of vector<bool> is a proxy object, whose type would clash with the plain bool
            // returned above.
            return static_cast<bool>(Fulfilled[number]);
        };
        return clock;
    }

    // The numbers of the jobs still pending, in order.
    std::vector<std::size_t> PendingNumbers() const
    {
        std::vector<std::size_t> numbers;
        for (const std::shared_ptr<FPictureJob>& job : Table().PendingJobs)
            numbers.push_back(static_cast<std::size_t>(job->Keys.front() - FirstKey));
        return numbers;
    }

    // The numbers of the jobs whose results reached the table, in order.
    std::vector<std::size_t> AppliedNumbers() const
    {
        std::vector<std::size_t> numbers;
        for (std::size_t i = 0; i < Jobs.size(); ++i)
        {
            // An entry exists for failed jobs too, so a job without a future counts as applied.
            if (Table().Entries.contains(FirstKey + i))
                numbers.push_back(i);
        }
        return numbers;
    }

    // Starts away from zero, so a clock reading taken for elapsed time would show up in the waits.
    // Steps such as 0.125 are exact in binary and add no rounding.
    double Time = 250.0;
    std::vector<FScriptedJob> Scripts;
    // Growing the vector moves the promises, but each future stays tied to its promise's shared
    // state.
    std::vector<std::promise<FPictureJobResult>> Promises;
    std::vector<bool> Fulfilled;
    std::vector<std::shared_ptr<FPictureJob>> Jobs;
    std::vector<std::pair<std::size_t, std::uint32_t>> Waits; // job number, milliseconds asked
};

using FWaits = std::vector<std::pair<std::size_t, std::uint32_t>>;
using FNumbers = std::vector<std::size_t>;

TEST_F(BackgroundWaitsTest, ScriptedWaitsStopWhereTheLimitSays)
{
    struct FCase
    {
        std::string Name;
        // Negative for no limit; 0 only applies what is finished.
        double Limit;
        std::vector<FScriptedJob> Jobs;
        FWaits Waits;
        FNumbers Applied;
        FNumbers Pending;
        bool Drained;
    };
    // In the case where the time left shrinks, 1.0 s asks for 1000 ms, then 750 after 0.25 s and
    // 250 after another 0.5 s. Job 2 does not finish, which ends the waits: job 3 is applied as it
    // was finished already, and job 4 stays pending although it would have finished at once.
    const std::vector<FCase> cases = {
        {"no jobs, a limit", 0.5, {}, {}, {}, {}, true},
        {"no jobs, no limit", -1.0, {}, {}, {}, {}, true},
        {"a limit of 0 waits for nothing but applies the finished",
         0.0,
         {Finished, Running(1.0, true), NoFuture, Finished},
         {},
         {0, 2, 3},
         {1},
         false},
        {"a limit of 0 with every job done", 0.0, {Finished, NoFuture}, {}, {0, 1}, {}, true},
        {"the time left shrinks until a wait times out",
         1.0,
         {Running(0.25, true), Running(0.5, true), Running(0.125, false), Finished, Running(0.0, true)},
         {{0, 1000}, {1, 750}, {2, 250}},
         {0, 1, 3},
         {2, 4},
         false},
        {"every job finishes within the limit",
         1.0,
         {Running(0.125, true), Running(0.125, true), Finished},
         {{0, 1000}, {1, 875}, {2, 750}},
         {0, 1, 2},
         {},
         true},
        {"eight milliseconds, the time left rounded to ticks",
         0.008,
         {Running(0.003, true), Running(0.01, false)},
         {{0, 8}, {1, 5}},
         {0},
         {1},
         false},
        {"no time left after a wait",
         0.5,
         {Running(0.5, true), Running(0.0, true)},
         {{0, 500}},
         {0},
         {1},
         false},
        {"the time ran out within the first wait",
         0.5,
         {Running(0.75, true), Finished},
         {{0, 500}},
         {0, 1},
         {},
         true},
        {"an entry without a future stops the waits",
         1.0,
         {Running(0.25, true), NoFuture, Running(0.25, true)},
         {{0, 1000}},
         {0, 1},
         {2},
         false},
        {"a first entry without a future", 1.0, {NoFuture, Running(0.0, true)}, {}, {0}, {1}, false},
        {"no limit waits for every entry with a future",
         -1.0,
         {Running(5.0, true), NoFuture, Finished, Running(1000.0, true)},
         {{0, NoLimit}, {2, NoLimit}, {3, NoLimit}},
         {0, 1, 2, 3},
         {},
         true},
        {"any negative limit is none", -0.001, {Running(0.5, true)}, {{0, NoLimit}}, {0}, {}, true},
        {"a limit of NaN waits for nothing",
         std::numeric_limits<double>::quiet_NaN(),
         {Running(0.0, true)},
         {},
         {},
         {0},
         false},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        AddJobs(c.Jobs);
        const bool drained = WaitForPendingTasks(c.Limit, Clock());
        EXPECT_EQ(drained, c.Drained);
        EXPECT_EQ(Waits, c.Waits);
        EXPECT_EQ(AppliedNumbers(), c.Applied);
        EXPECT_EQ(PendingNumbers(), c.Pending);
        for (const std::size_t applied : c.Applied)
        {
            const FReplacementPictureEntry& entry = Table().Entries.at(FirstKey + applied);
            EXPECT_FALSE(entry.Pending);
            // A job without a future has no result: its key fails.
            EXPECT_EQ(entry.Failed, c.Jobs[applied].Start == EJobStart::NoFuture);
        }
        // Done by hand so that each case starts with an empty table. It must come before the
        // vectors are cleared, since it keeps the promises still open; clearing them restarts the
        // job numbers at 0. The time is not reset and runs on from case to case.
        TearDown();
        Scripts.clear();
        Promises.clear();
        Fulfilled.clear();
        Jobs.clear();
        Waits.clear();
    }
}

TEST_F(BackgroundWaitsTest, JobsThatFinishLaterAreAppliedByTheNextWait)
{
    // The first wait times out, so the second job is never asked, though its script would finish
    // it.
    AddJobs({Running(0.25, false), Running(0.25, true)});
    EXPECT_FALSE(WaitForPendingTasks(1.0, Clock()));
    EXPECT_EQ(PendingNumbers(), (FNumbers{0, 1}));
    EXPECT_TRUE(AppliedNumbers().empty());

    Fulfil(0);
    Fulfil(1);
    // Emptied so that the check below shows that a limit of 0 asks for no wait at all.
    Waits.clear();
    EXPECT_TRUE(WaitForPendingTasks(0.0, Clock()));
    EXPECT_TRUE(Waits.empty());
    EXPECT_EQ(AppliedNumbers(), (FNumbers{0, 1}));
    EXPECT_NE(Table().Entries.at(FirstKey).Picture, nullptr);
}

TEST(BackgroundWaitsThreads, SystemClockWaitsForWorkerJobs)
{
    WaitForPendingTasks(-1);
    ClearPictureTable();
    FGate gate;
    const std::shared_future<void> signal = gate.Signal();
    constexpr std::uint64_t key = 0x77;
    StartPictureJob(key, -1,
                    [signal]
                    {
                        signal.wait();
                        return ServedResult(key);
                    });

    EXPECT_FALSE(WaitForPendingTasks(0.0));
    // A blocked job makes the timed wait run out; it stays pending.
    EXPECT_FALSE(WaitForPendingTasks(0.002));
    ASSERT_EQ(Table().PendingJobs.size(), 1u);
    // Unlike the jobs of AddJobs, one begun by StartPictureJob has a pending entry from the start.
    EXPECT_TRUE(Table().Entries.at(key).Pending);

    // Must come before the wait without limit, which would otherwise never return, because the job
    // blocks on the gate.
    gate.Open();
    EXPECT_TRUE(WaitForPendingTasks(-1));
    EXPECT_TRUE(Table().PendingJobs.empty());
    EXPECT_FALSE(Table().Entries.at(key).Pending);
    EXPECT_NE(Table().Entries.at(key).Picture, nullptr);
    ClearPictureTable();
}

TEST(BackgroundWaitsThreads, CaptureWaitWaitsForEverySaveAndEmptiesTheList)
{
    // The list is shared by the whole program, so saves left by earlier tests are cleared away
    // first; the count of 4 below relies on it.
    WaitForTextureCaptures();
    std::vector<std::future<bool>>& captures = PendingCaptures();
    // One already taken: a future without a state is passed over.
    captures.push_back(GetWorkerPool().Submit([] { return false; }));
    // get() leaves the future without a state but still in the list.
    EXPECT_FALSE(captures.back().get());

    FGate gate;
    const std::shared_future<void> signal = gate.Signal();
    auto finished = std::make_shared<std::atomic<std::int32_t>>(0);
    for (std::int32_t i = 0; i < 3; ++i)
    {
        captures.push_back(GetWorkerPool().Submit(
            [signal, finished]
            {
                signal.wait();
                ++*finished;
                return true;
            }));
    }
    EXPECT_EQ(captures.size(), 4u);

    gate.Open();
    WaitForTextureCaptures();
    EXPECT_EQ(finished->load(), 3);
    EXPECT_TRUE(PendingCaptures().empty());
    // The list's memory is given back as well; clear() alone would keep the capacity.
    EXPECT_EQ(PendingCaptures().capacity(), 0u);
}

} // namespace
} // namespace Varnoth
