/*
 * Turns the field script's 28-byte request into a playing movie and keeps its sound effects in
 * time with the movie's frames. Create resolves the disc, the movie, the subtitles and the sound
 * session first, then builds the player, registers the cue effects and starts playback last; a
 * failure after the object exists destroys it, and the destructor undoes what was done so far.
 * Step drives the player and the cues from the same frame number, and Stop ends both. The driver
 * calls here are made under the host's lock.
 */
#include "core/kernel/FieldMovie.h"

#include "core/base/Bytes.h"
#include "core/disc/DiscFileIndex.h"
#include "core/kernel/ConsoleContext.h"
#include "core/kernel/EffectSetFile.h"

#include <algorithm>
#include <utility>

namespace Varnoth
{

namespace
{

// The pad the player is updated with: nothing held, both sticks centred.
FPadSample NeutralPad() noexcept
{
    FPadSample pad;
    pad.Buttons = 0;
    pad.StickX = 0x80;
    pad.StickY = 0x80;
    return pad;
}

} // namespace

FFieldMovieRequest ReadFieldMovieRequest(std::span<const std::uint8_t, FieldMovieRequestBytes> bytes,
                                         std::uint8_t mode) noexcept
{
    FFieldMovieRequest request;
    request.Movie = LoadU16Le(bytes.data());
    request.SkipSectors = LoadU16Le(bytes.data() + 2);
    request.FirstSoundFrame = LoadU16Le(bytes.data() + 4);
    request.EndFrame = LoadU16Le(bytes.data() + 6);
    std::copy(bytes.begin() + 8, bytes.begin() + 24, request.FurtherBytes.begin());
    request.CueSet = LoadU16Le(bytes.data() + 24);
    request.Loop = bytes[26];
    request.Flags = bytes[27];
    request.Mode = mode;
    return request;
}

TResult<std::unique_ptr<FFieldMovie>> FFieldMovie::Create(FConsoleContext& context,
                                                          const FFieldMovieRequest& request)
{
    TResult<FDiscSources> sources = context.GetRequestDiscSources();
    if (!sources)
        return std::move(sources).Error();
    const auto movie = FindDiscMovie(*sources->Index, request.Movie);
    if (!movie)
        return MakeError("the field's movie ", request.Movie, " is not among the disc's movies");
    TResult<std::optional<FMovieSubtitleTrack>> subtitles = context.LoadMovieSubtitles(request.Movie);
    if (!subtitles)
        return std::move(subtitles).Error();
    // Checked before the object is made, because the driver host that the player and the cues
    // share is taken from this session.
    if (context.SoundSession == nullptr)
        return MakeError("the field's movie ", request.Movie, " plays without a sound session");

    std::unique_ptr<FFieldMovie> fieldMovie(new FFieldMovie(context, request));
    fieldMovie->Host = context.SoundSession->Host();
    FMovieParameters parameters;
    parameters.SkipSectors = request.SkipSectors;
    parameters.FirstShownFrame = request.FirstSoundFrame;
    parameters.LastFrame = request.EndFrame;
    parameters.Loop = request.Loop;
    // The cues' effects play instead of the movie's own sound.
    parameters.Audio =
        (request.Flags & FieldMovieSilentFlag) == 0 && request.CueSet == FieldMovieNoCueSet ? 1 : 0;
    parameters.Skippable = 0;
    parameters.AlternateConfirm = 0;
    fieldMovie->MoviePlayer.emplace(*sources->Disc, movie->first, movie->second, parameters, fieldMovie->Host,
                                    std::move(*subtitles));

    // The cues are registered before the player starts, so the first update already finds them
    // ready. On an error fieldMovie goes out of scope and its destructor unregisters the set if it
    // was added.
    if (FOptionalError cues = fieldMovie->LoadCues(*sources))
        return std::move(*cues);
    TResult<bool> started = fieldMovie->MoviePlayer->Start();
    if (!started)
        return std::move(started).Error();
    return fieldMovie;
}

// Without a cue set this returns before touching the driver, and the empty EffectSet makes Step
// pass over the cues. Cue set 3 would load file 3 + 277 = 280 of directory 28.
FOptionalError FFieldMovie::LoadCues(const FDiscSources& sources)
{
    if (Fields.CueSet == FieldMovieNoCueSet)
        return {};
    if (Context->FieldMovieCues != nullptr)
        Cues = Context->FieldMovieCues->CueSet(Fields.CueSet);
    if (Cues.empty())
        return MakeError("the field's movie asks for cue set ", Fields.CueSet,
                         ", which the Field program does not have");
    TResult<FSoundSequence> set =
        LoadSedsFile(*sources.Disc, *sources.Index, FieldMovieEffectDirectory,
                     static_cast<std::int32_t>(Fields.CueSet) + FieldMovieEffectFileBase);
    if (!set)
        return std::move(set).Error();
    // Moved into the member before registering: the driver is given this very object, and the
    // destructor names the same one when it removes it.
    EffectSet.emplace(std::move(*set));
    FSoundDriverLock lock = Host->Lock();
    lock.Driver().StopEffectChannels();
    if (!lock.Driver().AddSequence(*EffectSet))
        return MakeError("the sound driver takes no more effect files for the movie's cues");
    // Set only once the driver has taken the set, so the destructor does not remove one that was
    // refused.
    Registered = 1;
    return {};
}

void FFieldMovie::PlayDueCues()
{
    // Both frames are 16-bit values of the request; their sum is taken whole, so that a cue late in a
    // long movie does not wrap round and play at once.
    const std::uint32_t current = MoviePlayer->CurrentFrameNumber();
    // The cues must stand in ascending frame order, as the first one not yet due ends the search.
    // With a first sound frame of 30, a cue at frame 100 plays once the movie reaches 130. Several
    // cues passed in one update play together, and the index only grows, so a looping movie does
    // not repeat them.
    while (NextCueIndex < Cues.size())
    {
        const FFieldMovieCue& cue = Cues[NextCueIndex];
        if (std::uint32_t{cue.Frame} + std::uint32_t{Fields.FirstSoundFrame} > current)
            break;
        // The set's id fills the high half and the effect's index the low one: set 3, effect 5
        // gives 0x00030005.
        const std::uint32_t id = (std::uint32_t{static_cast<std::uint16_t>(EffectSet->SetId)} << 16) |
                                 std::uint32_t{cue.EffectIndex};
        {
            FSoundDriverLock lock = Host->Lock();
            lock.Driver().PlayEffectOnChannel(static_cast<std::int32_t>(id), cue.Channel);
        }
        ++NextCueIndex;
    }
}

TResult<std::uint32_t> FFieldMovie::Step(std::int32_t count)
{
    for (std::int32_t n = 0; n < count; ++n)
    {
        TResult<bool> running = MoviePlayer->Update(NeutralPad());
        if (!running)
            return std::move(running).Error();
        if (StopAsked == 0 && EffectSet)
            PlayDueCues();
    }
    const std::uint32_t current = MoviePlayer->CurrentFrameNumber();
    // A looping or stopped movie may end anywhere. Otherwise, with an end frame of 100, finishing
    // at 95 is an error, since the field would wait for a frame that does not come, while
    // finishing at 100 is not.
    if (MoviePlayer->IsFinished() && StopAsked == 0 && Fields.Loop == 0 && current < Fields.EndFrame)
        return MakeError("the field's movie ", Fields.Movie, " ends at frame ", current,
                         ", before the frame ", Fields.EndFrame, " the field waits for");
    return current;
}

void FFieldMovie::Stop()
{
    StopAsked = 1;
    MoviePlayer->Skip();
}

FFieldMovie::~FFieldMovie()
{
    if (MoviePlayer)
        MoviePlayer->Stop();
    if (Registered != 0)
    {
        FSoundDriverLock lock = Host->Lock();
        lock.Driver().StopEffectChannels();
        lock.Driver().RemoveSequence(*EffectSet);
        Registered = 0;
    }
    EffectSet.reset();
    MoviePlayer.reset();
}

} // namespace Varnoth
