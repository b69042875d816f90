#pragma once

// The texture export: the disc texture catalogue walked one job per step, each job's pictures written into
// a folder named after the job below the textures folder's "original" (unnamed pictures as PNG files named
// by content key, named groups as texture sheets), a texture that several jobs use written once and
// hard-linked into the later jobs' folders, and at the end "index.tsv" listing every (texture, job) pair.
//
// Every file goes through WriteTexturePng or WriteIndex: written under its name with ".partial" appended,
// then published without replacing anything (only the index replaces its older self); a path that leaves
// the textures folder or passes through a symbolic link is refused.

#include "core/base/Result.h"
#include "core/disc/DiscFileIndex.h"
#include "core/disc/Iso9660.h"
#include "core/graphics/DiscTextureCatalogue.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Varnoth
{

// The 16 lower-case hexadecimal digits of the key and ".png".
std::string TexturePngName(std::uint64_t key);

// Whether the entry at the path is itself a symbolic link (a missing entry is not).
bool IsSymbolicLink(const std::filesystem::path& path);

// Writes an 8-bit RGBA PNG of width x height texels at the path through its ".partial" sibling, never
// replacing a file. With folderReady false the path's folder is created first and the path must lie
// inside `root` (canonical) with no link on the way; with folderReady true the path and its ".partial"
// must not be links. True when the file is on disk, also when it was there already or another writer put
// it there meanwhile. Logs its failures at Warning.
bool WriteTexturePng(const std::filesystem::path& path, const std::filesystem::path& root,
                     std::span<const std::uint8_t> rgba, std::int32_t width, std::int32_t height,
                     bool folderReady);

// One picture of a named group: its content key and the catalogue's picture.
struct FExportSheetPicture
{
    std::uint64_t Key = 0;
    const FDiscTexture* Picture = nullptr;
};

class FTextureExportJob
{
  public:
    // Errors: "Cannot create the texture export's folder.", "Cannot resolve the texture folder.".
    static TResult<std::unique_ptr<FTextureExportJob>> Create(const FIso9660& disc,
                                                              const FDiscFileIndex& index,
                                                              const std::filesystem::path& texturesFolder,
                                                              FTextureCatalogueReaders readers);

    // One catalogue job: true when the export has finished (the index written), false when more follow,
    // or the error that ends the export.
    TResult<bool> Step();

    // The export folder joined with the job's KeyName.
    std::filesystem::path JobFolder(std::size_t job) const;
    bool WriteIndex();
    bool WriteSheet(const std::filesystem::path& basePath, std::span<const FExportSheetPicture> pictures);

    const FDiscTextureCatalogue& GetCatalogue() const noexcept { return *Catalogue; }
    // Catalogue jobs done, of the job count.
    std::size_t Progress() const noexcept { return Catalogue->NextJobNumber(); }
    std::size_t JobCount() const noexcept { return Catalogue->JobCount(); }
    bool IsDone() const noexcept { return Done; }
    const std::filesystem::path& GetExportFolder() const noexcept { return ExportFolder; }

  private:
    FTextureExportJob(const FIso9660& disc, const FDiscFileIndex& index, std::filesystem::path exportFolder);

    // The copies the worker reads while the game goes on; the catalogue refers to them.
    std::unique_ptr<FIso9660> Disc;
    std::unique_ptr<FDiscFileIndex> FileIndex;
    std::unique_ptr<FDiscTextureCatalogue> Catalogue;
    std::filesystem::path ExportFolder; // the textures folder joined with "original"
    std::filesystem::path Root;         // the textures folder, canonical
    std::unordered_map<std::uint64_t, std::uint32_t> WrittenKeys; // key -> job whose folder holds the file
    bool Done = false;
};

// The body of the worker task of one export step.
TResult<bool> ExportTexturesJob(FTextureExportJob& job);

} // namespace Varnoth
