// The party's looks over a random party (characters, party and gear actors, slot codes, gear bytes, gear
// mode, the look options and a stored order), random actors (their control and status bits, hidden flags,
// the files their sprites show, their animations) and sprite files from the input, which are the disc's
// directory 4 and the map's sprite files at once. Some frames run as the drawing runs them: the formation's
// state, the looks' update, then every actor's look sprite, look file and displayed character; the pool is
// released between frames now and then. Nothing may crash or read out of bounds, and what the looks answer
// stays within the pool and the characters.
//
// Input: a head of 35 bytes, 8 bytes per actor, then the files.
//   0      actors - 1 (bits 0-2)                1     look options A to D (bits 0-3), bit 4 the stored
//                                                     order, bit 5 the detailed pilots present, bit 6 a
//                                                     release between frames
//   2-5    the party order as saves pack it     6-8   the party's characters
//   9-11   the party actors                     12-14 the gear actors
//   15     the gear mode                        16    frames - 1 (bits 0-2), bit 3 the leader changed,
//                                                     bits 4-5 the input freeze
//   17-19  party slots 0 to 2's codes           20-30 characters 0 to 10's gear bytes
//   31-34  the message windows' owners (255: the window is closed)
//   Each actor: its first flag word's bits (0 held, 1 under control, 2 follower), bit 0 of the next byte
//   on a ladder, its record's flags byte, the file its sprite shows (0-2 party slot k, 255 none, else map
//   file b - 3), its animation (signed, played by an engine of the actors' own), its built parts, bit 0 of
//   the next byte an animation of another file, and its x.
//   Files, at most 12: the file number (16-bit), a 16-bit length and as many bytes.

#include "core/base/Bytes.h"
#include "core/field/FieldMovement.h"
#include "core/field/FieldState.h"
#include "core/fielddraw/FieldSprites.h"
#include "core/fielddraw/PartyLooks.h"
#include "core/fielddraw/PartySprites.h"
#include "core/fielddraw/SpriteSection.h"
#include "core/graphics/Sprite.h"
#include "core/graphics/SpriteEngine.h"
#include "core/graphics/Vram.h"
#include "core/state/GameRecord.h"
#include "core/state/GameState.h"
#include "fuzz/FuzzReader.h"
#include "tests/support/field/FieldMapDisc.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

namespace
{

using namespace Varnoth;

void Check(bool condition, int line)
{
    if (!condition)
    {
        std::fprintf(stderr, "check failed at line %d\n", line);
        std::abort();
    }
}
#define CHECK(condition) Check((condition), __LINE__)

constexpr std::size_t HeadBytes = 35;
constexpr std::size_t ActorBytes = 8;
constexpr std::size_t MaxFiles = 12;

// One video memory for every run: the slots only write into the port's rows.
FVram& SharedVram()
{
    static FVram vram;
    return vram;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < HeadBytes)
        return 0;
    const std::uint8_t* head = data;
    const std::size_t actors = 1 + (head[0] & 7);
    const std::size_t actorEnd = std::min(size, HeadBytes + actors * ActorBytes);
    FFuzzReader actorReader{data + HeadBytes, actorEnd - HeadBytes};

    // The files: the disc's and the map's.
    std::vector<std::pair<std::int32_t, FBytes>> discFiles;
    std::vector<FSpriteFile> mapFiles;
    FFuzzReader fileReader{data + actorEnd, size - actorEnd};
    while (!fileReader.Empty() && discFiles.size() < MaxFiles)
    {
        const auto number = static_cast<std::int32_t>(fileReader.Word());
        const std::size_t length = std::min<std::size_t>(fileReader.Word(), fileReader.Size - fileReader.At);
        FBytes bytes(fileReader.Data + fileReader.At, fileReader.Data + fileReader.At + length);
        fileReader.At += length;
        if (TResult<FSpriteFile> file = ParseSpriteFile(bytes))
            mapFiles.push_back(std::move(*file));
        discFiles.emplace_back(number, std::move(bytes));
    }
    const Test::FFieldFileDisc disc(discFiles);

    // The party: its sprites from the disc's files of the slots' codes.
    FPartySprites party(disc.Disc, disc.Index);
    for (std::size_t k = 0; k < 3; ++k)
    {
        party.SlotCodes[k] = head[17 + k];
        if (head[17 + k] != NoPartySprite)
            if (TResult<FSpriteFile> file = LoadSpriteFile(disc.Disc, disc.Index, 4, head[17 + k] + 5))
                party.Slots[k] = std::move(*file);
    }
    FGameState game;
    for (std::int32_t c = 0; c <= 10; ++c)
        (void)SetCharacterByte(game, c, head[20 + static_cast<std::size_t>(c)]);

