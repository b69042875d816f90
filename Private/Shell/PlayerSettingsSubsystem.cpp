#include "Private/Shell/PlayerSettingsSubsystem.h"

#include "Private/Shell/PlayerFolders.h"
#include "core/base/FileHelpers.h"
#include "core/base/Log.h"
#include "core/base/Path.h"
#include "core/settings/SettingsFileBytes.h"
#include "core/settings/SettingsText.h"
#include "platform/ApplicationEvents.h"

#include <string>
#include <system_error>
#include <utility>

namespace Varnoth
{
namespace
{

// An ordered comparison: a NaN on either side is no difference.
bool Differs(float stored, float reported) noexcept
{
    return stored < reported || stored > reported;
}

// Takes a reported value that differs from the stored one; a NaN is never taken.
void TakeIfDiffers(float& stored, float reported) noexcept
{
    if (Differs(stored, reported))
        stored = reported;
}

} // namespace

UPlayerSettingsSubsystem::UPlayerSettingsSubsystem(std::filesystem::path settingsFile)
    : SettingsFile(std::move(settingsFile))
{
}

void UPlayerSettingsSubsystem::Initialize(Platform::FSubsystemCollectionBase&)
{
    if (SettingsFile.empty())
        SettingsFile = GetSettingsFilePath();
    ReadSettings();
    BackgroundSubscription = Platform::ApplicationWillEnterBackground().Add(
        [this]
        {
            if (PendingWrite)
                WriteSettings();
        });
}

void UPlayerSettingsSubsystem::Deinitialize()
{
    Platform::ApplicationWillEnterBackground().Remove(BackgroundSubscription);
    if (PendingWrite)
        WriteSettings();
}

void UPlayerSettingsSubsystem::ReadSettings()
{
    TResult<std::optional<FBytes>> read = ReadWholeFile(SettingsFile, MaxSettingsFileBytes);
    if (read && read->has_value())
    {
        // Nothing is written back, not even for an empty file: the file stays as the player left it.
        Settings = ParseSettings(DecodeSettingsFileBytes(**read));
        return;
    }
    std::string reason;
    if (read)
    {
        // Nothing to read under the name. Only a name that is free gets the defaults written: a link
        // whose target is missing (on a drive that is not mounted, say) is the player's and stays.
        std::error_code error;
        if (std::filesystem::symlink_status(SettingsFile, error).type() ==
            std::filesystem::file_type::not_found)
        {
            WriteSettings();
            return;
        }
        reason = JoinText("the file ", PathToText(SettingsFile), " cannot be read: it is a link to nothing");
    }
    else
        reason = read.Error().What();
    // A file that is there but cannot be read (a folder under the name, a read error, a file far larger
    // than settings ever are) may still be the player's: it is kept, and only a later change replaces it.
    LogWarning(JoinText(
        "Settings file unreadable. Using the default settings for this run and keeping the file: ", reason));
}

void UPlayerSettingsSubsystem::WriteSettings()
{
    PendingWrite.reset();
    const std::string text = WriteSettingsFile(Settings);
    FAtomicWriteFailure failure;
    const FOptionalError error = WriteFileAtomically(
        SettingsFile, FByteSpan(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), &failure);
    if (!error)
        return;
    if (failure.Step == EAtomicWriteStep::PutInPlace)
        LogError(JoinText("The settings cannot be put in place at ", PathToText(SettingsFile), ": ",
                          SystemErrorText(failure.Code)));
    else
        LogError(JoinText("The settings cannot be written to ", PathToText(SettingsFile), ".new"));
}

void UPlayerSettingsSubsystem::Tick(float deltaSeconds)
{
    if (!PendingWrite)
        return;
    *PendingWrite += deltaSeconds;
    if (*PendingWrite >= SettingsWriteDelaySeconds)
        WriteSettings();
}

void UPlayerSettingsSubsystem::StoreSettings(const FGameSettings& settings)
{
    Settings = settings;
    PendingWrite = 0.0f;
    Changed.Broadcast();
}

void UPlayerSettingsSubsystem::StoreSettingsNow(const FGameSettings& settings)
{
    Settings = settings;
    WriteSettings();
    Changed.Broadcast();
}

void UPlayerSettingsSubsystem::CameraSettingsChanged(const FFieldCameraSettings& field,
                                                     const FWorldMapCameraSettings& worldMap)
{
    FGameSettings& s = Settings;
    const bool changed =
        Differs(s.CameraZoom, field.Zoom) || Differs(s.CameraTilt, field.Tilt) ||
        Differs(s.CameraTurn, field.Turn) || s.CameraYieldsToScenes != field.YieldsToScenes ||
        s.CameraSteadyFollow != field.SteadyFollow || Differs(s.WorldMapZoom, worldMap.Zoom) ||
        Differs(s.WorldMapTilt, worldMap.Tilt) || Differs(s.WorldMapTurn, worldMap.Turn);
    if (!changed)
        return;
    TakeIfDiffers(s.CameraZoom, field.Zoom);
    TakeIfDiffers(s.CameraTilt, field.Tilt);
    TakeIfDiffers(s.CameraTurn, field.Turn);
    s.CameraYieldsToScenes = field.YieldsToScenes;
    s.CameraSteadyFollow = field.SteadyFollow;
    TakeIfDiffers(s.WorldMapZoom, worldMap.Zoom);
    TakeIfDiffers(s.WorldMapTilt, worldMap.Tilt);
    TakeIfDiffers(s.WorldMapTurn, worldMap.Turn);
    PendingWrite = 0.0f;
}

void UPlayerSettingsSubsystem::BattleSpeedChanged(std::uint8_t battleSpeed)
{
    if (Settings.BattleSpeed == battleSpeed)
        return;
    Settings.BattleSpeed = battleSpeed;
    PendingWrite = 0.0f;
}

UPlayerSettingsSubsystem* GetPlayerSettingsSubsystem(const Platform::UGameInstance& instance)
{
    return instance.GetSubsystem<UPlayerSettingsSubsystem>();
}

UDeviceFilesSubsystem* GetDeviceFilesSubsystem(const Platform::UGameInstance& instance)
{
    return instance.GetSubsystem<UDeviceFilesSubsystem>();
}

UPlayerSettingsSubsystem* DependOnPlayerSettingsSubsystem(Platform::FSubsystemCollectionBase& collection)
{
    return collection.InitializeDependency<UPlayerSettingsSubsystem>();
}

} // namespace Varnoth
