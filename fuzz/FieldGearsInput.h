#pragma once

// The input of fuzz_field_gears, read by the target and written by the seed program: the gear and script
// states a save state brings back, then the operations run over them.
//
//   0   the map number (16-bit, its low 12 bits taken), script variable word 1 (16-bit), the switches
//       (bit 0 a game state, bit 1 the fourth text-code option, bit 2 "fix.gear_channel_pool_grows"),
//       character 1's gear byte
//   6   the gear count (signed 32-bit), four model words (16-bit), four last animations (signed 16-bit),
//       four base scales (signed 32-bit), four texture page offsets, the channel count (signed 16-bit)
//   48  the screen light's back colour (three bytes)
//   51  three point lights, 24 bytes each: the actor (signed 16-bit), both colours (three signed 16-bit
//       each), the radius (signed 32-bit), the position (three signed 16-bit)
//   123 the actor count (taken modulo 8, plus one), then each actor: its record's flags (16-bit) and its
//       script state's 452 bytes
//   Then the operations, read by the target as a stream of values (FieldGearsOperation).
// Every value is little-endian; an input that ends early reads zeros from there.

#include "core/base/Bytes.h"
#include "core/field/FieldScreen.h"
#include "core/fieldscript/FieldActorScript.h"
#include "fuzz/FuzzReader.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Varnoth
{

// The operations: a byte (taken modulo the count), then its operands.
namespace FieldGearsOperation
{
enum : std::uint32_t
{
    LoadAtEntry,   // -
    Reload,        // the return lighting's relight flag (a byte, bit 0)
    Lights,        // -
    Draw,          // the actor and the ordinal (signed bytes)
    Step,          // -
    Replay,        // -
    SetCount,      // the gear count (signed 32-bit)
    SetLight,      // the light (a byte, modulo 3) and its 24 bytes
    SetScriptWord, // the actor (a byte), the byte offset (16-bit, modulo 449), the word (32-bit)
    ReleaseModels, // - (the models freed for a field movie)
    Count,
};
}

struct FFieldGearsFuzzActor
{
    std::uint16_t Flags = 0;
    std::array<std::uint8_t, FFieldActorScript::Size> Script{};

    friend bool operator==(const FFieldGearsFuzzActor&, const FFieldGearsFuzzActor&) = default;
};

struct FFieldGearsFuzzInput
{
    std::uint16_t Map = 0;
    std::uint16_t Word1 = 0;
    std::uint8_t Switches = 0;
    std::uint8_t Pilot = 0;
    std::int32_t GearCount = 0;
    std::array<std::uint16_t, 4> ModelWords{};
    std::array<std::int16_t, 4> LastAnimations{};
    std::array<std::int32_t, 4> BaseScales{};
    std::array<std::uint8_t, 4> PageOffsets{};
    std::int16_t Channels = 0;
    std::array<std::uint8_t, 3> BackColour{};
    std::array<FFieldPointLight, 3> Lights{};
    std::vector<FFieldGearsFuzzActor> Actors = std::vector<FFieldGearsFuzzActor>(1); // 1 to 8
    FBytes Operations;

    friend bool operator==(const FFieldGearsFuzzInput&, const FFieldGearsFuzzInput&) = default;
};

inline FFieldPointLight ReadFieldGearsFuzzLight(FFuzzReader& in)
{
    FFieldPointLight light;
    light.ActorIndex = static_cast<std::int16_t>(in.Word());
    for (std::int16_t& c : light.ColourA)
        c = static_cast<std::int16_t>(in.Word());
    for (std::int16_t& c : light.ColourB)
        c = static_cast<std::int16_t>(in.Word());
    light.Radius = in.Signed();
    light.Position.X = static_cast<std::int16_t>(in.Word());
    light.Position.Y = static_cast<std::int16_t>(in.Word());
    light.Position.Z = static_cast<std::int16_t>(in.Word());
    return light;
}

// The operations are what follows the states; the reader is left there.
inline FFieldGearsFuzzInput ReadFieldGearsFuzzInput(FFuzzReader& in)
{
    FFieldGearsFuzzInput input;
    input.Map = static_cast<std::uint16_t>(in.Word());
    input.Word1 = static_cast<std::uint16_t>(in.Word());
    input.Switches = static_cast<std::uint8_t>(in.Byte());
    input.Pilot = static_cast<std::uint8_t>(in.Byte());
    input.GearCount = in.Signed();
    for (std::uint16_t& word : input.ModelWords)
        word = static_cast<std::uint16_t>(in.Word());
    for (std::int16_t& animation : input.LastAnimations)
        animation = static_cast<std::int16_t>(in.Word());
    for (std::int32_t& scale : input.BaseScales)
        scale = in.Signed();
    for (std::uint8_t& offset : input.PageOffsets)
        offset = static_cast<std::uint8_t>(in.Byte());
    input.Channels = static_cast<std::int16_t>(in.Word());
    for (std::uint8_t& c : input.BackColour)
        c = static_cast<std::uint8_t>(in.Byte());
    for (FFieldPointLight& light : input.Lights)
        light = ReadFieldGearsFuzzLight(in);
    input.Actors.assign(in.Byte() % 8 + 1, FFieldGearsFuzzActor{});
    for (FFieldGearsFuzzActor& actor : input.Actors)
    {
        actor.Flags = static_cast<std::uint16_t>(in.Word());
        for (std::uint8_t& byte : actor.Script)
            byte = static_cast<std::uint8_t>(in.Byte());
    }
    return input;
}

inline FFieldGearsFuzzInput ReadFieldGearsFuzzInput(const unsigned char* data, std::size_t size)
{
    FFuzzReader in{data, size};
    FFieldGearsFuzzInput input = ReadFieldGearsFuzzInput(in);
    input.Operations.assign(data + std::min(in.At, size), data + size);
    return input;
}

inline void AppendFieldGearsFuzzLight(FBytes& out, const FFieldPointLight& light)
{
    AppendU16Le(out, static_cast<std::uint16_t>(light.ActorIndex));
    for (const std::int16_t c : light.ColourA)
        AppendU16Le(out, static_cast<std::uint16_t>(c));
    for (const std::int16_t c : light.ColourB)
        AppendU16Le(out, static_cast<std::uint16_t>(c));
    AppendU32Le(out, static_cast<std::uint32_t>(light.Radius));
    AppendU16Le(out, static_cast<std::uint16_t>(light.Position.X));
    AppendU16Le(out, static_cast<std::uint16_t>(light.Position.Y));
    AppendU16Le(out, static_cast<std::uint16_t>(light.Position.Z));
}

// The input's bytes; 1 to 8 actors.
inline FBytes WriteFieldGearsFuzzInput(const FFieldGearsFuzzInput& input)
{
    FBytes out;
    AppendU16Le(out, input.Map);
    AppendU16Le(out, input.Word1);
    out.push_back(input.Switches);
    out.push_back(input.Pilot);
    AppendU32Le(out, static_cast<std::uint32_t>(input.GearCount));
    for (const std::uint16_t word : input.ModelWords)
        AppendU16Le(out, word);
    for (const std::int16_t animation : input.LastAnimations)
        AppendU16Le(out, static_cast<std::uint16_t>(animation));
    for (const std::int32_t scale : input.BaseScales)
        AppendU32Le(out, static_cast<std::uint32_t>(scale));
    out.insert(out.end(), input.PageOffsets.begin(), input.PageOffsets.end());
    AppendU16Le(out, static_cast<std::uint16_t>(input.Channels));
    out.insert(out.end(), input.BackColour.begin(), input.BackColour.end());
    for (const FFieldPointLight& light : input.Lights)
        AppendFieldGearsFuzzLight(out, light);
    out.push_back(static_cast<std::uint8_t>(input.Actors.size() - 1));
    for (const FFieldGearsFuzzActor& actor : input.Actors)
    {
        AppendU16Le(out, actor.Flags);
        out.insert(out.end(), actor.Script.begin(), actor.Script.end());
    }
    out.insert(out.end(), input.Operations.begin(), input.Operations.end());
    return out;
}

} // namespace Varnoth
