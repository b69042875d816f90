// Writes the seed inputs of the fuzz targets, one folder per target (<folder>/<target>/<name>), with the
// project's fixture builders and, for the ISO, genisoimage. Every seed is first read back by the reader it
// is meant for, so that each one takes the fuzzer past that reader's first checks; a seed that does not
// read back is not written, and the program ends with an error.
//
//   varnoth_fuzz_seeds <folder>        scripts/fuzz-seeds.sh writes them into fuzz/seeds

#include "core/base/ByteSource.h"
#include "core/base/Bytes.h"
#include "core/battle/BattleDataFile.h"
#include "core/battle/BattleProgram.h"
#include "core/battle/BattleScene.h"
#include "core/battle/BattleSceneGraphics.h"
#include "core/battle/BattleStage.h"
#include "core/battledraw/BattleEventProgram.h"
#include "core/battledraw/BattleModelObject.h"
#include "core/battledraw/BattleStageGraphics.h"
#include "core/chd/ChdCodecs.h"
#include "core/chd/ChdImage.h"
#include "core/chd/ChdTracks.h"
#include "core/disc/BootExecutable.h"
#include "core/disc/CueSheet.h"
#include "core/disc/Iso9660.h"
#include "core/field/FieldArchive.h"
#include "core/field/FieldCamera.h"
#include "core/field/FieldDrawingTables.h"
#include "core/field/FieldMap.h"
#include "core/field/FieldMovement.h"
#include "core/field/FieldSnapshot.h"
#include "core/field/FieldState.h"
#include "core/field/Walkmesh.h"
#include "core/fielddraw/FieldDrawing.h"
#include "core/fielddraw/FieldImages.h"
#include "core/fielddraw/FieldMapImages.h"
#include "core/fielddraw/FieldPasses.h"
#include "core/fielddraw/FieldSprites.h"
#include "core/fielddraw/FieldTextureRegions.h"
#include "core/fielddraw/OverlayLayer.h"
#include "core/fielddraw/PartySprites.h"
#include "core/fielddraw/PilotPersonaSprite.h"
#include "core/fielddraw/SceneryModel.h"
#include "core/fielddraw/ScenerySeams.h"
#include "core/fielddraw/SpriteChildModels.h"
#include "core/fielddraw/SpriteFilePlaces.h"
#include "core/fielddraw/SpriteSection.h"
#include "core/fielddraw/VramRequests.h"
#include "core/fieldscript/BytecodeWalk.h"
#include "core/fieldscript/EventScripts.h"
#include "core/fieldscript/FieldActorScript.h"
#include "core/fieldscript/FieldInstructionSet.h"
#include "core/fieldscript/ScriptOffsetMap.h"
#include "core/formats/FrameBitstream.h"
#include "core/formats/Lzss.h"
#include "core/formats/PaletteRecolour.h"
#include "core/formats/SectionedFile.h"
#include "core/formats/TimImage.h"
#include "core/formats/WaveMusic.h"
#include "core/gear/BattleModel.h"
#include "core/gear/BattleObjectTables.h"
#include "core/gear/GearModelRecord.h"
#include "core/gear/GearPerformer.h"
#include "core/gear/GearShopTable.h"
#include "core/gear/SceneModels.h"
#include "core/graphics/DrawListInterpolation.h"
#include "core/graphics/ScreenDrawList.h"
#include "core/input/GlyphNames.h"
#include "core/input/GlyphPictures.h"
#include "core/input/PadQueue.h"
#include "core/input/TouchControls.h"
#include "core/menu/MenuData.h"
#include "core/menu/MenuSheetEdits.h"
#include "core/saves/SaveState.h"
#include "core/settings/SettingsText.h"
#include "core/state/GameState.h"
#include "core/state/PersonaFace.h"
#include "fuzz/AttachedModelsFuzzing.h"
#include "fuzz/ButtonPicturesInput.h"
#include "fuzz/DrawOrderInput.h"
#include "fuzz/FieldGearsInput.h"
#include "fuzz/FieldLayerInput.h"
#include "fuzz/FieldParticlesInput.h"
#include "fuzz/FieldSceneInput.h"
#include "fuzz/GearPerformerInput.h"
#include "fuzz/GearPerformerPosesInput.h"
#include "fuzz/MenuFuzzing.h"
#include "fuzz/PlayerCameraInput.h"
#include "fuzz/ScreenDrawListInput.h"
#include "fuzz/TouchAndKeysInput.h"
#include "fuzz/VramRequestsInput.h"
#include "tests/support/base/CdSector.h"
#include "tests/support/base/SampleBytes.h"
#include "tests/support/base/TempFolder.h"
#include "tests/support/base/Tools.h"
#include "tests/support/battle/BattleFileWriters.h"
#include "tests/support/battledraw/BattleModelObjectWriter.h"
#include "tests/support/battledraw/BattleObjectsFixture.h"
#include "tests/support/battledraw/BattleStageWriter.h"
#include "tests/support/battledraw/EventProgramWriter.h"
#include "tests/support/battleshow/ActorRig.h"
#include "tests/support/chd/ChdWriter.h"
#include "tests/support/disc/DiscImageBuilder.h"
#include "tests/support/disc/FakeAttachments.h"
#include "tests/support/field/FieldArchiveWriter.h"
#include "tests/support/field/FieldMapDisc.h"
#include "tests/support/field/FieldProgramWriter.h"
#include "tests/support/field/ReturnFixtures.h"
#include "tests/support/field/SessionFixtures.h"
#include "tests/support/field/SnapshotFixtures.h"
#include "tests/support/field/WalkingFixtures.h"
#include "tests/support/field/WalkmeshWriter.h"
#include "tests/support/fielddraw/FieldSceneFixtures.h"
#include "tests/support/fielddraw/GearPerformerFixtures.h"
#include "tests/support/fielddraw/PilotPersonaFixtures.h"
#include "tests/support/fielddraw/SceneryFixtures.h"
#include "tests/support/fielddraw/SpriteCopyFixtures.h"
#include "tests/support/fielddraw/SpriteImageSetWriter.h"
#include "tests/support/fielddraw/SpriteSectionWriter.h"
#include "tests/support/fieldscript/ScriptAssembler.h"
#include "tests/support/formats/BitstreamEncoder.h"
#include "tests/support/formats/LzssPacker.h"
#include "tests/support/formats/TimWriter.h"
#include "tests/support/gear/GearFileWriters.h"
#include "tests/support/gear/GearModelsFixtures.h"
#include "tests/support/gear/GearPairFixtures.h"
#include "tests/support/gear/GearRecordFixtures.h"
#include "tests/support/gear/SequenceAssembler.h"
#include "tests/support/graphics/PacketFrameBuilder.h"
#include "tests/support/graphics/SpriteFileWriter.h"
#include "tests/support/menu/MenuDataFixture.h"
#include "tests/support/menu/MenuHarness.h"
#include "tests/support/menu/MenuSheetFixtures.h"
#include "tests/support/sound/MovieFixtures.h"
#include "tests/support/sound/SoundFileWriters.h"

#include <algorithm>
#include <array>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <tuple>
#include <utility>
#include <vector>

namespace Varnoth
{
namespace
{

namespace fs = std::filesystem;
namespace Support = Varnoth::Test;

class FSeedFolder
{
  public:
    explicit FSeedFolder(fs::path root) : Root(std::move(root)) {}

    // Whether a seed is accepted by its reader; a refused one is reported and fails the run.
    bool Accepts(bool accepted, std::string_view what) const
    {
        if (!accepted)
        {
            std::fprintf(stderr, "the seed %s does not read back\n", std::string(what).c_str());
            Faults = true;
        }
        return accepted;
    }

    void Write(std::string_view target, std::string_view name, FByteSpan bytes) const
    {
        const fs::path folder = Root / target;
        std::error_code error;
        fs::create_directories(folder, error);
        std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!Accepts(out.good(), (folder / name).string() + " (cannot be written)"))
            return;
        std::printf("%-26s %-26s %7zu bytes\n", std::string(target).c_str(), std::string(name).c_str(),
                    bytes.size());
    }
    void WriteText(std::string_view target, std::string_view name, std::string_view text) const
    {
        Write(target, name, Support::ToBytes(text));
    }

    bool Failed() const noexcept { return Faults; }

