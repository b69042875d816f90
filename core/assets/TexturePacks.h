#pragma once

// Texture packs: pictures in the textures folder drawn in place of the game's textures. This is the
// process-wide pack state: the switches the asset settings hand over, the scan of the folder into lookup
// tables, and the keys of the textures a capture already wrote into "original". Two layouts are read:
//   - the system's own: one PNG per texture named after its 64-bit content key (16 hexadecimal digits at
//     the end of the name), and texture sheets (a PNG with a ".tsv" index beside it);
//   - the outside emulators' layout: pictures named "<texel CRC>-<palette CRC>" in hexadecimal (png, jpg,
//     jpeg, bmp or tga), matched and composed by the replacement pictures.
// "original" directly in the textures folder is the export's and capture's, not a pack; names beginning
// with "." are hidden everywhere. The state is the game thread's; the picture jobs get copies of what
// they read and share only the picture cache.

#include "core/assets/TextureSheet.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace Varnoth
{

class FTexturePackPictureCache;

struct FTexturePackSheet
{
    std::filesystem::path PngPath;
    FTextureSheet Index;
};

// Where a key lies among the sheets: the sheet's number in Sheets and the picture's in its index.
struct FSheetEntryPlace
{
    std::size_t Sheet = 0;
    std::size_t Entry = 0;

    friend bool operator==(const FSheetEntryPlace&, const FSheetEntryPlace&) = default;
};

struct FBeetlePicturePlace
{
    std::filesystem::path Path;
    std::int32_t Depth = 0; // the "/" between the textures folder and the file name

    friend bool operator==(const FBeetlePicturePlace&, const FBeetlePicturePlace&) = default;
};

struct FTexturePackTables
{
    std::filesystem::path CanonicalFolder;
    std::unordered_map<std::uint64_t, std::filesystem::path> Pictures;
    std::vector<std::shared_ptr<const FTexturePackSheet>> Sheets;
    std::unordered_map<std::uint64_t, FSheetEntryPlace> SheetEntries;
    // The key's high 32 bits are the name's first number, the low 32 bits its second.
    std::unordered_map<std::uint64_t, FBeetlePicturePlace> BeetlePictures;
    std::uint8_t KindMask = 0xFF;
    std::shared_ptr<FTexturePackPictureCache> PictureCache;
    std::unordered_set<std::uint64_t> PicturesInUse; // Beetle keys already logged as in use

    // Whether a key names an own-layout picture: a single picture, else a sheet entry.
    bool HasPackPicture(std::uint64_t key) const;
};

struct FTexturePackState
{
    std::filesystem::path TexturesFolder;  // as handed over, no trailing "/"
    std::filesystem::path CanonicalFolder; // MakeCanonicalPath of it; empty when it does not resolve
    bool PacksOn = false;                  // "assets.external"
    bool CaptureOn = false;                // "assets.capture_textures"
    std::uint8_t KindMask = 0xFF;          // bit 0 always set, bits 1-6 the six pack switches
    std::uint64_t Generation = 0;          // moves on every change of the configuration
    FTexturePackTables Tables;
    std::unordered_set<std::uint64_t> OriginalKeys; // keys of the PNGs below "original"
};

// The process's state, its tables empty (with an empty picture cache) at start. Game thread only.
FTexturePackState& GetTexturePackState();

// Hands over the textures folder and the three settings. When any differs from the stored ones (the
// folder compared without regard to ASCII case), waits for every job that reads the tables, then stores
// them, moves the generation on, empties the picture table and scans the folder again (or empties the
// tables when the packs are off) and the captured originals (or empties them when capture is off).
void ConfigureTexturePacks(std::filesystem::path folder, bool packsOn, bool captureOn, std::uint8_t kindMask);

// Empties every table and gives them a new, empty picture cache (the old one lives on while jobs hold it).
void ResetTexturePackTables(FTexturePackTables& tables);

// Fills the own-layout tables from the folder (skipping the subfolder `skipName` directly inside it), logs
// what was found, then scans the outside layout.
void ScanTexturePacks(FTexturePackTables& tables, const std::filesystem::path& folder,
                      const std::filesystem::path& canonicalFolder, std::string_view skipName);
void ScanBeetleTexturePacks(FTexturePackTables& tables, const std::filesystem::path& folder,
                            std::string_view skipName);

// The keys of the PNGs below the textures folder's "original", at any depth.
std::unordered_set<std::uint64_t> ScanCapturedOriginals(const std::filesystem::path& texturesFolder);

// The files of the folder itself and of its subfolders at any depth (but the subfolder `skipName` directly
// inside it, compared without regard to ASCII case) whose names match the wildcard ("*.png", "*.*"), hidden
// paths left out, links to folders not entered, sorted without regard to ASCII case.
std::vector<std::filesystem::path> ListTexturePackFiles(const std::filesystem::path& folder,
                                                        std::string_view skipName, std::string_view wildcard);

// Whether an element of the path below the folder begins with ".".
bool IsHiddenPackPath(const std::filesystem::path& folder, const std::filesystem::path& path);

// The order of pack paths: their text compared without regard to the case of ASCII letters.
bool PackPathLess(const std::filesystem::path& a, const std::filesystem::path& b);

} // namespace Varnoth
