/*
 * Plays a movie against a clock kept in whole units. Each Update advances the clock, lets
 * FollowSound pull it towards the sound the CD input has consumed, and has TakeDueFrames compare
 * the pictures due by it with the number already taken. DecodeNextFrame fills the queue and pushes
 * the sound, which in turn feeds the clock's correction. Restart begins a new pass over the
 * sectors while the clock and the taken count run on; Finish ends the movie for good.
 */
#include "core/sound/MoviePlayer.h"

#include "core/disc/Iso9660.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace Varnoth
{

namespace
{

// The clock as a 64-bit number of units; a target past the range (a latency no device reports) stops at
// its end instead of wrapping.
std::int64_t ClampToClock(__int128 units) noexcept
{
    constexpr __int128 Lowest = std::numeric_limits<std::int64_t>::min();
    constexpr __int128 Highest = std::numeric_limits<std::int64_t>::max();
    return static_cast<std::int64_t>(std::clamp(units, Lowest, Highest));
}

} // namespace

FMoviePlayer::FMoviePlayer(const FIso9660& source, std::uint32_t firstSector, std::uint32_t sectorCount,
                           const FMovieParameters& parameters, std::shared_ptr<FSoundDriverHost> host,
                           std::optional<FMovieSubtitleTrack> subtitles)
    : Source(&source), FirstSector(firstSector),
      // The sectors stop at the last sector number there is, so that a skip never wraps to the disc's start.
      SectorCount(std::min(sectorCount, std::numeric_limits<std::uint32_t>::max() - firstSector)),
      Parameters(parameters), Host(std::move(host)), Subtitles(std::move(subtitles))
{
}

FMoviePlayer::~FMoviePlayer()
{
    if (Started && !Finished)
    {
        FSoundDriverLock lock = Host->Lock();
        lock.Driver().FadeCdVolume(0, 0);
        lock.Processor().ClearCdInput();
    }
}

TResult<bool> FMoviePlayer::Start()
{
    if (Started)
        return Finished == 0;
    Started = 1;
    PicturesAhead = MoviePicturesAheadPerUpdate;
    {
        FSoundDriverLock lock = Host->Lock();
        // Restart silences the volume only when it replaces a reader, so the first pass is
        // silenced here.
        lock.Driver().FadeCdVolume(0, 0);
    }
    Restart();
    return TakeDueFrames();
}

TResult<bool> FMoviePlayer::Update(const FPadSample& pad)
{
    if (!Started)
    {
        // The start's reading counts towards this update's.
        TResult<bool> first = Start();
        if (first.HasError() || !first.Value())
            return first;
    }
    else
        PicturesAhead = MoviePicturesAheadPerUpdate;
    if (Finished)
        return false;

    // PadAsksToSkip stands before the countdown test because it records the pad word; the other
    // way round, the hold count would miss the frames of a running countdown.
    if (Parameters.Skippable && PadAsksToSkip(pad.Buttons) && SkipCountdown == 0)
    {
        {
            FSoundDriverLock lock = Host->Lock();
            lock.Driver().FadeCdVolume(0, MovieSkipFadeSteps);
        }
        SkipCountdown = MovieSkipFrames;
    }

    // The movie plays on while the skip counts down.
    if (SkipCountdown > 0)
    {
        // The update that sets the countdown also takes its first step: 5 becomes 4 at the press,
        // and the movie ends in the fourth update after it.
        --SkipCountdown;
        if (SkipCountdown == 0)
        {
            Finish();
            return false;
        }
    }

    ++GameFrames;
    MovieClock += MovieClockUnitsPerGameFrame;
    FollowSound();

    // After Skip the current picture stands and nothing more is read; the sound still waiting
    // plays under the fade until the countdown ends.
    if (Skipping)
        return true;
    return TakeDueFrames();
}

bool FMoviePlayer::PadAsksToSkip(std::uint16_t word)
{
    // LastButtons starts at -1, with every bit set, so a button already held at the first sample
    // is not taken for a new press.
    std::int32_t previous = LastButtons;
    const std::int32_t now = word;
    LastButtons = now;
    if (now == previous && now != 0)
    {
        ++HoldCount;
        // With the limit at 90 the 91st repeat of a word triggers; with the limit at 1, every
        // second repeat does. Any change of the word starts the count again.
        if (HoldCount > HoldLimit)
        {
            // Held long enough to count as pressed again; then every second frame.
            HoldLimit = 1;
            HoldCount = 0;
            previous = 0;
        }
    }
    else
    {
        HoldCount = 0;
        HoldLimit = MovieHoldFrames;
    }
    const std::int32_t confirm = Parameters.AlternateConfirm ? MovieCircleButton : MovieCrossButton;
    const auto pressed = [&](std::int32_t button) { return (now & button) != 0 && (previous & button) == 0; };
    return pressed(MovieStartButton) || pressed(confirm);
}

void FMoviePlayer::FollowSound()
{
    const std::int64_t latency = Host->OutputLatency;
    if (latency < 0 || SamplesPushed == 0)
        return;
    const std::uint64_t waiting = CdInputCount();
    // With 8,820 pushed and 6,000 waiting, 2,820 are consumed. The comparison keeps the unsigned
    // subtraction from wrapping.
    const std::uint64_t consumed = waiting < SamplesPushed ? SamplesPushed - waiting : 0;
    if (consumed != LastConsumed)
    {
        LastChange = GameFrames;
        LastConsumed = consumed;
    }
    // Only while the sound is really being played: a stalled or silent input leaves the clock to the game
    // frames.
    if (consumed == 0 || waiting == 0 || GameFrames - LastChange > MovieClockFollowFrames)
        return;
    // The sample now heard, counted from the base: with base 0, 4,410 consumed and a latency of
    // 1,024 it is 3,386. That is past the 2,940 samples of one movie frame, so two pictures are
    // due. The 128-bit product cannot overflow.
    const __int128 target =
        (__int128{AudioBaseSamples} + __int128{consumed} - __int128{latency}) * MovieClockUnitsPerSample;
    // A gap of 2,940 samples or more is jumped, one of 800 shrinks by 100, and one of 176 or fewer
    // is left alone. The clock may move back but Taken does not, so the picture then holds until
    // the clock catches up.
    const __int128 distance = target - MovieClock;
    if (distance >= MovieClockUnitsPerMovieFrame || distance <= -MovieClockUnitsPerMovieFrame)
        MovieClock = ClampToClock(target);
    else if (distance > MovieClockNudgeUnits || distance < -MovieClockNudgeUnits)
        MovieClock += static_cast<std::int64_t>(distance / 8); // toward zero
}

std::int64_t FMoviePlayer::DueFrames() const noexcept
{
    // One picture is due at clock 0 and two at one full movie frame. A clock below zero, reached
    // through latency or dropped pictures, still has the first one due.
    return MovieClock < 0 ? 1 : MovieClock / MovieClockUnitsPerMovieFrame + 1;
}

std::uint32_t FMoviePlayer::CdInputCount()
{
    FSoundDriverLock lock = Host->Lock();
    return lock.Processor().CdInputCount();
}

TResult<bool> FMoviePlayer::TakeDueFrames()
{
    // The clock and Taken both run on across loops, so this count stays valid when Restart is
    // called below. Pictures that fall due together are taken one by one, so that each passes the
    // fade and end checks.
    const std::int64_t due = DueFrames();
    while (!Finished)
    {
        if (std::int64_t{Taken} >= due)
            break;
        if (Queue.empty())
        {
            if (DecodingFinished)
                break;
            TResult<bool> decoded = DecodeNextFrame();
            if (decoded.HasError())
            {
                Finish();
                return std::move(decoded).Error();
            }
            continue;
        }
        FMovieQueuedFrame front = std::move(Queue.front());
        Queue.pop_front();
        FrameNumber = front.FrameNumber;
        Picture = std::move(front.Picture);
        Subtitle = std::move(front.Subtitle);
        ++Taken;
        if (!FadedIn && FrameNumber > Parameters.FirstShownFrame)
        {
            FadedIn = 1;
            FSoundDriverLock lock = Host->Lock();
            lock.Driver().FadeCdVolume(MovieFullCdVolume, MovieFadeInSteps);
        }
        // With LastFrame at 300 the fade-out starts at picture 297. The 64-bit sum cannot wrap.
        if (!FadedOut && std::uint64_t{FrameNumber} + 3 >= Parameters.LastFrame)
        {
            FadedOut = 1;
            FSoundDriverLock lock = Host->Lock();
            lock.Driver().FadeCdVolume(0, MovieFadeOutSteps);
        }
        if (FrameNumber >= Parameters.LastFrame)
        {
            if (!Parameters.Loop)
            {
                Finish();
                return false;
            }
            Restart();
        }
    }
    if (Finished)
        return false;

    if (!DecodingFinished)
    {
        const bool spread = Parameters.ReadAhead == EMovieReadAhead::Spread;
        std::uint32_t waiting = CdInputCount();
        // Whether reading brings sound: a silent movie never reads on for the reserve.
        bool bringsSound = SamplesPushed > 0;
        while (waiting < MovieSoundAhead && Queue.size() < MovieQueueLimit)
        {
            // With the allowance spent and 3,000 frames of sound waiting, reading goes on as long
            // as it brings sound; with 5,000 waiting it stops until the next update.
            if (spread && PicturesAhead == 0 && !(bringsSound && waiting < MovieSoundReserve))
                break;
            const std::uint64_t pushedBefore = SamplesPushed;
            const std::size_t queuedBefore = Queue.size();
            TResult<bool> decoded = DecodeNextFrame();
            if (decoded.HasError())
            {
                Finish();
                return std::move(decoded).Error();
            }
            // A frame dropped below the first shown one decodes no picture and takes nothing of the
            // allowance: the reading goes on past it, so that the audio base moves back at the same update
            // as with reading all at once.
            if (Queue.size() > queuedBefore && PicturesAhead > 0)
                --PicturesAhead;
            bringsSound = SamplesPushed > pushedBefore;
            waiting = CdInputCount();
            if (DecodingFinished)
                break;
        }
        if (!DecodingFinished)
            return Finished == 0;
    }
    // Once the sectors run out, the last picture still gets its full time: with 10 taken, the
    // movie ends when the 11th falls due. This ends a looping movie too, since the loop is taken
    // at LastFrame.
    if (Queue.empty() && std::int64_t{Taken} < DueFrames())
        Finish();
    return Finished == 0;
}

TResult<bool> FMoviePlayer::DecodeNextFrame()
{
    Samples.clear();
    TResult<std::optional<FMovieFrameData>> next = Reader->ReadNext(Samples);
    if (next.HasError())
        return std::move(next).Error();
    // The sound goes out before the end check, because the last read can bring sound that follows
    // the last complete frame.
    if (Parameters.Audio)
    {
        FSoundDriverLock lock = Host->Lock();
        SamplesPushed += lock.Processor().PushCdInput(Samples); // what does not fit is dropped
    }
    if (!next->has_value())
    {
        DecodingFinished = 1;
        return false;
    }
    const FMovieFrameData& frame = **next;
    if (frame.FrameNumber < Parameters.FirstShownFrame)
    {
        // The dropped picture's sound is still played, so the base moves back to match: from 0,
        // two dropped pictures put it at -5,880, and the clock reaches 0, latency aside, once
        // their sound has been consumed.
        AudioBaseSamples -= MovieSamplesPerFrame;
        return true;
    }
    // One pass from the bitstream to the picture: the same picture, or the same error, as the run-level
    // codes decoded and then built into a picture.
    TResult<FMovieFrame> picture =
        DecodeMoviePicture(frame.Bitstream, frame.Width, frame.Height, GetMdecTables());
    if (picture.HasError())
        return std::move(picture).Error();
    FMovieQueuedFrame queued;
    queued.Picture = std::make_shared<const FMovieFrame>(std::move(picture).Value());
    queued.FrameNumber = frame.FrameNumber;
    if (Subtitles)
        queued.Subtitle = Subtitles->ImageAt(frame.FrameNumber);
    Queue.push_back(std::move(queued));
    return true;
}

void FMoviePlayer::Restart()
{
    if (Reader)
    {
        {
            // Sound still waiting belongs to the old pass. It has to go, since SamplesPushed
            // restarts from 0 and FollowSound subtracts what waits from it.
            FSoundDriverLock lock = Host->Lock();
            lock.Driver().FadeCdVolume(0, 0);
            lock.Processor().ClearCdInput();
        }
        Reader.reset();
    }
    // The cap keeps the sector count below from wrapping; a skip past the end leaves an empty
    // range.
    const std::uint32_t skip = std::min(Parameters.SkipSectors, SectorCount);
    Reader.emplace(*Source, FirstSector + skip, SectorCount - skip);
    Queue.clear();
    SamplesPushed = 0;
    LastConsumed = 0;
    LastChange = GameFrames;
    // The clock is not reset, so the new pass counts its sound from where the clock stands: at ten
    // movie frames the base becomes 29,400.
    AudioBaseSamples = MovieClock / MovieClockUnitsPerSample;
    if (Subtitles)
        Subtitles->Cursor = 0;
    FadedIn = 0;
    FadedOut = 0;
    DecodingFinished = 0;
}

void FMoviePlayer::Finish()
{
    // Picture, Subtitle and FrameNumber are kept, so the game can go on showing the last picture.
    Finished = 1;
    Queue.clear();
    FSoundDriverLock lock = Host->Lock();
    lock.Driver().FadeCdVolume(0, 0);
    lock.Processor().ClearCdInput();
}

void FMoviePlayer::Skip()
{
    if (Finished || SkipCountdown > 0)
        return;
    {
        FSoundDriverLock lock = Host->Lock();
        lock.Driver().FadeCdVolume(0, MovieSkipFadeSteps);
    }
    SkipCountdown = MovieSkipFrames;
    Parameters.Skippable = 0;
    Skipping = 1;
}

void FMoviePlayer::Stop()
{
    if (Started && !Finished)
        Finish();
}

} // namespace Varnoth