  private:
    fs::path Root;
    mutable bool Faults = false;
};

// A selector byte in front of the bytes, as several targets take their first byte.
FBytes Behind(std::uint8_t selector, FByteSpan bytes)
{
    FBytes out{selector};
    out.insert(out.end(), bytes.begin(), bytes.end());
    return out;
}

// Sixteen-bit samples of a slow tone, for the audio codecs: little-endian as the flac codec reads a hunk
// marked so, or big-endian as a CD image keeps its audio.
FBytes ToneBytes(std::size_t bytes, bool bigEndian = false)
{
    FBytes out;
    for (std::size_t i = 0; out.size() < bytes; ++i)
    {
        const auto sample = static_cast<std::uint16_t>(static_cast<std::int16_t>(9000 * std::sin(i * 0.031)));
        out.resize(out.size() + 2);
        if (bigEndian)
            StoreU16Be(out.data() + out.size() - 2, sample);
        else
            StoreU16Le(out.data() + out.size() - 2, sample);
    }
    out.resize(bytes);
    return out;
}

// 2,448-byte CD frames: Mode 2 Form 1 sectors of game-like user data, each with zeroed subcode.
FBytes DataFrames(std::uint32_t firstLba, std::uint32_t count)
{
    FBytes frames;
    for (std::uint32_t i = 0; i < count; ++i)
    {
        const FBytes sector =
            Support::MakeMode2Form1Sector(firstLba + i, Support::MakeGameLikeContent(2048, firstLba + i));
        frames.insert(frames.end(), sector.begin(), sector.end());
        frames.resize(frames.size() + 96, 0);
    }
    return frames;
}

// CD frames of audio: a tone in place of the sector, zeroed subcode.
FBytes AudioFrames(std::uint32_t count)
{
    FBytes frames;
    const FBytes tone = ToneBytes(std::size_t{2352} * count, true);
    for (std::uint32_t i = 0; i < count; ++i)
    {
        frames.insert(frames.end(), tone.begin() + 2352 * i, tone.begin() + 2352 * (i + 1));
        frames.resize(frames.size() + 96, 0);
    }
    return frames;
}

// The recolouring of sprite file palettes and TIM pictures (fuzz_palette_recolour).
void PaletteRecolourSeeds(const FSeedFolder& seeds)
{
    // Saturated and dark oranges and reds among greys, a pale highlight and semi-transparent black.
    const std::vector<std::uint16_t> colours = {0x0000, 0x01FF, 0x3A9F, 0x7FFF, 0x0112, 0x14AC,
                                                0x2108, 0x8000, 0x81FF, 0x009F, 0x02DF, 0x4CEA,
                                                0x4DAE, 0x0C6C, 0x35BF, 0x4210};
    Support::FSpriteFileSpec spec;
    spec.PalettesPerSet = 1;
    spec.PaletteSets = {colours, std::vector<std::uint16_t>(colours.rbegin(), colours.rend())};
    const FBytes sprite = Support::WriteSpriteFile(spec).Bytes;
    FBytes recoloured = sprite;
    RecolourSpriteFilePalettes(recoloured);
    if (seeds.Accepts(recoloured != sprite, "sprite-file.bin"))
        seeds.Write("fuzz_palette_recolour", "sprite-file.bin", sprite);

    // A figure with a pale highlight over oranges, in its lower rows too, at 4 and 8 bits a pixel.
    const int width = 16;
    const int height = 12;
    std::vector<std::uint8_t> figure;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            figure.push_back(static_cast<std::uint8_t>(x < 2 ? 0 : (x == 7 && y < 9) ? 3 : 1 + (x + y) % 6));
    for (int bits : {4, 8})
    {
        Support::FTimPicture picture;
        picture.BitsPerPixel = bits;
        picture.Width = width;
        picture.Height = height;
        picture.Pixels = figure;
        picture.Palette = colours;
        const FBytes tim = Support::WriteTimPicture(picture);
        auto read = ReadTimImage(tim);
        bool changes = false;
        if (read)
        {
            FTimImage image = *read;
            RecolourIndexedImage(image);
            changes = image.Clut->Units != read->Clut->Units || image.Picture.Units != read->Picture.Units;
        }
        const std::string name = std::to_string(bits) + "-bit.tim";
        if (seeds.Accepts(changes, name))
            seeds.Write("fuzz_palette_recolour", name, tim);
    }
}

// The party looks and the pilot persona's sprite (fuzz_party_looks, fuzz_pilot_persona_sprite).
void PartyLookSeeds(const FSeedFolder& seeds)
{
    // The pilot persona: the placement, the mode, slot 3's picture (mode bit 0), the sprite section of
    // three small files and Yzq's.
    const auto personaInput =
        [](std::int16_t x, std::int16_t y, const Support::FSpriteFileSpec& persona, bool picture)
    {
        FBytes input;
        AppendU16Le(input, static_cast<std::uint16_t>(x));
        AppendU16Le(input, static_cast<std::uint16_t>(y));
        input.push_back(picture ? 1 : 0);
        if (picture)
            for (std::uint16_t i = 0; i < 64 * 16; ++i)
                AppendU16Le(input, static_cast<std::uint16_t>(0x4000 + i));
        const std::vector<Support::FSpriteFileSpec> files{Support::SmallSpriteFileSpec(1),
                                                          Support::SmallSpriteFileSpec(2),
                                                          Support::SmallSpriteFileSpec(3), persona};
        const FBytes section = Support::WriteSpriteSection(files);
        input.insert(input.end(), section.begin(), section.end());
        FFieldMap map;
        map.SlotPlacements[3] = {x, y, true};
        map.SpriteSection = section;
        return std::pair{std::move(input), std::move(map)};
    };
    Support::FSpriteFileSpec kernelPart = Support::PilotPersonaSpriteSpec();
    kernelPart.CompactParts[1].Byte0 = 0x12;
    struct FPersonaSeed
    {
        const char* Name;
        std::int16_t X;
        std::int16_t Y;
        Support::FSpriteFileSpec Persona;
        bool Picture;
        bool Passes;
    };
    for (const FPersonaSeed& seed :
         {FPersonaSeed{"known.bin", 64, 256, Support::PilotPersonaSpriteSpec(), true, true},
          FPersonaSeed{"wrapping.bin", 960, -256, Support::PilotPersonaSpriteSpec(), false, true},
          FPersonaSeed{"kernel-part.bin", 64, 256, kernelPart, false, false}})
    {
        const auto [input, map] = personaInput(seed.X, seed.Y, seed.Persona, seed.Picture);
        if (seeds.Accepts(CheckPilotFieldSprite(map).HasValue() == seed.Passes, seed.Name))
            seeds.Write("fuzz_pilot_persona_sprite", seed.Name, input);
    }

    // The party looks: six actors (the party 0 to 2, their gears 3 to 5) showing their slots' files, the
    // look files of the characters on the disc as plain files of 16 animations that each show a frame.
    const auto looksInput = [](std::uint8_t optionsByte, const std::array<std::uint8_t, 3>& characters,
                               const std::array<std::uint8_t, 3>& codes, std::uint8_t gearMode,
                               const std::vector<std::int32_t>& fileCodes, bool& parsed)
    {
        FBytes input{5, optionsByte, 3, 2, 0, 1};
        input.insert(input.end(), characters.begin(), characters.end());
        input.insert(input.end(), {0, 1, 2, 3, 4, 5, gearMode, 7});
        input.insert(input.end(), codes.begin(), codes.end());
        for (std::uint8_t c = 0; c <= 10; ++c)
            input.push_back(static_cast<std::uint8_t>(c + 1));
        input.insert(input.end(), {255, 255, 255, 255});
        for (std::uint8_t n = 0; n < 6; ++n)
            input.insert(input.end(),
                         {static_cast<std::uint8_t>(n == 0 ? 2 : 4), 0, 0, static_cast<std::uint8_t>(n % 3),
                          static_cast<std::uint8_t>(n), 1, 0, static_cast<std::uint8_t>(16 * n)});
        parsed = true;
        for (const std::int32_t code : fileCodes)
        {
            const FBytes file =
                Support::WriteSpriteFile(
                    Support::SteppingSpriteSpec(16, static_cast<std::uint16_t>(0x100 * (code + 1))))
                    .Bytes;
            parsed = parsed && ParseSpriteFile(file).HasValue();
            AppendU16Le(input, static_cast<std::uint16_t>(code + 5));
            AppendU16Le(input, static_cast<std::uint16_t>(file.size()));
            input.insert(input.end(), file.begin(), file.end());
        }
        return input;
    };
    struct FLooksSeed
    {
        const char* Name;
        std::uint8_t Options;
        std::array<std::uint8_t, 3> Characters;
        std::array<std::uint8_t, 3> Codes;
        std::uint8_t GearMode;
        std::vector<std::int32_t> Files;
    };
    for (const FLooksSeed& seed :
         {FLooksSeed{"walking-options.bin", 0x0F, {0, 9, 1}, {0, 9, 1}, 0, {0, 1, 2, 9}},
          FLooksSeed{"stored-order-riding.bin", 0x50, {0, 2, 1}, {17, 19, 18}, 4, {17, 18, 19, 20, 21, 22}}})
    {
        bool parsed = false;
        const FBytes input =
            looksInput(seed.Options, seed.Characters, seed.Codes, seed.GearMode, seed.Files, parsed);
        if (seeds.Accepts(parsed, seed.Name))
            seeds.Write("fuzz_party_looks", seed.Name, input);
    }
}

// The sprite slots and the detailed pilots (fuzz_detailed_pilots): a party riding at gear mode 1 whose
// character 2 shows map file 3, the disc holding character 2's own file; its pilot plays animations 0 to
// 3 and 5 and restarts, once with the character's own file and once with the looks' file and place, and
// once held, released and without parts. Each seed's files parse.
void DetailedPilotSeeds(const FSeedFolder& seeds)
{
    struct FFrame
    {
        std::int8_t Actor;
        std::int8_t Animation;
        std::uint8_t Flags;
        std::int8_t Character;
        std::int16_t Facing;
        std::int8_t Slot;
        std::uint8_t Scale;
    };
    const std::vector<FFrame> running = {
        {1, 0, 0x43, 0, 0, 0, 64},    {1, 1, 0x43, 0, 1024, 1, 16}, {1, 2, 0x41, 0, 2048, 2, 64},
        {1, 3, 0x43, 0, 3072, 3, 32}, {1, 5, 0x43, 0, 0, -1, 0},    {0, 1, 0x41, 0, 512, 0, 64},
    };
    const std::vector<FFrame> looks = {
        {1, 1, 0x53, 0, 0, 1, 64},
        {1, 2, 0x51, 0, 1024, 1, 64},
        {2, 2, 0x53, 6, 0, 2, 64},
        {1, 5, 0x51, 0, 0, 0, 64},
    };
    const std::vector<FFrame> held = {
        {1, 1, 0x63, 0, 0, 0, 64}, {1, 1, 0x61, 0, 0, 0, 64}, {1, 1, 0x45, 0, 0, 1, 64},
        {1, 1, 0x49, 0, 0, 1, 64}, {1, 2, 0x43, 0, 0, 2, 64},
    };
    struct FSeed
    {
        const char* Name;
        std::uint8_t Mode;
        const std::vector<FFrame>* Frames;
    };
    const FSeed inputs[] = {
        {"own-file.bin", 0x01, &running},
        {"looks-file-and-place.bin", 0x0D, &looks},
        {"held-released.bin", 0x01, &held},
    };
    std::vector<FBytes> files;
    for (std::uint16_t k = 0; k < 4; ++k)
        files.push_back(Support::WriteSpriteFile(
                            Support::SteppingSpriteSpec(6, static_cast<std::uint16_t>(0x1000 + 0x100 * k)))
                            .Bytes);
    files.push_back(Support::WriteSpriteFile(Support::SteppingSpriteSpec(6, 0x0200)).Bytes);
    bool parse = true;
    for (const FBytes& file : files)
        parse = parse && ParseSpriteFile(file).HasValue();
    for (const FSeed& seed : inputs)
    {
        FBytes input = {seed.Mode, 2, 2, static_cast<std::uint8_t>(seed.Frames->size())};
        AppendU16Le(input, 40);
        AppendU16Le(input, 700);
        for (const FFrame& frame : *seed.Frames)
        {
            for (const std::int8_t b : {frame.Actor, frame.Animation})
                input.push_back(static_cast<std::uint8_t>(b));
            input.push_back(frame.Flags);
            input.push_back(static_cast<std::uint8_t>(frame.Character));
            AppendU16Le(input, static_cast<std::uint16_t>(frame.Facing));
            input.push_back(static_cast<std::uint8_t>(frame.Slot));
            input.push_back(frame.Scale);
        }
        for (const FBytes& file : files)
        {
            AppendU16Le(input, static_cast<std::uint16_t>(file.size()));
            input.insert(input.end(), file.begin(), file.end());
        }
        if (seeds.Accepts(parse, seed.Name))
            seeds.Write("fuzz_detailed_pilots", seed.Name, input);
    }
}

// The player's camera (fuzz_player_camera).
void PlayerCameraSeeds(const FSeedFolder& seeds)
{
    constexpr std::int32_t unit = 65536;
    const auto units = [](std::int32_t x, std::int32_t y, std::int32_t z) {
        return FLongVector{x * unit, y * unit, z * unit};
    };
    const auto frame = [](std::uint8_t flags, float yaw, float pitch, float zoom,
                          std::array<std::int16_t, 3> move = {}) {
        return FPlayerCameraFuzzFrame{flags, yaw, pitch, zoom, move};
    };

    // A camera aimed at (100, 0, 200) from 640 units away, the wanted target ahead of it for the steady
    // follow, turned, tilted and zoomed by the player over a free circle, with a menu frame between and the
    // camera walking along x.
    FPlayerCameraFuzzInput turning;
    turning.SettingBytes = {128, 85, 128};
    turning.Camera.Target = units(100, 0, 200);
    turning.Camera.Eye = units(100, -384, 712);
    turning.Camera.WantedTarget = units(130, 0, 200);
    turning.Frames = {frame(0, 0, 0, 0),
                      frame(0, 10, 0, 0, {64, 0, 0}),
                      frame(0, 20, 5, -0.5f, {64, 0, 0}),
                      frame(PlayerCameraFuzzOtherMode, -30, 0, 0.25f),
                      frame(0, 170, -20, 3, {-64, 0, 16}),
                      frame(0, 0, 0, 0, {0, 0, 16})};

    // A scene: two directions free below the camera's own, the player locked for 40 frames behind a
    // followed actor while a zoom animation runs, input that the hold drops, then a reset once free.
    FPlayerCameraFuzzInput scene = turning;
    scene.Camera.LockMask = DirectionMaskBit(1) | DirectionMaskBit(5);
    scene.Camera.Flags = CameraFlagZoomAnimation;
    scene.Camera.ZoomAnimation = {30, 4096 * unit, -16 * unit};
    scene.Scripts = {units(100, 32, 200)};
    scene.Frames = {frame(PlayerCameraFuzzToggleLock, -60, 0, 0)};
    for (int k = 1; k < 40; ++k)
        scene.Frames.push_back(frame(0, k == 35 ? 45.0f : 0.0f, 0, 0, {8, 0, 0}));
    scene.Frames.push_back(frame(PlayerCameraFuzzToggleLock | PlayerCameraFuzzReset, 30, 0, 0));
    scene.Frames.push_back(frame(0, -120, 0, 0));

    // A record at the ends of the 32-bit range on paths, a shake, input that is not a number or infinite, a
    // map entry and frozen input.
    FPlayerCameraFuzzInput extremes;
    extremes.SettingBytes = {255, 255, 0};
    extremes.Camera.Eye = {std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::min(),
                           std::numeric_limits<std::int32_t>::max()};
    extremes.Camera.Target = {std::numeric_limits<std::int32_t>::min(), 0,
                              std::numeric_limits<std::int32_t>::min()};
    extremes.Camera.ShakeOffset = units(3, -2, 1);
    extremes.Camera.TargetYaw = -1;
    extremes.Camera.Mode = CameraModePaths;
    extremes.Camera.ShakeOn = 1;
    extremes.Camera.FollowedActor = 1;
    extremes.Scripts = {units(1, 2, 3), units(-4, -5, -6)};
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    extremes.Frames = {frame(0, nan, infinity, -infinity),
                       frame(PlayerCameraFuzzNewMap, 1e30f, -1e30f, 1e30f, {32767, -32768, 32767}),
                       frame(PlayerCameraFuzzFrozen, -1e30f, 1e30f, -1e30f),
                       frame(PlayerCameraFuzzOtherMode | PlayerCameraFuzzFrozen, 400, 0, -200)};

    // No settings: the console's view whatever the input.
    FPlayerCameraFuzzInput unset = turning;
    unset.Options = PlayerCameraFuzzNoSettings | PlayerCameraFuzzNoSteadyFollow;

    for (const auto& [name, input] :
         {std::pair<const char*, const FPlayerCameraFuzzInput*>{"turning.bin", &turning},
          {"scene.bin", &scene},
          {"extremes.bin", &extremes},
          {"no-settings.bin", &unset}})
    {
        const FBytes bytes = WritePlayerCameraFuzzInput(*input);
        const FBytes again =
            WritePlayerCameraFuzzInput(ReadPlayerCameraFuzzInput(bytes.data(), bytes.size()));
        if (seeds.Accepts(again == bytes, name))
            seeds.Write("fuzz_player_camera", name, bytes);
    }
}

// Touch and key streams: a command chord of two touch buttons, a capture of two touch buttons, a finger
// sliding off the stick into positions that are no numbers with a start for its id while it is down, and
// a chord of gamepad keys with a repeat and the releases.
void TouchAndKeysSeeds(const FSeedFolder& seeds)
{
    using Op = ETouchAndKeysFuzzOp;
    constexpr std::uint8_t aspectByte = 82; // about 16 by 9
    const float aspect = TouchAndKeysFuzzAspect(aspectByte);
    const FTouchControls layout(aspect, TouchMovementDPad);
    // A finger event on the control of that index, moved by (dx, dy) of its radii.
    const auto finger = [&](Op op, std::uint8_t id, std::size_t control, float dx = 0.0f, float dy = 0.0f)
    {
        const FTouchControl& c = layout.Controls[control];
        return FTouchAndKeysFuzzEvent{static_cast<std::uint8_t>(op), id, 0,
                                      TouchAndKeysFuzzXWord(c.X + dx * c.Radius, aspect),
                                      TouchAndKeysFuzzYWord(c.Y + dy * c.Radius)};
    };
    const auto raw = [](Op op, std::uint8_t id, float x, float y)
    {
        return FTouchAndKeysFuzzEvent{
            static_cast<std::uint8_t>(static_cast<std::uint8_t>(op) | TouchAndKeysFuzzRawPosition), id, 0,
            std::bit_cast<std::uint32_t>(x), std::bit_cast<std::uint32_t>(y)};
    };
    const auto plain = [](Op op, std::uint8_t selector, std::uint8_t device = 0) {
        return FTouchAndKeysFuzzEvent{static_cast<std::uint8_t>(op), selector, device, 0, 0};
    };
    constexpr std::size_t dpad = 0, triangle = 1, circle = 2, cross = 3, l1 = 6;
    constexpr std::uint8_t l1Key = 10, triangleKey = 12, spaceKey = 21;

    FTouchAndKeysFuzzInput chord{0, aspectByte, {}};
    chord.Events = {finger(Op::Start, 0, l1),
                    plain(Op::Frame, 1),
                    finger(Op::Start, 1, triangle),
                    plain(Op::Frame, 0),
                    finger(Op::Move, 1, triangle, 0.4f, 0.0f),
                    finger(Op::Move, 1, circle),
                    plain(Op::End, 1),
                    finger(Op::Start, 2, dpad, 0.0f, -0.6f),
                    finger(Op::Start, 3, cross),
                    plain(Op::End, 0),
                    plain(Op::End, 2),
                    plain(Op::End, 3),
                    plain(Op::Frame, 0)};

    FTouchAndKeysFuzzInput capture{0, aspectByte, {}};
    capture.Events = {plain(Op::Listen, 1 | 2), finger(Op::Start, 4, cross), finger(Op::Start, 5, circle),
                      plain(Op::End, 4),        plain(Op::End, 5),           finger(Op::Start, 6, triangle),
                      plain(Op::Listen, 1),     finger(Op::Start, 7, cross), plain(Op::End, 6),
                      plain(Op::End, 7),        plain(Op::Listen, 0),        plain(Op::Frame, 1)};

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    FTouchAndKeysFuzzInput stick{TouchAndKeysFuzzStick, aspectByte, {}};
    stick.Events = {finger(Op::Start, 9, dpad, 0.1f, 0.0f),
                    plain(Op::Frame, 0),
                    finger(Op::Move, 9, dpad, 2.0f, 0.0f),
                    plain(Op::Frame, 0),
                    raw(Op::Move, 9, nan, 0.7f),
                    plain(Op::Frame, 0),
                    raw(Op::Move, 9, infinity, -infinity),
                    finger(Op::Start, 9, cross),
                    finger(Op::Start, 10, dpad),
                    raw(Op::Start, 11, nan, nan),
                    plain(Op::Frame, 0),
                    plain(Op::End, 9),
                    plain(Op::End, 10),
                    plain(Op::Frame, 0),
                    plain(Op::Frame, 0)};

    FTouchAndKeysFuzzInput keys{0, aspectByte, {}};
    keys.Events = {plain(Op::KeyDown, l1Key, 1),
                   plain(Op::KeyDown, triangleKey, 1),
                   plain(Op::KeyRepeat, triangleKey, 1),
                   plain(Op::KeyUp, triangleKey, 1),
                   plain(Op::Frame, 1),
                   plain(Op::KeyDown, triangleKey, 2),
                   plain(Op::KeyDown, spaceKey, 0),
                   finger(Op::Start, 0, l1),
                   plain(Op::KeyUp, l1Key, 1),
                   finger(Op::Start, 1, triangle),
                   plain(Op::KeyUp, triangleKey, 2),
                   plain(Op::End, 0),
                   plain(Op::End, 1),
                   plain(Op::Frame, 0)};

    for (const auto& [name, input] :
         {std::pair<const char*, const FTouchAndKeysFuzzInput*>{"chord.bin", &chord},
          {"capture.bin", &capture},
          {"stick.bin", &stick},
          {"keys.bin", &keys}})
    {
        const FBytes bytes = WriteTouchAndKeysFuzzInput(*input);
        if (seeds.Accepts(ReadTouchAndKeysFuzzInput(bytes.data(), bytes.size()) == *input, name))
            seeds.Write("fuzz_touch_and_keys", name, bytes);
    }
}

// Key names as a settings file holds them: a face button, a negated axis, a d-pad direction, a chord of
// two gamepad keys, a number pad key, a barred name and a mouse key. Each one shows in every style.
void GlyphNameSeeds(const FSeedFolder& seeds)
{
    const std::pair<const char*, std::string_view> names[] = {
        {"face-button", "Gamepad_FaceButton_Right"},
        {"negated-axis", "-Gamepad_LeftY"},
        {"dpad", "Gamepad_DPad_Left"},
        {"chord", "Gamepad_LeftShoulder+Gamepad_FaceButton_Top"},
        {"number-pad", "NumPadSeven"},
        {"barred", "LeftShift|Up|PageDown"},
        {"mouse", "MouseWheelAxis"},
    };
    for (const auto& [file, name] : names)
    {
        bool shown = true;
        for (const EGlyphStyle style : {EGlyphStyle::Keyboard, EGlyphStyle::Xbox, EGlyphStyle::PlayStation,
                                        EGlyphStyle::Nintendo, EGlyphStyle::SteamDeck})
        {
            const FGlyphPicture picture =
                MakePadGlyphPicture(style, KeyDisplayName(style, name), EGlyphPictureKind::Square);
            shown = shown && picture.Width >= 24 && picture.Width <= 256 &&
                    std::any_of(picture.Pixels.begin(), picture.Pixels.end(),
                                [](std::uint16_t pixel) { return pixel != 0; });
        }
        if (std::string_view(file) == "chord")
            shown = shown && SplitKeyCombination(name).has_value();
        if (seeds.Accepts(shown, file))
            seeds.WriteText("fuzz_glyph_names", file, name);
    }
}

void SettingsSeeds(const FSeedFolder& seeds)
{
    const std::string defaults = WriteSettingsFile(FGameSettings{});
    // A hand-edited file: CR LF line ends, comments, tabs, no blanks round "=", an unknown key, the old
    // door key, values out of range and of the wrong form, and binding lists with runs of blanks.
    const std::string edited = "# my settings\r\n"
                               "display.aspect=window\r\n"
                               "\tcrt.glow = 99\r\n"
                               "crt.scanlines = -5\r\n"
                               "camera.zoom = 1e0\r\n"
                               "camera.turn = -180\r\n"
                               "display.window_size = 1280x720\r\n"
                               "controls.stop_at_doors = false\r\n"
                               "controls.cross = E  Gamepad_FaceButton_Right\r\n"
                               "controls.circle = Q E\r\n"
                               "controls.save_state = F5 Gamepad_LeftShoulder+Gamepad_FaceButton_Top\r\n"
                               "controls.view_tilt =\r\n"
                               "mods.disc2_expansion = The Long Road = final\r\n"
                               "video.brightness = 3\r\n";
    // A list whose only name was a carriage return once changed between two readings.
    const std::string carriageReturn = "controls.r1== \r =";
    for (const auto& [name, text] : {std::pair<const char*, const std::string&>{"defaults.txt", defaults},
                                     {"edited.txt", edited},
                                     {"carriage-return-name.txt", carriageReturn}})
    {
        const FGameSettings first = ParseSettings(text);
        const std::string written = WriteSettingsFile(first);
        if (seeds.Accepts(WriteSettingsFile(ParseSettings(written)) == written, name))
            seeds.WriteText("fuzz_settings_text", name, text);
    }
}

// A small game tree made into an ISO by genisoimage, as 2,048-byte sectors and as raw 2,352-byte sectors.
// The target takes a layout byte and the image from sector 16 on.
void IsoSeeds(const FSeedFolder& seeds)
{
    const auto genisoimage = Support::FindTool("genisoimage");
    if (!genisoimage)
    {
        std::printf("genisoimage is not installed: the ISO seeds stay as they are\n");
        return;
    }
    const Support::FTempFolder work;
    work.WriteText("tree/SYSTEM.CNF", Support::MakeSystemCnf("GAME/MAIN.EXE"));
    work.Write("tree/GAME/MAIN.EXE", Support::MakePsxExe(0x80010000, Support::PatternBytes(100, 1)));
    work.Write("tree/GAME/DATA/LEVEL1.BIN", Support::PatternBytes(700, 2));
    work.Write("tree/GAME/DATA/EMPTY.BIN", FBytes());
    // Fixed times, so that the directory records come out the same on every run.
    for (const auto& entry : fs::recursive_directory_iterator(work / "tree"))
        fs::last_write_time(entry.path(), fs::file_time_type(std::chrono::hours(24 * 365 * 30)));
    const fs::path image = work / "made.iso";
    const Support::FToolRun run =
        Support::RunTool(*genisoimage, {"-quiet", "-no-pad", "-V", "CALDERUNE", "-o", image.string(),
                                        (work / "tree").string()});
    if (!seeds.Accepts(run.ExitCode == 0, "made by genisoimage: " + run.Errors))
        return;
    const FBytes userData = Support::ReadFileBytes(image);
    const FBytes raw = Support::WrapUserDataAsRawSectors(userData);

    for (const auto& [bytes, sectorSize, name] :
         {std::tuple<const FBytes&, std::uint32_t, const char*>{userData, FIso9660::UserDataBytes,
                                                                "user-data-sectors.bin"},
          {raw, FIso9660::RawSectorBytes, "raw-sectors.bin"}})
    {
        const FIso9660 disc(std::make_shared<FMemoryByteSource>(bytes), sectorSize, 0);
        const TResult<FIso9660> tree = disc.ReadDirectoryTree();
        if (!seeds.Accepts(tree.HasValue() && tree->ReadFile("GAME/DATA/LEVEL1.BIN").HasValue() &&
                               bytes.size() > std::size_t{16} * sectorSize,
                           name))
            continue;
        seeds.Write("fuzz_iso_tree", name,
                    Behind(sectorSize == FIso9660::RawSectorBytes ? 1 : 0,
                           FByteSpan(bytes).subspan(std::size_t{16} * sectorSize)));
    }
}

void PpfSeeds(const FSeedFolder& seeds)
{
    Support::FPpfPatchSpec undo;
    undo.HasUndo = true;
    undo.Records = {{2352 * 20 + 24, Support::PatternBytes(40, 1), Support::PatternBytes(40, 2)},
                    {2352 * 21 + 100, Support::PatternBytes(3, 3), Support::PatternBytes(3, 4)},
                    {2352 * 22 - 10, Support::PatternBytes(30, 5), Support::PatternBytes(30, 6)}};
    undo.FileIdDiz = "A patch of the test's own.";
    Support::FPpfPatchSpec plain;
    plain.BlockCheck = Support::PatternBytes(1024, 7);
    plain.Records = {{2352 * 5, Support::PatternBytes(255, 8), {}},
                     {2352 * 9 + 2000, Support::PatternBytes(8, 9), {}}};
    for (const auto& [spec, name] :
         {std::pair<const Support::FPpfPatchSpec&, const char*>{undo, "with-undo.ppf"},
          {plain, "without-undo.ppf"}})
    {
        const FBytes bytes = Support::MakePpfPatchBytes(spec);
        const auto patch = Support::MakeMemoryPpfPatch(bytes);
        if (seeds.Accepts(patch.HasValue() && (*patch)->Index.get().Valid &&
                              !(*patch)->Index.get().Entries.empty(),
                          name))
            seeds.Write("fuzz_ppf_patch", name, bytes);
    }
}

void ChdTrackSeeds(const FSeedFolder& seeds)
{
    const std::pair<const char*, std::string> lines[] = {
        {"mode2-raw.txt", Support::MakeChdTrackText(1, "MODE2_RAW", 1000)},
        {"audio-pregap.txt", Support::MakeChdTrackText(2, "AUDIO", 3000, 150, "VAUDIO")},
        {"mode1-old-form.txt", "TRACK:1 TYPE:MODE1 SUBTYPE:NONE FRAMES:500"},
    };
    for (const auto& [name, text] : lines)
    {
        FChdTrack track;
        if (seeds.Accepts(ParseChdTrackMetadata(text, track), name))
            seeds.WriteText("fuzz_chd_tracks", name, text);
    }
}

void WaveSeeds(const FSeedFolder& seeds)
{
    FWaveMusic looped;
    looped.SampleRate = 22050;
    looped.Channels = 2;
    for (int i = 0; i < 2 * 400; ++i)
        looped.Samples.push_back(static_cast<std::int16_t>(8000 * std::sin(i * 0.05)));
    looped.HasLoop = true;
    looped.LoopStart = 100;
    looped.LoopEnd = 390;
    FWaveMusic mono;
    mono.SampleRate = 8000;
    mono.Channels = 1;
    for (int i = 0; i < 300; ++i)
        mono.Samples.push_back(static_cast<std::int16_t>(i * 97 - 15000));
    for (const auto& [music, name] :
         {std::pair<const FWaveMusic&, const char*>{looped, "stereo-loop.wav"}, {mono, "mono.wav"}})
    {
        const TResult<FBytes> bytes = WriteWaveMusic(music);
        if (!seeds.Accepts(bytes.HasValue(), name))
            continue;
        const TResult<FWaveMusic> back = ReadWaveMusic(*bytes);
        if (seeds.Accepts(back.HasValue() && *back == music, name))
            seeds.Write("fuzz_wave", name, *bytes);
    }
}

// A CHD of each codec, with a copy hunk and (for the CD codecs) its track list, and one uncompressed.
void ChdImageSeeds(const FSeedFolder& seeds)
{
    struct FImageSeed
    {
        const char* Codec;
        bool Cd;
        bool Audio;
    };
    const FImageSeed images[] = {
        {"zlib", false, false}, {"lzma", false, false}, {"huff", false, false}, {"flac", false, true},
        {"zstd", false, false}, {"cdzl", true, false},  {"cdlz", true, false},  {"cdzs", true, false},
        {"cdfl", true, true},   {"none", false, false},
    };
    for (const FImageSeed& seed : images)
    {
        const bool none = std::string_view(seed.Codec) == "none";
        const std::uint32_t hunkSize = seed.Cd ? 2 * 2448 : 2048;
        Support::FChdWriter writer(hunkSize, seed.Cd ? 2448 : 512);
        if (!none)
            writer.Codecs[0] = Support::ChdTag(seed.Codec);
        writer.UncompressedMap = none;
        for (std::uint32_t hunk = 0; hunk < 2; ++hunk)
        {
            const FBytes content = seed.Cd ? (seed.Audio ? AudioFrames(2) : DataFrames(2 * hunk, 2))
                                           : (seed.Audio ? ToneBytes(hunkSize)
                                                         : Support::MakeGameLikeContent(hunkSize, hunk + 1));
            if (none)
                writer.AddStored(content);
            else
                writer.AddPacked(0, content);
        }
        if (!none)
            writer.AddCopy(0);
        if (seed.Cd)
            writer.AddMetadataText(Support::ChdTag("CHT2"),
                                   Support::MakeChdTrackText(1, seed.Audio ? "AUDIO" : "MODE2_RAW", 6));
        const FBytes file = writer.Build();

        const std::string name = std::string(seed.Codec) + ".chd";
        auto opened = Chd::FImage::Open(std::make_shared<FMemoryByteSource>(file));
        if (!seeds.Accepts(static_cast<bool>(opened), name))
            continue;
        // Whatever the read answers, what it leaves in the buffer must be the writer's data.
        const FBytes expected = writer.LogicalData();
        FBytes logical(expected.size(), 0xA5);
        (void)opened.Value()->Read(0, logical);
        if (!seeds.Accepts(logical == expected, name))
            continue;
        // The target reads the rest of the input behind a selector byte of 0 as the file.
        seeds.Write("fuzz_chd_image", name, Behind(0, file));
    }
}

// One hunk packed by each codec, behind the byte that picks its size: 128 gives 2,048 bytes for the plain
// codecs, 0 one CD frame for the CD codecs.
void ChdCodecSeeds(const FSeedFolder& seeds)
{
    const FBytes plain = Support::MakeGameLikeContent(2048, 3);
    const FBytes tone = ToneBytes(2048);
    const FBytes dataFrame = DataFrames(0, 1);
    const FBytes audioFrame = AudioFrames(1);
    struct FCodecSeed
    {
        const char* Codec;
        std::uint8_t Selector;
        const FBytes& Hunk;
        FBytes Packed;
    };
    const FCodecSeed codecs[] = {
        {"zlib", 128, plain, Support::DeflateRaw(plain)},
        {"lzma", 128, plain, Support::LzmaRaw(plain)},
        {"zstd", 128, plain, Support::ZstdFrame(plain)},
        {"huff", 128, plain, Support::PackFlatHuffHunk(plain)},
        {"flac", 128, tone, Support::PackFlacHunk(tone, false)},
        {"cdzl", 0, dataFrame, Support::PackCdHunk(Support::ChdTag("cdzl"), dataFrame)},
        {"cdlz", 0, dataFrame, Support::PackCdHunk(Support::ChdTag("cdlz"), dataFrame)},
        {"cdzs", 0, dataFrame, Support::PackCdHunk(Support::ChdTag("cdzs"), dataFrame)},
        {"cdfl", 0, audioFrame, Support::PackCdFlacHunk(audioFrame)},
    };
    for (const FCodecSeed& seed : codecs)
    {
        FChdHunkDecoder decoder;
        FBytes hunk(seed.Hunk.size());
        const bool decoded = Chd::FImage::DecodeHunk(decoder, Support::ChdTag(seed.Codec), seed.Packed, hunk);
        if (seeds.Accepts(decoded && hunk == seed.Hunk, seed.Codec))
            seeds.Write(std::string("fuzz_chd_codec_") + seed.Codec, "hunk.bin",
                        Behind(seed.Selector, seed.Packed));
    }
}

void CueSheetSeeds(const FSeedFolder& seeds)
{
    const std::pair<const char*, std::string> sheets[] = {
        {"data-and-audio.cue", Support::MakeCueSheet({{"game.bin",
                                                       {{1, "MODE2/2352", {{1, 0}}},
                                                        {2, "AUDIO", {{0, 1000}, {1, 1150}}},
                                                        {3, "AUDIO", {{1, 2000}}}}}})},
        {"two-files.cue",
         Support::MakeCueSheet({{"Game (Track 1).bin", {{1, "MODE2/2352", {{1, 0}}}}},
                                {"Game (Track 2).bin", {{2, "AUDIO", {{0, 0}, {1, 150}}}}}})},
    };
    for (const auto& [name, text] : sheets)
    {
        if (seeds.Accepts(ParseCueSheet(text, "/games").HasValue(), name))
            seeds.WriteText("fuzz_cue_sheet", name, text);
    }
}

void BootExecutableSeeds(const FSeedFolder& seeds)
{
    const std::string cnf = Support::MakeSystemCnf("SLUS_000.01");
    if (seeds.Accepts(ParseSystemCnf(cnf).HasValue(), "SYSTEM.CNF"))
        seeds.WriteText("fuzz_boot_executable", "SYSTEM.CNF", cnf);
    const FBytes exe = Support::MakePsxExe(0x80010000, Support::PatternBytes(2048, 4));
    if (seeds.Accepts(ParsePsxExecutable(exe).HasValue(), "exe.bin"))
        seeds.Write("fuzz_boot_executable", "exe.bin", exe);
}

void LzssSeeds(const FSeedFolder& seeds)
{
    const FBytes content = Support::MakeGameLikeContent(3000, 5);
    const FBytes packed = Support::PackLzss(content).Bytes;
    const TResult<FBytes> unpacked = DecompressLzss(packed);
    if (seeds.Accepts(unpacked.HasValue() && *unpacked == content, "game-like.lzss"))
        seeds.Write("fuzz_lzss", "game-like.lzss", packed);

    std::vector<FBytes> sections;
    for (std::uint32_t k = 0; k < 3; ++k)
        sections.push_back(Support::PackLzss(Support::MakeGameLikeContent(400 + 300 * k, 10 + k)).Bytes);
    const FBytes sectioned = Support::BuildSectionedFile(sections);
    if (seeds.Accepts(CountLzssSections(sectioned) == 3u, "three-sections.bin"))
        seeds.Write("fuzz_sectioned_file", "three-sections.bin", sectioned);
}

void TimSeeds(const FSeedFolder& seeds)
{
    Support::FTimPicture indexed;
    indexed.BitsPerPixel = 4;
    indexed.Width = 16;
    indexed.Height = 8;
    for (int i = 0; i < 16 * 8; ++i)
        indexed.Pixels.push_back(static_cast<std::uint8_t>((i * 5 + i / 16) % 16));
    for (std::uint16_t c = 0; c < 16; ++c)
        indexed.Palette.push_back(static_cast<std::uint16_t>(c * 0x0842 | (c == 3 ? 0x8000 : 0)));
    Support::FTimPicture direct;
    direct.BitsPerPixel = 16;
    direct.Width = 8;
    direct.Height = 4;
    for (int i = 0; i < 8 * 4; ++i)
        direct.Colours.push_back(static_cast<std::uint16_t>(i * 1031));
    const FBytes first = Support::WriteTimPicture(indexed);
    const FBytes second = Support::WriteTimPicture(direct);
    for (const auto& [bytes, name] :
         {std::pair<const FBytes&, const char*>{first, "4-bit-clut.tim"}, {second, "16-bit.tim"}})
    {
        if (seeds.Accepts(ReadTimImage(bytes).HasValue(), name))
            seeds.Write("fuzz_tim", name, bytes);
    }
    const FBytes both[] = {first, second};
    seeds.Write("fuzz_tim", "archive.bin", Support::BuildTimArchive(both));
}

// A frame of 32 by 16 pixels: the size bytes (width and height in macroblocks, less one) and its bitstream.
void FrameBitstreamSeeds(const FSeedFolder& seeds)
{
    const FBytes frame = Support::EncodeMovieFrame(Support::MakeTestBlocks(2 * 1 * 6, 6));
    if (!seeds.Accepts(DecodeMovieFrame(frame, 32, 16).HasValue(), "frame-32x16.bin"))
        return;
    FBytes seed = {1, 0, 0, 0};
    seed.insert(seed.end(), frame.begin(), frame.end());
    seeds.Write("fuzz_frame_bitstream", "frame-32x16.bin", seed);
}

// Field bytecode from the test assembler: an entrance table, the variants of a second layout, a flagged
// comparison with a jump back, and the two instructions whose operands outrun their listed lengths. As a
// section of two actors with unsigned variables for the section target; as bare bytecode for the
// decoder; and, behind an odd first byte, as the parts the section target hands its writer.
void FieldScriptSeeds(const FSeedFolder& seeds)
{
    using Support::Flags;
    using Support::Imm;
    using Support::Var;
    Support::FScriptAssembler code;
    code.EntranceTable({{-100, 200, 1, 2, 3}, {5, -6, 0, 255, 255}})
        .Bind("init")
        .Emit("SetVar", {Var(0x40), Imm(-5)})
        .Emit("MoveTo", {0, Imm(1), Var(2), Imm(3)})
        .Emit("MoveTo", {7})
        .Emit("LoadSoundBank", {0, Imm(1), Var(2)})
        .Emit("LoadSoundBank", {1})
        .Emit("End")
        .Bind("main")
        .Emit("If", {Var(0x40), Imm(9), Flags(3)}, "main")
        .Emit("GetFacingAngle", {Var(0x10)})
        .Emit("GetCharacterGear", {Imm(253), Var(0x12)})
        .Emit("Wait", {Imm(30)})
        .Emit("Jump", {}, "main");
    const TResult<FBytes> bytecode = code.Finish();
    if (!seeds.Accepts(bytecode.HasValue(), "field bytecode"))
        return;
    std::uint64_t decoded = 0;
    while (const auto instruction = DecodeFieldInstruction(*bytecode, decoded))
        decoded += instruction->Length;
    if (seeds.Accepts(decoded == bytecode->size(), "instructions.bin"))
        seeds.Write("fuzz_field_decoder", "instructions.bin", *bytecode);

    const std::uint16_t init = *code.LabelOffset("init");
    const std::uint16_t main = *code.LabelOffset("main");
    const TResult<FBytes> section = Support::MakeEventScriptSection(
        2, {{0, 0, init}, {0, 1, main}, {1, 31, main}}, *bytecode, {0x40, 2046});
    if (seeds.Accepts(section.HasValue() && ParseEventScripts(*section).HasValue(), "two-actors.bin"))
        seeds.Write("fuzz_event_script_section", "two-actors.bin", *section);
    const TResult<FBytes> empty = Support::MakeEventScriptSection(0, {}, {});
    if (seeds.Accepts(empty.HasValue() && ParseEventScripts(*empty).HasValue(), "no-actors.bin"))
        seeds.Write("fuzz_event_script_section", "no-actors.bin", *empty);

    // The writer's parts: an odd first byte, the actor count plus 8, then (actor, entry, offset) rows and a
    // row of actor 0x7F naming an unsigned variable.
    const FBytes parts = {1, 10, 0, 1, 0x10, 0x00, 0x7F, 0, 0x40, 0x00, 1, 31, 0x20, 0x00};
    seeds.Write("fuzz_event_script_section", "writer-parts.bin", parts);
}

// Sections for the script tools: a loop with a jump table, a jump into an instruction and an entrance
// table, walked whole for the walk's target; and a disc's script with a patched copy that detours
// through appended code, behind the first section's length, for the alignment's target.
void ScriptToolSeeds(const FSeedFolder& seeds)
{
    using Support::Imm;
    using Support::Var;
    Support::FScriptAssembler loop;
    loop.EntranceTable({{10, -20, 1, 255, 2}})
        .Bind("main")
        .Emit("SetVar", {Var(0x10), Imm(0)})
        .Bind("top")
        .Emit("JumpTable", {Var(0x10)})
        .Emit("Jump", {}, "first")
        .Emit("Jump", {}, "second")
        .Bind("first")
        .Emit("Message", {3, 1})
        .Emit("IncVar", {Var(0x10)})
        .Emit("If", {Var(0x10), Imm(2), Support::Flags(3)}, "second")
        .Emit("Jump", {}, "top")
        .Bind("second")
        .Emit("Wait", {Var(0x22)})
        .Emit("End");
    const TResult<FBytes> loopCode = loop.Finish();
    if (!seeds.Accepts(loopCode.HasValue(), "script loop"))
        return;
    const std::uint16_t main = *loop.LabelOffset("main");
    const std::uint16_t second = *loop.LabelOffset("second");
    const TResult<FBytes> loopSection = Support::MakeEventScriptSection(
        2, {{0, 0, main}, {1, 4, static_cast<std::uint16_t>(second + 1)}}, *loopCode);
    const auto walked = [](const FBytes& section)
    {
        const TResult<FEventScripts> scripts = ParseEventScripts(section);
        return scripts.HasValue() && !WalkFieldBytecodeThreads(*scripts).Starts.empty();
    };
    if (seeds.Accepts(loopSection.HasValue() && walked(*loopSection), "script-loop.bin"))
        seeds.Write("fuzz_bytecode_walk", "script-loop.bin", *loopSection);

    Support::FScriptAssembler disc;
    disc.Emit("SetVar", {Var(0x10), Imm(1)}).Emit("Wait", {Imm(5)}).Emit("Wait", {Imm(6)}).Emit("End");
    Support::FScriptAssembler patched;
    patched.Emit("SetVar", {Var(0x10), Imm(1)})
        .Emit("Jump", {}, "detour")
        .Emit("Wait", {Imm(6)})
        .Bind("end")
        .Emit("End")
        .Bind("detour")
        .Emit("PlaySound", {Imm(3)})
        .Emit("Wait", {Imm(5)})
        .Emit("Wait", {Imm(6)})
        .Emit("Jump", {}, "end");
    const TResult<FBytes> discCode = disc.Finish();
    const TResult<FBytes> patchedCode = patched.Finish();
    if (!seeds.Accepts(discCode.HasValue() && patchedCode.HasValue(), "detour scripts"))
        return;
    const TResult<FBytes> discSection = Support::MakeEventScriptSection(1, {}, *discCode);
    const TResult<FBytes> patchedSection = Support::MakeEventScriptSection(1, {}, *patchedCode);
    if (!seeds.Accepts(discSection.HasValue() && patchedSection.HasValue() && walked(*discSection) &&
                           walked(*patchedSection),
                       "detour.bin"))
        return;
    FBytes both(2, 0);
    StoreU16Le(both.data(), static_cast<std::uint16_t>(discSection->size()));
    both.insert(both.end(), discSection->begin(), discSection->end());
    both.insert(both.end(), patchedSection->begin(), patchedSection->end());
    seeds.Write("fuzz_script_alignment", "detour.bin", both);
    FBytes same(2, 0);
    StoreU16Le(same.data(), static_cast<std::uint16_t>(loopSection->size()));
    same.insert(same.end(), loopSection->begin(), loopSection->end());
    same.insert(same.end(), loopSection->begin(), loopSection->end());
    seeds.Write("fuzz_script_alignment", "same-loop.bin", same);
}

void BattleSeeds(const FSeedFolder& seeds)
{
    const FBytes data = Support::FBattleDataWriter(1).Build();
    if (seeds.Accepts(ParseBattleDataFile(data).HasValue(), "battle-data.bin"))
        seeds.Write("fuzz_battle_data", "battle-data.bin", data);

    // The tables of a whole image, and of one a byte too short for them.
    const FBytes image = Support::MakeBattleProgramImage();
    const std::size_t tableBytes = image.size() - BattleProgramImage::CommandPointers;
    const FBytes whole = Support::MakeBattleProgramFuzzInput(image, tableBytes);
    if (seeds.Accepts(ReadBattleProgramTables(Support::BattleProgramImageFromFuzzInput(whole)).HasValue(),
                      "tables.bin"))
        seeds.Write("fuzz_battle_program", "tables.bin", whole);
    FBytes shorter = whole;
    StoreU16Le(shorter.data(), static_cast<std::uint16_t>(LoadU16Le(shorter.data()) - 1));
    if (seeds.Accepts(!ReadBattleProgramTables(Support::BattleProgramImageFromFuzzInput(shorter)).HasValue(),
                      "short-tables.bin"))
        seeds.Write("fuzz_battle_program", "short-tables.bin", shorter);

    Support::FBattleSceneSpec spec = Support::MakeTestSceneSpec(1);
    spec.MessageTable = {1, 0, 0, 0, 12, 0, 14, 0, 8, 1, 8, 1, 0x21, 0, 0x22, 0};
    const FBytes scene = Support::BuildBattleScene(spec);
    if (seeds.Accepts(ReadBattleSceneEnemies(scene).HasValue(), "scene.bin"))
        seeds.Write("fuzz_battle_scene", "scene.bin", scene);

    const FBattleStageLayout layout = Support::MakeTestStageLayout(1);
    FBytes stage(layout.Record().begin(), layout.Record().end());
    for (const std::uint32_t value : {0u, 7u, 7u, 127u, 127u, 127u, 25u, 4u, 8u, 72u, 0u, 0xFFFFFFFFu})
        AppendU32Le(stage, value);
    if (seeds.Accepts(stage.size() == FBattleStageLayout::Bytes + 48, "stage.bin"))
        seeds.Write("fuzz_battle_stage", "stage.bin", stage);
}

// Gear scripts over the animation input's layout: a model pack for the skeleton, a motion pack of scripts
// from the sequence assembler, then the operations (seed, no-seed flag, slot count, then operations of a
// kind byte and its values).
void GearScriptSeeds(const FSeedFolder& seeds)
{
    namespace Op = Support::SequenceOpcode;
    using Support::OperandBytes;
    Support::FGearMotionPackSpec pack = Support::MakeTestGearMotionPackSpec(7);
    FBytes pose;
    for (const std::int16_t word : {100, 200, 300, -4, 5, 6})
        AppendU16Le(pose, static_cast<std::uint16_t>(word));
    pack.Records = {Support::WriteGearRecord(
        {.Duration = 4, .SinglePose = 1, .RotationKeys = 1, .TranslationKeys = 1, .Body = pose})};
    Support::FSequenceAssembler first;
    first.Op(Op::SetTarget, 0, {64, 0, 128})
        .Op(Op::TurnToTarget, 4)
        .Op(Op::PlayKeyPose, 1, {0, OperandBytes(0, 4)})
        .Op(Op::HoldStarts, 1)
        .Op(Op::StartOn, 1, {OperandBytes(0, 1)})
        .Label("loop")
        .Op(Op::LoopStart, 3, {0})
        .Op(Op::AddMoveVelocity, 0, {0, 0, 8})
        .Op(Op::WaitFrames, 0, {2})
        .Op(Op::BranchRandom)
        .To("on")
        .Op(Op::SetDistance, 0, {32})
        .Label("on")
        .Op(Op::LoopEnd)
        .To("loop")
        .Op(Op::HoldStarts, 2)
        .Op(Op::WaitTracksDone)
        .Op(Op::ArmTimerWait, 1, {3})
        .To("timer")
        .Op(Op::WaitNear)
        .Label("timer")
        .Op(Op::QueueRectCopy, 0, {0, 0, 64, 0, 16, 16})
        .Op(Op::SwitchObject, 1)
        .Op(Op::FreeSelf);
    Support::FSequenceAssembler second;
    second.Op(Op::AttachToBone, 1, {OperandBytes(0, 1), 0, 0, 0})
        .Op(Op::StartTrack, 1, {OperandBytes(0, 0), OperandBytes(5, 1), 0, 0, 0, 64, 0, 0, 8})
        .Op(Op::WaitKeyDone, 5)
        .Op(Op::StartOn, 0, {OperandBytes(1, 1)})
        .Op(Op::Halt);
    const TResult<FBytes> firstCode = first.Finish();
    const TResult<FBytes> secondCode = second.Finish();
    if (!seeds.Accepts(firstCode && secondCode, "gear scripts"))
        return;
    pack.Scripts = {*firstCode, *secondCode};

    Support::FGearAnimationFuzzInput input;
    input.ModelPack = Support::WriteGearModelPack(Support::MakeTestGearModelPackSpec(7, 2));
    input.MotionPack = Support::WriteGearMotionPack(pack);
    FBytes& ops = input.Operations;
    const auto op = [&](std::initializer_list<std::uint8_t> bytes) { ops.insert(ops.end(), bytes); };
    op({0x91, 0xF4, 0x45, 0x25, 0, 1}); // seed, a generator, two slots
    op({0, 0, 0, 0});                   // start script 0 on slot 0
    for (int frame = 0; frame < 12; ++frame)
    {
        op({1, 0, 64, 0x00, 0x01, 3}); // run slot 0: a track still runs, one frame
        op({1, 1, 64, 0x00, 0x02, 4}); // run slot 1: a track ended, two frames
    }
    op({3, 0x03, 0x00, 1, 1}); // slot mask 3, current slot 1, direct poses
    op({0, 1, 0, 1});          // script 1 of slot 0 on slot 1
    op({1, 1, 20, 5});         // run slot 1 starting its script again
    op({2, 1});                // free slot 1
    const FBytes bytes = Support::MakeGearAnimationFuzzInput(input);
    const Support::FGearAnimationFuzzInput back = Support::SplitGearAnimationFuzzInput(bytes);
    if (seeds.Accepts(ParseGearModelPack(back.ModelPack).HasValue() &&
                          ParseGearMotionPack(back.MotionPack).HasValue() && back.Operations == ops,
                      "gear-scripts.bin"))
        seeds.Write("fuzz_gear_scripts", "gear-scripts.bin", bytes);
}

void GearSeeds(const FSeedFolder& seeds)
{
    const FBytes model = Support::WriteGearModelPack(Support::MakeTestGearModelPackSpec(1, 2));
    if (seeds.Accepts(ParseGearModelPack(model).HasValue(), "model-pack.bin"))
        seeds.Write("fuzz_gear_model_pack", "model-pack.bin", model);
    const FBytes motion = Support::WriteGearMotionPack(Support::MakeTestGearMotionPackSpec(1));
    if (seeds.Accepts(ParseGearMotionPack(motion).HasValue(), "motion-pack.bin"))
        seeds.Write("fuzz_gear_motion_pack", "motion-pack.bin", motion);

    const FBytes parts = Support::WriteGearVariantArchive(Support::MakeTestGearVariantSpec(1));
    if (seeds.Accepts(ParseGearVariantParts(parts).HasValue(), "variant-parts.bin"))
        seeds.Write("fuzz_gear_variant_parts", "variant-parts.bin", parts);
    Support::FGearVariantSpec swap;
    swap.Textures = {{.Tag = GearTextureTag::Palette, .Width = 4, .Height = 1}, {.Width = 2, .Height = 2}};
    const FBytes textures = Support::WriteGearVariantArchive(swap);
    if (seeds.Accepts(ParseGearVariantParts(textures).HasValue(), "variant-textures.bin"))
        seeds.Write("fuzz_gear_variant_parts", "variant-textures.bin", textures);

    // The motion-pack reads over a pack of two records: a word two below the end and a byte at the last,
    // a write, the default record, records past the bank, the pack let go and a position that wraps.
    Support::FGearMotionPackSpec recordPack = Support::MakeTestGearMotionPackSpec(4);
    recordPack.Records = {
        Support::WriteGearRecord({.Duration = 3, .RotationKeys = 1, .Body = Support::PatternBytes(18, 5)}),
        Support::WriteGearRecord({.Duration = 5, .SinglePose = 1, .Body = Support::PatternBytes(12, 4)})};
    Support::FGearReadFuzzInput reads;
    reads.Pack = Support::WriteGearMotionPack(recordPack);
    const auto last = static_cast<std::uint32_t>(reads.Pack.size() - 1);
    namespace ReadStep = Support::GearReadFuzzOperation;
    reads.Operations = {{ReadStep::ReadU16, 0, 0, last - 1},    {ReadStep::ReadU8, 0, 0, last},
                        {ReadStep::WriteU16, 0, 0x1234, 8},     {ReadStep::ModelRecord, 0x81, 255 + 128, 0},
                        {ReadStep::GearRecord, 0, 70 + 128, 0}, {ReadStep::PackRecord, 0, 0, 1},
                        {ReadStep::Ownership, 1, 0, 0},         {ReadStep::RecordHeader, 0, 0, 40},
                        {ReadStep::Ownership, 2, 0, 0},         {ReadStep::ReadU16, 0, 0, 0xFFFFFFFE}};
    const FBytes readsInput = Support::MakeGearReadFuzzInput(reads);
    const Support::FGearReadFuzzInput readsBack = Support::SplitGearReadFuzzInput(readsInput);
    if (seeds.Accepts(readsBack.Operations.size() == reads.Operations.size() &&
                          readsBack.Pack == reads.Pack && ParseGearMotionPack(readsBack.Pack).HasValue(),
                      "sequence-reads.bin"))
        seeds.Write("fuzz_gear_sequence_reads", "sequence-reads.bin", readsInput);

    // A skeleton of a chain and a branch, a bone turned, scaled and moved, both compositions, the poses, the
    // joints, a blend, a sample at -1 and the quaternion of a quarter turn.
    Support::FGearSkeletonFuzzInput skeleton;
    skeleton.Entries = {Support::GearSkeletonEntry(0, 0xFFFF), Support::GearSkeletonEntry(1, 0),
                        Support::GearSkeletonEntry(2, 1), Support::GearSkeletonEntry(-1, 0xFFFF),
                        Support::GearSkeletonEntry(3, 3)};
    namespace BoneStep = Support::GearSkeletonFuzzOperation;
    FBytes& steps = skeleton.Operations;
    const auto word = [&steps](std::uint16_t value) { AppendU16Le(steps, value); };
    const auto value32 = [&steps](std::uint32_t value) { AppendU32Le(steps, value); };
    const auto real = [&steps](float value) { AppendU32Le(steps, std::bit_cast<std::uint32_t>(value)); };
    steps.push_back(BoneStep::SetBone);
    for (const std::uint16_t value : {2, 0, 0, 1024})
        word(value);
    for (const std::uint32_t value : {100u, 0u, 0u})
        value32(value);
    for (const std::uint16_t value : {8192, 4096, 2048})
        word(value);
    steps.push_back(3);
    for (const std::uint8_t step : {BoneStep::Compose, BoneStep::ComposeScaled})
    {
        steps.push_back(step);
        word(4096);
    }
    steps.push_back(BoneStep::PoseFromBones);
    steps.push_back(BoneStep::PoseFromWorld);
    steps.push_back(BoneStep::Joints);
    word(3);
    word(1);
    for (const float value : {0.0f, 0.0f, 1.0f, 0.0f})
        real(value);
    steps.push_back(BoneStep::Blend);
    real(0.5f);
    steps.push_back(BoneStep::Sample);
    value32(0xFFFFFFFFu);
    steps.push_back(BoneStep::Quaternion);
    for (const std::uint16_t value : {0, 0xF000, 0, 4096, 0, 0, 0, 0, 4096})
        word(value);
    const FBytes skeletonInput = Support::MakeGearSkeletonFuzzInput(skeleton);
    const Support::FGearSkeletonFuzzInput skeletonBack = Support::SplitGearSkeletonFuzzInput(skeletonInput);
    if (seeds.Accepts(skeletonBack.Entries == skeleton.Entries &&
                          skeletonBack.Operations == skeleton.Operations,
                      "skeleton.bin"))
        seeds.Write("fuzz_gear_skeleton", "skeleton.bin", skeletonInput);

    // Animation over a model of two parts and a pack of a stream record (bone 1's rotation in byte
    // deltas with the escape, bone 2's translation absolute) and a single pose: every start, a release,
    // then the pose track of record 0 on the pose of record 1, the relighting, cloths and instantiation.
    Support::FGearAnimationFuzzInput animation;
    animation.ModelPack = Support::WriteGearModelPack(Support::MakeTestGearModelPackSpec(5, 2));
    Support::FGearMotionPackSpec animationPack = Support::MakeTestGearMotionPackSpec(5);
    FBytes streamBody;
    for (const std::uint16_t word : {0xFFFF, 0xFFFF, 0x0000, 0x0000, 0xFFFF, 0x0061, 0xFFFF, 0x0004, 0x1000})
        AppendU16Le(streamBody, word);
    for (const std::uint8_t byte : {0x05, 0x80, 0x34, 0x12, 0x09, 0x00, 0x0A, 0x00, 0x0B, 0x00})
        streamBody.push_back(byte);
    animationPack.Records = {
        Support::WriteGearRecord(
            {.Duration = 4, .Flags = 3, .RotationKeys = 2, .Length = -30, .Body = streamBody}),
        Support::WriteGearRecord({.SinglePose = 1,
                                  .RotationKeys = 2,
                                  .TranslationKeys = 1,
                                  .Body = Support::PatternBytes(18, 6)})};
    animation.MotionPack = Support::WriteGearMotionPack(animationPack);
    FBytes& ops = animation.Operations;
    const auto op = [&](std::initializer_list<std::uint8_t> bytes) { ops.insert(ops.end(), bytes); };
    op({1, 0});                         // growable pool, current key 0
    op({0, 0, 0, 0, 0, 0});             // target point
    op({0, 0, 1, 0});                   // record 0's tracks, repeating, key 0
    op({1, 1, 4, 0, 1, 0, 2});          // record 1's key pose over 4 steps, chasing
    op({2, 1});                         // record 1's pose
    op({3, 8, 0, 0x10, 0, 0, 0, 0, 0}); // turn the root over 8 frames
    op({4, 2, 0, 0x80, 0, 9, 1});       // bone 1 and below, linear
    for (int i = 0; i < 6; ++i)
        op({0x40, 0});
    op({6, 0});
    op({5, 0, 10, 0, 1, 0, 100, 0});       // aim, yaw and pitch
    op({6, 3, 0, 0xA1, 1, 0, 2, 0, 3, 0}); // translate bone 2 and below
    op({7, 2, 0, 0x80});                   // hide bone 1 and below
    op({8, 1, 9});                         // release key 9
    op({8, 8, 129});                       // pose track of record 0 after record 1
    for (const std::uint16_t word : {640, 0, 0, 480})
        AppendU16Le(ops, word);
    ops.push_back(1); // the light given
    const FBytes animationInput = Support::MakeGearAnimationFuzzInput(animation);
    const Support::FGearAnimationFuzzInput animationBack =
        Support::SplitGearAnimationFuzzInput(animationInput);
    if (seeds.Accepts(ParseGearModelPack(animationBack.ModelPack).HasValue() &&
                          ParseGearMotionPack(animationBack.MotionPack).HasValue() &&
                          animationBack.Operations == animation.Operations,
                      "animation.bin"))
        seeds.Write("fuzz_gear_animation", "animation.bin", animationInput);

    // The gears' models over a placed gear whose record 0 holds a looping timeline of a bone shown and
    // hidden and an event of no size: placed in two slots, the second riding the first, then frames of
    // every operation with short blank counts and the shop's.
    Support::FGearAnimationFuzzInput gears;
    gears.ModelPack = Support::WriteGearModelPack(Support::MakeTestPlacedGearSpec(3));
    Support::FGearMotionPackSpec gearsPack = Support::MakeTestPlacedGearMotionSpec(3);
    gearsPack.Records[0] = Support::WriteGearTimelineRecord(
        4, {Support::WriteGearTimelineEvent(0, 7, 0, 2, {0}), Support::WriteGearTimelineEvent(1, 1, 0, 0),
            Support::WriteGearTimelineEvent(2, 7, 0, 2, {1}), Support::WriteGearTimelineEvent(3, 0, 0, 0)});
    gears.MotionPack = Support::WriteGearMotionPack(gearsPack);
    FBytes& gearOps = gears.Operations;
    const auto gearOp = [&](std::initializer_list<std::uint8_t> bytes)
    { gearOps.insert(gearOps.end(), bytes); };
    gearOp({0x39, 0x30, 0, 0, 64, 0});                       // seed, 64 tracks, not growable
    gearOp({0x40, 1, 0, 0, 0, 0, 0xC1, 1});                  // placement (320, 0) and (0, 449)
    gearOp({1, 0, 0, 0, 0, 0, 0, 0, 1, 100, 0, 0, 0, 0, 0}); // two places: slots 0 and 1 at x 100
    gearOp({2, 0, 0, 1, 1});                                 // timeline of record 0 on slot 0, repeating
    gearOp({1, 1, 0, 0, 4, 10, 0, 20, 0, 30, 0, 1});         // slot 1 rides bone 3 of slot 0
    gearOp({0, 0, 3, 0, 0, 1});                              // play script 0 on slot 0 with mask 3
    gearOp({0x86, 0, 0x80, 0xB4, 0x1C, 0x80});               // queues taken, the shop's count
    gearOp({4, 1, 0x02, 0x10, 0, 3, 0, 2}); // slot 1's flags: floor-free, floor 16, play mask 3
    gearOp({5, 0, 1});                      // a frame without tracks
    gearOp({3, 0, 0});                      // slot 0 freed: its rider lets go
    gearOp({7, 0, 5});
    const FBytes gearsInput = Support::MakeGearAnimationFuzzInput(gears);
    const Support::FGearAnimationFuzzInput gearsBack = Support::SplitGearAnimationFuzzInput(gearsInput);
    if (seeds.Accepts(ParseGearModelPack(gearsBack.ModelPack).HasValue() &&
                          ParseGearMotionPack(gearsBack.MotionPack).HasValue() &&
                          gearsBack.Operations == gears.Operations,
                      "gears.bin"))
        seeds.Write("fuzz_gear_models", "gears.bin", gearsInput);

    const FBytes extension = Support::WriteGearMotionPack(Support::MakeTestGearMotionPackSpec(2, 6));
    if (seeds.Accepts(ParseSequenceExtension(extension).HasValue(), "extension.bin"))
        seeds.Write("fuzz_sequence_extension", "extension.bin", extension);

    Support::FSceneGraphicsSpec scene;
    scene.Entries.push_back({.Data = Support::PatternBytes(12, 1), .Images = Support::PatternBytes(8, 2)});
    scene.Entries.push_back({.Data = Support::WriteGearMotionPack(Support::MakeTestGearMotionPackSpec(3)),
                             .Images = Support::WriteGearModelPack(Support::MakeTestGearModelPackSpec(3, 1)),
                             .ModelFlag = 1});
    const FBytes graphics = Support::BuildSceneGraphics(scene);
    const TResult<FBattleSceneGraphics> parsed = ParseBattleSceneGraphics(graphics);
    if (seeds.Accepts(parsed && ReadSceneModelEntry(*parsed, 1).HasValue(), "scene-graphics.bin"))
        seeds.Write("fuzz_scene_graphics", "scene-graphics.bin", graphics);

    const FBattleObjectTables tables = Support::MakeTestBattleObjectTables(1);
    const FBytes image = Support::MakeBattleObjectTablesImage(tables, 342916);
    const FBytes input = Support::MakeBattleObjectTablesFuzzInput(image);
    const TResult<FBattleObjectTables> read =
        ParseBattleObjectTables(Support::BattleObjectTablesImageFromFuzzInput(input));
    if (seeds.Accepts(read && *read == tables, "object-tables.bin"))
        seeds.Write("fuzz_battle_object_tables", "object-tables.bin", input);
    FBytes shorter = input;
    StoreU16Le(shorter.data(), static_cast<std::uint16_t>(LoadU16Le(shorter.data()) - 1));
    if (seeds.Accepts(
            !ParseBattleObjectTables(Support::BattleObjectTablesImageFromFuzzInput(shorter)).HasValue(),
            "short-object-tables.bin"))
        seeds.Write("fuzz_battle_object_tables", "short-object-tables.bin", shorter);
}

// A gear's opening commands over a small tree, and the gear shop's table read from its code and through
// a disc.
void GearRecordSeeds(const FSeedFolder& seeds)
{
    Support::FGearMotionPackSpec spec = Support::MakeTestGearMotionPackSpec(7);
    spec.Scripts[0] = {35, 0x80, 5, 0, 93, 2, 6, 0, 10, 0, 35, 1, 8, 0, 100, 0, 0, 0, 97};
    Support::FGearModelRecordFuzzInput record;
    record.Parents = {-1, -1, 1, 5, 2, -1, 5, 6, 5, -1, 8, 5};
    record.Pack = Support::WriteGearMotionPack(spec);
    const FBytes recordInput = Support::MakeGearModelRecordFuzzInput(record);
    const Support::FGearModelRecordFuzzInput recordBack = Support::SplitGearModelRecordFuzzInput(recordInput);
    const TResult<FGearMotionPack> pack = ParseGearMotionPack(recordBack.Pack);
    if (seeds.Accepts(recordBack.Parents == record.Parents && pack &&
                          ReadGearModelRecord(*pack).HiddenParts.size() == 2,
                      "model-record.bin"))
        seeds.Write("fuzz_gear_model_record", "model-record.bin", recordInput);

    std::vector<Support::FGearShopGearSpec> gears;
    for (std::uint16_t i = 0; i < GearShopEntryCount; ++i)
        gears.push_back({.ModelFile = static_cast<std::uint16_t>(i % 4 == 3 ? 0 : 1722 + 2 * i),
                         .Script = static_cast<std::uint8_t>(i),
                         .GroundHeight = static_cast<std::uint16_t>(40 * i),
                         .ModelScale = 4096});
    FBytes code = Support::WriteGearShopCode(gears, GearShopCodeShortBytes + 1);
    std::fill(code.begin(), code.begin() + static_cast<std::ptrdiff_t>(GearShopModelFilesOffset), 0);
    for (const bool throughDisc : {false, true})
    {
        const FBytes input = Support::MakeGearShopFuzzInput({throughDisc, code});
        const Support::FGearShopFuzzInput back = Support::SplitGearShopFuzzInput(input);
        const char* name = throughDisc ? "shop-disc.bin" : "shop-code.bin";
        if (seeds.Accepts(back.ThroughDisc == throughDisc && back.Code == code &&
                              ParseGearShopTable(back.Code).HasValue(),
                          name))
            seeds.Write("fuzz_gear_shop_table", name, input);
    }
}

// Performers of each pairing over the pair fixtures (pieces of three vertices, 22 where the limb ends
// need them), with a placement: a frame over a turned and moved performer with a hidden bone, one with a
// written matrix over a cut skeleton, a pose of a turned root, and poses of zero and huge quaternions.
void GearPerformerSeeds(const FSeedFolder& seeds)
{
    for (std::size_t i = 0; i < GearPairings().size(); ++i)
    {
        const FGearPairing& pairing = GearPairings()[i];
        const Support::FGearPairSpecs specs = Support::MakeGearPairSpecs(
            pairing, {.Vertices = pairing.Scene == LimbEndScene ? std::size_t{22} : std::size_t{3}});
        Support::FGearPerformerFuzzInput performer;
        performer.Pairing = static_cast<std::uint8_t>(i);
        performer.ModelA = Support::WriteGearModelPack(specs.PackA);
        performer.MotionA = Support::WriteGearMotionPack(specs.MotionA);
        performer.ModelB = Support::WriteGearModelPack(specs.PackB);
        performer.MotionB = Support::WriteGearMotionPack(specs.MotionB);
        FBytes& ops = performer.Operations;
        const auto bytes = [&](std::initializer_list<std::uint8_t> values) { ops.insert(ops.end(), values); };
        const auto word = [&](std::uint16_t value) { AppendU16Le(ops, value); };
        const auto value32 = [&](std::uint32_t value) { AppendU32Le(ops, value); };
        bytes({1});
        for (const std::uint16_t place : {640, 0, 0, 480})
            word(place);
        bytes({0});
        // A frame: bone 1 turned and moved, bone 6 hidden, bone 2 turned.
        bytes({0, 3});
        word(1);
        bytes({3});
        for (const std::uint16_t angle : {100, 200, 300})
            word(angle);
        for (const std::uint32_t t : {5u, 0xFFFFFF9Cu, 9u})
            value32(t);
        word(6);
        bytes({4, 0});
        word(2);
        bytes({1});
        for (const std::uint16_t angle : {0, 512, 0})
            word(angle);
        bytes({0, 0, 0});
        // A frame with one world matrix written over a skeleton cut to 5 bones, into a drawn skeleton
        // of the right size.
        bytes({0, 0, 1});
        word(3);
        for (const std::uint16_t e : {0, 0xF000, 0, 4096, 0, 0, 0, 0, 4096})
            word(e);
        for (const std::uint32_t t : {1u, 2u, 3u})
            value32(t);
        bytes({0x85, 0});
        // A pose of 40 bones, bone 1 a quarter about z, three visibility bytes.
        bytes({1, 40, 1});
        word(1);
        for (const float f : {0.0f, 0.0f, 0.70710677f, 0.70710677f, 3.0f, -80.0f, 2.0f})
            value32(std::bit_cast<std::uint32_t>(f));
        bytes({3, 1, 0, 1});
        bytes({2, 0, 2, 1});
        const FBytes input = Support::MakeGearPerformerFuzzInput(performer);
        const Support::FGearPerformerFuzzInput back = Support::SplitGearPerformerFuzzInput(input);
        TResult<FGearModelPack> packA = ParseGearModelPack(back.ModelA);
        TResult<FGearMotionPack> motionA = ParseGearMotionPack(back.MotionA);
        TResult<FGearModelPack> packB = ParseGearModelPack(back.ModelB);
        TResult<FGearMotionPack> motionB = ParseGearMotionPack(back.MotionB);
        const std::string name =
            "pairing-" + std::to_string(pairing.GearB) + "-over-" + std::to_string(pairing.GearA) + ".bin";
        const bool builds =
            packA && motionA && packB && motionB &&
            BuildGearPerformer(pairing, *packA, *motionA, *packB, *motionB, FModelPlacement{}).HasValue();
        if (seeds.Accepts(builds && back.Pairing == performer.Pairing && back.Operations == ops,
                          name.c_str()))
            seeds.Write("fuzz_gear_performer", name.c_str(), input);
    }
}

// A short movie with sound played by a script of updates and renders, then a skip by the pad; and the
// field's sound link over one laid-out bank, one raw file and calls of every kind.
void SoundObjectSeeds(const FSeedFolder& seeds)
{
    Support::FSoundMovieSpec spec;
    spec.Width = 16;
    spec.Height = 16;
    spec.Frames = 6;
    const FBytes movie = Support::MakeSoundMovie(spec).Sectors;
    FBytes script;
    for (int n = 0; n < 30; ++n)
        script.insert(script.end(), {1, 3, 0x3F, 0x00});
    script.insert(script.end(), {2, 1, 1, 1, 1, 1, 4, 1, 6});
    FBytes input = {0x0F, 1, 6, 0, 8};
    AppendU16Le(input, static_cast<std::uint16_t>(script.size()));
    input.insert(input.end(), script.begin(), script.end());
    input.insert(input.end(), movie.begin(), movie.end());
    if (seeds.Accepts(movie.size() % CdRawSectorBytes == 0 && movie.size() >= 12 * CdRawSectorBytes,
                      "movie.bin"))
        seeds.Write("fuzz_movie_player", "movie.bin", input);

    FBytes link;
    const FBytes bank = {0, 0x40, 0, 0, 0, 2, 1, 0, 0, 0, 0, 0, 0x0F, 0, 0, 0, 0, 0, 0, 8, 0};
    AppendU16Le(link, static_cast<std::uint16_t>(bank.size()));
    link.insert(link.end(), bank.begin(), bank.end());
    const FBytes raw = Support::ToBytes("\x01wds not a bank");
    AppendU16Le(link, static_cast<std::uint16_t>(raw.size()));
    link.insert(link.end(), raw.begin(), raw.end());
    link.insert(link.end(), {0, 0, 0, 0}); // files 3 and 4 absent
    link.insert(link.end(),
                {6,  0, 2,    8, 0, 1, 8, 1, 100, 64, 2, 8, 40, 3, 8, 10, 4,  8, 0,  30, 0,    5, 0,
                 11, 0, 0x40, 0, 0, 8, 6, 0, 3,   8,  0, 7, 10, 4, 9, 0,  10, 0, 11, 0,  0x10, 0});
    if (seeds.Accepts(link.size() > 40, "calls.bin"))
        seeds.Write("fuzz_field_sound_link", "calls.bin", link);
}

// Walkmeshes of one layer and of four, the last a slope, as sections.
void WalkmeshSeeds(const FSeedFolder& seeds)
{
    FWalkmesh four = Support::MakeStackedWalkmesh(4);
    four.Layers[3] = Support::MakeSquareLayer(-500, -500, 500, 500, {0, 0, -300, -300}, 3);
    for (const auto& [walkmesh, name] :
         {std::pair<FWalkmesh, const char*>{Support::MakeStackedWalkmesh(1), "one-layer.bin"},
          {four, "four-layers.bin"}})
    {
        const FBytes section = Support::WriteWalkmeshSection(walkmesh);
        const TResult<FWalkmesh> parsed = ParseWalkmesh(section);
        if (seeds.Accepts(parsed.HasValue() && *parsed == walkmesh, name))
            seeds.Write("fuzz_walkmesh", name, section);
    }
}

// Party and actors moving over walkmeshes for the movement target, in its input's layout: the options,
// the counts, the party, the settings, the walkmesh section behind its length, the script states, the
// actor records and the direct walks' moves.
struct FMovementSeed
{
    std::uint8_t Options = 0x40; // a tick ran
    std::uint8_t More = 2;       // the trail reset first
    std::uint8_t Frames = 7;     // 8 frames
    std::uint8_t Leader = 0;
    std::array<std::uint8_t, 3> Party{0, 1, 2};
    std::array<std::uint8_t, 3> Characters{1, 2, 3};
    std::uint16_t Speed = 0x200;  // x 256: 2 units a frame
    std::uint16_t Gravity = 0x80; // x 16
    FWalkmesh Walkmesh;
    std::vector<FFieldActorScript> Scripts;
    std::vector<std::uint16_t> RecordFlags; // one record per entry, rotation 0, no layer-step height
};

// A script state at its defaults standing on the layer's floor at (x, z), walking toward `heading`
// (0x8000: none).
FFieldActorScript MovementActor(const FWalkmesh& walkmesh, std::int16_t layer, std::int16_t x, std::int16_t z,
                                std::uint16_t heading)
{
    FFieldActorScript script;
    (void)ResetActorScriptState(script, 0x1234);
    for (std::int32_t l = 0; l < 4; ++l)
        script.SetFloorTriangles(l, -1);
    std::int16_t floor = 0;
    for (std::size_t l = 0; l < walkmesh.Layers.size(); ++l)
    {
        const FFloorHit hit = FindWalkmeshFloor(walkmesh.Layers[l], x, z);
        script.SetFloorTriangles(static_cast<std::int32_t>(l), static_cast<std::int16_t>(hit.Triangle));
        if (static_cast<std::int16_t>(l) == layer)
            floor = hit.Height;
    }
    script.SetLayer(layer);
    script.SetPosition(0, x * 65536);
    script.SetPosition(1, floor * 65536);
    script.SetPosition(2, z * 65536);
    script.SetFloorHeight(floor);
    script.SetHeading(heading);
    return script;
}

FBytes WriteMovementSeed(const FMovementSeed& seed)
{
    const FBytes section = Support::WriteWalkmeshSection(seed.Walkmesh);
    FBytes out = {seed.Options,
                  seed.More,
                  static_cast<std::uint8_t>(seed.RecordFlags.size()),
                  static_cast<std::uint8_t>(seed.Scripts.size()),
                  seed.Frames,
                  seed.Leader};
    out.insert(out.end(), seed.Party.begin(), seed.Party.end());
    out.insert(out.end(), seed.Characters.begin(), seed.Characters.end());
    AppendU8(out, 3);         // MoveSettings word 0 as at a map's entry
    AppendU8(out, 0);         // and word 1
    AppendU16Le(out, 0xFFFF); // PadMask2
    AppendU16Le(out, 0x1000); // the push scale, 1.0
    AppendU16Le(out, seed.Speed);
    AppendU16Le(out, seed.Gravity);
    AppendU16Le(out, static_cast<std::uint16_t>(section.size()));
    out.insert(out.end(), section.begin(), section.end());
    for (const FFieldActorScript& script : seed.Scripts)
        out.insert(out.end(), script.Bytes().begin(), script.Bytes().end());
    for (const std::uint16_t flags : seed.RecordFlags)
    {
        AppendU16Le(out, flags);
        AppendU16Le(out, 0);
        AppendU16Le(out, 0x8000);
    }
    for (std::size_t a = 0; a < seed.Scripts.size(); ++a)
    {
        AppendU16Le(out, 0x0300); // 3 units toward +x
        AppendU16Le(out, 0);
        AppendU16Le(out, static_cast<std::uint16_t>(0x100 * a));
        AppendU16Le(out, static_cast<std::uint16_t>(512 * a));
    }
    return out;
}

void FieldMovementSeeds(const FSeedFolder& seeds)
{
    constexpr std::uint16_t Walker = FieldActorDrawnBySystem | 0x200;
    constexpr std::uint32_t Follower = 0x1000000;
    constexpr std::uint32_t Player = 0x4000;
    std::vector<std::pair<FMovementSeed, const char*>> made;

    // The leader walking toward +x over a floor and the camera's ground above it, two followers behind.
    FMovementSeed party;
    party.Walkmesh = Support::MakeStackedWalkmesh(2);
    party.Scripts = {MovementActor(party.Walkmesh, 0, 0, 0, 0),
                     MovementActor(party.Walkmesh, 0, -30, 0, 0x8000),
                     MovementActor(party.Walkmesh, 0, -60, 0, 0x8000)};
    party.Scripts[0].SetControlFlags(party.Scripts[0].ControlFlags() | Player);
    for (std::size_t a = 1; a < 3; ++a)
        party.Scripts[a].SetControlFlags(party.Scripts[a].ControlFlags() | Follower);
    party.RecordFlags = {Walker, Walker, Walker};
    made.emplace_back(party, "party-on-a-floor.bin");

    // A long strip (80 triangles) with refused and forbidden triangles: one actor walks along it, one
    // carries a move across 40 triangles at once, one walks along at a fixed height; the ground above.
    FMovementSeed strip;
    strip.Options = 0x44; // player control, a tick ran
    strip.Walkmesh.Layers = {Support::MakeStripLayer(40, 50, -20),
                             Support::MakeFlatSquareLayer(-100, -100, 2100, 200, -400, 4)};
    for (std::size_t t = 7; t < strip.Walkmesh.Layers[0].Triangles.size(); t += 9)
        strip.Walkmesh.Layers[0].Triangles[t].Attribute = static_cast<std::uint8_t>(1 + t % 3);
    strip.Walkmesh.Attributes = {0, 0x20, 0x800000, 0x400000, 0};
    strip.Scripts = {MovementActor(strip.Walkmesh, 0, 10, 25, 0),
                     MovementActor(strip.Walkmesh, 0, 30, 40, 0x8000),
                     MovementActor(strip.Walkmesh, 0, 60, 10, 0)};
    strip.Scripts[0].SetControlFlags(strip.Scripts[0].ControlFlags() | 0x100);
    strip.Scripts[1].SetGlideVelocity(0, 1000 * 65536);
    strip.Scripts[2].SetControlFlags(strip.Scripts[2].ControlFlags() | 0x40800);
    strip.Scripts[2].SetHeight(static_cast<std::uint16_t>(-25));
    strip.RecordFlags = {Walker, Walker, Walker};
    strip.Party = {0, NoPartyMember, NoPartyMember};
    made.emplace_back(strip, "strip-crossings.bin");

    // Four layers: sliding and ladder ground on a slope, raised ground, ground forbidden on layer 0; a
    // rider on a platform actor and a gear actor, with the gear models attached.
    FMovementSeed layers;
    layers.Options = 0x50; // gear models, a tick ran
    layers.More = 0x12;    // the trail reset first, the party gathering after the frames
    layers.Walkmesh = Support::MakeStackedWalkmesh(4);
    layers.Walkmesh.Layers[0] = Support::MakeSquareLayer(-300, -300, 300, 300, {0, 0, -200, -200}, 0);
    layers.Walkmesh.Layers[0].Triangles[1].Attribute = 1;
    layers.Walkmesh.Attributes = {0x420000 | (2u << 9), 0x200000 | (3u << 11), 0x400000, 0x800000};
    layers.Scripts = {
        MovementActor(layers.Walkmesh, 0, -100, -100, 0), MovementActor(layers.Walkmesh, 0, 100, 100, 1024),
        MovementActor(layers.Walkmesh, 1, 0, 0, 2048), MovementActor(layers.Walkmesh, 2, 50, 0, 3072)};
    layers.Scripts[1].SetPlatformActor(2);
    layers.Scripts[2].SetStatusFlags(layers.Scripts[2].StatusFlags() | 0xC0);
    layers.Scripts[3].SetStatusFlags(layers.Scripts[3].StatusFlags() | 0x22000);
    layers.RecordFlags = {Walker, Walker, Walker, Walker, Walker};
    made.emplace_back(layers, "four-layers.bin");

    for (const auto& [seed, name] : made)
    {
        const FBytes bytes = WriteMovementSeed(seed);
        // The target reads the section behind its length at byte 22, then the script states.
        const std::size_t sectionSize = LoadU16Le(bytes.data() + 22);
        const TResult<FWalkmesh> parsed = ParseWalkmesh(FByteSpan(bytes.data() + 24, sectionSize));
        const bool scriptsFollow =
            bytes.size() >= 24 + sectionSize + seed.Scripts.size() * FFieldActorScript::Size &&
            std::equal(seed.Scripts[0].Bytes().begin(), seed.Scripts[0].Bytes().end(),
                       bytes.begin() + static_cast<std::ptrdiff_t>(24 + sectionSize));
        if (seeds.Accepts(parsed.HasValue() && *parsed == seed.Walkmesh && scriptsFollow, name))
            seeds.Write("fuzz_field_movement", name, bytes);
    }
}

// The camera target's input: the camera record member by member, in the order the target reads it.
void WriteCameraRecord(FBytes& out, const FFieldCamera& c)
{
    const auto vector = [&out](const FLongVector& v)
    {
        AppendU32Le(out, static_cast<std::uint32_t>(v.X));
        AppendU32Le(out, static_cast<std::uint32_t>(v.Y));
        AppendU32Le(out, static_cast<std::uint32_t>(v.Z));
    };
    const auto shorts = [&out](const FShortVector& v)
    {
        AppendU16Le(out, static_cast<std::uint16_t>(v.X));
        AppendU16Le(out, static_cast<std::uint16_t>(v.Y));
        AppendU16Le(out, static_cast<std::uint16_t>(v.Z));
    };
    const auto path = [&](const FFieldCameraPath& p)
    {
        AppendU16Le(out, p.FramesLeft);
        vector(p.Position);
        vector(p.Step);
    };
    const auto animation = [&out](const FFieldCameraAnimation& a)
    {
        AppendU16Le(out, a.Frames);
        AppendU32Le(out, static_cast<std::uint32_t>(a.Value));
        AppendU32Le(out, static_cast<std::uint32_t>(a.Step));
    };
    const auto long32 = [&out](std::int32_t value) { AppendU32Le(out, static_cast<std::uint32_t>(value)); };
    vector(c.Eye);
    vector(c.Target);
    vector(c.WantedEye);
    vector(c.WantedTarget);
    AppendU16Le(out, c.PathFlags);
    path(c.TargetPath);
    path(c.EyePath);
    AppendU16Le(out, c.Elevation);
    long32(c.Distance);
    AppendU16Le(out, static_cast<std::uint16_t>(c.Zoom));
    AppendU16Le(out, c.EyeAngleX);
    AppendU16Le(out, c.Yaw);
    AppendU16Le(out, c.EyeAngleZ);
    long32(c.YawFixed);
    long32(c.TargetYaw);
    long32(c.YawStep);
    AppendU16Le(out, c.TurnFrames);
    AppendU8(out, c.TurnByButton);
    AppendU8(out, c.FollowedActor);
    shorts(c.Tilt);
    shorts(c.SceneRotation);
    AppendU32Le(out, c.Flags);
    animation(c.ZoomAnimation);
    animation(c.ElevationAnimation);
    animation(c.DistanceAnimation);
    long32(c.SnapFrames);
    AppendU8(out, c.LockMask);
    AppendU8(out, c.PushMask);
    AppendU16Le(out, c.Mode);
    long32(c.TargetDivisor);
    long32(c.EyeDivisor);
    for (const std::int16_t bound : c.Bounds)
        AppendU16Le(out, static_cast<std::uint16_t>(bound));
    AppendU8(out, c.FollowY);
    AppendU8(out, c.TargetHeightTaken);
    long32(c.FrameCounter);
    long32(c.CatchUpCounter);
    AppendU8(out, c.ShakeOn);
    AppendU16Le(out, c.ShakeFrames);
    AppendU8(out, c.ShakeStopWhenDone);
    vector(c.ShakeAmplitude);
    vector(c.ShakeAmplitudeStep);
    for (const std::int16_t entry : c.View.Matrix)
        AppendU16Le(out, static_cast<std::uint16_t>(entry));
    vector(c.View.Translation);
}

struct FCameraSeed
{
    std::uint8_t Options = 3; // the game's arctangent, a random seed
    std::uint8_t Frames = 7;  // 8 frames
    std::uint32_t Seed = 1;
    FWalkmesh Walkmesh;
    FFieldCamera Camera;
    std::vector<FFieldActorScript> Scripts;
    std::vector<std::uint16_t> Pads; // one a frame
    std::array<std::int16_t, 2> Point{0, 0};
};

FBytes WriteCameraSeed(const FCameraSeed& seed)
{
    const FBytes section = Support::WriteWalkmeshSection(seed.Walkmesh);
    FBytes out = {seed.Options, seed.Frames, static_cast<std::uint8_t>(seed.Scripts.size())};
    AppendU32Le(out, seed.Seed);
    AppendU16Le(out, static_cast<std::uint16_t>(section.size()));
    out.insert(out.end(), section.begin(), section.end());
    WriteCameraRecord(out, seed.Camera);
    for (const FFieldActorScript& script : seed.Scripts)
        out.insert(out.end(), script.Bytes().begin(), script.Bytes().end());
    for (std::size_t frame = 0; frame <= seed.Frames; ++frame)
        AppendU16Le(out, frame < seed.Pads.size() ? seed.Pads[frame] : 0);
    AppendU16Le(out, static_cast<std::uint16_t>(seed.Point[0]));
    AppendU16Le(out, static_cast<std::uint16_t>(seed.Point[1]));
    return out;
}

void FieldCameraSeeds(const FSeedFolder& seeds)
{
    std::vector<std::pair<FCameraSeed, const char*>> made;

    // The camera following an actor over a region that covers the whole floor, turned by the shoulder
    // buttons (L1, then R1 three frames later).
    FCameraSeed follow;
    follow.Walkmesh = Test::MakeFlatWalkmesh(FloorAttributeBits::Forbidden, FloorAttributeBits::Forbidden);
    follow.Scripts = {MovementActor(follow.Walkmesh, 0, 100, 100, 0x8000)};
    follow.Pads = {0, GameButtons::L1, 0, 0, GameButtons::R1};
    follow.Point = {300, -200};
    made.emplace_back(follow, "follow-turning.bin");

    // Catching up with an actor who stands outside the region (the second square of a strip), the
    // target confined to the region's border; a lock mask over two octants; a shake that stops when done.
    FCameraSeed confined;
    confined.Walkmesh.Layers = {Support::MakeStripLayer(2, 256)};
    confined.Walkmesh.Layers[0].Triangles[2].Attribute = 1;
    confined.Walkmesh.Layers[0].Triangles[3].Attribute = 1;
    confined.Walkmesh.Attributes = {FloorAttributeBits::Forbidden, 0};
    confined.Scripts = {MovementActor(confined.Walkmesh, 0, 50, 50, 0x8000),
                        MovementActor(confined.Walkmesh, 0, 400, 128, 0x8000)};
    confined.Camera.FollowedActor = 1;
    confined.Camera.Mode = CameraModeCatchUp;
    confined.Camera.Bounds = {50, 100, 0, 0};
    confined.Camera.LockMask = DirectionMaskBit(4) | DirectionMaskBit(5);
    confined.Camera.ShakeOn = 1;
    confined.Camera.ShakeFrames = 4;
    confined.Camera.ShakeStopWhenDone = 1;
    confined.Camera.ShakeAmplitudeStep = {0x8000, 0x4000, 0x2000};
    confined.Pads = {GameButtons::R1};
    confined.Point = {400, 128};
    made.emplace_back(confined, "confined-catch-up.bin");

    // The two timed paths (5 frames and a held one of 0 frames) with the zoom, elevation and distance
    // animations running, input frozen, the eye pushed around by a push mask.
    FCameraSeed paths;
    paths.Options = 7;
    paths.Walkmesh = Support::MakeStackedWalkmesh(2);
    paths.Scripts = {MovementActor(paths.Walkmesh, 0, 0, 0, 0x8000)};
    paths.Camera.Mode = CameraModePaths;
    paths.Camera.PathFlags = CameraTargetPathRuns | CameraEyePathRuns;
    paths.Camera.TargetPath = {5, {0, 0, 0}, {0x10000, 0, -0x10000}};
    paths.Camera.EyePath = {0, {0, -0x2000000, 0x2000000}, {}};
    paths.Camera.Flags = CameraFlagZoomAnimation | CameraFlagElevationAnimation | CameraFlagDistanceAnimation;
    paths.Camera.ZoomAnimation = {4, 4096 * 65536, -64 * 65536};
    paths.Camera.ElevationAnimation = {3, 30 * 65536, 5 * 65536};
    paths.Camera.DistanceAnimation = {6, 512 * 65536, 16 * 65536};
    paths.Camera.PushMask = DirectionMaskBit(4);
    made.emplace_back(paths, "paths-and-animations.bin");

    for (const auto& [seed, name] : made)
    {
        const FBytes bytes = WriteCameraSeed(seed);
        // The target reads the section behind its length at byte 7.
        const std::size_t sectionSize = LoadU16Le(bytes.data() + 7);
        const TResult<FWalkmesh> parsed = ParseWalkmesh(FByteSpan(bytes.data() + 9, sectionSize));
        if (seeds.Accepts(parsed.HasValue() && *parsed == seed.Walkmesh, name))
            seeds.Write("fuzz_field_camera", name, bytes);
    }
}

// The encounter schedule target's input: options, setting, steps, seed, the schedule, the weights.
struct FEncounterSeed
{
    std::uint8_t Options = 2; // the map entered
    std::uint8_t Setting = 2;
    std::uint8_t Steps = 31;
    std::uint32_t Seed = 1;
    std::int32_t Period = 0;
    std::int32_t Count = 0;
    std::int32_t Countdown = 0;
    std::vector<std::int16_t> Ticks; // the rest free (-1)
    std::array<std::uint8_t, 16> Weights{};
};

FBytes WriteEncounterSeed(const FEncounterSeed& seed)
{
    FBytes out = {seed.Options, seed.Setting, seed.Steps};
    AppendU32Le(out, seed.Seed);
    AppendU32Le(out, static_cast<std::uint32_t>(seed.Period));
    AppendU32Le(out, static_cast<std::uint32_t>(seed.Count));
    AppendU32Le(out, static_cast<std::uint32_t>(seed.Countdown));
    for (std::size_t k = 0; k < 32; ++k)
        AppendU16Le(out, static_cast<std::uint16_t>(k < seed.Ticks.size() ? seed.Ticks[k] : -1));
    out.insert(out.end(), seed.Weights.begin(), seed.Weights.end());
    return out;
}

void EncounterScheduleSeeds(const FSeedFolder& seeds)
{
    std::vector<std::pair<FEncounterSeed, const char*>> made;

    // A map's usual rate: 4 encounters in 24 steps, the period running out within the steps, battles
    // drawn from three groups.
    FEncounterSeed usual;
    usual.Period = 24;
    usual.Count = 4;
    usual.Countdown = 10;
    usual.Ticks = {3, 7, 9, 10};
    usual.Weights = {0, 5, 0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    made.emplace_back(usual, "usual-rate.bin");

    // As many encounters as steps under the doubled setting: every tick of a short period is held.
    FEncounterSeed crowded;
    crowded.Setting = 4;
    crowded.Period = 32;
    crowded.Count = 32;
    crowded.Countdown = 2;
    crowded.Ticks = {1, 2};
    crowded.Weights.fill(1);
    made.emplace_back(crowded, "crowded-period.bin");

    // A save's schedule past the ticks' 16 bits and the 32 ticks: a period of 65,533, a count of 40.
    FEncounterSeed wide;
    wide.Setting = 3;
    wide.Period = 65533;
    wide.Count = 40;
    wide.Countdown = 1;
    wide.Weights[7] = 255;
    made.emplace_back(wide, "wide-period.bin");

    // A count of 0 ends the encounters at the period's end.
    FEncounterSeed ended;
    ended.Period = 16;
    ended.Count = 0;
    ended.Countdown = 2;
    ended.Ticks = {1};
    ended.Weights[0] = 3;
    made.emplace_back(ended, "count-zero.bin");

    for (const auto& [seed, name] : made)
    {
        const FBytes bytes = WriteEncounterSeed(seed);
        // The target reads the 16 weights after the 32 ticks at byte 19.
        const bool weightsAtEnd = bytes.size() == 19 + 64 + 16 && bytes[19 + 64 + 15] == seed.Weights[15];
        if (seeds.Accepts(weightsAtEnd, name))
            seeds.Write("fuzz_encounter_schedule", name, bytes);
    }
}

// Scripts for the run target: three actors whose main loops count, compare, call, wait, draw random
// numbers and start and wait for each other's scripts, as a section behind an odd byte; and a bare
// bytecode of two actors behind an even one.
void FieldScriptRunSeeds(const FSeedFolder& seeds)
{
    using Support::Imm;
    using Support::Var;
    Support::FScriptAssembler code;
    code.Bind("init")
        .Emit("SetVar", {Var(0x80), Imm(3)})
        .Emit("Random", {Var(0x82)})
        .Emit("Distance2D", {Var(0x84), Imm(0), Imm(0), Var(0x80), Imm(4)})
        .Emit("Return")
        .Bind("main")
        .Emit("IncVar", {Var(0x86)})
        .Emit("If", {Var(0x86), Imm(5), Support::Flags(3)}, "later")
        .Emit("Call", {}, "sub")
        .Emit("StartScriptWaitEnd", {1, (2 << 5) | 5})
        .Bind("later")
        .Emit("TurnAngleToward", {Var(0x88), Var(0x88), Imm(2000), Imm(100)})
        .Emit("Wait", {Imm(1)})
        .Emit("EndAndRestartLoop")
        .Bind("sub")
        .Emit("ScaleRatio2", {Imm(3), Imm(4), Imm(0), Imm(2), Var(0x80), Imm(1), Var(0x8A), Var(0x8C)})
        .Emit("Return")
        .Bind("five")
        .Emit("Wait", {Imm(2)})
        .Emit("StartScript", {251, (1 << 5) | 6})
        .Emit("End")
        .Bind("six")
        .Emit("ResetThreads");
    const TResult<FBytes> bytecode = code.Finish();
    if (!seeds.Accepts(bytecode.HasValue(), "field script run bytecode"))
        return;
    const std::uint16_t init = *code.LabelOffset("init");
    const std::uint16_t main = *code.LabelOffset("main");
    std::vector<FEventScriptEntry> entries;
    for (std::int32_t actor = 0; actor < 3; ++actor)
    {
        entries.push_back({actor, 0, init});
        entries.push_back({actor, 1, main});
        entries.push_back({actor, 5, *code.LabelOffset("five")});
        entries.push_back({actor, 6, *code.LabelOffset("six")});
    }
    const TResult<FBytes> section = Support::MakeEventScriptSection(3, entries, *bytecode, {0x88});
    if (seeds.Accepts(section.HasValue() && ParseEventScripts(*section).HasValue(), "three-actors.bin"))
        seeds.Write("fuzz_field_script_run", "three-actors.bin", Behind(1, *section));
    // Even: two actors (1 + 1), their entries 0 and 1, then the bytecode.
    FBytes bare = {0x0C, 1};
    for (int actor = 0; actor < 2; ++actor)
    {
        AppendU16Le(bare, init);
        AppendU16Le(bare, main);
    }
    bare.insert(bare.end(), bytecode->begin(), bytecode->end());
    seeds.Write("fuzz_field_script_run", "two-actors-bare.bin", bare);
}

// Field maps: an archive with actors and every section, one whose sections all lie in its header, the
// session's smallest and heavy maps, and the drawing tables of the compact fuzz row.
void FieldMapSeeds(const FSeedFolder& seeds)
{
    Support::FFieldArchiveSpec spec;
    spec.Slots[0] = {640, 256, true};
    spec.Lights[0] = {100, -200, 300, 10, 20, 30};
    spec.Actors = {Support::MakeActorDefinition(0, 0, 10, 20, 30), Support::MakeActorDefinition(0x40, 0)};
    for (std::size_t k = 0; k < FieldArchiveSectionCount; ++k)
        spec.Sections[k] = Support::MakeGameLikeContent(40 + 24 * k, static_cast<std::uint32_t>(k));
    const FBytes archive = Support::WriteFieldArchive(spec);
    if (seeds.Accepts(ParseFieldArchive(archive).HasValue(), "archive.bin"))
        seeds.Write("fuzz_field_archive", "archive.bin", archive);
    Support::FFieldArchiveSpec header;
    header.Length = FieldArchiveHeaderBytes;
    header.OffsetWords.fill(16);
    header.SizeWords.fill(0);
    const FBytes bare = Support::WriteFieldArchive(header);
    if (seeds.Accepts(ParseFieldArchive(bare).HasValue(), "header-only.bin"))
        seeds.Write("fuzz_field_archive", "header-only.bin", bare);

    const FBytes assets = Support::MakeFieldMapFuzzInput(
        Support::WriteFieldArchive(Support::MakeFieldMapArchiveSpec()), Support::MakeFieldMapStream());
    const auto [mapArchive, mapStream] = Support::ReadFieldMapFuzzInput(assets);
    Support::FFakeArchiveImages images;
    if (seeds.Accepts(BuildFieldMapAssets(mapArchive, mapStream, images).HasValue(), "map.bin"))
        seeds.Write("fuzz_field_map_assets", "map.bin", assets);

    // The session's maps, each of which enters: the smallest map and the heavy one.
    for (const auto& [name, archive] : {std::pair{"smallest-map.bin", Support::MakeSmallestMapArchive()},
                                        std::pair{"heavy-map.bin", Support::HeavyFieldMapArchive()}})
    {
        Support::FFieldSessionFixture session(archive, Support::SmallestMapNumber);
        if (seeds.Accepts(!session.Enter().has_value(), name))
            seeds.Write("fuzz_field_session", name,
                        Support::MakeFieldMapFuzzInput(archive, Support::MakeFieldMapStream()));
    }

    const FFieldDrawingCatalogue& catalogue = Support::FuzzDrawingCatalogue();
    Support::FFieldProgramWriter program(catalogue.Rows[0]);
    program.SetCockpitPiece(44, {4, 5, 7, 0x13});
    Support::FFieldKernelTables kernel;
    kernel.PaletteRow.fill(0x7FFF);
    kernel.ImageList = Support::WriteImageList(640, 256, 2, 2, {1, 2, 3, 4});
    const FBytes tables = Support::MakeFieldDrawingFuzzInput(
        EDiscIdentity::UsaDisc1, Support::FuzzKernelText(kernel), program.Bytes());
    const Support::FFieldDrawingFuzzInput input = Support::ReadFieldDrawingFuzzInput(tables);
    if (seeds.Accepts(
            BuildFieldDrawingTables(input.Program, input.Kernel, input.Identity, catalogue).HasValue(),
            "tables.bin"))
        seeds.Write("fuzz_field_drawing_tables", "tables.bin", tables);
}

// Snapshots that the smallest map comes back to: the sample made to fit it, the same with the party's
// gears, a ridden gear, an extra animation set and both texture sets, and the map's own departure. Each
// reads back whole and takes the return past its checks.
void FieldReturnSeeds(const FSeedFolder& seeds)
{
    std::vector<std::pair<std::string, FFieldSnapshot>> snapshots;
    try
    {
        snapshots.emplace_back("sample.snapshot", Support::MakeSmallestMapSample());
        FFieldSnapshot gears = snapshots.back().second;
        gears.GearMode = 1;
        gears.PartyGearActors = {0, NoPartyMember, NoPartyMember};
        gears.RideFlags = {1, 0, 0};
        FFieldActorScript& script = gears.Actors[0].Script;
        script.SetExtAnimFile(1920);
        script.SetAnimOverride(-2);
        script.SetBodyValue(0x80);
        script.SetTextureBits(0xF302FFFF);
        script.SetTextureBits2(0xF9850005);
        snapshots.emplace_back("gears.snapshot", gears);
    }
    catch (const std::exception& error)
    {
        seeds.Accepts(false, error.what());
    }
    try
    {
        snapshots.emplace_back("departure.snapshot", Support::MakeSmallestMapDeparture());
    }
    catch (const std::exception& error)
    {
        seeds.Accepts(false, error.what());
    }
    for (const auto& [name, snapshot] : snapshots)
    {
        FStateWriter writer;
        WriteFieldSnapshot(writer, snapshot);
        const FBytes& bytes = writer.Written();
        FStateReader reader(bytes);
        FFieldSnapshot read;
        ReadFieldSnapshot(reader, read);
        Support::FFieldSessionFixture field(Support::MakeSmallestMapArchive());
        const bool returns = !field.MakeSession()
                                  .ReturnToSavedState(static_cast<std::uint32_t>(field.Map),
                                                      Support::ResumeHolding(read), FFieldEntryEffect{})
                                  .has_value();
        if (seeds.Accepts(!reader.Failed() && reader.AtEnd() && read == snapshot && returns, name))
            seeds.Write("fuzz_field_return", name, bytes);
    }
}

// A field map's picture sections: a sprite image set of two images and a TIM section of two runs for the
// offset list, and both sections with two slots' placements (one whose images are in the archive, one
// whose are not) for the archive's image reader.
void FieldMapImageSeeds(const FSeedFolder& seeds)
{
    const std::vector<Support::FSpriteImageSpec> images = {Support::MakeSpriteImageSpec(2, 3, 0x0101),
                                                           Support::MakeSpriteImageSpec(0, 4, 0)};
    const FBytes set = Support::WriteSpriteImageSet(images);
    Support::FTimBlockSpec clut{0, 480, 16, 1, std::vector<std::uint16_t>(16, 0x1234), std::nullopt, 0};
    const FBytes indexed = Support::WriteTim(0x08, clut, {640, 0, 2, 2, {1, 2, 3, 4}, std::nullopt, 0});
    const FBytes direct =
        Support::WriteTim(0x02, std::nullopt, {320, 8, 2, 1, {0x7FFF, 0x0001}, std::nullopt, 0});
    const FBytes tims =
        Support::WriteTimSection(std::vector<std::vector<FBytes>>{{indexed, direct}, {direct}});
    if (seeds.Accepts(ParseSpriteImageSet(set, 0, 0).HasValue(), "set.bin"))
        seeds.Write("fuzz_offset_list", "set.bin", set);
    if (seeds.Accepts(ParseOffsetList(tims).HasValue(), "tims.bin"))
        seeds.Write("fuzz_offset_list", "tims.bin", tims);

    std::array<FSpriteSlotPlacement, FieldSpriteSlotCount> placements{};
    placements[0] = {640, 256, true};
    placements[1] = {704, 480, false};
    const FBytes sets = Support::WriteSpriteImageSection(std::vector<FBytes>{set, set});
    if (seeds.Accepts(ReadFieldArchiveImages(tims, sets, placements).HasValue(), "map-images.bin"))
        seeds.Write("fuzz_field_archive_images", "map-images.bin",
                    Support::MakeFieldArchiveImagesFuzzInput(placements, tims, sets));
}

// The party's sprite files, each of which loads: one packed by the target, one stored packed, one that
// fills the buffer exactly, and the first bytes alone over the previous file of the same layout, whose
// tail holds the rest.
void PartySpriteSeeds(const FSeedFolder& seeds)
{
    const FBytes sprite = Support::MakeFieldSpriteFile(600, 2);
    const std::pair<const char*, Support::FPartySpriteFuzzInput> inputs[] = {
        {"packed-here.bin", {.PackHere = true, .Slot = 0, .File = sprite}},
        {"stored-packed.bin", {.Slot = 1, .File = Support::PackFieldFile(sprite)}},
        {"stored-full-buffer.bin",
         {.Slot = 1,
          .File = Support::PackFieldFile(Support::MakeFieldSpriteFile(PartySpriteBufferBytes, 3))}},
        {"over-previous.bin",
         {.PackHere = true,
          .OverPrevious = true,
          .Slot = 2,
          .File = FBytes(sprite.begin(), sprite.begin() + 24)}},
    };
    for (const auto& [name, input] : inputs)
    {
        const FBytes bytes = Support::MakePartySpriteFuzzInput(input);
        const Support::FPartySpriteFuzzInput read = Support::ReadPartySpriteFuzzInput(bytes);
        TResult<Support::FOpenedGameDisc> disc =
            Support::OpenGameDisc(Support::MakePartySpriteFuzzDisc(read));
        bool loads = disc.HasValue();
        if (loads)
        {
            FPartySprites sprites(disc->Disc, disc->Index);
            loads = (!read.OverPrevious || !sprites.LoadSpriteFile(read.Slot, 0)) &&
                    !sprites.LoadSpriteFile(read.Slot, 1);
        }
        if (seeds.Accepts(loads, name))
            seeds.Write("fuzz_party_sprites", name, bytes);
    }
}

void SaveStateSeeds(const FSeedFolder& seeds)
{
    // A state taken off the field and one with a field snapshot of one actor and two words.
    FSaveState plain;
    plain.Record.TextName = "ab";
    plain.Request.ProgramCode = 3;
    FSaveState field = plain;
    field.Request.ProgramCode = 1;
    field.Request.Resume.Snapshot.Reset(
        std::make_unique<FHeldFieldSnapshot>(Support::MakeSampleFieldSnapshot(1, 2)));
    for (const auto& [name, state] : {std::pair{"world-map.state", &plain}, std::pair{"field.state", &field}})
    {
        const FBytes bytes = WriteSaveState(*state);
        const FSaveStateRead read = ReadSaveState(bytes, &MakeFieldSnapshot);
        if (seeds.Accepts(read.State && *read.State == *state, name))
            seeds.Write("fuzz_save_state", name, bytes);
    }
}

// The field's sprite files: a section whose table is out of order and names one file twice, among them
// a file of three palette sets and a compact one; one sprite file stored plain, packed by the target, and
// stored packed; and the section behind placements, which gives sprite sheet regions.
void SpriteSectionSeeds(const FSeedFolder& seeds)
{
    const FBytes plain = Support::WriteSpriteFile(Support::SmallSpriteFileSpec(1)).Bytes;
    Support::FSpriteSectionSpec spec;
    spec.Files = {{plain},
                  {Support::WriteSpriteFile(Support::SmallSpriteFileSpec(3)).Bytes},
                  {Support::WriteSpriteFile(Support::SmallSpriteFileSpec(2, true)).Bytes}};
    spec.Entries = {{1}, {0}, {2}, {1}};
    const FBytes section = Support::WriteSpriteSection(spec).Bytes;
    if (seeds.Accepts(ParseSpriteSection(section).HasValue(), "three-files.bin"))
        seeds.Write("fuzz_sprite_section", "three-files.bin", section);

    for (const auto& [name, input] :
         {std::pair{"plain.bin", Behind(0, plain)}, std::pair{"packed.bin", Behind(1, plain)},
          std::pair{"stored-packed.bin", Behind(0, Support::PackSpriteFile(plain))}})
    {
        const FBytes stored = input[0] & 1 ? Support::PackSpriteFile(FByteSpan(input).subspan(1))
                                           : FBytes(input.begin() + 1, input.end());
        const TResult<Support::FOpenedGameDisc> disc = Support::OpenSpriteFileDisc(stored, 9);
        if (seeds.Accepts(disc && LoadSpriteFile(disc->Disc, disc->Index, Support::SpriteFileDirectory, 9),
                          name))
            seeds.Write("fuzz_sprite_file_load", name, input);
    }

    FFieldMap map;
    map.SlotPlacements[0] = {640, 256, false};
    map.SlotPlacements[1] = {704, 0, true};
    map.SlotPlacements[2] = {-8, 300, false};
    map.SpriteSection = section;
    FBytes regions;
    for (const FSpriteSlotPlacement& placement : map.SlotPlacements)
    {
        AppendU16Le(regions, static_cast<std::uint16_t>(placement.X));
        AppendU16Le(regions, static_cast<std::uint16_t>(placement.Y));
    }
    regions.insert(regions.end(), section.begin(), section.end());
    if (seeds.Accepts(!FieldSpriteSheetRegions(map).empty(), "placed-files.bin"))
        seeds.Write("fuzz_sprite_sheet_regions", "placed-files.bin", regions);
}

// The field sprites over four files (a party slot's, two of the map's, and an extra set that is also the
// map's third), requests of every kind, a swap, the extra set loaded and attached and an animation of it
// started; the same with the extra set stored packed, which leaves the map two files.
void FieldSpritesSeeds(const FSeedFolder& seeds)
{
    const auto file = [](FBytes program, std::size_t animations)
    {
        Support::FSpriteFileSpec spec;
        spec.Animations.assign(animations,
                               Support::FSpriteAnimationSpec{.Program = program, .Lists = {{1, 1}}});
        spec.Cells = {Support::FSpriteCellSpec{.Width = 4, .Height = 2, .Units = {0x1111, 0x2222}}};
        spec.Frames = {Support::FSpriteFrameSpec{
            .Extent = 4, .TopHeight = 16, .AreaWidth = 1, .AreaHeight = 2, .Parts = {0}, .Positions = {0}}};
        spec.PaletteSets = {std::vector<std::uint16_t>(16, 0x7FFF)};
        return Support::WriteSpriteFile(spec).Bytes;
    };
    const FBytes party = file({0x00, 0x10, 0x82}, 1);
    const FBytes walking = file({0x01, 0x21, 0x87, 0x80}, 2);
    const FBytes still = file({0x31, 0x81}, 1);
    const FBytes extra = file({0x00, 0x80}, 3);

    struct FRequest
    {
        std::int8_t Actor, Kind, File, Palette;
        std::uint8_t Flags;
        std::int8_t Animation;
        std::int32_t Y;
        std::int16_t Facing;
        std::uint8_t Frames;
    };
    const FRequest requests[] = {
        {0, 0, 0, 1, 0x00, 0, 0x00100000, 0, 3},     {1, 1, 0, 0, 0x02, 0, -0x00018000, 1024, 2},
        {2, 2, 0, 0, 0x05, 0, 0x00020000, 0, 1},     {1, 0, 1, 3, 0x08, 0, 0x00040000, 2048, 2},
        {0, 0, 2, 0, 0xD0, -1, 0x00100000, -512, 4}, {3, 0, 32, 0, 0x00, 0, 0, 0, 3},
    };
    for (const bool packed : {false, true})
    {
        FBytes input = {3, 1, static_cast<std::uint8_t>(std::size(requests)), 0};
        AppendU16Le(input, 320);
        AppendU16Le(input, 0);
        for (const FRequest& r : requests)
        {
            for (const std::int8_t b : {r.Actor, r.Kind, r.File, r.Palette})
                input.push_back(static_cast<std::uint8_t>(b));
            input.push_back(r.Flags);
            input.push_back(static_cast<std::uint8_t>(r.Animation));
            AppendU32Le(input, static_cast<std::uint32_t>(r.Y));
            AppendU16Le(input, static_cast<std::uint16_t>(r.Facing));
            input.push_back(r.Frames);
        }
        const FBytes stored = packed ? Support::PackLzss(extra).Bytes : extra;
        std::vector<FSpriteFile> parsed;
        for (const FBytes* bytes : {&party, &walking, &still, &stored})
        {
            AppendU16Le(input, static_cast<std::uint16_t>(bytes->size()));
            input.insert(input.end(), bytes->begin(), bytes->end());
            if (TResult<FSpriteFile> one = ParseSpriteFile(*bytes))
                parsed.push_back(std::move(*one));
        }
        // The map's files make the first request's sprite; a packed extra set unpacks to a sprite file.
        std::vector<FFieldActorScript> scripts(4);
        FFieldSprites sprites(std::span<const FSpriteFile>(parsed).subspan(1), {}, nullptr, scripts, nullptr,
                              nullptr);
        FActorSpriteRequest request;
        request.Palette = 1;
        const TResult<FBytes> unpacked = DecompressLzss(stored);
        const bool reads = parsed.size() == (packed ? 3u : 4u) && sprites.CreateSprite(request).has_value() &&
                           (!packed || (unpacked && ParseSpriteFile(*unpacked)));
        const char* name = packed ? "packed-extra-set.bin" : "plain-extra-set.bin";
        if (seeds.Accepts(reads, name))
            seeds.Write("fuzz_field_sprites", name, input);
    }
}

// The scenery model's input (fuzz/fuzz_scenery_model.cpp gives the layout): a map of placed models of
// every definition kind (a textured quad turned away, every primitive kind lit, a camera-aligned part, a
// hidden one drawn first) drawn for two frames of varied poses; a map 81 whose actor 2 shows a 4:3 screen,
// marked and drawn with culling "in_range"; and the first map again with bounds entries as given, one
// actor placed twice.
void SceneryModelSeeds(const FSeedFolder& seeds)
{
    Support::FSceneryMapSpec placed;
    placed.Lights = {{{0, 100, 100, 120, 110, 100}, {-100, 0, 0, 20, 30, 40}}};
    placed.Ambient = {0x40, 0x40, 0x50};
    placed.Actors = {
        {.WithoutModel = true},
        {.Model = 0, .Position = {-100, 0, 0}, .Rotation = {2048, 0, 0}},
        {.Flags = 0x0008, .Model = 1, .Rotation = {0, 512, 0}},
        {.Flags = 0x0001 | SceneryFlag::FarVertexSort, .Model = 2, .Position = {100, 0, 0}},
        {.Flags = SceneryFlag::DrawnFirst | SceneryFlag::Hidden, .Model = 3, .Position = {0, 100, 0}}};
    placed.Models = {Support::OnePartModel(Support::TexturedQuadPart(0, 0, 100, 100, 0, 0x0105, 0x7800,
                                                                     {0, 0, 63, 0, 0, 63, 63, 63})),
                     Support::OnePartModel(Support::EveryKindPart()),
                     Support::OnePartModel(Support::FlatQuadPart(-50, -50, 50, 50, 10, {200, 100, 50})),
                     Support::OnePartModel(Support::FlatTrianglePart(0, 0, 40, 40, 0, {20, 200, 20}))};

    Support::FSceneryMapSpec screen;
    screen.Actors = {{.WithoutModel = true}, {.WithoutModel = true}, {.Model = 0}};
    screen.Models = {Support::OnePartModel(
        Support::TexturedQuadsPart({{{{0, 0, 0}, {40, 0, 0}, {0, 60, 0}, {40, 60, 0}}},
                                    {{{40, 0, 0}, {80, 0, 0}, {40, 60, 0}, {80, 60, 0}}}}))};

    const auto transform = [](FBytes& out, const FFixedTransform& t)
    {
        for (const std::int16_t m : t.Matrix)
            AppendU16Le(out, static_cast<std::uint16_t>(m));
        for (const std::int32_t v : {t.Translation.X, t.Translation.Y, t.Translation.Z})
            AppendU32Le(out, static_cast<std::uint32_t>(v));
    };
    // One frame: every view the identity 1,500 units ahead, fog, and the parts' poses.
    const auto frame =
        [&](FBytes& out, std::uint8_t fogOn, const std::vector<std::array<std::uint8_t, 2>>& poses)
    {
        FFixedTransform view = FFixedTransform::Identity();
        view.Translation = {0, 0, 1500};
        for (int k = 0; k < 6; ++k)
            transform(out, view);
        AppendU32Le(out, 300);
        out.push_back(fogOn);
        out.insert(out.end(), {0x80, 0x80, 0x80, 0x20, 0x30, 0x40});
        AppendU16Le(out, 500);
        AppendU16Le(out, 3000);
        AppendU16Le(out, 1824);
        AppendU32Le(out, 0);
        AppendU32Le(out, 0);
        FFixedTransform own = FFixedTransform::Identity();
        own.Translation = {10, 0, 0};
        transform(out, own);
        transform(out, FFixedTransform::Identity());
        for (const std::uint16_t v : {1, 1, 0})
            AppendU16Le(out, v);
        for (std::size_t k = 0; k < 64; ++k)
        {
            const std::array<std::uint8_t, 2> pose =
                k < poses.size() ? poses[k] : std::array<std::uint8_t, 2>{};
            out.insert(out.end(), pose.begin(), pose.end());
        }
    };
    struct FSeed
    {
        const char* Name;
        const Support::FSceneryMapSpec* Spec;
        std::uint8_t Switches;
        std::int16_t Map;
        std::vector<std::vector<std::array<std::uint8_t, 2>>> Frames;
        bool PlaceTwice;
    };
    const FSeed list[] = {
        {"placed-models.bin",
         &placed,
         0,
         0,
         {{{0x00, 0}, {0xA0, 0}, {0x42, 0}, {0x19, 1}}, {{0x80, 3}, {0x20, 1}, {0x00, 0}, {0x60, 0}}},
         false},
        {"screen-map-81.bin", &screen, 0x06, 81, {{{0x04, 0}}}, false},
        {"bounds-as-given.bin", &placed, 0x01, 0, {{}}, true},
    };
    for (const FSeed& seed : list)
    {
        TResult<FFieldMap> map = Support::MakeSceneryMap(*seed.Spec);
        if (!seeds.Accepts(map.HasValue(), seed.Name))
            continue;
        if (seed.PlaceTwice)
            map->ActorModelBounds.push_back(map->ActorModelBounds.front());
        std::vector<FBytes> models;
        for (const Support::FMdlModelSpec& model : seed.Spec->Models)
            models.push_back(Support::WriteMdlModel(model));
        const FBytes modelList = Support::WriteMdlModelList(models);

        FBytes input = {
            static_cast<std::uint8_t>(map->ActorDefinitions.size()), seed.Switches,
            static_cast<std::uint8_t>((seed.Switches & 1) != 0 ? map->ActorModelBounds.size() : 0),
            static_cast<std::uint8_t>(seed.Frames.size() - 1)};
        AppendU16Le(input, static_cast<std::uint16_t>(seed.Map));
        for (const FFieldLightRecord& r : map->LightRecords)
            for (const std::int16_t v : {r.DirectionX, r.DirectionY, r.DirectionZ, r.Red, r.Green, r.Blue})
                AppendU16Le(input, static_cast<std::uint16_t>(v));
        for (const std::int16_t v : map->AmbientColour)
            AppendU16Le(input, static_cast<std::uint16_t>(v));
        AppendU32Le(input, static_cast<std::uint32_t>(modelList.size()));
        for (const FFieldActorDefinition& definition : map->ActorDefinitions)
            input.insert(input.end(), definition.Bytes.begin(), definition.Bytes.end());
        if ((seed.Switches & 1) != 0)
            for (const FActorModelBounds& b : map->ActorModelBounds)
                for (const std::uint16_t v :
                     {b.Actor, b.Texpage, b.Clut, static_cast<std::uint16_t>(b.CentreX),
                      static_cast<std::uint16_t>(b.CentreY), static_cast<std::uint16_t>(b.CentreZ),
                      static_cast<std::uint16_t>(b.Size)})
                    AppendU16Le(input, v);
        input.insert(input.end(), modelList.begin(), modelList.end());
        for (std::size_t f = 0; f < seed.Frames.size(); ++f)
            frame(input, static_cast<std::uint8_t>(f & 1), seed.Frames[f]);

        TResult<FSceneryModel> built = BuildSceneryModel(*map);
        bool reads = built.HasValue() && !built->Polygons.empty();
        if (reads && seed.Map == 81)
        {
            MarkSceneryScreens(seed.Map, *built);
            reads = built->Parts.size() == 1 && built->Parts[0].ScreenSurface == 1;
        }
        if (seeds.Accepts(reads, seed.Name))
            seeds.Write("fuzz_scenery_model", seed.Name, input);
    }
}

void ScenerySeamSeeds(const FSeedFolder& seeds)
{
    // Sceneries of the seam tests' kinds; each model the first part of a model of its own, or shared.
    struct FSeamScenery
    {
        Support::FSeamFuzzInput Input;

        std::uint16_t Model(std::vector<FShortVector> vertices,
                            const std::vector<std::vector<std::uint16_t>>& polygons)
        {
            FMdlPart part;
            part.Vertices = std::move(vertices);
            for (const std::vector<std::uint16_t>& corners : polygons)
            {
                FMdlPrimitive& primitive = part.Primitives.emplace_back();
                primitive.Kind = corners.size() == 4 ? 8 : 0;
                std::copy(corners.begin(), corners.end(), primitive.Indices.begin());
            }
            Input.Model.Models.push_back({std::move(part)});
            return static_cast<std::uint16_t>(Input.Model.Models.size() - 1);
        }
        std::uint16_t Rectangle(std::int16_t x0, std::int16_t y0, std::int16_t x1, std::int16_t y1)
        {
            return Model({{x0, y0, 0}, {x1, y0, 0}, {x0, y1, 0}, {x1, y1, 0}}, {{0, 1, 2, 3}});
        }
        FSceneryPart& Place(std::uint16_t model, FLongVector at,
                            std::array<std::int16_t, 9> matrix = {4096, 0, 0, 0, 4096, 0, 0, 0, 4096})
        {
            FSceneryPart& part = Input.Model.Parts.emplace_back();
            part.ModelIndex = model;
            part.Transform.Matrix = matrix;
            part.Transform.Translation = at;
            part.Placement = part.Transform;
            part.PolygonCount =
                static_cast<std::uint32_t>(Input.Model.Models[model].front().Primitives.size());
            return part;
        }
    };
    std::vector<std::pair<const char*, FSeamScenery>> sceneries;

    {
        FSeamScenery s;
        const std::uint16_t square = s.Rectangle(0, 0, 10, 10);
        s.Place(square, {0, 0, 0});
        s.Place(s.Rectangle(-5, -11, 5, -1), {5, 0, 0});
        s.Place(square, {100, 100, 0});
        sceneries.emplace_back("square-over-square.bin", s);
    }
    {
        // Two corners of a mover a unit from one target corner, and a long edge under both.
        FSeamScenery s;
        s.Place(s.Rectangle(0, 0, 5, 5), {0, 0, 0});
        s.Place(s.Rectangle(-30, 0, 10, 10), {10, 0, 0});
        s.Place(s.Rectangle(-1, 0, 1, -5), {0, 0, 0});
        sceneries.emplace_back("one-target-two-movers.bin", s);
    }
    {
        // Triangles whose bases lie on their neighbours', apexes alternately up and down.
        FSeamScenery s;
        const std::uint16_t up = s.Model({{0, 0, 0}, {3, 0, 0}, {1, 50, 0}}, {{0, 1, 2}});
        const std::uint16_t down = s.Model({{0, 0, 0}, {3, 0, 0}, {1, -50, 0}}, {{0, 1, 2}});
        for (std::int32_t i = 0; i < 60; ++i)
            s.Place(i % 2 == 0 ? up : down, {i, 0, 0});
        sceneries.emplace_back("triangle-chain.bin", s);
    }
    {
        // A quarter turn far from the origin, a half-scale neighbour and a follower's corner beside it.
        FSeamScenery s;
        s.Place(s.Rectangle(0, 0, 10, 10), {100, 200, 0}, {0, -4096, 0, 4096, 0, 0, 0, 0, 4096});
        s.Place(s.Rectangle(0, 0, 8, 8), {93, 210, 0}, {2048, 0, 0, 0, 2048, 0, 0, 0, 2048});
        s.Place(s.Model({{93, 105, 0}, {89, 105, -7}, {97, 105, -7}}, {{0, 1, 2}}), {0, 105, 0});
        s.Place(s.Rectangle(0, 0, 10, 10), {-2000000000, 2000000000, 7},
                {-32768, 0, 0, 0, 32767, 0, 0, 0, 1});
        sceneries.emplace_back("turned-scaled-far.bin", s);
    }
    {
        // Parts that take no part beside a pair that snaps: camera-aligned, without polygons, with
        // vertex-morph data, of a model that is missing or empty, of an unknown kind or a vertex past the
        // list.
        FSeamScenery s;
        s.Place(s.Rectangle(0, 0, 10, 10), {0, 0, 0});
        const std::uint16_t lower = s.Rectangle(-5, -11, 5, -1);
        s.Place(lower, {5, 0, 0});
        s.Place(lower, {5, 0, 0}).CameraAligned = 1;
        s.Place(lower, {6, 0, 0}).PolygonCount = 0;
        const std::uint16_t morphed = s.Rectangle(-5, -11, 5, -1);
        s.Input.Model.Models[morphed].front().Mime = FMdlMime{};
        s.Place(morphed, {4, 0, 0});
        s.Place(lower, {5, 0, 0}).ModelIndex = 200;
        s.Input.Model.Models.emplace_back();
        s.Place(lower, {5, 0, 0}).ModelIndex = static_cast<std::uint16_t>(s.Input.Model.Models.size() - 1);
        s.Input.Model.Parts.back().PolygonCount = 0;
        const std::uint16_t odd = s.Model({{0, 0, 0}, {10, 0, 0}, {0, -10, 0}}, {{0, 1, 2}, {0, 1, 7}});
        s.Input.Model.Models[odd].front().Primitives[0].Kind = 99;
        s.Place(odd, {0, -1, 0});
        sceneries.emplace_back("parts-left-out.bin", s);
    }
    {
        // Rectangles strewn over a small square, some split, jittered, turned, at half scale or a unit up,
        // with the sweeps compared.
        FSeamScenery s;
        s.Input.CompareSweeps = true;
        std::uint32_t state = 66;
        const auto pick = [&](int low, int high)
        {
            state = state * 1103515245u + 12345u;
            return low + static_cast<int>((state >> 16) % static_cast<std::uint32_t>(high - low + 1));
        };
        for (int m = 0; m < 15; ++m)
        {
            const auto c = [&](int v) { return static_cast<std::int16_t>(v + pick(-1, 1)); };
            const int x0 = pick(0, 12), y0 = pick(0, 12);
            const int x1 = x0 + pick(2, 6), y1 = y0 + pick(2, 6);
            const auto z = static_cast<std::int16_t>(pick(0, 3) == 0 ? 1 : 0);
            const std::vector<FShortVector> corners = {
                {c(x0), c(y0), z}, {c(x1), c(y0), z}, {c(x0), c(y1), z}, {c(x1), c(y1), z}};
            if (m % 2 == 0)
                s.Model(corners, {{0, 1, 2, 3}});
            else
                s.Model(corners, {{0, 1, 2}, {1, 3, 2}});
        }
        for (int p = 0; p < 60; ++p)
        {
            const auto model = static_cast<std::uint16_t>(pick(0, 14));
            const int x = pick(-3, 3), y = pick(-3, 3);
            if (pick(0, 4) == 0)
                s.Place(model, {x + 16, y, 0}, {0, -4096, 0, 4096, 0, 0, 0, 0, 4096});
            else if (pick(0, 4) == 0)
                s.Place(model, {x, y, 0}, {2048, 0, 0, 0, 2048, 0, 0, 0, 2048});
            else
                s.Place(model, {x, y, 0});
        }
        sceneries.emplace_back("crowded-compared.bin", s);
    }

    for (const auto& [name, scenery] : sceneries)
    {
        const TResult<FBytes> bytes = Support::WriteSeamFuzzInput(scenery.Input);
        if (!seeds.Accepts(bytes.HasValue(), std::string(name) + " (" + std::string(bytes.ErrorText()) + ")"))
            continue;
        // It reads back as the scenery it was written from, and its seams close.
        const Support::FSeamFuzzInput back = Support::ReadSeamFuzzInput(*bytes);
        bool same = back.Model.Models == scenery.Input.Model.Models &&
                    back.Model.Parts.size() == scenery.Input.Model.Parts.size() &&
                    back.CompareSweeps == scenery.Input.CompareSweeps;
        for (std::size_t p = 0; same && p < back.Model.Parts.size(); ++p)
        {
            const FSceneryPart& a = back.Model.Parts[p];
            const FSceneryPart& b = scenery.Input.Model.Parts[p];
            same = a.ModelIndex == b.ModelIndex && a.Transform == b.Transform &&
                   a.CameraAligned == b.CameraAligned && a.PolygonCount == b.PolygonCount;
        }
        if (seeds.Accepts(same && !CloseScenerySeams(back.Model).empty(), name))
            seeds.Write("fuzz_scenery_seams", name, *bytes);
    }
}

// The sprites' child models: a textured quad with an override place drawn twice in the fog, every kind of
// primitive drawn once with culling in range, and an offset past the file's end (a refused model). The
// input: the head (flags, offset, override place, far limit, distance, view 0, fog depths), the
// instances, then the file, whose first six bytes are the fog's colours.
void ChildModelSeeds(const FSeedFolder& seeds)
{
    struct FInstance
    {
        FLongVector At;
        std::uint32_t Fog, DrawWord;
    };
    const auto input = [](std::uint8_t flags, std::uint32_t offset, std::uint8_t placeSet, std::int16_t x,
                          std::int16_t y, const std::vector<FInstance>& instances, const FBytes& file)
    {
        const auto transform = [](FBytes& out, const FLongVector& at)
        {
            for (std::size_t k = 0; k < 9; ++k)
                AppendU16Le(out, k % 4 == 0 ? 4096 : 0);
            for (const std::int32_t v : {at.X, at.Y, at.Z})
                AppendU32Le(out, static_cast<std::uint32_t>(v));
        };
        FBytes out = {static_cast<std::uint8_t>(flags | instances.size())};
        AppendU32Le(out, offset);
        out.push_back(placeSet);
        AppendU16Le(out, static_cast<std::uint16_t>(x));
        AppendU16Le(out, static_cast<std::uint16_t>(y));
        AppendU16Le(out, 4095); // far limit
        AppendU16Le(out, 256);  // projection distance
        transform(out, {0, 0, 1024});
        AppendU16Le(out, 1000);
        AppendU16Le(out, 2000);
        for (const FInstance& instance : instances)
        {
            transform(out, instance.At);
            AppendU32Le(out, instance.Fog);
            AppendU32Le(out, instance.DrawWord);
            AppendU16Le(out, 0);
        }
        out.insert(out.end(), file.begin(), file.end());
        return out;
    };
    const auto fileOf = [](const Support::FMdlPartSpec& part)
    {
        FBytes file = {0x40, 0x50, 0x60, 0x90, 0xA0, 0xB0, 0, 0};
        const FBytes bytes = Support::WriteMdlPart(part);
        file.insert(file.end(), bytes.begin(), bytes.end());
        return file;
    };
    const auto builds = [](const FBytes& file, std::uint32_t offset)
    {
        FSpriteFile sprite;
        sprite.Bytes = file;
        return BuildChildModel(FChildModelKey{&sprite, offset, 0, 0, 0}).HasValue();
    };

    const FBytes quad = fileOf(
        Support::TexturedQuadPart(-100, -100, 100, 100, 0, 0x01EA, 0x7801, {0, 0, 63, 0, 0, 47, 63, 47}));
    if (seeds.Accepts(builds(quad, 8), "textured-quad.bin"))
        seeds.Write("fuzz_child_models", "textured-quad.bin",
                    input(0x10, 8, 1, 320, 256, {{{0, 0, 0}, 0x40000, 1}, {{400, 0, 0}, 0, 2}}, quad));
    const FBytes everyKind = fileOf(Support::EveryKindPart());
    if (seeds.Accepts(builds(everyKind, 8), "every-kind.bin"))
        seeds.Write("fuzz_child_models", "every-kind.bin",
                    input(0x18, 8, 0, 0, 0, {{{0, 0, 4000}, 0x40000, 0x00100003}}, everyKind));
    if (seeds.Accepts(!builds(quad, 0xFFFFFFFFu), "past-the-end.bin"))
        seeds.Write("fuzz_child_models", "past-the-end.bin",
                    input(0x20, 0xFFFFFFFFu, 0, 0, 0, {{{0, 0, 0}, 0, 0}}, quad));
}

// The skyboxes of a map's scripts: two skies and their colours over a 4-bit and an 8-bit picture in a
// section the target builds around the bytecode, and the same code in a whole section of the input.
void SkyboxRegionSeeds(const FSeedFolder& seeds)
{
    Support::FScriptAssembler assembler;
    assembler.Emit("SkyboxParams", {640, 0, 64, 32, 480, 0, 0})
        .Emit("SkyboxParams", {704, 0, 32, 8, 481, 1, 0})
        .Emit("SkyboxColors", std::vector<Support::FScriptOperand>(12, Support::Imm(0)))
        .Emit("End");
    const TResult<FBytes> code = assembler.Finish();
    const TResult<FBytes> section = code ? Support::MakeEventScriptSection(1, {}, *code) : code;
    if (!seeds.Accepts(code && section, "skybox scripts"))
        return;

    // Pictures as the target reads them: x, y, width and height in units, pixel kind, a spare byte.
    FBytes pictures;
    std::vector<FVramImage> images;
    struct FPicture
    {
        std::uint16_t X, Y;
        std::uint8_t Width, Height, Kind;
    };
    for (const FPicture& picture : {FPicture{640, 0, 32, 64, 0}, FPicture{704, 16, 16, 8, 1}})
    {
        const auto [x, y, w, h, kind] = picture;
        AppendU16Le(pictures, x);
        AppendU16Le(pictures, y);
        pictures.insert(pictures.end(), {w, h, kind, 0});
        FVramImage image;
        image.X = x;
        image.Y = y;
        image.Width = w;
        image.Height = h;
        image.Units.assign(std::size_t{w} * h, 0x2222);
        image.PaletteView = FPaletteView{kind, std::make_shared<const std::vector<std::uint16_t>>(16)};
        images.push_back(std::move(image));
    }
    const auto regions = [&images](const FBytes& scripts)
    {
        FFieldMap map;
        map.Images = images;
        map.EventScripts = scripts;
        return ScriptSkyboxRegions(map).size();
    };

    // The target's own section: the bitset, one actor whose entries 0 and 1 are 0, the bytecode.
    FBytes built(EventScriptBitsetBytes, 0);
    AppendU32Le(built, 1);
    built.resize(built.size() + 2 * EventScriptEntryCount, 0);
    built.insert(built.end(), code->begin(), code->end());
    FBytes around = {0x08};
    around.insert(around.end(), pictures.begin(), pictures.end());
    around.insert(around.end(), 4, 0);
    around.insert(around.end(), code->begin(), code->end());
    if (seeds.Accepts(regions(built) == 2, "two-skies.bin"))
        seeds.Write("fuzz_skybox_regions", "two-skies.bin", around);

    FBytes whole = {0x88};
    whole.insert(whole.end(), pictures.begin(), pictures.end());
    whole.insert(whole.end(), section->begin(), section->end());
    if (seeds.Accepts(regions(*section) == 2, "whole-section.bin"))
        seeds.Write("fuzz_skybox_regions", "whole-section.bin", whole);
}

// Units that count up from `first` (the field images' seeds).
std::vector<std::uint16_t> FieldImageCounting(std::size_t count, std::uint16_t first)
{
    std::vector<std::uint16_t> units(count);
    for (std::size_t k = 0; k < count; ++k)
        units[k] = static_cast<std::uint16_t>(first + k);
    return units;
}

// The system images as the tests make them, and a set of larger ones (256 colours, a picture of 64 x 32
// units), each loading over a disc of file 167 alone.
void FieldSystemImageSeeds(const FSeedFolder& seeds)
{
    std::array<FBytes, Support::FieldSystemImageCount> larger = Support::MakeFieldSystemImages();
    larger[1] = Support::WriteTim(
        0x09, Support::FTimBlockSpec{0, 480, 256, 1, FieldImageCounting(256, 0x0100), std::nullopt, 0},
        {320, 0, 32, 16, FieldImageCounting(512, 0x2000), std::nullopt, 0});
    larger[3] = Support::WriteTim(0x02, std::nullopt,
                                  {336, 0, 64, 32, FieldImageCounting(2048, 0x4000), std::nullopt, 0});
    const std::pair<const char*, FBytes> files[] = {
        {"tests-images.bin", Support::WriteFieldSystemImages(Support::MakeFieldSystemImages())},
        {"larger-images.bin", Support::WriteFieldSystemImages(larger)},
    };
    FFieldDrawingTables tables;
    tables.SystemImagePlacements = Support::FieldSystemImagePlacements();
    for (const auto& [name, file] : files)
    {
        const std::pair<std::int32_t, FBytes> disc[] = {{Support::FieldSystemImagesFile, file}};
        const Support::FFieldFileDisc opened(disc);
        const bool loads = LoadFieldSystemImages(tables, opened.Disc, opened.Index).HasValue();
        if (seeds.Accepts(loads, name))
            seeds.Write("fuzz_field_system_images", name, file);
    }
}

// Shown images with and without parts, image 0 between them, and portraits loading and kept, over face
// files of 256 colours, every step of them succeeding.
void FieldImageSeeds(const FSeedFolder& seeds)
{
    const auto paletted = [](std::uint8_t flags, std::int16_t colours, std::int16_t width,
                             std::int16_t height, std::uint16_t first)
    {
        return Support::WriteTim(
            flags,
            Support::FTimBlockSpec{0, 500, colours, 1,
                                   FieldImageCounting(static_cast<std::size_t>(colours), first), std::nullopt,
                                   0},
            {1000, 500, width, height,
             FieldImageCounting(static_cast<std::size_t>(width * height),
                                static_cast<std::uint16_t>(first + 0x100)),
             std::nullopt, 0});
    };
    using FStep = Support::FFieldImagesFuzzStep;
    const auto show = [](std::uint8_t shown, std::int32_t file, std::uint8_t mask) {
        return FStep{false, FShownImage{shown, file, mask}, {}};
    };
    const auto portraits = [](std::array<FFacePortrait, 3> slots) { return FStep{true, {}, slots}; };

    Support::FFieldImagesFuzzInput full;
    for (std::size_t k = 0; k < full.Placements.size(); ++k)
        full.Placements[k] = {static_cast<std::int16_t>(512 + 16 * k), 0,   0,
                              static_cast<std::int16_t>(400 + k),      256, 1};
    full.FaceFiles = {10, 11, 12, 13, 14, 15}; // faces 0 to 2: files 80 to 85
    full.Tag = 5;
    full.Steps = {show(1, 90, 0x1F),
                  portraits({FFacePortrait{0, 0, 1}, FFacePortrait{1, 2, 2}, FFacePortrait{255, 0, 0}}),
                  portraits({FFacePortrait{0, 0, 1}, FFacePortrait{2, 0, 3}, FFacePortrait{1, 1, 4}}),
                  show(0, 0, 0), show(2, 91, 0)};
    for (std::int32_t file = 80; file <= 85; ++file)
        full.Files.emplace_back(file,
                                paletted(0x09, 256, 16, 8, static_cast<std::uint16_t>(0x1000 * (file - 79))));
    full.Files.emplace_back(90, paletted(0x08, 16, 32, 64, 0x0800));
    full.Files.emplace_back(
        91, Support::WriteTim(0x02, std::nullopt,
                              {0, 0, 20, 20, FieldImageCounting(400, 0x7000), std::nullopt, 0}));
    full.Files.emplace_back(Support::FieldImagePartsFile, Support::MakeFieldImageParts());

    Support::FFieldImagesFuzzInput small;
    small.Tag = 3;
    small.Steps = {show(7, 90, 0), show(0, 0, 0), show(7, 90, 0)};
    small.Files.emplace_back(90, paletted(0x08, 16, 4, 4, 0x0300));

    for (const auto& [name, input] :
         {std::pair<const char*, const Support::FFieldImagesFuzzInput*>{"shown-and-portraits.bin", &full},
          std::pair<const char*, const Support::FFieldImagesFuzzInput*>{"shown-again.bin", &small}})
    {
        const FBytes bytes = Support::MakeFieldImagesFuzzInput(*input);
        const Support::FFieldImagesFuzzInput read = Support::ReadFieldImagesFuzzInput(bytes);
        const Support::FFieldFileDisc disc(read.Files);
        FFieldDrawing drawing(Support::FieldImagesFuzzTables(read), &disc.Disc, &disc.Index);
        FFieldState state;
        bool runs = read.Steps.size() == input->Steps.size() && read.Files.size() == input->Files.size();
        for (const FStep& step : read.Steps)
        {
            state.FacePortraits = step.Slots;
            runs = runs &&
                   !(step.Portraits ? LoadPortraits(drawing, state) : ShowFieldImage(drawing, step.Image));
        }
        if (seeds.Accepts(runs, name))
            seeds.Write("fuzz_field_images", name, bytes);
    }
}

// Runs of video-memory requests: the kept area copied and written over in the middle and across the
// wrap, the row fade's palette save and scaled rows with a save and restore, and rectangles far larger
// than video memory or of no size, over given screen copies. Each reads back as written, and the first
// leaves screen copies behind.
void VramRequestSeeds(const FSeedFolder& seeds)
{
    const auto request =
        [](std::uint16_t kind, std::int16_t x, std::int16_t y, std::int16_t width, std::int16_t height)
    {
        FVramRequestsFuzzStep step;
        step.Request.Kind = kind;
        step.Request.X = x;
        step.Request.Y = y;
        step.Request.Width = width;
        step.Request.Height = height;
        return step;
    };
    const auto copy = [&request](std::int16_t x, std::int16_t y, std::int16_t width, std::int16_t height,
                                 std::int16_t targetX, std::int16_t targetY, std::uint8_t brightness)
    {
        FVramRequestsFuzzStep step = request(0, x, y, width, height);
        step.Request.TargetX = targetX;
        step.Request.TargetY = targetY;
        step.Request.Brightness = brightness;
        return step;
    };
    const auto scale = [&request](std::int32_t row, std::int32_t factor)
    {
        FVramRequestsFuzzStep step = request(6, 0, 480, 256, 4);
        step.Request.Row = row;
        step.Request.Factor = factor;
        return step;
    };

    FVramRequestsFuzzInput kept;
    kept.BlendHidden = true;
    for (std::uint16_t k = 0; k < 64; ++k)
        kept.PixelBuffer.push_back(static_cast<std::uint16_t>(0x8000 | (k * 0x0421)));
    kept.Steps = {copy(704, 256, 320, 224, 0, 0, 128), request(1, 100, 100, 16, 8), request(2, 300, 0, 8, 8),
                  copy(0, 0, 320, 224, 1000, 500, 64), request(1, -8, -4, 16, 8)};
    kept.Steps[2].Request.Offset = 0;
    kept.Steps[4].FlipBlendHidden = true;
    kept.Steps[4].NewCapture = true;

    FVramRequestsFuzzInput rowFade;
    rowFade.Steps = {request(5, 0, 480, 256, 4),
                     scale(0, 0),
                     scale(1, 16),
                     scale(2, 32),
                     scale(3, 8),
                     request(3, 960, 256, 64, 256),
                     request(1, 960, 256, 64, 256),
                     request(4, 0, 0, 0, 0)};

    FVramRequestsFuzzInput oversized;
    oversized.Copies = {{1000, 500, 100, 30, 0, 0, 128, {}, 1}, {-20, -10, 30, 20, 5, 5, 200, {}, 2}};
    oversized.PixelBuffer.assign(300, 0x7FFF);
    oversized.Steps = {copy(0, 0, 32767, 32767, 16, 8, 255),
                       request(1, 5, 5, 32767, 32767),
                       request(2, 1, 1, 32767, 32767),
                       request(3, 3, 3, 32767, 32767),
                       request(5, 0, 480, 256, 32767),
                       scale(600, 32),
                       request(0, 0, 0, -1, 4),
                       request(2, 0, 0, 4, -32768),
                       request(0x0101, 10, 10, 4, 4),
                       request(7, 10, 10, 4, 4)};
    oversized.Steps[5].Request.Row = std::numeric_limits<std::int32_t>::max();

    const std::pair<const char*, const FVramRequestsFuzzInput*> inputs[] = {
        {"kept-area.bin", &kept}, {"row-fade.bin", &rowFade}, {"oversized.bin", &oversized}};
    for (const auto& [name, input] : inputs)
    {
        const FBytes bytes = WriteVramRequestsFuzzInput(*input);
        bool reads = ReadVramRequestsFuzzInput(bytes.data(), bytes.size()) == *input;
        if (input == &kept)
        {
            FFieldDrawing drawing(FFieldDrawingTables{}, nullptr, nullptr);
            FFieldScreen screen;
            screen.BlendHidden = kept.BlendHidden;
            screen.PixelBuffer = kept.PixelBuffer;
            for (const FVramRequestsFuzzStep& step : kept.Steps)
                ExecuteVramRequest(drawing, screen, step.Request);
            reads = reads && !drawing.ScreenCopies.empty();
        }
        if (seeds.Accepts(reads, name))
            seeds.Write("fuzz_vram_requests", name, bytes);
    }
}

// Layers over windows, markers, fades and blends, then the windows' text in video memory: a field frame
// with four kinds of window under a turned view on a map whose messages name buttons, a map-change frame,
// the paused high-resolution still in a wide draw area, the map picture alone, and windows, fades, zooms
// and areas past anything the game sets. Each reads back as written, and the first moves its following
// window and draws everything the layer holds.
void FieldLayerSeeds(const FSeedFolder& seeds)
{
    namespace Switch = FieldLayerSwitch;
    namespace Bit = FieldLayerWindowBit;
    const auto line = [](std::int16_t width, std::size_t glyphs, std::int16_t step)
    {
        FFieldLayerFuzzLine made;
        made.Width = width;
        for (std::size_t g = 0; g < glyphs; ++g)
            made.Glyphs.push_back(
                {0, static_cast<std::uint8_t>(0x21 + g), static_cast<std::int16_t>(step * g)});
        return made;
    };
    const auto window =
        [&line](std::uint16_t bits, std::int16_t order, std::int16_t x, std::int16_t y, std::size_t lines)
    {
        FFieldLayerFuzzWindow made;
        made.Bits = bits;
        made.Order = order;
        made.Owner = 0;
        made.Flags = 0x01;
        made.X = x;
        made.Y = y;
        made.BoxWidth = 136;
        made.BoxHeight = static_cast<std::uint16_t>(14 * lines + 16);
        made.TextX = static_cast<std::int16_t>(x + 76);
        made.TextY = static_cast<std::int16_t>(y + 8);
        made.Box = {static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y), 136, made.BoxHeight};
        made.FaceArea = {static_cast<std::int16_t>(x + 3), static_cast<std::int16_t>(x + 67),
                         static_cast<std::int16_t>(y + 4), static_cast<std::int16_t>(y + 68)};
        made.ArrowX = static_cast<std::int16_t>(x + 100);
        made.ArrowY = static_cast<std::int16_t>(y + 14 * lines + 12);
        made.CursorX = static_cast<std::int16_t>(x + 90);
        made.CursorY = static_cast<std::int16_t>(y + 8);
        made.Width = 30;
        made.Lines = static_cast<std::int16_t>(lines);
        made.OpenCount = 1;
        made.FaceSlot = 3;
        made.TextWidth = 30;
        made.TextLinesLessOne = static_cast<std::uint8_t>(lines - 1);
        for (std::size_t i = 0; i < lines; ++i)
            made.TextLines.push_back(line(static_cast<std::int16_t>(10 + 20 * i), 4 + i, 3));
        return made;
    };
    const auto fade = [](std::int32_t grey, std::uint16_t mode) {
        return FFieldLayerFuzzFade{grey << 8, grey << 8, grey << 8, mode, 1};
    };

    FFieldLayerFuzzInput field;
    field.Switches =
        Switch::Continuous | Switch::WaveStepped | Switch::BlendOn | Switch::MenuFade | Switch::CockpitLayout;
    field.FrameParity = 1;
    field.MenuFadeLevel = 12;
    field.Font = 1;
    field.Map = 0;
    field.BlendLevels = {0x60, 0x90};
    field.Fades = {fade(64, 2), fade(32, 1)};
    field.Picture[10] = 40;
    field.Picture[12] = 60;
    field.Picture[14] = 0x80;
    field.Cockpit = {1, 40, 1, 700, 300, 39};
    field.CockpitImages = {{{16, 32, 8, 4}, {0, 0, 24, 16}}};
    field.InstrumentCount = 25;
    field.Pause = {20, 10, 100, 40};
    field.WaveParameters = {4 << 16, 3 << 16, 64 << 16, 96 << 16, 8 << 16, 0};
    field.ViewRotation = {4096, 0, 0, 0, 4096, 0, 0, 0, 4096};
    field.ViewTranslation = {40, 100, 512};
    field.ViewDistance = 512;
    field.ActorPositions = {{{0, 0, 0}, {-30, 0, 0}}};
    field.TextPositions = {{{512, 256}, {544, 256}, {576, 256}, {608, 256}}};
    for (std::size_t k = 0; k < 8; ++k)
        field.Rectangles[k] = {static_cast<std::int16_t>(16 * k), 0, 16,
                               static_cast<std::int16_t>(k == 1 ? 24 : 8)};
    for (std::size_t k = 8; k < 18; ++k)
        field.Rectangles[k] = {static_cast<std::int16_t>(8 * (k - 8)), 16, 12, 12};
    for (std::size_t k = 0; k < 8; ++k)
        field.Origins[k] = {static_cast<std::uint8_t>(64 * (k % 4)), static_cast<std::uint8_t>(64 * (k / 4))};
    field.Markers = {{0, 10, 20}, {5, 30, 40}, {32, -4, 300}, {33, 0, 0}, {200, 100, 100}};
    field.Windows[0] =
        window(Bit::InUse | Bit::FollowX | Bit::FollowY | Bit::Face | Bit::Cursor | Bit::Arrow | Bit::Text, 0,
               100, 50, 3);
    field.Windows[1] = window(Bit::InUse | Bit::Pinned | Bit::Text, 1, 20, 140, 1);
    field.Windows[1].TextLines[0] = line(75, 24, 3);
    field.Windows[2] = window(0, -1, 0, 0, 1);
    field.Windows[3] = window(Bit::InUse | Bit::Text | Bit::Below, 2, 160, 20, 4);
    field.Windows[3].Flags = 0x41;
    field.Windows[3].Owner = 1;

    FFieldLayerFuzzInput mapChange = field;
    mapChange.Switches = Switch::MapChangeFrame | Switch::BlendOn | Switch::Translucent;
    mapChange.BlendZoom = 8192;

    FFieldLayerFuzzInput still = field;
    still.DrawMode = 2;
    still.Switches = Switch::Continuous | Switch::HighResolution | Switch::Still | Switch::ConsoleView;
    still.Area = {0, 0, 640, 224};
    still.Windows[0].Bits = Bit::InUse | Bit::Text;

    FFieldLayerFuzzInput picture = field;
    picture.DrawMode = 4;
    picture.Switches = Switch::Continuous | Switch::HighResolution;
    picture.Area = {-3, 7, 301, 211};

    FFieldLayerFuzzInput oversized;
    oversized.DrawMode = 1;
    oversized.Switches = Switch::BlendOn | Switch::Translucent | Switch::CockpitLayout;
    oversized.Font = 2;
    oversized.Map = 5;
    oversized.BlendZoom = std::numeric_limits<std::int32_t>::max();
    oversized.Area = {-32768, -32768, 32767, 32767};
    oversized.Fades = {FFieldLayerFuzzFade{std::numeric_limits<std::int32_t>::max(), -1,
                                           std::numeric_limits<std::int32_t>::min(), 0xFFFF, 1},
                       FFieldLayerFuzzFade{-256, 0x10000, 0x7FFF00, 0xFF03, 1}};
    oversized.Cockpit = {-1, -1, 7, -1, 0x7FFFFFFF, 0x10};
    oversized.CockpitImages = {{{0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}, {250, 250, 300, 300}}};
    oversized.InstrumentCount = 255;
    oversized.Pause = {32767, 32767, -1, 32767};
    oversized.ViewRotation = {-32768, 32767, 0, 0, -32768, 32767, 32767, 0, -32768};
    oversized.ViewTranslation = {std::numeric_limits<std::int32_t>::min(), 0, 1};
    oversized.ViewDistance = -1;
    oversized.ActorPositions = {{{0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF}, {}}};
    for (std::size_t k = 0; k < 18; ++k)
        oversized.Rectangles[k] = {-1, 32767, static_cast<std::int16_t>(k % 2 == 0 ? -32768 : 1), 255};
    oversized.Markers.assign(FieldLayerFuzzMarkers, {255, -32768, 32767});
    for (std::size_t k = 0; k < 2; ++k)
    {
        FFieldLayerFuzzWindow& w = oversized.Windows[k];
        w = window(0x07FF, static_cast<std::int16_t>(k), -32768, 32767, 1);
        w.BoxWidth = 0xFFFF;
        w.BoxHeight = 0xFFFF;
        w.Box = {0, 0, 0xFFFF, 0xFFFF};
        w.Width = 32767;
        w.Lines = -32768;
        w.OpenCount = 0xFFFF;
        w.FaceSlot = 0xFF;
        w.TextWidth = 0xFFFF;
        w.TextLinesLessOne = 255;
        w.Highlight = 7;
        w.TextLines.assign(255, line(32767, 8, 4096));
    }

    const std::pair<const char*, const FFieldLayerFuzzInput*> inputs[] = {{"field-frame.bin", &field},
                                                                          {"map-change.bin", &mapChange},
                                                                          {"paused-still.bin", &still},
                                                                          {"map-picture.bin", &picture},
                                                                          {"oversized.bin", &oversized}};
    for (const auto& [name, input] : inputs)
    {
        const FBytes bytes = WriteFieldLayerFuzzInput(*input);
        bool reads = ReadFieldLayerFuzzInput(bytes.data(), bytes.size()) == *input;
        if (input == &field)
        {
            auto state = std::make_unique<FFieldState>();
            state->Actors.resize(2);
            state->ActorScripts.resize(2);
            FFieldDrawing drawing(FFieldDrawingTables{}, nullptr, nullptr);
            ApplyFieldLayerFuzzInput(field, {*state, drawing.Tables, drawing.View, drawing.Instrument});
            AnchorWindowsToView(drawing, *state, drawing.View);
            FFieldLayer layer;
            const std::uint32_t count =
                BuildOverlayLayer(*state, drawing.Tables, field.DrawMode, layer, &drawing.Instrument,
                                  &drawing.WindowOffsets, nullptr);
            // The cockpit, the compass, the fades, three markers and the menu fade, and the windows.
            reads = reads && drawing.WindowOffsets[0] != std::array<std::int16_t, 2>{0, 0} &&
                    count > 109 + 25 + 2 + 3 + 1 && layer.size() == count + 5;
        }
        if (seeds.Accepts(reads, name))
            seeds.Write("fuzz_field_layer", name, bytes);
    }
}

// Particle effects drawn as quads: emitters of every anchor kind, sort and semi-transparency drawn under a
// plain view; pictures past the table on either side; effects left to the gear performers and stopped
// ones with the decisions and anchors of an earlier frame; particles at the edges of the depth window.
// Each reads back as written and draws (or fails) as it is meant to.
void FieldParticleSeeds(const FSeedFolder& seeds)
{
    const auto particle = [](std::uint8_t drawn, std::int32_t x, std::int32_t y, std::int32_t z)
    {
        FFieldParticlesFuzzParticle p;
        p.Drawn = drawn;
        p.Life = 20;
        p.Yaw = static_cast<std::int16_t>(x * 37);
        p.Position = {x << 12, y << 12, z << 12};
        p.Scale = {4096, 4096, 4096};
        p.Colour = {128, 64, static_cast<std::uint8_t>(z)};
        return p;
    };
    const auto emitter = [](std::uint8_t index, std::uint8_t flags, std::uint8_t high, std::int16_t picture,
                            std::vector<FFieldParticlesFuzzParticle> particles)
    {
        FFieldParticlesFuzzEmitter e;
        e.Index = index;
        e.ParticleCount = static_cast<std::int16_t>(particles.size());
        e.Flags = flags;
        e.FlagsHigh = high;
        e.AnchorScale = 2048;
        e.Picture = picture;
        e.Particles = std::move(particles);
        return e;
    };
    const auto effect = [](std::uint8_t slot, std::uint8_t running, std::uint8_t decision,
                           std::array<std::int32_t, 3> anchor,
                           std::vector<FFieldParticlesFuzzEmitter> emitters) {
        return FFieldParticlesFuzzEffect{slot, running, decision, anchor, std::move(emitters)};
    };
    const auto plainView = [](std::int32_t depth)
    {
        FFieldParticlesFuzzInput input;
        input.View = FFixedTransform::Identity();
        input.View.Translation = {0, 0, depth};
        input.Distance = 256;
        for (std::int32_t k = 0; k < 21; ++k)
        {
            FParticlePicture& picture = input.Pictures.emplace_back();
            const std::int32_t h = 16 * (4 + k);
            picture.Corners = {{{-h, -h}, {h, -h}, {-h, h}, {h, h}}};
            picture.TexturePoints = {{{0, 64}, {15, 64}, {0, 79}, {15, 79}}};
        }
        return input;
    };
    // What a seed's effects draw: the error text or none, and the quads' depths.
    const auto draw = [](const FFieldParticlesFuzzInput& input)
    {
        auto drawing = std::make_unique<FFieldDrawing>(FFieldDrawingTables{}, nullptr, nullptr);
        auto state = std::make_unique<FFieldState>();
        auto frame = std::make_unique<FFieldFrameBuffer>();
        ApplyFieldParticlesFuzzInput(input, state->Particles, drawing->Tables.ParticlePictures);
        drawing->EnableGearPerformers(input.Performers ? 1 : 0);
        for (const FFieldParticlesFuzzEffect& e : input.Effects)
        {
            drawing->EffectDecisions[e.Slot] = e.Decision;
            drawing->EffectAnchors[e.Slot] = e.Anchor;
        }
        FFieldView view;
        view.DerivedViews[0] = input.View;
        view.Distance = input.Distance;
        const FOptionalError error = DrawParticles(*drawing, *state, view, *frame);
        std::vector<std::int32_t> depths;
        for (const FParticleQuad& quad : frame->ParticleQuads)
            depths.push_back(quad.Depth);
        return std::pair<std::string, std::vector<std::int32_t>>{error ? error->What() : "", depths};
    };

    FFieldParticlesFuzzInput drawn = plainView(1000);
    drawn.Effects = {
        effect(
            0, 1, 0, {},
            {emitter(0, 0x04, 0, 3,
                     {particle(1, 0, 0, 0), particle(0, 5, 0, 0), particle(1, -20, 10, 30),
                      particle(1, 40, -8, 100)}),
             emitter(3, 0x30, 2, 7, {particle(1, 10, 0, 0), particle(1, 0, 10, 0), particle(1, 0, 0, 10)})}),
        effect(9, 1, 1, {5, -5, 0},
               {emitter(7, 0x06, 3, 20, {particle(1, 0, 0, -200), particle(1, 3, 3, 3)})}),
    };

    FFieldParticlesFuzzInput pastTable = plainView(1000);
    pastTable.Effects = {
        effect(2, 1, 0, {}, {emitter(0, 0x04, 0, 20, {particle(1, 0, 0, 0)})}),
        effect(5, 1, 0, {}, {emitter(1, 0x04, 1, 21, {particle(0, 0, 0, 0)})}),
        effect(6, 1, 0, {}, {emitter(0, 0x04, 1, -1, {particle(1, 0, 0, 0)})}),
    };

    FFieldParticlesFuzzInput decided = plainView(1000);
    decided.Performers = true;
    decided.Effects = {
        effect(1, 1, 2, {7, 7, 7}, {emitter(0, 0x04, 0, -1, {particle(1, 0, 0, 0)})}),
        effect(3, 0, 1, {9, 9, 9}, {emitter(0, 0x04, 0, 300, {particle(1, 0, 0, 0)})}),
        effect(4, 1, 1, {100, 0, 0},
               {emitter(2, 0x00, 1, 4, {particle(1, 1, 2, 3), particle(1, -1, -2, -3)})}),
    };

    // A flat picture straight ahead at view depth d sorts at ((flags bits 1-2) - 2) x 16 + d / 16.
    FFieldParticlesFuzzInput edges = plainView(0);
    edges.Effects = {
        effect(10, 1, 0, {0, 0, 256}, {emitter(0, 0x02, 0, 0, {particle(1, 0, 0, 0)})}),
        effect(11, 1, 0, {0, 0, 272}, {emitter(0, 0x02, 0, 0, {particle(1, 0, 0, 0)})}),
        effect(12, 1, 0, {0, 0, 65280}, {emitter(0, 0x06, 0, 0, {particle(1, 0, 0, 0)})}),
        effect(13, 1, 0, {0, 0, 65264}, {emitter(0, 0x06, 0, 0, {particle(1, 0, 0, 0)})}),
    };

    using FDrawn = std::pair<std::string, std::vector<std::int32_t>>;
    const auto drawsAllButOne = [](const FDrawn& result)
    { return result.first.empty() && result.second.size() == 8; };
    const auto failsAtFive = [](const FDrawn& result)
    { return result.first == "particle effect 5 draws picture 21, past the table the field reads it from"; };
    const auto drawsSlotFour = [](const FDrawn& result) {
        return result.first.empty() && result.second == std::vector<std::int32_t>{1, 1};
    };
    const auto drawsTheWindowsEdges = [](const FDrawn& result) {
        return result.first.empty() && result.second == std::vector<std::int32_t>{1, 4095};
    };
    const std::tuple<const char*, const FFieldParticlesFuzzInput*, bool (*)(const FDrawn&)> inputs[] = {
        {"drawn-effects.bin", &drawn, drawsAllButOne},
        {"picture-past-table.bin", &pastTable, failsAtFive},
        {"decided-and-stopped.bin", &decided, drawsSlotFour},
        {"depth-window-edges.bin", &edges, drawsTheWindowsEdges},
    };
    for (const auto& [name, input, meant] : inputs)
    {
        const FBytes bytes = WriteFieldParticlesFuzzInput(*input);
        const bool reads =
            ReadFieldParticlesFuzzInput(bytes.data(), bytes.size()) == *input && meant(draw(*input));
        if (seeds.Accepts(reads, name))
            seeds.Write("fuzz_field_particles", name, bytes);
    }
}

// Draw orders over depths of every source: all five at one depth with the band among drawn-first
// polygons, each limited source at the depth limit, one past it and in front of the eye, a far limit of 0
// and one past 4,095. Each reads back as written.
void DrawOrderSeeds(const FSeedFolder& seeds)
{
    using FPolygon = FDrawOrderFuzzPolygon;
    FDrawOrderFuzzInput equal;
    equal.FarLimit = 1000;
    equal.BandActive = true;
    equal.Scenery = {FPolygon{1000, true, true}, FPolygon{10, true, true}, FPolygon{10, true, false},
                     FPolygon{10, true, false}, FPolygon{10, false, false}};
    equal.SpriteParts = {10, 10, 11};
    equal.ParticleQuads = {10, 9};
    equal.ModelQuads = {{10, true}, {10, false}, {10, true}};
    equal.Gears = {{10, 4}, {10, 1}, {-3, 2}};

    FDrawOrderFuzzInput limit;
    limit.FarLimit = 100;
    limit.Scenery = {FPolygon{100, true, false}, FPolygon{101, true, false}, FPolygon{99, true, true}};
    limit.SpriteParts = {99, 100, 101, -1, 0};
    limit.ParticleQuads = {100, 101, -32768, 32767};
    limit.ModelQuads = {{100, true}, {101, true}, {50, false}, {0, true}};
    limit.Gears = {{5000, 0}, {-300, 9}, {100, 1}};

    FDrawOrderFuzzInput zero = limit;
    zero.FarLimit = 0;
    zero.BandActive = true;
    zero.Scenery.push_back(FPolygon{0, true, true});

    FDrawOrderFuzzInput wide;
    wide.FarLimit = 65535;
    wide.BandActive = true;
    wide.Scenery = {FPolygon{4095, true, true}, FPolygon{4094, true, true}, FPolygon{4095, true, false}};
    wide.SpriteParts = {4095, 4096, 4094};
    wide.ParticleQuads = {4096, 4095};
    wide.ModelQuads = {{4095, true}, {4096, true}};

    const std::pair<const char*, const FDrawOrderFuzzInput*> inputs[] = {{"equal-depths.bin", &equal},
                                                                         {"depth-limit.bin", &limit},
                                                                         {"far-limit-0.bin", &zero},
                                                                         {"far-limit-past-4095.bin", &wide}};
    for (const auto& [name, input] : inputs)
    {
        const FBytes bytes = WriteDrawOrderFuzzInput(*input);
        if (seeds.Accepts(ReadDrawOrderFuzzInput(bytes.data(), bytes.size()) == *input, name))
            seeds.Write("fuzz_draw_order", name, bytes);
    }
}

// Map models played by two actors (one riding the other, one riding a gear's joint) and a still one, and
// the same field with a fault in the gears' module; moons of maps 278 and 283 and one across the memory's
// edges.
void AttachedModelAndMoonGlowSeeds(const FSeedFolder& seeds)
{
    const auto vector16 = [](FBytes& out, std::int16_t x, std::int16_t y, std::int16_t z)
    {
        for (const std::int16_t v : {x, y, z})
            AppendU16Le(out, static_cast<std::uint16_t>(v));
    };
    const auto vector32 = [](FBytes& out, std::int32_t x, std::int32_t y, std::int32_t z)
    {
        for (const std::int32_t v : {x, y, z})
            AppendU32Le(out, static_cast<std::uint32_t>(v));
    };
    const auto matrix = [](FBytes& out, bool quarterTurn)
    {
        const std::array<std::int16_t, 9> unturned{4096, 0, 0, 0, 4096, 0, 0, 0, 4096};
        const std::array<std::int16_t, 9> turned{0, 0, 4096, 0, 4096, 0, -4096, 0, 0};
        for (const std::int16_t v : quarterTurn ? turned : unturned)
            AppendU16Le(out, static_cast<std::uint16_t>(v));
    };
    const auto field = [&](std::uint8_t switches)
    {
        FBytes out{4, 3, 2, switches, 1, 1};
        vector16(out, 2, 0, -3);
        vector32(out, 0, 0, 0);
        AppendU16Le(out, 0x0004); // gear slot 2 loaded
        out.push_back(8);
        matrix(out, false);
        // Model 0: three vertices, two keys, two resets; model 1 still.
        out.insert(out.end(), {2, 3});
        vector16(out, 0, 0, 0);
        vector16(out, 100, 0, 0);
        vector16(out, 0, 100, 0);
        out.insert(out.end(), {2, 1});
        vector16(out, 100, 0, 0);
        AppendU16Le(out, 1);
        out.push_back(1);
        vector16(out, 0, -200, 0);
        AppendU16Le(out, 2);
        out.push_back(2);
        AppendU16Le(out, 1);
        AppendU16Le(out, 2);
        out.insert(out.end(), {0, 2});
        vector16(out, 5, 5, 5);
        vector16(out, 6, 6, 6);
        // Actors: two playing model 0 (the second turned), two showing model 1.
        const struct
        {
            std::uint16_t Flags;
            std::uint8_t Model;
            bool Turned;
            std::int32_t X;
        } actors[] = {{FieldActorMorphed, 0, false, 10},
                      {FieldActorMorphed, 0, true, 1000},
                      {0, 1, false, 1},
                      {0, 1, false, 2}};
        for (const auto& a : actors)
        {
            AppendU16Le(out, a.Flags);
            out.push_back(a.Model);
            matrix(out, a.Turned);
            vector32(out, a.X, 20, 30);
            vector32(out, 0, 0, 0);
        }
        // Script states: 0 rides actor 1, 1 rides joint 3 of gear slot 2, 2 is free.
        const struct
        {
            std::uint8_t Carrier;
            std::uint32_t Joint;
            std::vector<std::int32_t> Values;
        } scripts[] = {{1, 0xFFFFFFFF, {2048, 0}}, {255, 0x2003, {4096, 4096}}, {255, 0xFFFFFFFF, {}}};
        for (const auto& script : scripts)
        {
            out.push_back(script.Carrier);
            AppendU32Le(out, script.Joint);
            AppendU16Le(out, 0);
            out.push_back(static_cast<std::uint8_t>(script.Values.size()));
            for (const std::int32_t v : script.Values)
                AppendU32Le(out, static_cast<std::uint32_t>(v));
        }
        return out;
    };
    for (const bool fault : {false, true})
    {
        const FBytes bytes = field(fault ? 0x03 : 0x01);
        FAttachedModelsFuzzField read = ReadAttachedModelsFuzzInput(bytes.data(), bytes.size());
        FFieldState& state = *read.State;
        bool reads =
            !LoadActorMimeAnimation(state) && state.Actors.size() == 4 && state.ActorScripts.size() == 3;
        const FOptionalError tick = reads ? UpdateAttachedModels(state) : FOptionalError{};
        if (fault)
            reads = reads && tick.ErrorText() == "the gears' models: a fault";
        else
            reads = reads && !tick && state.Actors[0].Attached == 1 && state.Actors[1].Attached == 1 &&
                    state.Actors[0].MorphVertices.size() == 3 &&
                    state.Actors[0].MorphVertices != state.Actors[1].MorphVertices;
        const char* name = fault ? "gear-fault.bin" : "riding-actors.bin";
        if (seeds.Accepts(reads, name))
            seeds.Write("fuzz_attached_models", name, bytes);
    }

    // The moon: a lit disc of radius 30, a glow of blues out to 85 texels and transparent corners, in a
    // palette whose first transparent colour is 3.
    const auto moon = [](std::uint8_t selector, std::initializer_list<std::int16_t> place, bool whole)
    {
        FBytes out{selector};
        for (const std::int16_t v : place)
            AppendU16Le(out, static_cast<std::uint16_t>(v));
        for (std::uint32_t k = 0; k < 256; ++k)
        {
            std::uint16_t colour = static_cast<std::uint16_t>((4 << 5) | (12 << 10));
            if (k == 3)
                colour = 0;
            else if (k >= 16 && k < 24)
                colour = static_cast<std::uint16_t>((31 - (k - 16)) | ((29 - (k - 16)) << 5));
            else if (k >= 32 && k < 92)
                colour = static_cast<std::uint16_t>(((20 - (k - 32) / 3) << 5) | ((31 - (k - 32) / 2) << 10));
            AppendU16Le(out, colour);
        }
        const auto ring = [](double e)
        {
            return static_cast<std::uint8_t>(e < 30   ? 16 + static_cast<int>(e) / 4
                                             : e < 85 ? 32 + static_cast<int>(e - 30)
                                                      : 3);
        };
        if (!whole)
            for (int e = 0; e < 128; ++e)
                out.push_back(ring(e));
        else
            for (int r = 0; r < 128; ++r)
                for (int c = 0; c < 128; c += 2)
                {
                    out.push_back(ring(std::hypot(c - 63.5, r - 63.5)));
                    out.push_back(ring(std::hypot(c + 1 - 63.5, r - 63.5)));
                }
        return out;
    };
    const std::pair<const char*, FBytes> moons[] = {
        {"map-278.bin", moon(4, {}, false)},
        {"map-283-whole.bin", moon(1, {}, true)},
        {"across-the-edges.bin", moon(6, {1000, 448, 900, 300}, false)}};
    for (const auto& [name, bytes] : moons)
    {
        const FMoonGlowFuzzInput input = ReadMoonGlowFuzzInput(bytes.data(), bytes.size());
        auto vram = std::make_unique<FVram>();
        WriteMoonGlowFuzzInput(input, *vram);
        const std::uint32_t writes = vram->WriteCount;
        ApplyMoonGlowFuzzInput(input, *vram);
        if (seeds.Accepts(vram->WriteCount == writes + 1, name))
            seeds.Write("fuzz_moon_glow", name, bytes);
    }
}

// The field's gears as save states bring them back: map 296's gear drawn over its pair with lights,
// draws of both turning ways, a tick, a replay, a light that traps and the models freed for a movie and
// made again; map 293's four gears, three of them self-paired, at every texture page offset up to 255,
// with a count of 5 and back; counts of -1 and a model past the directory, with lights whose actors lie
// past the square root's table.
void FieldGearSeeds(const FSeedFolder& seeds)
{
    using namespace FieldGearsOperation;
    const auto actor = [](std::uint16_t flags, std::uint32_t control, std::uint32_t status, std::int32_t x,
                          std::int32_t y, std::int32_t z, std::uint16_t facing)
    {
        FFieldActorScript script;
        script.SetControlFlags(control);
        script.SetStatusFlags(status);
        script.SetPosition(0, x);
        script.SetPosition(1, y);
        script.SetPosition(2, z);
        script.SetFacing(facing);
        script.SetShownFacing(facing);
        script.SetScale(0, 4096);
        FFieldGearsFuzzActor record;
        record.Flags = flags;
        std::copy(script.Bytes().begin(), script.Bytes().end(), record.Script.begin());
        return record;
    };
    const auto light = [](std::int16_t follows, std::int16_t red, std::int32_t radius, FShortVector at)
    {
        FFieldPointLight made;
        made.ActorIndex = follows;
        made.ColourA = {red, static_cast<std::int16_t>(red / 2), 0};
        made.ColourB = {0, 0, static_cast<std::int16_t>(-red)};
        made.Radius = radius;
        made.Position = at;
        return made;
    };
    const auto op = [](FBytes& ops, std::initializer_list<std::uint8_t> bytes)
    { ops.insert(ops.end(), bytes); };
    const FFieldPointLight off = light(-1, 0, 0, {});

    FFieldGearsFuzzInput paired;
    paired.Map = 296;
    paired.Word1 = 4;
    paired.Switches = 1 | 4;
    paired.Pilot = 10;
    paired.GearCount = 2;
    paired.ModelWords = {5 * 2, 1 * 2, 0, 0};
    paired.LastAnimations = {1, 0, 0, 0};
    paired.PageOffsets = {0, 2, 0, 0};
    paired.Channels = 64;
    paired.BackColour = {30, 30, 30};
    paired.Lights = {light(1, 64, 256, {0, 0, 0}), off, off};
    paired.Actors = {actor(0, 0, 0x2200, 0x00100000, 0, 0x00200000, 1024),
                     actor(0x20, 0x10000, 0x22800, -0x00400000, 0x00080000, 0, 3000),
                     actor(0, 0, 0, 0, 0, 0, 0)};
    op(paired.Operations, {LoadAtEntry, Draw, 0, 0, Draw, 1, 1, Step, Lights, Replay});
    op(paired.Operations, {SetLight, 2});
    AppendFieldGearsFuzzLight(paired.Operations, light(2, -32768, -1, {5, 5, 5}));
    op(paired.Operations, {Lights, Draw, 2, 4, ReleaseModels, Step, Reload, 1, Draw, 0, 0, Step});

    FFieldGearsFuzzInput selfPaired;
    selfPaired.Map = 293;
    selfPaired.Switches = 1 | 2;
    selfPaired.GearCount = 4;
    selfPaired.ModelWords = {0 * 2, 42 * 2, 57 * 2, 6 * 2};
    selfPaired.PageOffsets = {0, 1, 2, 255};
    selfPaired.Channels = 96;
    selfPaired.Actors = {actor(0, 0, 0x2000, 0, 0, 0, 0), actor(0, 0, 0x2000, 0x10000, 0, 0, 512),
                         actor(0, 0, 0x2000, 0, 0x10000, 0, 2048), actor(0, 0, 0x2000, 0, 0, 0x10000, 4095)};
    op(selfPaired.Operations,
       {LoadAtEntry, Draw, 0, 0, Draw,   1,           1,        Draw, 2, 2, Draw, 3,    3,    SetCount,
        5,           0,    0, 0, Replay, LoadAtEntry, SetCount, 4,    0, 0, 0,    Step, Step, Replay});

    FFieldGearsFuzzInput counts;
    counts.GearCount = -1;
    counts.ModelWords = {80 * 2, 5 * 2, 0, 0};
    counts.Channels = 64;
    counts.Lights = {light(0, 16, 8192, {30000, 0, 0}), light(1, 16, 256, {0, 0, 0}), light(-2, 1, 1, {})};
    counts.Actors = {actor(0, 0, 0, static_cast<std::int32_t>(0x8AD00000u), 0, 0, 0),
                     actor(0, 0, 0, static_cast<std::int32_t>(0x80000000u),
                           static_cast<std::int32_t>(0x80000000u), static_cast<std::int32_t>(0x80000000u),
                           0)};
    op(counts.Operations, {LoadAtEntry, Replay, SetCount, 1, 0, 0, 0, LoadAtEntry, Lights, SetCount, 2, 0, 0,
                           0, Draw, 0, 0, Step});
    op(counts.Operations, {SetScriptWord, 1, 32, 0, 0, 0, 0, 0, SetLight, 2});
    AppendFieldGearsFuzzLight(counts.Operations, off);
    op(counts.Operations, {Lights});

    const std::pair<const char*, const FFieldGearsFuzzInput*> inputs[] = {
        {"map-296-paired.bin", &paired},
        {"map-293-self-paired.bin", &selfPaired},
        {"saved-counts.bin", &counts}};
    for (const auto& [name, input] : inputs)
    {
        const FBytes bytes = WriteFieldGearsFuzzInput(*input);
        if (seeds.Accepts(ReadFieldGearsFuzzInput(bytes.data(), bytes.size()) == *input, name))
            seeds.Write("fuzz_field_gears", name, bytes);
    }
}

// The gear models' draw list over the placed test gear (its cloth among its pieces) in slots 0 and 3,
// stepped once, in front of a view 1,024 units away: slot 0 as the module's step left it (its ground quad
// on), slot 3 scaled by a float transform of twice the size with each of its joints a different billboard;
// the field's light setup, a far limit of 4,000, a handed-down light matrix, four tints, and the set
// appended again with id base 20.
void ModelDrawListSeeds(const FSeedFolder& seeds)
{
    Support::FGearAnimationFuzzInput gear;
    gear.ModelPack = Support::WriteGearModelPack(Support::MakeTestPlacedGearSpec(4));
    gear.MotionPack = Support::WriteGearMotionPack(Support::MakeTestPlacedGearMotionSpec(4));
    FBytes& ops = gear.Operations;
    const auto byte = [&](std::uint8_t value) { ops.push_back(value); };
    const auto word = [&](std::int32_t value) { AppendU16Le(ops, static_cast<std::uint16_t>(value)); };
    const auto longWord = [&](std::int32_t value) { AppendU32Le(ops, static_cast<std::uint32_t>(value)); };
    const auto transform = [&](std::array<std::int16_t, 9> matrix, std::array<std::int32_t, 3> translation)
    {
        for (const std::int16_t value : matrix)
            word(value);
        for (const std::int32_t value : translation)
            longWord(value);
    };
    const std::array<std::int16_t, 9> identity{4096, 0, 0, 0, 4096, 0, 0, 0, 4096};

    longWord(0x2545F491); // the random seed
    for (const std::int32_t value : {320, 256, 0, 480})
        word(value); // the placement
    byte(1);         // two places: slots 0 and 3
    byte(0);
    byte(3);
    byte(1);    // one frame step
    byte(0);    // slot 0: the module's record
    byte(0x0F); // slot 3: scaled, drawn, visible, its record given
    for (const float value : {2.0f, 0.0f, 0.0f, 0.0f, 2.0f, 0.0f, 0.0f, 0.0f, 2.0f, 10.0f, 0.0f, -20.0f})
        longWord(static_cast<std::int32_t>(std::bit_cast<std::uint32_t>(value)));
    word(4096);                       // scale 1.0
    transform(identity, {300, 0, 0}); // the root
    transform(identity, {0, 0, 0});   // its light rotation
    byte(0);                          // one joint per piece
    for (const std::uint8_t kind : {0x03, 0x05, 0x07})
        byte(kind); // shown: no billboard, billboards 1 and 2
    byte(1);        // a ground quad, which a scaled slot does not draw
    for (int i = 0; i < 3; ++i)
        longWord(0);
    word(0);
    word(4096);
    byte(1);                           // its cloths
    transform(identity, {0, 0, 1024}); // the view
    word(256);
    transform({504, -4033, -504, 0, 0, 0, 0, 0, 0}, {0, 0, 0}); // the light directions
    transform({2048, 0, 0, 2048, 0, 0, 2048, 0, 0}, {0, 0, 0}); // and colours
    for (int i = 0; i < 3; ++i)
        byte(30);
    byte(0x10); // original culling, drawn, a handed-down light matrix
    word(4000); // the far limit
    transform(identity, {0, 0, 0});
    byte(4); // four tints
    for (const std::uint8_t value : {128, 128, 128, 255, 128, 64, 0, 0, 0, 200, 200, 200})
        byte(value);
    byte(1); // appended again with id base 20

    const FBytes input = Support::MakeGearAnimationFuzzInput(gear);
    const Support::FGearAnimationFuzzInput back = Support::SplitGearAnimationFuzzInput(input);
    if (seeds.Accepts(ParseGearModelPack(back.ModelPack).HasValue() &&
                          ParseGearMotionPack(back.MotionPack).HasValue() &&
                          back.Operations == gear.Operations,
                      "model-draw-list.bin"))
        seeds.Write("fuzz_model_draw_list", "gear.bin", input);
}

// The known gear sprites' keys, the sprite animation readers and the field's gear performer prepare
// (fuzz_known_gear_sprites, fuzz_gear_performer_prepare).
void GearPerformerPrepareSeeds(const FSeedFolder& seeds)
{
    const std::vector<Support::FSpriteFileSpec> specs{
        Support::MakeGearSpriteSpec(1), Support::MakeGearSpriteSpec(2),
        Support::MakeGearSpriteSpec(3, 10, {1, 2, 1, 4, 5, 4, 2, 5, 1, 3}),
        Support::MakeGearSpriteSpec(4, 3, {5, 1, 1})};
    std::vector<FBytes> files;
    for (const Support::FSpriteFileSpec& spec : specs)
        files.push_back(Support::WriteSpriteFile(spec).Bytes);
    const FBytes section = Support::WriteSpriteSection(specs);
    const auto write =
        [&seeds](std::string_view target, std::string_view name, const FGearPerformerFuzzInput& made)
    {
        const FBytes bytes = MakeGearPerformerFuzzInput(made);
        const FGearPerformerFuzzInput back = SplitGearPerformerFuzzInput(bytes, made.Files.size());
        if (seeds.Accepts(back.Section == made.Section && back.Files == made.Files &&
                              back.Stream == made.Stream,
                          std::string(target) + "/" + std::string(name)))
            seeds.Write(target, name, bytes);
    };

    {
        using namespace KnownGearSpritesOperation;
        // Four file records, rows keyed from entries 0, 1 and 2; looks inside and outside, a new entry, a
        // changed byte, the readers.
        FBytes stream{4, 3, 0, 1, 2};
        for (const std::uint8_t index : {0, 1, 2, 3, 200})
            stream.insert(stream.end(), {Look, index});
        stream.insert(stream.end(), {NewEntry, Look, 1, Replace});
        AppendU16Le(stream, 30);
        stream.insert(stream.end(), {0x5A, Look, 1, Look, 0, Readers});
        for (const std::uint32_t value : {0u, 0u, 9u, 1u, 0xFFFFFFFFu, 2u})
        {
            AppendU32Le(stream, value);
            if (value == 1u)
                stream.push_back(Readers);
        }
        write("fuzz_known_gear_sprites", "rows-and-readers.bin", {section, {files[2]}, stream});
        write("fuzz_known_gear_sprites", "readers-only.bin",
              {{}, {files[3]}, FBytes{0, 0, Readers, 1, 0, 0, 0, 0, 0, 0, 0}});
    }

    {
        using namespace GearPerformerPrepareOperation;
        // A sprite: the file selector, a built state word (with an offset shift of 2), the animation word,
        // the flag byte, the frame, the colours, x, y, z and the floor.
        const auto sprite =
            [](FBytes& out, std::uint8_t file, std::uint32_t sequence, std::uint16_t frame = 0)
        {
            out.push_back(file);
            AppendU32Le(out, 4u | (2u << 8));
            AppendU32Le(out, SpriteAnimFlags::NormalSpeed | (sequence << 24));
            out.push_back(0);
            AppendU16Le(out, frame);
            out.insert(out.end(), {200, 100, 50});
            for (const std::uint32_t axis : {5u << 16, 0u, 9u << 16})
                AppendU32Le(out, axis);
            AppendU16Le(out, 0xFFFC);
        };
        // The header: no options, character 1's gear 10, a game state and the table, party codes 19, 255 and
        // 5, column 1 (0, 4096, 0), the scroll (mode 0, x 5, z -3), the rows' gear 3.
        const auto header = [](std::uint8_t fourth)
        {
            FBytes out{0, 0, 0, fourth, 10, 3, 16 + 3, 255, 5};
            for (const std::uint16_t word : {0, 4096, 0})
                AppendU16Le(out, word);
            out.push_back(0);
            AppendU16Le(out, 5);
            AppendU16Le(out, 0xFFFD);
            out.push_back(3);
            return out;
        };
        FBytes field = header(0);
        // Actors 1, 2, 3 and 6 of the rows of the map's four files, 4 a gear given (3) in its file's sequence
        // 5, 5 the party's slot 0 (code 19: gear 3).
        const std::vector<std::array<std::uint8_t, 4>> drawn{{1, 255, 0, 0}, {2, 255, 1, 1}, {3, 255, 2, 2},
                                                             {4, 7, 2, 5},   {5, 255, 4, 1}, {6, 255, 3, 0}};
        for (const auto& [actor, gear, file, sequence] : drawn)
        {
            field.insert(field.end(), {Field, actor, gear});
            sprite(field, file, sequence);
        }
        field.push_back(Frame);
        field.insert(field.end(), {Field, 1, 255});
        sprite(field, 0, 1);
        field.insert(field.end(), {Options, 1, 1, 0, 1, Frame, Field, 2, 4 + 11});
        sprite(field, 3, 0);
        field.insert(field.end(), {Field, 7, 4});
        sprite(field, 3, 0);
        field.insert(field.end(), {Clear, Field, 1, 255});
        sprite(field, 0, 0);
        write("fuzz_gear_performer_prepare", "field-gears.bin", {section, files, field});

        FBytes world = header(1);
        world.insert(world.end(), {WorldMap, 9});
        AppendU16Le(world, 4);
        world.insert(world.end(), {0, 0, 0, 0, 0});
        for (const std::uint32_t axis : {1u << 16, 2u << 16, 3u << 16})
            AppendU32Le(world, axis);
        AppendU16Le(world, 12);
        AppendU16Le(world, 300);
        for (const float value : {2.0f, 1.5f, -2.5f})
            AppendU32Le(world, std::bit_cast<std::uint32_t>(value));
        sprite(world, 3, 1, 3);
        world.insert(world.end(), {Frame, NewEntry, Field, 1, 4});
        sprite(world, 0, 0);
        write("fuzz_gear_performer_prepare", "world-map-and-pairing.bin", {section, files, world});
    }
}

// The gear performers' pose updates (fuzz_gear_performer_poses): a walk with the scenery scrolling, a run
// by the clock beside a looping extra pose with given displacements, loops and held poses hidden and shown
// over frames that pass and frames that do not, and a damaged pose set (no keys, stride 0) under scales of
// 0, not a number, below 0 and huge, with clocks and cross-fades set from outside.
void GearPerformerPoseSeeds(const FSeedFolder& seeds)
{
    using namespace GearPerformerPosesOperation;
    struct FSeed
    {
        const char* Name;
        FGearPerformerPosesInput Input;
    };
    std::vector<FSeed> made;
    const auto entry = [](std::uint8_t kind, float scale)
    {
        FGearPerformerPosesEntry e;
        e.Kind = kind;
        e.Y = -20 * 65536;
        e.Scale = scale;
        return e;
    };
    const auto frame = [](FBytes& out, bool passed, const std::vector<FBytes>& operations)
    {
        out.push_back(passed ? 1 : 0);
        out.push_back(static_cast<std::uint8_t>(operations.size()));
        for (const FBytes& operation : operations)
            out.insert(out.end(), operation.begin(), operation.end());
    };
    const auto op = [](std::uint8_t target, std::uint32_t operation, std::vector<std::uint32_t> longs = {},
                       std::vector<std::uint8_t> bytes = {})
    {
        FBytes out{target, static_cast<std::uint8_t>(operation)};
        out.insert(out.end(), bytes.begin(), bytes.end());
        for (const std::uint32_t value : longs)
            AppendU32Le(out, value);
        return out;
    };
    const auto bits = [](float value) { return std::bit_cast<std::uint32_t>(value); };

    {
        FGearPerformerPosesInput walk;
        walk.Entries = {entry(2, 1.0f)};
        walk.Entries[0].ScrollX = 1;
        for (int i = 0; i < 12; ++i)
            frame(walk.Frames, true,
                  i % 4 == 3
                      ? std::vector<FBytes>{op(0, Move, {4u << 16, 0, 1u << 16}), op(0, Facing, {}, {0, 8})}
                      : std::vector<FBytes>{op(0, Move, {4u << 16, 0, 0})});
        made.push_back({"walk.bin", walk});
    }
    {
        FGearPerformerPosesInput run;
        run.Gear = 2 | 4;
        run.Entries = {entry(1, 1.5f), entry(6, 0.5f)};
        const std::uint8_t kinds[] = {3, 3, 2, 2, 1, 3};
        for (int i = 0; i < 12; ++i)
            frame(run.Frames, true,
                  {op(0, Kind, {}, {kinds[i % 6]}),
                   op(0, Displacement, {bits(i % 3 == 2 ? 300.0f : 10.0f), bits(-2.0f)}, {1})});
        made.push_back({"run-by-clock.bin", run});
    }
    {
        FGearPerformerPosesInput loops;
        loops.Gear = 1 | 4;
        loops.Entries = {entry(5, 1.0f), entry(6, 1.0f), entry(4, 2.0f)};
        for (int i = 0; i < 10; ++i)
            frame(loops.Frames, i % 3 != 1,
                  {op(static_cast<std::uint8_t>(i % 3), Drawn, {}, {static_cast<std::uint8_t>(i % 4)}),
                   op(2, Kind, {}, {static_cast<std::uint8_t>(i % 7)})});
        made.push_back({"loops-and-hiding.bin", loops});
    }
    {
        FGearPerformerPosesInput damaged;
        damaged.Damage = 0x0F;
        damaged.Stride = 0.0f;
        damaged.Entries = {entry(2, 0.0f), entry(3, std::numeric_limits<float>::quiet_NaN()), entry(5, -1.0f),
                           entry(6, 1e30f)};
        for (FGearPerformerPosesEntry& e : damaged.Entries)
            e.ScrollZ = -3;
        for (int i = 0; i < 8; ++i)
        {
            FBytes clock =
                op(static_cast<std::uint8_t>((i + 1) % 4), Clock, {i % 2 == 0 ? 0x7FFFFFFFu : 0x80000000u});
            clock.push_back(i % 2 == 0 ? 100 : 0xF0); // a cross-fade of 100 frames, or of -16
            frame(damaged.Frames, true,
                  {op(static_cast<std::uint8_t>(i % 4), Move, {0x7FFF0000u, 0, 0x80000000u}), clock,
                   op(static_cast<std::uint8_t>((i + 2) % 4), Scale, {bits(i % 2 == 0 ? 1e-30f : 3.0f)})});
        }
        made.push_back({"damaged.bin", damaged});
    }
    for (const FSeed& seed : made)
    {
        const FBytes bytes = WriteGearPerformerPosesInput(seed.Input);
        if (seeds.Accepts(ReadGearPerformerPosesInput(bytes.data(), bytes.size()) == seed.Input, seed.Name))
            seeds.Write("fuzz_gear_performer_poses", seed.Name, bytes);
    }
}

// Two game frames of a menu picture drawn between them: screen-space and camera-space polygons matched by
// id (one jumped beyond the distance), textured quads with glyph codes, a line, a polyline, rectangles
// after a draw mode, an unbounded backdrop and button pictures, with the match map of the two lists; and
// one frame alone in the whole area, clipped to a range with its marked primitives shifted.
void ScreenDrawListSeeds(const FSeedFolder& seeds)
{
    const auto frame = [](std::int16_t step, std::int16_t yaw)
    {
        FPacketFrame made;
        made.Camera = {{0, yaw, 0}, {0, -40, 600}};
        FGpuPacket backdrop = Support::MakePolygonPacket(
            0x38, {Support::PacketVertex(0, 0, 0, 0, {20, 20, 60}), Support::PacketVertex(320, 0),
                   Support::PacketVertex(0, 224), Support::PacketVertex(320, 224, 0, 0, {0, 0, 0})});
        backdrop.FullScreen = 1;
        made.Packets.push_back(backdrop);
        made.Packets.push_back(Support::MakeDrawModePacket(0x0000'0225));
        FGpuPacket glyph = Support::WithTexture(
            Support::MakePolygonPacket(
                0x2C,
                {Support::PacketVertex(40 + step, 30, 16, 0), Support::PacketVertex(56 + step, 30, 0, 0),
                 Support::PacketVertex(40 + step, 46, 16, 16), Support::PacketVertex(56 + step, 46, 0, 16)},
                1),
            0x0105, 0x7C10);
        glyph.GlyphCode = 16;
        made.Packets.push_back(glyph);
        made.Packets.push_back(Support::MakePolygonPacket(0x26,
                                                          {Support::PacketVertex(100, 100, 8, 8),
                                                           Support::PacketVertex(100 + 30 * step, 104, 24, 8),
                                                           Support::PacketVertex(100, 120, 8, 24)},
                                                          2));
        made.Packets.push_back(Support::MakeCameraPolygonPacket(
            0x20, GpuSpace::Camera, {{-50, 0, 0}, {50, 0, 0}, {0, -80, static_cast<std::int16_t>(10 * step)}},
            3));
        made.Packets.push_back(
            Support::MakeCameraPolygonPacket(0x24, 2, {{0, 0, 0}, {32, 0, 0}, {0, 32, -600}}, 4));
        made.Packets.push_back(
            Support::MakeLinePacket(200, 60, 120, 60, {255, 255, 255}, GpuCode::SemiTransparent));
        made.Packets.push_back(Support::MakePolylinePacket(
            {Support::PacketVertex(10, 200), Support::PacketVertex(60, 180), Support::PacketVertex(60, 220)},
            3));
        made.Packets.push_back(
            Support::WithTexture(Support::MakeRectanglePacket(0x64, 250, 20, 48, 16, 0, 64), 0, 0x4020));
        made.Packets.push_back(Support::MakeRectanglePacket(0x62, 250, 40, 48, 8));
        FButtonPictureRecord button;
        button.Entry = 2;
        button.X = 4;
        button.Width = 16;
        button.Button = EPadButton::Cross;
        button.SecondEntry = 3;
        button.OwnerValue = 9;
        made.ButtonPictures = {button};
        return made;
    };

    FScreenDrawListFuzzInput blend;
    blend.MaxInterpolationDistance = 16.0f;
    blend.Fraction = 0.5f;
    blend.XShift = 3;
    blend.Previous = frame(0, 4000);
    blend.Current = frame(4, 100);
    FScreenDrawListBuilder builder;
    builder.MaxInterpolationDistance = blend.MaxInterpolationDistance;
    std::vector<FScreenPrimitive> older;
    std::vector<FScreenPrimitive> newer;
    BuildScreenDrawList(builder, *blend.Previous, nullptr, blend.Fraction, older);
    BuildScreenDrawList(builder, blend.Current, &*blend.Previous, blend.Fraction, newer);
    std::vector<FIdIndex> scratch;
    MatchScreenPrimitivesById(older, newer, blend.MatchMap, scratch);

    FScreenDrawListFuzzInput alone;
    alone.WholeArea = true;
    alone.SkipMarked = true;
    alone.First = 1;
    alone.End = 6;
    alone.XShift = -2;
    alone.Current = frame(0, 0);

    const std::pair<const char*, const FScreenDrawListFuzzInput*> inputs[] = {{"two-frames.bin", &blend},
                                                                              {"one-frame.bin", &alone}};
    for (const auto& [name, input] : inputs)
    {
        const FBytes bytes = WriteScreenDrawListFuzzInput(*input);
        const FScreenDrawListFuzzInput back = ReadScreenDrawListFuzzInput(bytes.data(), bytes.size());
        std::vector<FScreenPrimitive> list;
        BuildScreenDrawList(builder, back.Current, back.Previous ? &*back.Previous : nullptr, back.Fraction,
                            list);
        if (seeds.Accepts(WriteScreenDrawListFuzzInput(back) == bytes && list.size() == 10 &&
                              builder.GlyphCodes.size() == 1 && builder.ButtonPictures.size() == 1,
                          name))
            seeds.Write("fuzz_screen_draw_list", name, bytes);
    }
}

// Button pictures (fuzz_button_pictures): two lines of help text with a button on each and two on the
// first line's quad, the d-pad, a group end and a shift end, with the match map and the split; glyph
// codes of a mask, a named picture, a sheet picture and a sheet frame, in keyboard pictures; and the face
// buttons' diamond of packets exchanged for a controller whose right button says "A".
void ButtonPictureSeeds(const FSeedFolder& seeds)
{
    const auto quad = [](float x0, float x1, float y0)
    {
        FScreenPrimitive primitive;
        primitive.VertexCount = 4;
        primitive.Textured = 1;
        const float xs[4] = {x0, x1, x0, x1};
        for (std::size_t i = 0; i < 4; ++i)
        {
            primitive.Vertices[i].X = xs[i];
            primitive.Vertices[i].Y = y0 + (i >= 2 ? 12.0f : 0.0f);
            primitive.Vertices[i].U = xs[i] - x0;
            primitive.Vertices[i].V = i >= 2 ? 12.0f : 0.0f;
        }
        return primitive;
    };
    const auto record = [](std::int32_t entry, std::int16_t x, EPadButton button, std::uint8_t directional,
                           std::int32_t groupEnd, std::int32_t shiftEnd)
    {
        FButtonPictureRecord made;
        made.Entry = entry;
        made.X = x;
        made.Width = 12;
        made.Button = button;
        made.Directional = directional;
        made.SecondEntry = groupEnd;
        made.OwnerValue = shiftEnd;
        return made;
    };
    const auto name = [](EGlyphStyle style, const char* text) { return FSettingsRowItem{style, "", text}; };

    FButtonPicturesFuzzInput lines;
    lines.Counter = 3;
    lines.Style.Revision = 5;
    for (const auto& [button, text] : std::initializer_list<std::pair<int, const char*>>{
             {4, "W"}, {5, "D"}, {6, "S"}, {7, "A"}, {13, "Backspace"}, {14, "Enter"}, {15, "Q"}})
        lines.Style.Buttons[static_cast<std::size_t>(button)] = name(EGlyphStyle::Keyboard, text);
    lines.Primitives = {quad(10, 110, 20), quad(110, 150, 20), quad(10, 110, 40), quad(110, 150, 40),
                        quad(200, 224, 60)};
    lines.Records = {record(0, 20, EPadButton::Cross, 0, 2, 0), record(0, 60, EPadButton::Circle, 0, 2, 0),
                     record(2, 40, EPadButton::Cross, 1, 4, 5)};
    lines.GlyphCodes = {{4, 0x20, 0}, {4, 0x04, 1}, {1, 256, 0}, {3, 512, 0}, {2, 0x10, 2}};
    lines.NamedPictures = {name(EGlyphStyle::Xbox, "Y")};
    FSheetPicture picture;
    picture.Width = 8;
    picture.Height = 4;
    picture.Texels = ButtonPicturesFuzz::PictureTexels(8, 4);
    lines.Sheet.AddPicture(std::move(picture));
    std::vector<FSheetPart> parts(2);
    parts[1].U = 40;
    parts[1].Width = 16;
    parts[1].Height = 16;
    parts[1].PageX = 640;
    lines.Sheet.SetFrame(251, parts);
    lines.IndexMap = std::vector<std::int32_t>{0, 1, 2, 3, 4};

    FButtonPicturesFuzzInput faces;
    for (const auto& [button, text] :
         std::initializer_list<std::pair<int, const char*>>{{12, "Y"}, {13, "B"}, {14, "A"}, {15, "X"}})
        faces.Style.Buttons[static_cast<std::size_t>(button)] = name(EGlyphStyle::Nintendo, text);
    const auto face = [](std::int16_t x, std::int16_t y, std::uint16_t tag)
    {
        FGpuPacket packet;
        packet.Code = 0x2C;
        packet.FaceButtonTag = tag;
        packet.GlyphCode = static_cast<std::int16_t>(tag);
        for (std::size_t i = 0; i < 4; ++i)
        {
            packet.Vertices[i].X = static_cast<std::int16_t>(x + (i % 2 == 1 ? 16 : 0));
            packet.Vertices[i].Y = static_cast<std::int16_t>(y + (i >= 2 ? 16 : 0));
        }
        return packet;
    };
    faces.Packets = {face(100, 40, 0x80), face(130, 70, 0x40), face(100, 100, 0x20), face(70, 70, 0x10)};
    faces.Primitives = {quad(100, 116, 100)};
    faces.GlyphCodes = {{0, 0x40, 0}};

    const std::pair<const char*, const FButtonPicturesFuzzInput*> inputs[] = {{"two-lines.bin", &lines},
                                                                              {"face-buttons.bin", &faces}};
    for (const auto& [file, input] : inputs)
    {
        const FBytes bytes = WriteButtonPicturesFuzzInput(*input);
        const FButtonPicturesFuzzInput back = ReadButtonPicturesFuzzInput(bytes.data(), bytes.size());
        if (seeds.Accepts(WriteButtonPicturesFuzzInput(back) == bytes &&
                              back.Primitives.size() == input->Primitives.size() &&
                              back.Records.size() == input->Records.size() &&
                              back.Packets.size() == input->Packets.size() &&
                              back.Style.Buttons == input->Style.Buttons,
                          file))
            seeds.Write("fuzz_button_pictures", file, bytes);
    }
}

// The field's scene arrays (fuzz_field_scene): the scene fixture's scenery and frame continued from the
// frame before it; with sprites, particle quads and model polygons (one of each naming what is not there)
// beside a culled part whose seam opens; with the screen wave, the backdrop, a scrolled and a morphed
// part; with the gear pieces, their triangles and a part stretched in a wide view.
FFieldSceneFuzzInput SceneFixtureInput(const Support::FSceneFixtureGears* gears)
{
    FFieldSceneFuzzInput input;
    input.Fraction = 0.5f;
    input.Scenery = Support::MakeSceneFixtureScenery();
    if (gears != nullptr)
    {
        input.GearHash = Support::SceneFixtureGearHash;
        input.GearParts.push_back(*gears->Part);
        input.GearLitParts.push_back(*gears->Lit);
        for (const FModelPiece& piece : gears->Pieces)
            input.Pieces.push_back({.SlotId = piece.SlotId,
                                    .Part = static_cast<std::uint8_t>(piece.Part != nullptr ? 0 : 0xFF),
                                    .Lit = static_cast<std::uint8_t>(piece.Piece != nullptr ? 0 : 0xFF),
                                    .HalfWidth = piece.HalfWidth,
                                    .HalfDepth = piece.HalfDepth,
                                    .FirstPrimitive = piece.FirstPrimitive,
                                    .PrimitiveCount = piece.PrimitiveCount,
                                    .HighRows = piece.HighRows});
    }
    input.Current = Support::MakeSceneFixtureFrame(input.Scenery, 2, gears);
    FFieldFrameBuffer& previous =
        input.Previous.emplace(Support::MakeSceneFixtureFrame(input.Scenery, 1, gears));
    // The parts a little to the left the frame before.
    for (std::size_t part = 0; part < previous.SceneryOutput.PartViews.size(); ++part)
    {
        previous.SceneryOutput.PartViews[part].FloatView.Translation[0] -= 4.0f;
        previous.SceneryOutput.PartPositions[part].X -= 4;
    }
    return input;
}

// A stage of the test writers with a fogged band, a horizon plane and a plain band among its layers, and
// three frames looking at it; and a scene model object holding one packet of every kind the battle draws.
void BattleStageSeeds(const FSeedFolder& seeds)
{
    const FBytes model = Support::BuildStageModelFile(Support::MakeTestStageModelSpec(3));
    Support::FStageRecordSpec spec = Support::MakeTestStageRecordSpec(3);
    FStageLayer fogged;
    fogged.L = {0, -400, 3000, 0};
    fogged.W = {320, 0, 64, 32, StageLayerColouredPicture, 0, 480, 0, 8, 16, 64, 1000};
    FStageLayer plane;
    plane.L = {0, -1400, 20000, 0};
    plane.W = {320, 256, 32, 1250, StageLayerHorizonPlane, 0, 481, 1000, 64, 128, 0, 0};
    FStageLayer plain = fogged;
    plain.W[4] = StageLayerPicture;
    Support::WriteStageLayer(spec.FixedPart, 0, fogged);
    Support::WriteStageLayer(spec.FixedPart, 1, plane);
    Support::WriteStageLayer(spec.FixedPart, 2, plain);
    Support::WriteStageI16(spec.FixedPart, 1104, 300);
    Support::WriteStageI16(spec.FixedPart, 1108, 16);
    Support::WriteStageColour(spec.FixedPart, 1112, {90, 150, 230});
    Support::WriteStageColour(spec.FixedPart, 1116, {240, 150, 60});
    Support::WriteStageColour(spec.FixedPart, 1120, {30, 70, 40});
    const FBytes record = Support::BuildStageRecordFile(spec);
    if (!seeds.Accepts(ReadBattleStageModel(model).HasValue() && ReadBattleStageRecord(record).HasValue(),
                       "fuzz_battle_stage_graphics/stage"))
        return;

    FBytes input;
    AppendU16Le(input, static_cast<std::uint16_t>(model.size()));
    for (const std::uint32_t value : {0u, 5u, 12u, 13u, 3u})
        AppendU32Le(input, value);
    const std::array<std::array<std::int16_t, 6>, 3> views = {
        {{0, -600, -2000, 0, -600, 0}, {-1500, -800, -1500, 0, -900, 0}, {0, -400, -1500, 0, -1000, 0}}};
    for (const std::array<std::int16_t, 6>& view : views)
    {
        for (const std::int16_t value : view)
            AppendU16Le(input, static_cast<std::uint16_t>(value));
        for (std::size_t entry = 0; entry < 9; ++entry)
            AppendU16Le(input, entry % 4 == 0 ? 4096 : 0);
        for (const std::uint32_t value : {0u, 600u, 2000u})
            AppendU32Le(input, value);
        AppendU16Le(input, 300);
    }
    input.insert(input.end(), model.begin(), model.end());
    input.insert(input.end(), record.begin(), record.end());
    seeds.Write("fuzz_battle_stage_graphics", "stage", input);

    Support::FModelObjectSpec object;
    object.EntryAt = 8;
    for (std::int16_t v = 0; v < 8; ++v)
        object.Vertices.push_back(
            {static_cast<std::int16_t>(100 * v), static_cast<std::int16_t>(-50 * v), 0});
    object.Normals = {{4096, 0, 0}, {0, -4096, 0}, {0, 0, 4096}};
    for (const std::uint32_t selector : {0u, 8u, 4u, 12u, 16u, 20u, 24u, 28u, 256u, 264u, 260u, 268u, 276u})
    {
        Support::FModelPacketSpec packet = Support::MakeModelPacket(selector);
        for (std::size_t k = 0; k < 4; ++k)
        {
            packet.Vertices[k] = static_cast<std::uint16_t>((selector / 4 + k) % 8);
            packet.Colours[k] = {200, static_cast<std::uint8_t>(40 * k), 30};
            packet.Texels[k] = {static_cast<std::uint8_t>(16 * k), static_cast<std::uint8_t>(8 * k)};
        }
        packet.Normals = {0, 1, 2};
        packet.Texpage = 0x0115;
        packet.Clut = 0x7A00;
        object.Packets.push_back(packet);
    }
    const FBytes objectBytes = Support::WriteBattleModelObject(object).Bytes;
    FBattleModelObject read;
    if (seeds.Accepts(ReadBattleModel(read, objectBytes, object.EntryAt), "fuzz_battle_model_object/objects"))
        seeds.Write("fuzz_battle_model_object", "objects", objectBytes);
}

// The fixture's event program files as chunks behind the flag that puts the portrait table's chunk at its
// place, then a request of every kind on the fixture's tables.
void BattleEventProgramSeeds(const FSeedFolder& seeds)
{
    const Support::FEventProgramDisc files = Support::MakeEventProgramDisc();
    const FBytes table(files.Program->begin() + EventPortraitTableAt, files.Program->end());
    Support::FGameDiscBuilder builder;
    Support::PlaceEventProgramDisc(builder, files);
    const TResult<Support::FOpenedGameDisc> disc = Support::OpenGameDisc(builder);
    if (!seeds.Accepts(disc && ReadBattleEventProgram(disc->Disc, disc->Index, Support::MakeEventVoiceSets()),
                       "fuzz_battle_event_program/program"))
        return;

    FBytes input = {1};
    for (const FBytes* chunk : {&table, &*files.Objects, &*files.EffectSet})
    {
        AppendU32Le(input, static_cast<std::uint32_t>(chunk->size()));
        input.insert(input.end(), chunk->begin(), chunk->end());
    }
    AppendU16Le(input, 200); // voice set 0's base as the fixture's
    const std::array<std::array<std::uint32_t, 3>, 6> requests = {
        {{0, 8 + 4, 1}, {1, 8 + 3, 0}, {2, 8 + 8, 5}, {2, 8 + 2, 1}, {3, 8 + 0, 0}, {3, 8 + 1, 0}}};
    for (const std::array<std::uint32_t, 3>& request : requests)
    {
        input.push_back(static_cast<std::uint8_t>(request[0]));
        AppendU32Le(input, request[1]);
        AppendU32Le(input, request[2]);
    }
    seeds.Write("fuzz_battle_event_program", "program", input);
}

// The sprite actors running a sequence that starts a trail and an anchor link, sets speeds, turns, aims,
// watches its distance, loops through a call and a counted loop, and ends; all seven sprites target the
// next, the first four stand in the target list, and performance 1 is current.
void SpriteActorSeeds(const FSeedFolder& seeds)
{
    FBytes input;
    AppendU16Le(input, 0);     // the floor's height
    AppendU32Le(input, 12345); // the seed
    for (std::uint16_t slot = 0; slot < 11; ++slot)
    {
        AppendU16Le(input, static_cast<std::uint16_t>(64 * slot));
        AppendU16Le(input, 32);
        input.insert(input.end(),
                     {0, static_cast<std::uint8_t>(slot == 4 ? 9 : 1), static_cast<std::uint8_t>(slot % 8)});
    }
    input.insert(input.end(), {1, 129, 1, 1}); // performance 1, sound set 1, the cry bank, object answers
    AppendU16Le(input, 100);
    AppendU16Le(input, 200);
    AppendU32Le(input, 4096); // the camera's full distance
    AppendU16Le(input, 2048); // its last distance
    for (std::uint8_t sprite = 0; sprite < 7; ++sprite)
    {
        input.insert(input.end(), {static_cast<std::uint8_t>((sprite + 1) % 7), 15});
        for (const std::uint16_t word : {std::uint16_t{512}, std::uint16_t{0}, std::uint16_t{256}})
            AppendU16Le(input, word);
        for (std::uint8_t work = 0; work < 16; ++work)
            input.push_back(static_cast<std::uint8_t>(work + 2));
        for (const std::uint32_t value : {0x10000u, 0u, 0x8000u, 0x800u, 0x20000u})
            AppendU32Le(input, value);
        AppendU32Le(input, 1); // parts of kind 1
        AppendU16Le(input, 0);
    }
    input.push_back(4);
    for (std::uint8_t target = 0; target < 12; ++target)
        input.push_back(target);
    AppendU16Le(input, 0x000F);
    input.insert(input.end(), {4, 6, 0, 0, 0}); // the data table

    Support::FActorAssembler program;
    program.Sub(1, {0x80})
        .Sub(3, {0x00})
        .Op(0x8B)
        .Label("loop")
        .Sub(40, {2})
        .Sub(9)
        .Sub(28)
        .Op(0x31)
        .ToLabel(0xE2, "call")
        .ToLabel(0xFB, "watched", {8})
        .Sub(64, {3})
        .Op(0x32)
        .ToLabel(0xF8, "loop", {0x87})
        .Label("watched")
        .Op(0x89)
        .Op(0x86)
        .Op(0x87)
        .Op(0x80)
        .Label("call")
        .Op(0x9F)
        .Op(0x85);
    const FBytes sequence = program.Finish();
    input.insert(input.end(), sequence.begin(), sequence.end());
    seeds.Write("fuzz_battle_sprite_actors", "trails-links-loops", input);
}

// A model of thirteen packets of every kind the battle draws, all facing the camera, as a lit sprite's
// instance: placed on both frame parities, its primitives filled into part records (one index past the
// model) and drawn as a scene model, and marked; then two consecutive snapshots with two groups of one
// code, model transform records, bone, shadow and cloth records, backdrop quads and bands, HUD packets
// with and without an id and a fade, blended halfway.
void BattleSceneInstanceSeeds(const FSeedFolder& seeds)
{
    const Support::FModelObjectSpec object = Support::MakeEveryKindSquareModel();
    const FBytes model = Support::WriteBattleModelObject(object).Bytes;
    FBattleModelObject read;
    if (!seeds.Accepts(ReadBattleModel(read, model, object.EntryAt), "fuzz_battle_scene_instances/model"))
        return;

    FBytes input;
    const auto put16 = [&input](std::int32_t v) { AppendU16Le(input, static_cast<std::uint16_t>(v)); };
    const auto put32 = [&input](std::int64_t v) { AppendU32Le(input, static_cast<std::uint32_t>(v)); };
    // A rotation about y (its cosine and sine in 4.12) and a translation.
    const auto transform =
        [&](std::int32_t cos, std::int32_t sin, std::int32_t x, std::int32_t y, std::int32_t z)
    {
        for (const std::int32_t m : {cos, 0, sin, 0, 4096, 0, -sin, 0, cos})
            put16(m);
        put32(x);
        put32(y);
        put32(z);
    };
    const auto vector = [&](std::int32_t x, std::int32_t y, std::int32_t z)
    {
        put16(x);
        put16(y);
        put16(z);
    };

    put16(static_cast<std::int32_t>(model.size()));
    input.insert(input.end(), model.begin(), model.end());
    // The sprite has its model.
    input.push_back(1);
    put16(static_cast<std::int32_t>(object.EntryAt));
    // The sprite: 100 above the origin, own light (build flag bit 1), blend bits 2, identity 7.
    put32(0);
    put32(-65536 * 100);
    put32(0);
    put32(2 << 5);
    put32(2);
    put16(4);
    vector(256, 512, 0);
    vector(4096, 4096, 4096);
    vector(3000, 2500, 2000);
    vector(10, -20, 30);
    input.push_back(0x2C);
    put32(7);
    // The geometry: the 320 x 240 screen's centre, projection 300, the depth factors; a light and ambient.
    put32(160 << 16);
    put32(120 << 16);
    put16(300);
    put16(0x155);
    put16(0x100);
    transform(4096, 0, 0, 0, 0);
    transform(4096, 0, 0, 0, 0);
    for (int c = 0; c < 3; ++c)
        put32(1024);
    // The camera 2,000 before the origin; the light override on.
    transform(4096, 0, 0, 0, 2000);
    input.push_back(1);
    transform(2896, 2896, 0, 0, 0);
    transform(4096, 0, 0, 0, 0);
    for (int c = 0; c < 3; ++c)
        put32(512);

    const auto place = [&](std::int32_t identity, std::uint8_t screenFixed)
    {
        input.push_back(0);
        transform(2896, 2896, 0, -100, 0);
        put32(identity);
        input.push_back(screenFixed);
    };
    const auto fill = [&](std::int32_t primitive)
    {
        input.push_back(2);
        put32(primitive);
        vector(0, 512, 1024);
        put32(65536 * 10);
        put32(0);
        put32(-65536 * 10);
    };
    // Ten operations.
    input.push_back(10);
    place(7, 0);
    fill(2);
    fill(8);
    // Past the model's primitives.
    fill(13);
    // The filled parts as a scene model.
    input.push_back(3);
    transform(4096, 0, 50, 0, 0);
    put32(0x1234);
    input.push_back(0);
    input.push_back(3);
    // The frame parity.
    input.push_back(4);
    put32(1);
    place(7, 1);
    // Record 0's index set to 0, then the mark.
    input.push_back(1);
    put16(0);
    put16(0);
    fill(12);
    // A light record of identity 9.
    input.push_back(5);
    input.push_back(0);
    put32(9);

    for (const std::int32_t frame : {0, 1})
    {
        put32(41 + frame);
        transform(4096, 0, 0, 0, 2000 + 40 * frame);
        vector(0, -300, -2000 + 40 * frame);
        vector(0, -300, 0);
        put32(160);
        put32(120);
        put32(300);
        // Fog.
        input.insert(input.end(), {1, 40, 60, 80});
        // Fade.
        input.insert(input.end(), {1, 255, 128, 0, static_cast<std::uint8_t>(64 + 64 * frame)});
        // Backdrop quads.
        input.push_back(2);
        for (std::int32_t q = 0; q < 2; ++q)
        {
            input.push_back(0);
            put16(q);
            for (std::int32_t k = 0; k < 4; ++k)
            {
                put16(100 * q + 50 * (k & 1) + 10 * frame);
                put16(40 * (k >> 1));
            }
        }
        for (std::int32_t band = 0; band < 2; ++band)
        {
            input.push_back(1);
            put16(320 - 64 * band);
            input.push_back(0);
            put32(300 * frame + 10);
            put32(120);
            put32(200);
            put32(band);
        }
        // Groups: two of one code and kind.
        input.push_back(3);
        for (const std::int32_t code : {21, 21, 22})
        {
            put32(code);
            input.push_back(9);
            vector(100 * code - 2100 + 30 * frame, 0, 0);
        }
        // Sprite quads.
        input.push_back(1);
        transform(4096, 0, 0, 0, 2000);
        put32(1);
        // Triangles.
        input.push_back(1);
        transform(4096, 0, 5, 0, 2000);
        // Its group past the groups.
        put32(7);
        // Model transform records.
        input.push_back(2);
        transform(2896, 2896, 0, 0, 2000);
        put16(2);
        transform(4096, 0, 0, 0, 2000);
        put16(40);
        // HUD packets: one without an id.
        input.push_back(2);
        input.insert(input.end(), {0x2C, 0, 0x2C, 5});
        // Draw order: the fade and two past their lists.
        input.push_back(3);
        for (const std::array<std::uint32_t, 3>& entry :
             {std::array<std::uint32_t, 3>{2, 0, 2}, {9, 100, 50}, {0, 3, 4000}})
        {
            input.push_back(static_cast<std::uint8_t>(entry[0]));
            put32(entry[1]);
            put32(entry[2]);
        }
        // The objects' lists.
        input.push_back(1);
        // Bone records.
        input.push_back(2);
        for (std::int32_t bone = 0; bone < 2; ++bone)
        {
            transform(4096, 0, 200 * bone + 20 * frame, -300, 2000);
            input.push_back(3);
            put16(bone + 1);
        }
        // A shadow.
        input.push_back(1);
        transform(4096, 0, 0, 0, 2000);
        input.push_back(3);
        // Cloth triangles, the second's ids only in the current frame.
        input.push_back(2);
        for (std::int32_t t = 0; t < 2; ++t)
        {
            for (std::int32_t k = 0; k < 3; ++k)
                vector(50 * k + 5 * frame, 100 * t, 0);
            for (std::int32_t k = 0; k < 3; ++k)
                input.push_back(static_cast<std::uint8_t>(1 + k + 3 * t + 10 * t * frame));
        }
    }
    // The fraction, a half.
    put16(32768);
    seeds.Write("fuzz_battle_scene_instances", "instances-and-blend", input);
}

// A scene whose model entry three enemies show (slot bytes 0), and runs of uploads, copies and reads of
// video memory across its wrap.
void SceneModelAndVramSeeds(const FSeedFolder& seeds)
{
    Support::FSceneGraphicsSpec scene;
    scene.Entries.push_back({.Data = Support::MakeBuildableGearMotionPack(1),
                             .Images = Support::MakeBuildableGearModelPack(1),
                             .ModelFlag = 1});
    const FBytes graphics = Support::BuildSceneGraphics(scene);
    FBytes input = {255, 255, 255, 0, 0, 0, 255, 255, 255, 255, 255};
    AppendU16Le(input, 320);
    input.insert(input.end(), graphics.begin(), graphics.end());
    if (seeds.Accepts(ParseBattleSceneGraphics(graphics).HasValue(), "fuzz_scene_model_entry/three-enemies"))
        seeds.Write("fuzz_scene_model_entry", "three-enemies", input);

    FBytes vram;
    AppendU16Le(vram, 0x1234);
    const auto rect =
        [&vram](std::uint8_t kind, std::int16_t x, std::int16_t y, std::int16_t w, std::int16_t h)
    {
        vram.push_back(kind);
        vram.push_back(0); // small sizes
        for (const std::int16_t v : {x, y, w, h})
            AppendU16Le(vram, static_cast<std::uint16_t>(v));
    };
    rect(0, 1020, 510, 8, 4); // an upload across both wraps
    AppendU16Le(vram, 0x7FFF);
    vram.push_back(0);
    rect(2, 1020, 510, 8, 4); // copied to (5, 6)
    AppendU16Le(vram, 5);
    AppendU16Le(vram, 6);
    vram.insert(vram.end(), 8, 0);
    rect(1, 1020, 510, 8, 4); // read back
    vram.insert(vram.end(), 8, 0);
    rect(3, 0, 0, 320, 224); // a read notice
    seeds.Write("fuzz_vram_rects", "wrapping-copy", vram);
}

void FieldSceneSeeds(const FSeedFolder& seeds)
{
    const Support::FSceneFixtureGears fixtureGears = Support::MakeSceneFixtureGears();

    FFieldSceneFuzzInput fixture = SceneFixtureInput(nullptr);

    FFieldSceneFuzzInput sprites = SceneFixtureInput(nullptr);
    sprites.Settings = {FieldSorting::PerPixel, FieldFilter::Bilinear, FieldFilter::Upscaled,
                        FieldAntiAliasing::Msaa};
    for (FFieldFrameBuffer* frame : {&sprites.Current, &*sprites.Previous})
    {
        const std::int32_t step = frame == &sprites.Current ? 0 : -4;
        frame->SpriteInstances = {Support::MakeSceneFixtureAnchor(8, {step, 0, 800}, false),
                                  Support::MakeSceneFixtureAnchor(15, {50 + step, 0, 900}, true)};
        frame->SpriteParts = {Support::MakeSceneFixtureSprite(0, {0, 0, 0}, 30),
                              Support::MakeSceneFixtureSprite(1, {0, 0, 0}, 31),
                              Support::MakeSceneFixtureSprite(5, {0, 0, 0}, 32)};
        frame->SpriteParts[1].Quad.Colour |= 1u << 25;
        frame->ParticleQuads = {Support::MakeSceneFixtureParticleQuad(
            0x20000, frame == &sprites.Current ? 10 : 11, {10 + step, 10, 700},
            frame == &sprites.Current ? std::array<std::uint8_t, 3>{100, 100, 100}
                                      : std::array<std::uint8_t, 3>{60, 80, 100})};
        frame->SpriteModelOutput.Objects = {Support::MakeSceneFixtureModelObject({step, 50, 600})};
        frame->SpriteModelOutput.Primitives = {Support::MakeSceneFixtureModelPolygon(0, 0x1000, 13),
                                               Support::MakeSceneFixtureModelPolygon(0, 0x1001, 6),
                                               Support::MakeSceneFixtureModelPolygon(3, 0x1002, 13)};
        frame->SpriteModelOutput.Primitives[1].ShadingFlags = 0x02;
        for (std::uint32_t index = 0; index < 3; ++index)
        {
            frame->DrawOrder.push_back({index, DrawOrderKind::SpritePart, 0});
            frame->DrawOrder.push_back({index, DrawOrderKind::SpriteModelQuad, 0});
        }
        frame->DrawOrder.push_back({0, DrawOrderKind::ParticleQuad, 0});
        frame->DrawOrder.push_back({9, DrawOrderKind::SpritePart, 0});
        frame->DrawOrder.push_back({0, 7, 0});
    }
    sprites.Current.SceneryOutput.PartViews[1].Culled = 1;

    FFieldSceneFuzzInput wave = SceneFixtureInput(nullptr);
    wave.Settings.Sorting = FieldSorting::SceneryToo;
    wave.Fraction = 0.25f;
    for (FFieldFrameBuffer* frame : {&wave.Current, &*wave.Previous})
    {
        const bool current = frame == &wave.Current;
        Support::SetSceneFixtureWave(*frame, current ? 2 : 0, current ? 1 : 0, 56);
        frame->BackdropBand = Support::MakeSceneFixtureBackdrop();
        frame->BackdropBand.Scroll = current ? 80 : 76;
        frame->DrawOrder.insert(frame->DrawOrder.begin(), {0, DrawOrderKind::Backdrop, 0});
        frame->SceneryOutput.PolygonDraws[2].Depth = 1;
        frame->SceneryOutput.TextureScrolls = {{.Part = 0, .Du = 3, .Dv = -2}};
        frame->SceneryOutput.Morphs = {{.Part = 1, .Count = 3, .First = 0}};
        const std::int16_t lift = current ? 2 : 0;
        frame->SceneryOutput.MorphVertices = {
            {0, lift, 0}, {20, lift, 0}, {0, static_cast<std::int16_t>(20 + lift), 0}};
    }

    FFieldSceneFuzzInput gears = SceneFixtureInput(&fixtureGears);
    gears.Settings.AntiAliasing = FieldAntiAliasing::Supersampling;
    gears.Scenery.Parts[1].ScreenSurface = 1;
    for (FFieldFrameBuffer* frame : {&gears.Current, &*gears.Previous})
    {
        const std::int16_t step = frame == &gears.Current ? 0 : -2;
        FClothTransformEntry attached;
        attached.SlotId = 0;
        attached.FloatTransform.Translation = {0.0f, -20.0f, 500.0f};
        frame->GearModels.ClothTransforms = {attached};
        frame->GearModels.ClothTriangles = {Support::MakeSceneFixtureClothTriangle(
            0, {0x10001, 0x10002, 0x10003},
            {FShortVector{step, 0, 0}, FShortVector{static_cast<std::int16_t>(10 + step), 0, 0},
             FShortVector{step, 10, 0}})};
        frame->DrawOrder.push_back({0, DrawOrderKind::GearModel, ModelDrawKind::Primitive});
        frame->DrawOrder.push_back({1, DrawOrderKind::GearModel, ModelDrawKind::Primitive});
        frame->DrawOrder.push_back({0, DrawOrderKind::GearModel, ModelDrawKind::ClothTriangle});
    }

    // Each seed read back builds what it is for, every triangle in range.
    const auto fixtureBuilt = [](const FFieldSceneFrame& frame, bool accepted)
    { return accepted && frame.Order.size() == 12 && frame.DroppedTriangles == 0; };
    const auto spritesBuilt = [](const FFieldSceneFrame& frame, bool accepted)
    {
        return accepted && frame.DroppedTriangles == 0 && frame.SpriteCorners.size() == 3 &&
               frame.SpriteCorners[0] >= 0 && frame.SpriteCorners[1] >= 0 && frame.SpriteCorners[2] == -1 &&
               frame.ModelPolygonCorners.size() == 3 && frame.ModelPolygonCorners[0] >= 0 &&
               frame.ModelPolygonCorners[1] >= 0 && frame.ModelPolygonCorners[2] == -1 &&
               frame.ReplacedStatic.at(0) >= 0;
    };
    const auto waveBuilt = [](const FFieldSceneFrame& frame, bool accepted)
    {
        return accepted && frame.DroppedTriangles == 0 && frame.HasWave && frame.WaveGrid.size() == 6 * 280 &&
               frame.WideWaveGrid.size() == 6 * 56 && frame.WaveBeforePasses > 0 &&
               static_cast<std::size_t>(frame.WaveBeforePasses) < frame.DrawPasses.size() &&
               frame.BackdropCornerCount > 0 && frame.ReplacedStatic.at(0) >= 0 &&
               frame.ReplacedStatic.at(2) >= 0;
    };
    const auto gearsBuilt = [](const FFieldSceneFrame& frame, bool accepted)
    {
        return accepted && frame.DroppedTriangles == 0 && frame.GearsMatch && frame.WideViewActive &&
               frame.CornerAnchors.size() == frame.DynamicCorners.size() && !frame.DynamicCorners.empty();
    };
    using FBuilt = bool (*)(const FFieldSceneFrame&, bool);
    const std::tuple<const char*, const FFieldSceneFuzzInput*, FBuilt> inputs[] = {
        {"fixture-frame.bin", &fixture, fixtureBuilt},
        {"sprites-and-quads.bin", &sprites, spritesBuilt},
        {"wave.bin", &wave, waveBuilt},
        {"gears.bin", &gears, gearsBuilt}};
    for (const auto& [name, input, built] : inputs)
    {
        const FBytes bytes = WriteFieldSceneFuzzInput(*input);
        const FFieldSceneFuzzInput back = ReadFieldSceneFuzzInput(bytes.data(), bytes.size());
        FFieldSceneStatic scene;
        BuildFieldSceneFuzzStatic(back, scene);
        FFieldSceneFrame frame;
        const bool accepted = BuildFieldSceneFuzzFrame(back, scene, frame, nullptr);
        if (seeds.Accepts(WriteFieldSceneFuzzInput(back) == bytes && built(frame, accepted), name))
            seeds.Write("fuzz_field_scene", name, bytes);
    }
}

// The menu data's targets over the menu-data fixture: its archive, game data file and table region of the
// menu program (fuzz_menu_archive's three parts); each module at its minimum with its tables' bytes and
// the program's save places (fuzz_menu_modules); the sheet edits' fixture sheet, tables and pictures with
// each catalogue flag (fuzz_menu_sheet_edits); the save icon's TIM and the persona's dialogue face.
void AppendLong(FBytes& out, std::size_t value)
{
    for (int k = 0; k < 4; ++k)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * k)));
}

