#pragma once

// The field archive: the one disc file that holds a field map's scene. A fixed 400-byte header (the
// sprite slots' places, two light records, the ambient colour and the actor count), the 16-byte actor
// definitions behind it, and nine LZSS-packed sections whose offsets and unpacked sizes the header gives.
// ParseFieldArchive checks the file and unpacks the sections; it is a pure function of its bytes.

#include "core/base/Bytes.h"
#include "core/base/Result.h"

#include <array>
#include <cstdint>
#include <vector>

namespace Varnoth
{

inline constexpr std::uint64_t FieldArchiveHeaderBytes = 400;
inline constexpr std::uint64_t FieldActorDefinitionBytes = 16;
inline constexpr std::size_t FieldSpriteSlotCount = 32;
inline constexpr std::size_t FieldArchiveSectionCount = 9;

// Header offsets.
namespace FieldArchiveLayout
{
inline constexpr std::uint64_t SlotPlacements = 0;   // 32 entries of 8 bytes
inline constexpr std::uint64_t SectionSizes = 268;   // nine 32-bit unpacked sizes
inline constexpr std::uint64_t SectionOffsets = 304; // nine 32-bit file offsets of the packed data
inline constexpr std::uint64_t LightRecords = 340;   // two records of 16 bytes
inline constexpr std::uint64_t AmbientColour = 388;  // three signed 16-bit values
inline constexpr std::uint64_t ActorCount = 396;     // unsigned 16-bit
} // namespace FieldArchiveLayout

// What each section holds.
namespace FieldArchiveSection
{
inline constexpr std::size_t Images = 0; // the map's TIM images
inline constexpr std::size_t Walkmesh = 1;
inline constexpr std::size_t Models = 2;     // an MDL model list
inline constexpr std::size_t Sprites = 3;    // the map's sprite files
inline constexpr std::size_t SlotImages = 4; // the sprite slots' image sets
inline constexpr std::size_t EventScripts = 5;
inline constexpr std::size_t Encounters = 6;
inline constexpr std::size_t Messages = 7; // the map's message table
inline constexpr std::size_t Areas = 8;    // 24-byte area records
} // namespace FieldArchiveSection

// Where a sprite slot's images go in video memory; the slot's set is read from the archive's sprite image
// section only when ImagesInArchive is set (its word at byte 6 was 0).
struct FSpriteSlotPlacement
{
    std::int16_t X = 0;
    std::int16_t Y = 0;
    bool ImagesInArchive = false;

    friend bool operator==(const FSpriteSlotPlacement&, const FSpriteSlotPlacement&) = default;
};

// A light of the scenery: its direction and its colour.
struct FFieldLightRecord
{
    std::int16_t DirectionX = 0;
    std::int16_t DirectionY = 0;
    std::int16_t DirectionZ = 0;
    std::int16_t Red = 0;
    std::int16_t Green = 0;
    std::int16_t Blue = 0;

    friend bool operator==(const FFieldLightRecord&, const FFieldLightRecord&) = default;
};

// Bit 0x40 of an actor definition's flags: the actor carries no model of the map.
inline constexpr std::uint16_t FieldDefinitionWithoutModel = 0x40;

// One actor definition as the archive stores it: eight 16-bit words behind named accessors.
struct FFieldActorDefinition
{
    std::array<std::uint8_t, FieldActorDefinitionBytes> Bytes{};

    std::uint16_t Flags() const noexcept { return LoadU16Le(&Bytes[0]); }
    std::int16_t RotationX() const noexcept { return LoadI16Le(&Bytes[2]); }
    std::int16_t RotationY() const noexcept { return LoadI16Le(&Bytes[4]); }
    std::int16_t RotationZ() const noexcept { return LoadI16Le(&Bytes[6]); }
    std::uint16_t X() const noexcept { return LoadU16Le(&Bytes[8]); }
    std::uint16_t Y() const noexcept { return LoadU16Le(&Bytes[10]); }
    std::uint16_t Z() const noexcept { return LoadU16Le(&Bytes[12]); }
    std::uint16_t ModelIndex() const noexcept { return LoadU16Le(&Bytes[14]); }
    bool CarriesModel() const noexcept { return (Bytes[0] & FieldDefinitionWithoutModel) == 0; }

    friend bool operator==(const FFieldActorDefinition&, const FFieldActorDefinition&) = default;
};

struct FFieldArchive
{
    std::array<FSpriteSlotPlacement, FieldSpriteSlotCount> SlotPlacements{};
    std::array<FFieldLightRecord, 2> LightRecords{};
    std::array<std::int16_t, 3> AmbientColour{}; // red, green, blue
    std::vector<FFieldActorDefinition> ActorDefinitions;
    std::array<FBytes, FieldArchiveSectionCount> Sections;

    friend bool operator==(const FFieldArchive&, const FFieldArchive&) = default;
};

// The archive of the whole file, or the first fault: "field archive is shorter than its header", "field
// archive's actor definitions run past it", or "field archive section " k ": " and why that section could
// not be unpacked.
TResult<FFieldArchive> ParseFieldArchive(FByteSpan bytes);

} // namespace Varnoth
