#include "core/assets/TextureExport.h"

#include "core/assets/AssetPaths.h"
#include "core/assets/PngImage.h"
#include "core/assets/TextureSheet.h"
#include "core/base/Checksums.h"
#include "core/base/FileHelpers.h"
#include "core/base/Log.h"
#include "core/base/Path.h"
#include "core/base/WorkerPool.h"

#include <atomic>
#include <exception>
#include <string>
#include <system_error>
#include <unordered_map>
#include <utility>

namespace Varnoth
{

namespace
{

std::filesystem::path PartialPath(const std::filesystem::path& path)
{
    std::filesystem::path partial = path;
    partial += ".partial";
    return partial;
}

// A regular file stands at the path (not followed): one the export and capture pass over. A link there is
// left to the writer, which refuses it; a folder or anything else there makes the writing fail.
bool IsWrittenFile(const std::filesystem::path& path)
{
    std::error_code error;
    return std::filesystem::is_regular_file(std::filesystem::symlink_status(path, error));
}

// Writes the bytes into a file made new at the path: what stood there (a stale partial file, or a hard
// link or FIFO planted in the player's folder) is removed, never written through.
bool SaveBytes(const std::filesystem::path& path, std::string_view bytes)
{
    return !WriteNewFile(path, FByteSpan(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}
bool SaveBytes(const std::filesystem::path& path, FByteSpan bytes)
{
    return !WriteNewFile(path, bytes);
}

} // namespace

std::string TexturePngName(std::uint64_t key)
{
    return FormatHex64(key) + ".png";
}

bool IsSymbolicLink(const std::filesystem::path& path)
{
    std::error_code error;
    return std::filesystem::is_symlink(std::filesystem::symlink_status(path, error));
}

bool WriteTexturePng(const std::filesystem::path& path, const std::filesystem::path& root,
                     std::span<const std::uint8_t> rgba, std::int32_t width, std::int32_t height,
                     bool folderReady)
{
    const std::filesystem::path partial = PartialPath(path);
    if (!folderReady)
    {
        // The path is checked before its folder is made, and the folder is made below the canonical root
        // with every existing element checked for links, so that a link planted on the way cannot make
        // the creation land outside the root; the check after the creation catches what changed meanwhile.
        const auto inside = [&]
        { return IsPathInsideFolder(path, root) && IsPathInsideFolder(partial, root); };
        if (!inside())
        {
            LogWarning("Texture path contains a link or leaves its assets folder: " + PathToText(path));
            return false;
        }
        std::error_code error;
        const std::filesystem::path relative =
            std::filesystem::absolute(path, error).lexically_normal().lexically_relative(root);
        if (error || !MakeAssetParentFolder(root, relative))
        {
            LogWarning("Cannot create texture folder: " + PathToText(path.parent_path()));
            return false;
        }
        if (!inside())
        {
            LogWarning("Texture path contains a link or leaves its assets folder: " + PathToText(path));
            return false;
        }
    }
    else if (IsSymbolicLink(path) || IsSymbolicLink(partial))
    {
        LogWarning("Texture path contains a link or leaves its assets folder: " + PathToText(path));
        return false;
    }
    if (IsWrittenFile(path))
        return true;

    TResult<FBytes> png = EncodePng(rgba, width, height);
    if (!png)
        return false;
    bool published = false;
    if (SaveBytes(partial, *png))
    {
        TResult<bool> moved = RenameWithoutReplacing(partial, path);
        published = moved && *moved;
    }
    if (!published)
    {
        std::error_code error;
        std::filesystem::remove(partial, error);
        if (IsWrittenFile(path))
            return true;
        LogWarning("Cannot write texture: " + PathToText(path));
        return false;
    }
    return true;
}

FTextureExportJob::FTextureExportJob(const FIso9660& disc, const FDiscFileIndex& index,
                                     std::filesystem::path exportFolder)
    : Disc(std::make_unique<FIso9660>(disc)), FileIndex(std::make_unique<FDiscFileIndex>(index)),
      ExportFolder(std::move(exportFolder))
{
}

TResult<std::unique_ptr<FTextureExportJob>>
FTextureExportJob::Create(const FIso9660& disc, const FDiscFileIndex& index,
                          const std::filesystem::path& texturesFolder, FTextureCatalogueReaders readers)
{
    // An empty path names no folder; made into "original" it would land in the working folder.
    if (texturesFolder.empty())
        return MakeError("Cannot resolve the texture folder.");
    std::filesystem::path exportFolder = texturesFolder / "original";
    std::error_code error;
    std::filesystem::create_directories(exportFolder, error);
    if (error)
        return MakeError("Cannot create the texture export's folder.");

    std::unique_ptr<FTextureExportJob> job(new FTextureExportJob(disc, index, std::move(exportFolder)));
    job->Catalogue = std::make_unique<FDiscTextureCatalogue>(*job->Disc, *job->FileIndex, std::move(readers));
    job->Root = MakeCanonicalPath(texturesFolder);
    if (job->Root.empty())
        return MakeError("Cannot resolve the texture folder.");
    // Every file is written below the resolved folder: a textures folder reached through a link above it
    // (a linked home folder) would otherwise fail every check against its resolved form.
    job->ExportFolder = job->Root / "original";
    return job;
}

TResult<bool> FTextureExportJob::Step()
{
    if (Done)
        return true;
    const std::size_t job = Catalogue->NextJobNumber();
    if (job >= Catalogue->JobCount())
    {
        if (!WriteIndex())
            return MakeError("Cannot write the texture index.");
        Done = true;
        return true;
    }

    const std::size_t firstEntry = Catalogue->IndexEntries().size();
    TResult<std::vector<FDiscTexture>> stepped = Catalogue->Step();
    if (!stepped)
    {
        LogWarning(JoinText("Texture export passes over ", stepped.ErrorText()));
        return false;
    }
    const std::vector<FDiscTexture>& pictures = *stepped;
    const std::vector<FDiscTextureCatalogue::FIndexEntry>& entries = Catalogue->IndexEntries();
    if (pictures.empty() && entries.size() == firstEntry)
        return false;

    const std::string keyName = Catalogue->KeyName(job);
    const std::filesystem::path folder = JobFolder(job);
    // The folder is made below the canonical root with every existing element checked for links first,
    // so that a link planted on the way cannot carry the creation out of the textures folder.
    const TResult<bool> made =
        MakeAssetParentFolder(Root, std::filesystem::path("original") / TextToPath(keyName) / "x");
    if (!made || !IsPathInsideFolder(folder / ".", Root))
        return MakeError("Cannot use the texture folder of ", keyName, ".");

    // Named pictures form one sheet per name, in the order of each name's first picture.
    std::vector<const FDiscTexture*> unnamed;
    std::vector<std::pair<std::string, std::vector<FExportSheetPicture>>> groups;
    std::unordered_map<std::string, std::size_t> groupOfName;
    for (const FDiscTexture& picture : pictures)
    {
        if (picture.Name.empty())
        {
            unnamed.push_back(&picture);
            continue;
        }
        const auto [place, added] = groupOfName.try_emplace(picture.Name, groups.size());
        if (added)
            groups.emplace_back(picture.Name, std::vector<FExportSheetPicture>{});
        groups[place->second].second.push_back(FExportSheetPicture{picture.Key, &picture});
    }

    std::atomic<bool> failed = false;
    try
    {
        ParallelFor(GetWorkerPool(), unnamed.size(),
                    [&](std::size_t item)
                    {
                        const FDiscTexture& picture = *unnamed[item];
                        const std::filesystem::path path = folder / TexturePngName(picture.Key);
                        if (IsWrittenFile(path))
                            return;
                        if (!WriteTexturePng(path, Root, picture.Pixels, picture.Width, picture.Height, true))
                            failed.exchange(true);
                    });
        for (const auto& [name, members] : groups)
            if (!WriteSheet(folder / TextToPath(name), members))
                failed.exchange(true);
    }
    catch (const std::exception&)
    {
        // Out of memory while encoding or composing: the step's own error ends the export.
        failed.exchange(true);
    }
    if (failed.load())
        return MakeError("Cannot write the textures of ", keyName, ".");

    const std::uint32_t jobNumber = static_cast<std::uint32_t>(job);
    for (const FDiscTexture* picture : unnamed)
        WrittenKeys.try_emplace(picture->Key, jobNumber);
    // A texture that an earlier job wrote as a file of its own is linked into this job's folder.
    for (std::size_t entry = firstEntry; entry < entries.size(); ++entry)
    {
        const auto written = WrittenKeys.find(entries[entry].Key);
        if (written == WrittenKeys.end() || written->second == jobNumber)
            continue;
        const std::string name = TexturePngName(entries[entry].Key);
        const std::filesystem::path link = folder / name;
        if (IsWrittenFile(link))
            continue;
        std::error_code error;
        std::filesystem::create_hard_link(JobFolder(written->second) / name, link, error);
    }
    return false;
}

std::filesystem::path FTextureExportJob::JobFolder(std::size_t job) const
{
    return ExportFolder / TextToPath(Catalogue->KeyName(job));
}

bool FTextureExportJob::WriteIndex()
{
    std::string text = "key\twidth\theight\tfolder\n";
    std::unordered_map<std::uint32_t, std::string> names;
    for (const FDiscTextureCatalogue::FIndexEntry& entry : Catalogue->IndexEntries())
    {
        auto [name, added] = names.try_emplace(entry.Job);
        if (added)
            name->second = Catalogue->KeyName(entry.Job);
        text += JoinText(FormatHex64(entry.Key), '\t', std::int32_t{entry.Width}, '\t',
                         std::int32_t{entry.Height}, '\t', name->second, '\n');
    }

    const std::filesystem::path path = ExportFolder / "index.tsv";
    const std::filesystem::path partial = PartialPath(path);
    if (!IsPathInsideFolder(path, Root) || !IsPathInsideFolder(partial, Root) || IsSymbolicLink(path) ||
        IsSymbolicLink(partial))
        return false;
    if (!SaveBytes(partial, text))
        return false;
    // The one file of the export that replaces its older self.
    std::error_code error;
    std::filesystem::rename(partial, path, error);
    return !error;
}

bool FTextureExportJob::WriteSheet(const std::filesystem::path& basePath,
                                   std::span<const FExportSheetPicture> pictures)
{
    std::vector<FKeyedPicture> keyed;
    keyed.reserve(pictures.size());
    for (const FExportSheetPicture& picture : pictures)
    {
        if (picture.Picture == nullptr)
            continue;
        keyed.emplace_back(picture.Key, FRgbaImage{picture.Picture->Width, picture.Picture->Height,
                                                   picture.Picture->Pixels});
    }
    // More pictures than one sheet holds go on further sheets: the base name, then "-1", "-2", ...
    const std::vector<FTextureSheet> sheets = LayOutTextureSheets(keyed);
    for (std::size_t sheet = 0; sheet < sheets.size(); ++sheet)
    {
        std::filesystem::path base = basePath;
        if (sheet > 0)
            base += JoinText("-", sheet);
        std::filesystem::path png = base;
        png += ".png";
        // The picture decides: a sheet on disk is kept with its index as it is.
        if (IsWrittenFile(png))
            continue;
        const FRgbaImage image = ComposeTextureSheetImage(sheets[sheet], keyed);
        const std::string index = WriteTextureSheetIndex(sheets[sheet]);
        std::filesystem::path tsv = base;
        tsv += ".tsv";
        if (IsSymbolicLink(tsv))
            return false;
        // Written beside and moved over the old index, so that a hard link or FIFO planted under its name
        // is replaced, never written through.
        const std::filesystem::path tsvPartial = PartialPath(tsv);
        if (!SaveBytes(tsvPartial, index))
            return false;
        std::error_code renamed;
        std::filesystem::rename(tsvPartial, tsv, renamed);
        if (renamed)
        {
            std::filesystem::remove(tsvPartial, renamed);
            return false;
        }
        if (!WriteTexturePng(png, Root, image.Pixels, image.Width, image.Height, true))
            return false;
    }
    return true;
}

TResult<bool> ExportTexturesJob(FTextureExportJob& job)
{
    return job.Step();
}

} // namespace Varnoth