void MenuSeeds(const FSeedFolder& seeds)
{
    const Support::FMenuDataFixture fixture;
    const FBytes archive = fixture.BuildArchive();
    const FBytes gameData = fixture.BuildGameData();
    const FBytes& program = *fixture.MenuProgram;
    constexpr std::size_t TablesAt = 149192;
    {
        FBytes input;
        AppendLong(input, archive.size());
        input.insert(input.end(), archive.begin(), archive.end());
        AppendLong(input, gameData.size());
        input.insert(input.end(), gameData.begin(), gameData.end());
        input.insert(input.end(), program.begin() + TablesAt,
                     program.begin() + static_cast<std::ptrdiff_t>(MenuModuleMinimum::MenuProgram));
        FBytes laid(MenuModuleMinimum::MenuProgram, 0);
        std::copy(program.begin() + TablesAt, program.begin() + MenuModuleMinimum::MenuProgram,
                  laid.begin() + TablesAt);
        if (seeds.Accepts(
                ReadMenuArchive(archive, laid, Support::MenuFixtureFontColours(), gameData).HasValue(),
                "menu-archive.bin"))
            seeds.Write("fuzz_menu_archive", "menu-archive.bin", input);
    }

    // Reader k, a length of its minimum (the delta's low byte 128), the module from its first table.
    const std::array<std::tuple<std::uint8_t, const FBytes*, std::size_t, const char*>, 6> modules = {{
        {0, &program, TablesAt, "menu-program.bin"},
        {1, &*fixture.MemberChange, 24992, "member-change.bin"},
        {2, &*fixture.EnterName, EnterNameTableOffset, "enter-name.bin"},
        {3, &*fixture.Shop, 53076, "shop.bin"},
        {4, &*fixture.GearShop, 72064, "gear-shop.bin"},
        {5, &program, MenuFiles::SaveLocationKeysAt, "save-places.bin"},
    }};
    for (const auto& [reader, module, from, name] : modules)
    {
        FBytes input = {reader, 128, 0};
        input.insert(input.end(), module->begin() + static_cast<std::ptrdiff_t>(from), module->end());
        const bool read = reader == 5 ? ReadSaveLocationNames(program).size() == MenuFiles::SaveLocationCount
                                      : module->size() >= from;
        if (seeds.Accepts(read, name))
            seeds.Write("fuzz_menu_modules", name, input);
    }

    // The sheet's length and bytes, the tables, the flags and the pictures (place, size less one, words).
    const FBytes sheet = Support::BuildMenuSheetFile();
    const FMenuModuleTables tables = Support::MakeMenuSheetTables();
    for (const std::uint8_t flags : {0, 1, 2, 4})
    {
        FBytes input;
        AppendLong(input, sheet.size());
        input.insert(input.end(), sheet.begin(), sheet.end());
        input.insert(input.end(), tables.Bytes.begin(), tables.Bytes.end());
        input.push_back(flags);
        for (const FVramImage& image : Support::MakeMenuImages())
        {
            for (const std::uint16_t value : {image.X, image.Y})
            {
                input.push_back(static_cast<std::uint8_t>(value));
                input.push_back(static_cast<std::uint8_t>(value >> 8));
            }
            input.push_back(static_cast<std::uint8_t>(image.Width - 1));
            input.push_back(static_cast<std::uint8_t>(image.Height - 1));
            for (const std::uint16_t unit : image.Units)
            {
                input.push_back(static_cast<std::uint8_t>(unit));
                input.push_back(static_cast<std::uint8_t>(unit >> 8));
            }
        }
        const std::string name = "sheet-flags-" + std::to_string(flags) + ".bin";
        if (seeds.Accepts(FSpriteSheet::Parse(sheet).HasValue(), name))
            seeds.Write("fuzz_menu_sheet_edits", name, input);
    }

    const FBytes icon = Support::MakeSaveIconTim(Support::SaveIconFixtureColours());
    if (seeds.Accepts(DecodeSaveIcon(icon).HasValue(), "save-icon.tim"))
        seeds.Write("fuzz_save_icon", "save-icon.tim", icon);
    if (fixture.PersonaFace && seeds.Accepts(LoadPersonaFaceLarge(*fixture.PersonaFace).HasValue() &&
                                                 LoadPersonaFaceSmall(*fixture.PersonaFace).HasValue(),
                                             "persona-face.tim"))
        seeds.Write("fuzz_persona_face", "persona-face.tim", *fixture.PersonaFace);

    // The main Menu in mode 0 over the bench's party: the list opens, the cursor goes down and up, and
    // Cross closes the menu.
    {
        const Support::FMenuHarness harness;
        const FByteSpan record = harness.Record.State.Record();
        FBytes input(record.begin(), record.end());
        input.push_back(0);
        const auto hold = [&input](std::size_t frames, std::uint16_t buttons)
        {
            for (std::size_t k = 0; k < frames; ++k)
            {
                input.push_back(static_cast<std::uint8_t>(buttons));
                input.push_back(static_cast<std::uint8_t>(buttons >> 8));
            }
        };
        hold(60, 0);
        hold(1, 0x4000);
        hold(8, 0);
        hold(1, 0x1000);
        hold(8, 0);
        hold(1, 0x0040);
        hold(80, 0);
        seeds.Write("fuzz_main_menu", "mode-zero.bin", input);
    }

    // The member screens over the bench's party: each screen opens on slot 0 with short command tables,
    // the cursor goes down, Circle, Cross, and Cross leaves.
    for (std::uint8_t screen = 0; screen < 8; ++screen)
    {
        const Support::FMenuHarness harness;
        FBytes input{screen, 0};
        const auto table = [&input](std::size_t length, std::uint8_t fill)
        {
            input.push_back(static_cast<std::uint8_t>(length));
            input.push_back(static_cast<std::uint8_t>(length >> 8));
            for (std::size_t k = 0; k < length; ++k)
                input.push_back(static_cast<std::uint8_t>(fill + k));
        };
        table(1000, 1);
        table(1600, 3);
        table(200, 5);
        table(600, 0);
        const FByteSpan record = harness.Record.State.Record();
        input.insert(input.end(), record.begin(), record.end());
        const auto hold = [&input](std::size_t frames, std::uint16_t buttons)
        {
            for (std::size_t k = 0; k < frames; ++k)
            {
                input.push_back(static_cast<std::uint8_t>(buttons));
                input.push_back(static_cast<std::uint8_t>(buttons >> 8));
            }
        };
        hold(20, 0);
        hold(1, 0x4000);
        hold(4, 0);
        hold(1, 0x0020);
        hold(8, 0);
        hold(1, 0x4000);
        hold(4, 0);
        hold(1, 0x0040);
        hold(8, 0);
        hold(1, 0x0040);
        hold(30, 0);
        seeds.Write("fuzz_member_screens", "screen-" + std::to_string(screen) + ".bin", input);
    }

    // The Member Change and the Enter Name menu over the bench's party with a short name entry table and a
    // small grid: the Member Change picks a party card and a list card and leaves; the Enter Name menu
    // moves along the grid, enters two characters, takes one back and confirms with Start.
    for (std::uint8_t choice = 0; choice < 3; ++choice)
    {
        const Support::FMenuHarness harness;
        FBytes input{choice, 2, 4};
        const auto table = [&input](std::size_t length, std::uint8_t fill)
        {
            input.push_back(static_cast<std::uint8_t>(length));
            input.push_back(static_cast<std::uint8_t>(length >> 8));
            for (std::size_t k = 0; k < length; ++k)
                input.push_back(static_cast<std::uint8_t>(fill + k % 40));
        };
        table(70, 1);
        table(220, 16);
        for (std::size_t k = 0; k < 432; ++k)
            input.push_back(static_cast<std::uint8_t>(k % 4 == 0 ? 16 + k % 200 : 0));
        input.insert(input.end(), {3, 0, 1, 2});
        const FByteSpan record = harness.Record.State.Record();
        input.insert(input.end(), record.begin(), record.end());
        const auto hold = [&input](std::size_t frames, std::uint16_t buttons)
        {
            for (std::size_t k = 0; k < frames; ++k)
            {
                input.push_back(static_cast<std::uint8_t>(buttons));
                input.push_back(static_cast<std::uint8_t>(buttons >> 8));
            }
        };
        hold(40, 0);
        hold(1, 0x0020);
        hold(4, 0);
        hold(1, 0x4000);
        hold(4, 0);
        hold(1, 0x0020);
        hold(8, 0);
        hold(1, 0x8000);
        hold(4, 0);
        hold(1, 0x0020);
        hold(4, 0);
        hold(1, 0x0040);
        hold(4, 0);
        hold(1, choice == 0 ? 0x0040 : 0x0800);
        hold(60, 0);
        seeds.Write("fuzz_member_change_and_names", "menu-" + std::to_string(choice) + ".bin", input);
    }

    // The Shop over the bench's party with 5,000 in money, two weapons, an accessory and two items in
    // stock and some held: Buy takes two of the first weapon and pays (Left to Yes, Circle), then Sell
    // (Down on the top choice) sells one held item and the menu leaves with Cross.
    for (std::uint8_t switches = 0; switches < 4; switches += 3)
    {
        Support::FMenuHarness harness;
        SetGold(harness.Record.State, 5000);
        Support::SetStateItem(harness.Record.State, 0, 0, 1, 12);
        Support::SetStateItem(harness.Record.State, 1, 0, 2, 1);
        FBytes input{0, switches};
        const auto table = [&input](const FBytes& bytes)
        {
            input.push_back(static_cast<std::uint8_t>(bytes.size()));
            input.push_back(static_cast<std::uint8_t>(bytes.size() >> 8));
            input.insert(input.end(), bytes.begin(), bytes.end());
        };
        FBytes stock(92, 0);
        stock[0] = 1;
        stock[1] = 2;
        stock[30] = 1;
        stock[60] = 1;
        stock[61] = 2;
        table(stock);
        const auto records = [](std::size_t priceAt)
        {
            FBytes bytes(16 * 8, 0);
            for (std::size_t n = 1; n < 8; ++n)
            {
                bytes[16 * n] = 0x07;
                bytes[16 * n + priceAt] = static_cast<std::uint8_t>(10 * n);
                bytes[16 * n + 8] = static_cast<std::uint8_t>(n);
                bytes[16 * n + 12] = static_cast<std::uint8_t>(2 * n);
            }
            return bytes;
        };
        table(records(4));
        table(records(2));
        table(records(2));
        const FByteSpan record = harness.Record.State.Record();
        input.insert(input.end(), record.begin(), record.end());
        const auto hold = [&input](std::size_t frames, std::uint16_t buttons)
        {
            for (std::size_t k = 0; k < frames; ++k)
            {
                input.push_back(static_cast<std::uint8_t>(buttons));
                input.push_back(static_cast<std::uint8_t>(buttons >> 8));
            }
        };
        hold(30, 0);
        hold(1, 0x0020);
        hold(40, 0);
        hold(1, 0x2000);
        hold(3, 0);
        hold(1, 0x2000);
        hold(3, 0);
        hold(1, 0x0020);
        hold(20, 0);
        hold(1, 0x8000);
        hold(3, 0);
        hold(1, 0x0020);
        hold(40, 0);
        hold(1, 0x4000);
        hold(3, 0);
        hold(1, 0x0020);
        hold(30, 0);
        hold(1, 0x0020);
        hold(40, 0);
        hold(1, 0x2000);
        hold(3, 0);
        hold(1, 0x0040);
        hold(20, 0);
        hold(1, 0x0040);
        hold(20, 0);
        hold(1, 0x0040);
        hold(60, 0);
        seeds.Write("fuzz_shop", "shop-" + std::to_string(switches) + ".bin", input);
    }
}

