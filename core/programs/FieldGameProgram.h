#pragma once

// The Field program (code 1): towns and dungeons. The host of one stay in the field owns the field session,
// the field drawing, the player's camera adjustment, the party's sprites and two frame records for the game
// screen, and at most one of three things that take the field over for a while: the in-game Menu as a
// sub-program (made through the console's menu program factory), a field movie, or the fan translation's
// credits picture. Once a game frame it steps one of them or the field, and turns the session's requests
// into program switches through the console's next-program request (a battle, the world map, the arena, a
// program a script names), into the Menu, a movie or a stop.
//
// The host hands the addresses of its members to the session and to the camera, so it is made once on the
// heap (Create) and never copied or moved. It answers the runner's free-roam query and the save states'
// capture query beside the program interface. Game thread only; the resident effect set is registered with
// the sound driver and removed again under the sound host's lock, which the audio thread takes too.

#include "core/base/Result.h"
#include "core/field/FieldSession.h"
#include "core/fielddraw/FieldDrawing.h"
#include "core/fielddraw/FieldFrameBuffer.h"
#include "core/fielddraw/FieldImages.h"
#include "core/fielddraw/FieldMapImages.h"
#include "core/fielddraw/FieldPictureQuery.h"
#include "core/fielddraw/PartySprites.h"
#include "core/fielddraw/PlayerCamera.h"
#include "core/kernel/BootNotice.h"
#include "core/kernel/ConsoleContext.h"
#include "core/kernel/FieldMovie.h"
#include "core/kernel/GameProgram.h"
#include "core/saves/SaveStateRestart.h"
#include "core/text/MessageWindow.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace Varnoth
{

// The clear-save watch: a new press of the trigger after this many samples parked at the game's end starts
// the fade-out of this many frames, after which the clear save's menu opens.
inline constexpr std::uint32_t ClearSaveSamplesNeeded = 180;
inline constexpr std::int32_t ClearSaveFadeFrames = 30;
// The trigger in the sample's word with its bytes exchanged (and its face buttons swapped with the pad
// queue's option): Cross, or Circle with the option.
inline constexpr std::uint16_t ClearSaveTriggerBit = 0x0040;
// The menu the clear save opens.
inline constexpr std::uint8_t ClearSaveMenuMode = 16;
// The song of the translation's credits.
inline constexpr std::int32_t TranslationCreditsSong = 8;

// A fresh frame record: no map and no flags, the draw area 320 x 224, the six derived views empty, the
// zoom 1.0, the projection distance 320 in 16.16, the blend's zoom 4,096, every list empty and every other
// value zero.
FFieldFrameBuffer InitFieldFrameBuffer();

// The request's camera transform as the session's view record (its rows the three points, the first two
// translation words the 64-bit value with x in its low half, the third the 32-bit value): the inverse of
// HostViewTransform.
FFieldHostView HostViewOf(const FFixedTransform& camera) noexcept;

// Where a movie that plays in the scene shows its pictures: the request's rectangle words (the two
// buffers' x and y) and its size's second word (the height limit), from the movie request's further bytes.
FFieldMoviePlacement FieldMoviePlacementOf(const FFieldMovieRequest& request) noexcept;

class FFieldGameProgram final : public IGameProgram,
                                public IFieldRoamQuery,
                                public ISaveStateCapture,
                                public IFieldPictureQuery
{
  public:
    // The host over the console context: the request's disc (FConsoleContext::GetRequestDiscSources), the
    // field's system images loaded into the drawing's video memory ("the Field program has no field drawing
    // tables" without the console's tables), the resident effect set registered, the session made, the
    // settings applied and the field entered. The first error ends the creation; nothing of the host stays
    // (the effect set is removed again).
    static TResult<std::unique_ptr<FFieldGameProgram>> Create(FConsoleContext& context);
    // The field movie, the sub-program, the effect set's registration, both frame records, the notice, the
    // drawing, the session and then the rest go, in this order.
    ~FFieldGameProgram() override;
    FFieldGameProgram(const FFieldGameProgram&) = delete;
    FFieldGameProgram& operator=(const FFieldGameProgram&) = delete;
    FFieldGameProgram(FFieldGameProgram&&) = delete;
    FFieldGameProgram& operator=(FFieldGameProgram&&) = delete;

    // 1 while the notice shows, else the sub-program's own answer, else the session's.
    std::int32_t GetFrameVBlanks() override;
    // One frame: "the Field program has ended" after a status other than 0; else the settings when they
    // changed, then the notice, the sub-program or the field with what follows it.
    FOptionalError Frame(std::span<const FPadSample> samples) override;
    std::uint8_t Status() override { return StatusValue; }

    FFieldRoamFacts GetFieldRoamFacts() const override;
    TResult<std::optional<FSaveState>> CaptureSaveState(const FConsoleContext& context) override;

    // The game screen's camera input, added to the pending input in the camera's order (the turn, the tilt
    // and the zoom step; the reset or-ed in; the further value); dropped while the Menu, a field movie or
    // the notice holds the field.
    void AddCameraInput(float yaw, float pitch, float zoom, std::uint8_t reset, float extra) noexcept;

    // The current frame record, none before the first frame.
    const FFieldFrameBuffer* GetCurrentFrameBuffer() const noexcept override;
    // The other record while it holds the frame just before the current one on the same map entry.
    const FFieldFrameBuffer* GetOtherFrameBuffer() const noexcept override;
    // The other record whenever it holds an earlier frame.
    const FFieldFrameBuffer* GetPreviousFrameBuffer() const noexcept override;

    // The picture builder's query: the drawing's memories, sceneries and regions, the session's map
    // counter, the gears and the player camera (none of them before the drawing exists).
    const FVram* GetFieldVram() const override;
    const FSceneryModel* GetFieldScenery() const override;
    const FVram* GetCaptureVram() const override;
    const FSceneryModel* GetCaptureScenery() const override;
    std::span<const FTextureRegion> GetTextureRegions() const override;
    std::uint32_t GetMapCounter() const override;
    std::uint32_t GetGearsHash() const override;
    void CollectGearPieces(std::vector<FModelPiece>& pieces) const override;
    std::optional<FPlayerCameraAngles> GetPlayerCameraView() const override;
    std::array<float, 12> ApplyPlayerCamera(const FPlayerCameraAngles& angles) const override;

    // --- The steps ----------------------------------------------------------------------------------------
    // The settings into the session, the field state and the drawing; the change counter remembered.
    void ApplySettings();
    // The game state's location entered (or returned to from its saved state), its scenery built.
    FOptionalError EnterField();
    // The field movie's step, the drawing's frame into the new record, the records' flags, the chapter card
    // and the movie's stop or end.
    FOptionalError StepField(std::span<const FPadSample> samples);
    // The session's request by its kind: 1 to 4 leave the field, 5 opens the Menu, 6 starts a field movie
    // unless one plays, 7 stops the game.
    FOptionalError TakeFieldRequest();
    // The session's state and the request's values handed over for the program the request names; status 1.
    FOptionalError LeaveField(const FFieldRequest& request);
    // The Menu as the sub-program: "the Menu program (mode M, parameter P[, the player's button]) is not run
    // yet" without a factory or when the factory answers none.
    FOptionalError OpenMenu(const FFieldRequest& request);
    // The translation's credits picture as the notice, with its song.
    FOptionalError ShowTranslationNotice();
    FOptionalError StartMovie();
    FOptionalError StepMovie(std::int32_t count);
    // The resident effect set removed from the driver when it is registered.
    void ReleaseEffectSet();
    // The map's encounter table (its first 512 bytes; a shorter one padded with zeros) into the request's.
    void StoreEncounterTable();

    // --- The record ---------------------------------------------------------------------------------------
    FConsoleContext* Context = nullptr;
    FDiscSources Sources; // the request's disc when the host was made
    // What the session points at: the message options, the console's frame texts, the map images' reader
    // and the translation's watched record.
    FMessageContext TextOptions;
    class FFrameTexts final : public IFieldNotices
    {
      public:
        FConsoleContext* Console = nullptr;
        bool AddUniqueString(std::string_view text) override;
    } FrameTexts;
    FFieldArchiveImageReader ArchiveImages;
    std::optional<FDiscFileRecord> TranslationRecord;

    FPlayerCamera Camera;
    FPartySprites PartySprites;
    std::unique_ptr<FFieldSession> Session;
    std::unique_ptr<FFieldDrawing> Drawing;
    std::unique_ptr<FFieldMovie> Movie;
    std::shared_ptr<const FMovieFrame> UploadedPicture; // the movie's picture last written (mode 2)
    std::unique_ptr<FBootNotice> Notice;
    std::unique_ptr<IGameProgram> SubProgram;
    std::uint8_t Culling = 0; // "field.culling" as last applied
    std::uint32_t SettingsChangesSeen = 0;
    std::array<FFieldFrameBuffer, 2> FrameBuffers{InitFieldFrameBuffer(), InitFieldFrameBuffer()};
    std::int32_t CurrentFrame = -1;
    std::uint8_t OtherContinues = 0;  // the other record holds the frame just before the current one
    std::uint8_t OtherIsEarlier = 0;  // the other record holds an earlier frame
    std::uint32_t EntryCountSeen = 0; // the session's map entries
    std::uint8_t EffectSetRegistered = 0;
    std::uint32_t ClearSaveSamples = 0; // counted while parked at the end, at most ClearSaveSamplesNeeded
    std::uint8_t ClearSaveTriggerHeld = 0;
    std::int32_t ClearSaveCountdown = -1; // -1 not running
    std::uint8_t StopWhenSubProgramEnds = 0;
    std::uint8_t StatusValue = ProgramRunning;
    // The actors' script slots as the runner and the idle-ending check read them, taken after each frame.
    std::vector<FActorScriptSlots> ActorSlots;

  private:
    FFieldGameProgram(FConsoleContext& context, const FDiscSources& sources);

    FFieldEnvironment MakeEnvironment();
    void RegisterEffectSet();
    FOptionalError FrameSteps(std::span<const FPadSample> samples);
    FOptionalError SubProgramFrame(std::span<const FPadSample> samples);
    void WatchClearSave(std::span<const FPadSample> samples);
    void UpdateChapterCard(std::int32_t frames);
    void UploadMoviePicture();
    void RefreshActorSlots();
    FByteSpan ScriptBytes() const noexcept;
    FFieldSongPlayer* SongPlayer() const noexcept;
};

// The shell's creator of code 1.
FProgramCreator MakeFieldProgramCreator();

} // namespace Varnoth
