#pragma once

// A bench for stepping menus as the Menu program does: a services record over a party game record, the
// menu data of the fixture disc, a sound service that records what it is asked, stand-ins for the disc
// checker, the Options host with its asset and disc import jobs, a save store in a temporary folder, the
// pad queue and the play-time clock. A pad script says what is held on which frame (in the game's pad
// word) and on which frames no pad is connected; each frame the harness advances the clocks as the
// console context does, pushes the frame's pad sample through the pad queue (so the byte exchange and
// the face swap run) and steps the host, recording the frame's draw list, VRAM uploads, sounds and arena
// use, until the menu ends, stops with an error or reaches a frame cap.
//
// FTestMenu is a menu kind whose main flow a test chooses; its frame step counts itself and calls a
// test's hook.

#include "core/base/Result.h"
#include "core/input/PadQueue.h"
#include "core/menu/MenuBase.h"
#include "core/menu/MenuData.h"
#include "core/menu/MenuHost.h"
#include "core/saves/SaveStore.h"
#include "core/settings/GameSettings.h"
#include "core/state/GameClocks.h"
#include "core/state/GameRecord.h"
#include "tests/support/base/TempFolder.h"
#include "tests/support/state/PartyFixtures.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace Varnoth::Test
{

// What the recording sound service was asked.
struct FMenuSoundCall
{
    enum class EKind : std::uint8_t
    {
        Effect,
        Pause,
        Resume,
        SetOutputMode,
    };
    EKind Kind = EKind::Effect;
    std::uint32_t Value = 0; // the effect or the output mode

    friend bool operator==(const FMenuSoundCall&, const FMenuSoundCall&) = default;
};

class FRecordingSoundService final : public FMenuSoundService
{
  public:
    std::vector<FMenuSoundCall> Calls;
    std::uint8_t OutputMode = 0;

    void PlayEffect(std::uint32_t effect) override
    {
        Calls.push_back({FMenuSoundCall::EKind::Effect, effect});
    }
    void Pause() override { Calls.push_back({FMenuSoundCall::EKind::Pause, 0}); }
    void Resume() override { Calls.push_back({FMenuSoundCall::EKind::Resume, 0}); }
    std::uint8_t GetOutputMode() override { return OutputMode; }
    void SetOutputMode(std::uint8_t mode) override
    {
        OutputMode = mode;
        Calls.push_back({FMenuSoundCall::EKind::SetOutputMode, mode});
    }

    // The effects played, in order.
    std::vector<std::uint32_t> Effects() const;
};

class FFakeDiscChecker final : public IMenuDiscChecker
{
  public:
    std::array<bool, 2> Available{true, true};
    std::vector<std::int32_t> Asked;

    bool IsDiscAvailable(std::int32_t disc) override;
};

class FFakeAssetJobs final : public IMenuAssetJobs
{
  public:
    FMenuAssetProgress Progress;
    bool StartAnswer = true;
    std::vector<std::uint8_t> Started;
    int Cancels = 0;

    FMenuAssetProgress GetProgress() override { return Progress; }
    bool Start(std::uint8_t jobCode) override;
    void Cancel() override { ++Cancels; }
};

class FFakeDiscImportJob final : public IDiscImportJob
{
  public:
    FDiscImportStatus Status;
    bool StartAnswer = true;
    struct FStart
    {
        std::int32_t Mode = 0;
        std::wstring Path;
    };
    std::vector<FStart> Started;

    bool Start(std::int32_t mode, std::wstring_view path) override;
    void GetStatus(FDiscImportStatus& status) override { status = Status; }
};

class FFakeOptionsHost final : public IOptionsHost
{
  public:
    // The live settings: ApplySettings replaces them and records each record in Applied.
    FGameSettings Settings;
    std::vector<FGameSettings> Applied;
    std::vector<std::pair<std::int32_t, std::int32_t>> Stored; // the values of every StoreSettings
    // Handed out by GetAssetJobs and GetDiscImportJob; a test may set them to none.
    IMenuAssetJobs* AssetJobs = nullptr;
    IDiscImportJob* DiscImportJob = nullptr;
    FMenuAssetProgress Progress;
    std::vector<FMenuExpansion> Expansions;
    bool ExampleMods = false;
    std::vector<std::uint8_t> ExampleModRuns; // the bytes of every RunExampleMods
    std::array<std::uint8_t, 5> DiscState{};

    const FGameSettings& GetSettings() override { return Settings; }
    void ApplySettings(const FGameSettings& settings) override
    {
        Settings = settings;
        Applied.push_back(settings);
    }
    void StoreSettings(std::int32_t first, std::int32_t second) override { Stored.emplace_back(first, second); }
    FMenuAssetProgress GetAssetProgress() override { return Progress; }
    IMenuAssetJobs* GetAssetJobs() override { return AssetJobs; }
    IDiscImportJob* GetDiscImportJob() override { return DiscImportJob; }
    std::vector<FMenuExpansion> ListExpansions() override { return Expansions; }
    bool HasExampleMods() override { return ExampleMods; }
    std::uint8_t RunExampleMods(std::uint8_t replace) override
    {
        ExampleModRuns.push_back(replace);
        return ExampleMods ? 1 : 2;
    }
    std::array<std::uint8_t, 5> GetDiscState() override { return DiscState; }
};

// Collects every image written into a menu's VRAM during the host's steps.
class FRecordingVramObserver final : public IVramObserver
{
  public:
    std::vector<FVramImage> Uploads;

    void OnUpload(const FVramImage& image) override { Uploads.push_back(image); }
};

// What is held on each frame, in the game's pad word (GameButtons; 0 on a frame the script does not
// name), and the frames on which no pad is connected to port 1.
struct FMenuPadScript
{
    std::map<std::uint32_t, std::uint16_t> Held;
    std::set<std::uint32_t> Unplugged;

    // Holds the buttons on `count` frames from `first`.
    FMenuPadScript& Hold(std::uint32_t first, std::uint32_t count, std::uint16_t buttons);
    // No pad on `count` frames from `first`.
    FMenuPadScript& Unplug(std::uint32_t first, std::uint32_t count);

    std::uint16_t HeldOn(std::uint32_t frame) const noexcept;
    bool ConnectedOn(std::uint32_t frame) const noexcept { return !Unplugged.contains(frame); }
};

// The sample button word (the pad's own bit order) that the pad queue turns into the game pad word
// `gameButtons`, with the queue's face-swap flag as given.
std::uint16_t SampleButtonsForGameWord(std::uint16_t gameButtons, bool faceButtonsSwapped) noexcept;

// One frame as the harness saw it after the host's step.
struct FMenuFrameRecord
{
    std::uint32_t Frame = 0; // from 0
    bool PadConnected = true;
    bool Running = false;             // the step's value (false when finished or on an error)
    std::optional<std::string> Error; // the step's error text
    std::vector<FGpuPacket> Packets;  // the draw list after the step
    std::uint32_t DrawListFrameNumber = 0;
    std::vector<FVramImage> Uploads;    // written during the step
    std::vector<FMenuSoundCall> Sounds; // asked during the step
    std::uint64_t ArenaUsed = 0;        // after the step
    std::uint32_t TickCounter = 0;      // the record's play-time count after the step (unsigned)
    FPlayTime PlayTime;                 // the services' clock after the step
};

enum class EMenuRunEnd : std::uint8_t
{
    Finished,
    Error,
    FrameCap,
};

struct FMenuRunRecord
{
    std::vector<FMenuFrameRecord> Frames;
    EMenuRunEnd End = EMenuRunEnd::FrameCap;
    std::string Error;
    std::uint8_t Result = 0;          // the host's result byte once finished
    std::uint64_t ArenaHighWater = 0; // the most ArenaUsed seen after a step
};

// A menu kind whose main flow is the test's. The flow is a function of the menu (a free coroutine taking
// FTestMenu& first, or a plain function that calls one with more arguments).
class FTestMenu : public FMenuBase
{
  public:
    using FFlow = std::function<FMenuTask(FTestMenu&)>;

    FTestMenu(const FMenuServices& services, const FMenuRequest& request, FFlow flow = {});

    FMenuTask Start() override;
    void Tick() override;

    FFlow Flow;
    // Run by every frame step after the count goes up.
    std::function<void(FTestMenu&)> OnTick;
    int StartCount = 0;
    int TickCount = 0;
    // Free for the flows and the hook: what ran, in order.
    std::vector<std::string> Log;
    // The maker that built the menu (FMenuHarness::KindsOf names them "Main", "MemberChange", ...).
    std::string Maker;
};

class FMenuHarness
{
  public:
    // A party of characters 0, 1 and 2 in the three slots, piloting gears 0, 1 and 2.
    FMenuHarness();
    FMenuHarness(std::span<const FTestMember> members, const std::array<std::uint8_t, 3>& slots);
    FMenuHarness(const FMenuHarness&) = delete;
    FMenuHarness& operator=(const FMenuHarness&) = delete;
    ~FMenuHarness();

    // The fixture disc's menu data, loaded once for every test of the program; its error when it could
    // not be loaded.
    static const TResult<FMenuData>& SharedMenuData();

    FGameRecord Record;
    FPadQueue Pads;
    FPlayTime PlayTime;
    std::uint32_t RandomSeed = 0x12345678;
    FRecordingSoundService Sound;
    FFakeDiscChecker DiscChecker;
    FFakeAssetJobs AssetJobs;
    FFakeDiscImportJob DiscImportJob;
    FFakeOptionsHost Options;
    FTempFolder Folder;
    FSaveStore Saves;
    FMenuPadScript Pad;
    FRecordingVramObserver Observer;

    // The record handed to the host; a test changes it before Open.
    FMenuServices Services;

    // Makes the host for the request (the kind table as given).
    FMenuHost& Open(const FMenuRequest& request, const FMenuKindTable& kinds = BuiltInMenuKinds());
    // Opens an FTestMenu of the flow as the main Menu (kind 0 unless the request says otherwise).
    FTestMenu& OpenTestMenu(FTestMenu::FFlow flow, const FMenuRequest& request = {});
    // A table whose every kind makes an FTestMenu of the flow, its Maker naming the table entry.
    static FMenuKindTable KindsOf(FTestMenu::FFlow flow);

    FMenuHost& Host() { return *HostObject; }
    bool HasHost() const noexcept { return HostObject != nullptr; }
    // The open menu as the test kind (the host must hold one).
    FTestMenu& TestMenu();
    void Close() { HostObject.reset(); }

    // One frame: the clocks, the pad sample, the host's step.
    FMenuFrameRecord StepFrame();
    // Frames until the menu finishes, stops with an error or `frameCap` frames have run.
    FMenuRunRecord Run(std::uint32_t frameCap);

    // The next frame's number (frames run so far).
    std::uint32_t FrameIndex() const noexcept { return NextFrame; }

  private:
    std::unique_ptr<FMenuHost> HostObject;
    std::uint32_t NextFrame = 0;

    void FillServices();
};

} // namespace Varnoth::Test