// The gear shop's seeds: a shop over the bench's party with two parts of every type in stock, which every
// gear may take, parts and weapons held, money and a worn gear 0, and four visits through the pads:
// buying a part, selling a held one, fitting an armor to the shown gear and refuelling it after switching
// the shown gear with R1 and L1. Each reads back to its tables and state and runs to its end without an
// error, having traded (the money changed) and written only what the shop may.
struct FGearShopSeed
{
    const char* Name;
    std::uint8_t Switches;
    std::vector<std::pair<std::size_t, std::uint16_t>> Pads; // (frames of nothing before, buttons)
};

// The menu data's tables the seeds bring: the stock of shop 0 and the five part tables.
struct FGearShopSeedTables
{
    FBytes Stock;
    std::array<FBytes, GearPartType::Count> Parts; // by part type
};

FGearShopSeedTables GearShopSeedTables()
{
    // Per type: the record's size, where its 32-bit gear mask and its 16-bit price lie, and where the
    // type's stock list lies in the shop's block.
    constexpr std::array<std::size_t, GearPartType::Count> RecordBytes{20, 24, 16, 28, 20};
    constexpr std::array<std::size_t, GearPartType::Count> MaskAt{0, 0, 0, 0, 4};
    constexpr std::array<std::size_t, GearPartType::Count> PriceAt{4, 10, 10, 4, 8};
    constexpr std::array<std::size_t, GearPartType::Count> StockAt{20, 0, 40, 80, 60};
    constexpr std::size_t Records = 8;
    FGearShopSeedTables tables;
    tables.Stock.assign(GearShopStockBlockBytes, 0);
    for (std::uint8_t type = 0; type < GearPartType::Count; ++type)
    {
        tables.Stock[StockAt[type]] = 1;
        tables.Stock[StockAt[type] + 1] = 2;
        FBytes& table = tables.Parts[type];
        table.assign(RecordBytes[type] * Records, 0);
        for (std::size_t part = 1; part < Records; ++part)
        {
            const FMutableByteSpan record = FMutableByteSpan(table).subspan(RecordBytes[type] * part);
            static_cast<void>(WriteU32Le(record, MaskAt[type], 0xFFFFFFFF));
            static_cast<void>(
                WriteU16Le(record, PriceAt[type], static_cast<std::uint16_t>(100 * part + 10 * type)));
        }
    }
    return tables;
}