    FFieldState field;
    field.ActorScripts.resize(actors);
    field.Actors.resize(actors);
    field.PartySprites = &party;
    field.GameState = &game;
    for (std::size_t k = 0; k < 3; ++k)
    {
        field.PartyCharacters[k] = head[6 + k];
        field.PartyActors[k] = head[9 + k];
        field.GearActorOf[k] = head[12 + k];
    }
    field.GearMode = head[15];
    field.LeaderChanged = (head[16] & 8) != 0;
    field.InputFreeze = (head[16] >> 4) & 3;
    for (std::size_t w = 0; w < field.MessageWindows.size(); ++w)
    {
        field.MessageWindows[w].InUse = head[31 + w] != 255;
        field.MessageWindows[w].Owner = head[31 + w];
    }
    const FTextCodeOptions options{
        static_cast<std::uint8_t>(head[1] & 1), static_cast<std::uint8_t>((head[1] >> 1) & 1),
        static_cast<std::uint8_t>((head[1] >> 2) & 1), static_cast<std::uint8_t>((head[1] >> 3) & 1)};
    const bool stored = (head[1] & 16) != 0;
    const bool pilots = (head[1] & 32) != 0;
    const bool releases = (head[1] & 64) != 0;
    const FPartyOrder order = FPartyOrder::Parse({head[2], head[3], head[4], head[5]});

    // The actors and their sprites.
    FSpriteEngine actorEngine;
    actorEngine.MaxLiveSprites = 48;
    actorEngine.MaxCommandsPerStep = 2048;
    actorEngine.MaxReplayUnits = 1 << 16;
    std::vector<std::unique_ptr<FSprite>> sprites;
    std::vector<FSpriteFile> otherFiles(actors);
    for (std::size_t n = 0; n < actors; ++n)
    {
        const std::uint32_t control = actorReader.Byte();
        const std::uint32_t status = actorReader.Byte();
        FFieldActorScript& script = field.ActorScripts[n];
        script.SetControlFlags(((control & 1) ? ActorControl::Held : 0) |
                               ((control & 2) ? ActorControl::Player : 0) |
                               ((control & 4) ? ActorControl::Follower : 0));
        script.SetStatusFlags((status & 1) ? ActorStatus::OnLadder : 0);
        field.Actors[n].Flags = static_cast<std::uint16_t>(actorReader.Byte());
        const std::uint32_t shown = actorReader.Byte();
        const FSpriteFile* file = nullptr;
        if (shown < 3)
            file = &party.Slots[shown];
        else if (shown != 255 && shown - 3 < mapFiles.size())
            file = &mapFiles[shown - 3];
        // Set up by an engine of the actors' own, as the field's sprites are, playing the animation; the
        // built parts as the input says.
        auto sprite = std::make_unique<FSprite>();
        actorEngine.InitSprite(*sprite, file, FieldSpritePaletteX, PartySpritePaletteY, PartySpriteCellX,
                               PartySpriteCellY, 0);
        const std::int32_t animation = static_cast<std::int8_t>(actorReader.Byte());
        actorEngine.PlayAnimation(*sprite, animation);
        actorEngine.AdvanceWait(*sprite);
        actorEngine.BuildPendingFrames();
        actorEngine.ReleaseAll();
        actorEngine.ClearFault();
        sprite->SetAnimationNumber(animation);
        sprite->SetBuiltParts(static_cast<std::int32_t>(actorReader.Byte()));
        if ((actorReader.Byte() & 1) != 0 && file != nullptr)
        {
            otherFiles[n] = *file;
            sprite->OwnBinding.File = &otherFiles[n];
        }
        sprite->X = static_cast<std::int32_t>(actorReader.Byte()) << 16;
        sprites.push_back(std::move(sprite));
    }

    FPartyLooks looks(&disc.Disc, &disc.Index);
    FPartyFormationState formation;
    FVram& vram = SharedVram();
    const std::uint32_t frames = 1 + (head[16] & 7);
    for (std::uint32_t frame = 0; frame < frames; ++frame)
    {
        UpdatePartyFormationState(formation, field);
        CHECK(formation.Known == 1 && formation.SteadyFrames >= 0 && formation.SteadyFrames <= 8);
        looks.Update(field, order, options, stored && formation.Shown != 0);
        for (std::size_t n = 0; n < actors; ++n)
        {
            const auto actor = static_cast<std::int32_t>(n);
            const std::optional<FLookSprite> look =
                looks.LookSpriteFor(field, mapFiles, actor, *sprites[n], pilots, frame, vram);
            if (look)
            {
                const bool pooled = std::any_of(looks.Slots.Slots.begin(), looks.Slots.Slots.end(),
                                                [&](const std::unique_ptr<FSpriteSlot>& slot)
                                                { return &slot->Sprite == look->Sprite; });
                CHECK(pooled);
                CHECK(look->Gear ? look->Value >= 0 && look->Value <= 255
                                 : look->Value >= 0 && look->Value <= 10);
            }
            if (const std::optional<std::int32_t> shown = looks.DisplayCharacterOf(field, actor))
                CHECK(*shown >= 0 && *shown <= 10);
            const FLookFileChoice choice = looks.LookFileFor(field, actor);
            CHECK(choice.Image == nullptr ||
                  (looks.PilotPersona && choice.Image == &looks.PilotPersona->Image));
        }
        if (releases)
            looks.ReleaseAll();
    }
    return 0;
}
