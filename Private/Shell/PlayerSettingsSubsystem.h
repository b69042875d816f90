#pragma once

// The settings of the running program and their file, and the record of the player's file access on a
// device. UPlayerSettingsSubsystem reads "Settings.txt" of the profile folder when it initialises (or,
// when there is none yet, writes the defaults there), hands the record to whoever asks, tells the
// subscribers of Changed when the options change it, and writes the file 2.0 seconds after the last
// change, at once on request, when the application goes to the background and when the program ends.

#include "core/settings/GameSettings.h"
#include "platform/GameInstance.h"
#include "platform/MulticastDelegate.h"
#include "platform/Tickable.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace Varnoth
{

// The field camera's settings as the running game reports them: "camera.zoom", "camera.tilt",
// "camera.turn", "camera.yields_to_scenes", "camera.steady_follow".
struct FFieldCameraSettings
{
    float Zoom = 0.0f;
    float Tilt = 0.0f;
    float Turn = 0.0f;
    std::uint8_t YieldsToScenes = 0;
    std::uint8_t SteadyFollow = 0;
};

// "camera.world_map_zoom", "camera.world_map_tilt", "camera.world_map_turn".
struct FWorldMapCameraSettings
{
    float Zoom = 0.0f;
    float Tilt = 0.0f;
    float Turn = 0.0f;
};

// A change waits this long for further changes before the file is written.
inline constexpr float SettingsWriteDelaySeconds = 2.0f;

class UPlayerSettingsSubsystem final : public Platform::UGameInstanceSubsystem,
                                       public Platform::FTickableGameObject
{
  public:
    // The player's settings file (GetSettingsFilePath: the profile folder is settled when the subsystem
    // initialises).
    UPlayerSettingsSubsystem() = default;
    // A settings file of the caller's choosing.
    explicit UPlayerSettingsSubsystem(std::filesystem::path settingsFile);

    // Reads the settings file and subscribes to the application's going to the background.
    void Initialize(Platform::FSubsystemCollectionBase& collection) override;
    // Ends the subscription, then writes a pending change.
    void Deinitialize() override;

    // Adds the seconds to the time since the last unsaved change; writes once it reaches 2.0 seconds.
    void Tick(float deltaSeconds) override;
    // A write is pending.
    bool IsTickable() const override { return PendingWrite.has_value(); }

    const FGameSettings& GetSettings() const noexcept { return Settings; }
    const std::filesystem::path& GetSettingsFile() const noexcept { return SettingsFile; }
    bool IsWritePending() const noexcept { return PendingWrite.has_value(); }

    // Writes the file now (the pending write is cleared first, so a failure is tried again only by the
    // next change or request). Failures are logged; the previous file stays.
    void WriteSettings();
    // Takes the record, writes it 2.0 seconds later and tells the subscribers.
    void StoreSettings(const FGameSettings& settings);
    // Takes the record, writes it now and tells the subscribers.
    void StoreSettingsNow(const FGameSettings& settings);

    // What the running game reports after a frame: the camera values the player adjusted in the field or
    // on the world map. Values equal to the stored ones change nothing (a NaN is never a change and never
    // stored); a change is written 2.0 seconds later, without telling the subscribers, since the game
    // itself made it.
    void CameraSettingsChanged(const FFieldCameraSettings& field, const FWorldMapCameraSettings& worldMap);
    // The same for "game.battle_speed".
    void BattleSpeedChanged(std::uint8_t battleSpeed);

    // Told after every change that the options made.
    Platform::FSimpleMulticastDelegate Changed;

  private:
    void ReadSettings();

    FGameSettings Settings;
    // Seconds since the last unsaved change; set while a write is pending.
    std::optional<float> PendingWrite;
    Platform::FDelegateHandle BackgroundSubscription;
    std::filesystem::path SettingsFile;
};

// The state of the player's file access on a device, for platforms whose files need the player's leave
// or a storage device. On this platform the player's files are plain files, so it is always the empty
// record.
struct FDeviceFilesState
{
    std::uint8_t Kind = 0;
    std::uint8_t State = 0;
    std::uint8_t Flag = 0;
    std::string Text;
    std::vector<std::string> List;
    std::filesystem::path Path;
    std::uint8_t HasOptionalText = 0;
    std::uint64_t ChangeNumber = 0;

    friend bool operator==(const FDeviceFilesState&, const FDeviceFilesState&) = default;
};

// What the game side asks of the player's file access.
class IDeviceFiles
{
  public:
    virtual ~IDeviceFiles() = default;
    virtual FDeviceFilesState GetDeviceFilesState() const = 0;
};

class UDeviceFilesSubsystem final : public Platform::UGameInstanceSubsystem, public IDeviceFiles
{
  public:
    FDeviceFilesState GetDeviceFilesState() const override { return {}; }
};

// The game instance's subsystems of these classes, or null when it has none.
UPlayerSettingsSubsystem* GetPlayerSettingsSubsystem(const Platform::UGameInstance& instance);
UDeviceFilesSubsystem* GetDeviceFilesSubsystem(const Platform::UGameInstance& instance);

// For a subsystem's Initialize: the settings subsystem, initialised first.
UPlayerSettingsSubsystem* DependOnPlayerSettingsSubsystem(Platform::FSubsystemCollectionBase& collection);

} // namespace Varnoth