bool ReadsBackGearShopSeed(FByteSpan input, const FGearShopSeedTables& tables, const FGameState& state)
{
    FMenuData* data = EditableFuzzMenuData();
    if (data == nullptr)
        return false;
    FFuzzReader reader{input.data(), input.size()};
    Support::FMenuHarness harness;
    FMenuRequest request;
    request.Kind = MenuKind::GearShop;
    request.ArgumentA = ReadGearShopFuzzInput(reader, *data, harness);
    FGearShopTables bench;
    Support::SetGearShopTestTables(bench);
    bool gears = true;
    for (std::size_t g = 0; g < data->GearShopGears.size(); ++g)
        gears = gears && data->GearShopGears[g] == GearShopFuzzBaseGear(g);
    if (!gears || harness.Record.State != state || data->GearShopTables != bench ||
        data->GearShopStock != tables.Stock || data->GearParts.B != tables.Parts[GearPartType::Armor] ||
        data->GearParts.A != tables.Parts[GearPartType::Frame] ||
        data->GearParts.C != tables.Parts[GearPartType::Engine] ||
        data->GearParts.D != tables.Parts[GearPartType::Part] ||
        data->GameDataFile43 != tables.Parts[GearPartType::Weapon])
        return false;
    harness.Open(request);
    for (std::size_t frame = 0; frame < GearShopFuzzFrames; ++frame)
    {
        const Support::FMenuFrameRecord step = harness.StepFrame();
        if (step.Error)
            return false;
        if (!step.Running)
            return GetGold(harness.Record.State) != GetGold(state) &&
                   OnlyGearShopFieldsChanged(state, harness.Record.State);
    }
    return false;
}

void GearShopSeeds(const FSeedFolder& seeds)
{
    // The game pad word's buttons.
    constexpr std::uint16_t Circle = 0x0020;
    constexpr std::uint16_t Cross = 0x0040;
    constexpr std::uint16_t Up = 0x1000;
    constexpr std::uint16_t Down = 0x4000;
    constexpr std::uint16_t Left = 0x8000;
    constexpr std::uint16_t Right = 0x2000;
    constexpr std::uint16_t R1 = 0x0008;
    constexpr std::uint16_t L1 = 0x0004;
    // The top menu opens on Buy; Down goes to Sell, Up to the gear's service (its second level on Refuel,
    // Down towards the engine, the frame and the armor). In a list Right adds one of the row to the
    // trade; a question's pointer starts on No, Left moves it to Yes.
    const std::vector<FGearShopSeed> visits = {
        {"buy-part",
         3,
         {{40, Circle},
          {8, Circle},
          {60, Down},
          {6, Circle},
          {10, Right},
          {6, Circle},
          {20, Left},
          {6, Circle}}},
        {"sell-part",
         3,
         {{40, Down}, {6, Circle}, {8, Circle}, {60, Right}, {6, Circle}, {20, Left}, {6, Circle}}},
        {"fit-armor",
         0,
         {{40, Up},
          {6, Circle},
          {8, Down},
          {4, Down},
          {4, Down},
          {6, Circle},
          {60, Circle},
          {20, Left},
          {6, Circle}}},
        {"refuel",
         3,
         {{40, R1}, {50, L1}, {50, Up}, {6, Circle}, {8, Circle}, {60, Circle}, {20, Left}, {6, Circle}}},
    };
    const FBytes baseState = GearShopFuzzStateValues(Support::FMenuHarness().Record.State);
    const FGearShopSeedTables tables = GearShopSeedTables();
    for (const FGearShopSeed& visit : visits)
    {
        Support::FMenuHarness harness;
        FGameState& state = harness.Record.State;
        Support::SetStateItem(state, GearShopListOfType(GearPartType::Part), 0, 2, 3);
        Support::SetStateItem(state, GearShopListOfType(GearPartType::Weapon), 0, 1, 1);
        SetGold(state, 5000);
        const FMutableByteSpan gear =
            state.Record().subspan(StateLayout::GearRecords, StateLayout::GearRecordBytes);
        static_cast<void>(WriteU16Le(gear, StateLayout::GearCurrent16, 10));
        static_cast<void>(WriteU16Le(gear, StateLayout::GearMaximum16, 100));
        static_cast<void>(WriteU32Le(gear, StateLayout::GearCurrent32, 50));
        static_cast<void>(WriteU32Le(gear, StateLayout::GearMaximum32, 200));

        FBytes input{0, visit.Switches};
        input.resize(input.size() + GearShopFuzzGearBytes * GearShopEntryCount, 0);
        const auto table = [&input](const FBytes& bytes)
        {
            input.push_back(static_cast<std::uint8_t>(bytes.size()));
            input.push_back(static_cast<std::uint8_t>(bytes.size() >> 8));
            input.insert(input.end(), bytes.begin(), bytes.end());
        };
        table({});
        table(tables.Stock);
        table(tables.Parts[GearPartType::Frame]);
        table(tables.Parts[GearPartType::Armor]);
        table(tables.Parts[GearPartType::Engine]);
        table(tables.Parts[GearPartType::Part]);
        table(tables.Parts[GearPartType::Weapon]);
        FBytes changes = GearShopFuzzStateValues(state);
        for (std::size_t k = 0; k < changes.size() && k < baseState.size(); ++k)
            changes[k] = static_cast<std::uint8_t>(changes[k] ^ baseState[k]);
        // The gear records come last: the changes end after the last one that differs.
        while (!changes.empty() && changes.back() == 0)
            changes.pop_back();
        table(changes);
        const auto hold = [&input](std::size_t frames, std::uint16_t buttons)
        {
            for (std::size_t k = 0; k < frames; ++k)
            {
                input.push_back(static_cast<std::uint8_t>(buttons));
                input.push_back(static_cast<std::uint8_t>(buttons >> 8));
            }
        };
        for (const auto& [before, buttons] : visit.Pads)
        {
            hold(before, 0);
            hold(1, buttons);
        }
        // Cross backs out of every screen and the menus, and leaves.
        for (int k = 0; k < 8; ++k)
        {
            hold(12, 0);
            hold(1, Cross);
        }
        hold(40, 0);
        const std::string name = std::string(visit.Name) + ".bin";
        if (seeds.Accepts(ReadsBackGearShopSeed(input, tables, state), "fuzz_gear_shop/" + name))
            seeds.Write("fuzz_gear_shop", name, input);
    }
}

} // namespace
} // namespace Varnoth

int main(int argc, char** argv)
{
    using namespace Varnoth;
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s <seed folder>\n", argv[0]);
        return 2;
    }
    const FSeedFolder seeds(argv[1]);
    PaletteRecolourSeeds(seeds);
    PartyLookSeeds(seeds);
    DetailedPilotSeeds(seeds);
    PlayerCameraSeeds(seeds);
    TouchAndKeysSeeds(seeds);
    GlyphNameSeeds(seeds);
    SettingsSeeds(seeds);
    IsoSeeds(seeds);
    PpfSeeds(seeds);
    ChdTrackSeeds(seeds);
    WaveSeeds(seeds);
    ChdImageSeeds(seeds);
    ChdCodecSeeds(seeds);
    CueSheetSeeds(seeds);
    BootExecutableSeeds(seeds);
    LzssSeeds(seeds);
    TimSeeds(seeds);
    FrameBitstreamSeeds(seeds);
    FieldScriptSeeds(seeds);
    ScriptToolSeeds(seeds);
    BattleSeeds(seeds);
    GearSeeds(seeds);
    GearRecordSeeds(seeds);
    GearPerformerSeeds(seeds);
    GearScriptSeeds(seeds);
    WalkmeshSeeds(seeds);
    FieldMovementSeeds(seeds);
    FieldCameraSeeds(seeds);
    EncounterScheduleSeeds(seeds);
    FieldScriptRunSeeds(seeds);
    FieldMapSeeds(seeds);
    FieldMapImageSeeds(seeds);
    PartySpriteSeeds(seeds);
    SoundObjectSeeds(seeds);
    SaveStateSeeds(seeds);
    FieldReturnSeeds(seeds);
    SpriteSectionSeeds(seeds);
    FieldSpritesSeeds(seeds);
    SceneryModelSeeds(seeds);
    ScenerySeamSeeds(seeds);
    ChildModelSeeds(seeds);
    SkyboxRegionSeeds(seeds);
    FieldSystemImageSeeds(seeds);
    FieldImageSeeds(seeds);
    VramRequestSeeds(seeds);
    FieldLayerSeeds(seeds);
    FieldParticleSeeds(seeds);
    DrawOrderSeeds(seeds);
    AttachedModelAndMoonGlowSeeds(seeds);
    FieldGearSeeds(seeds);
    ModelDrawListSeeds(seeds);
    GearPerformerPrepareSeeds(seeds);
    GearPerformerPoseSeeds(seeds);
    ScreenDrawListSeeds(seeds);
    ButtonPictureSeeds(seeds);
    FieldSceneSeeds(seeds);
    BattleStageSeeds(seeds);
    BattleEventProgramSeeds(seeds);
    SceneModelAndVramSeeds(seeds);
    SpriteActorSeeds(seeds);
    BattleSceneInstanceSeeds(seeds);
    MenuSeeds(seeds);
    GearShopSeeds(seeds);
    return seeds.Failed() ? 1 : 0;
}
