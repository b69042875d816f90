// Writes arbitrary bytes as a texture pack's picture file and runs every picture job over it: the single
// own-layout picture, a texture sheet cut by a small fixed index, the outside-layout load and a
// composition over a small image. None may crash; every picture made holds exactly its pixels, and none
// passes the sizes and budgets the jobs were given.

#include "core/assets/ReplacementPictures.h"
#include "core/base/Path.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

using namespace Varnoth;

namespace
{

namespace fs = std::filesystem;

constexpr std::uint64_t Budget = std::uint64_t{1} << 16;

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

void CheckPicture(const std::shared_ptr<const FReplacementPicture>& picture)
{
    if (!picture)
        return;
    Check(picture->Width >= 1 && picture->Height >= 1);
    Check(picture->Pixels.size() ==
          static_cast<std::uint64_t>(picture->Width) * static_cast<std::uint64_t>(picture->Height) * 4);
}

// One folder for the whole run, in the canonical form the pack tables hold, removed when the fuzzer exits.
struct FPackFolder
{
    fs::path Root;

    FPackFolder()
    {
        std::string pattern = (fs::temp_directory_path() / "varnoth-fuzz-pack-XXXXXX").string();
        Check(mkdtemp(pattern.data()) != nullptr);
        Root = MakeCanonicalPath(pattern);
        Check(!Root.empty());
    }

    ~FPackFolder()
    {
        std::error_code ignored;
        fs::remove_all(Root, ignored);
    }
};

const fs::path& PackRoot()
{
    static const FPackFolder folder;
    return folder.Root;
}

FTexturePackSheet MakeSheet(const fs::path& path)
{
    FTexturePackSheet sheet;
    sheet.PngPath = path;
    sheet.Index.Width = 32;
    sheet.Index.Height = 16;
    sheet.Index.Pictures = {{1, 0, 0, 16, 16}, {2, 16, 0, 8, 8}, {3, 24, 8, 8, 8}, {4, 31, 15, 1, 1}};
    return sheet;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const fs::path& root = PackRoot();
    const fs::path path = root / "picture.png";
    {
        std::ofstream output(path, std::ios::binary | std::ios::trunc);
        output.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        output.close();
        Check(static_cast<bool>(output));
    }

    const FPictureJobResult single = DecodePackPicture(root, path, 1, 16, 16, Budget);
    CheckPicture(single.Picture);
    if (single.Picture)
    {
        Check(!single.Failed && single.Picture->Width <= 256 && single.Picture->Height <= 256);
        Check(static_cast<std::uint64_t>(single.Picture->Width) * single.Picture->Height <= Budget);
    }

    const FTexturePackSheet sheet = MakeSheet(path);
    const FPictureJobResult cut = CutSheetPictures(root, sheet, 1, 16, 16, Budget);
    CheckPicture(cut.Picture);
    // A picture comes only with a job that did not fail; neither a picture nor a failure is a sheet whose
    // stated size passes the budget (its size kept, its key not failed).
    Check(!(cut.Failed && cut.Picture));
    if (!cut.Failed && !cut.Picture)
        Check(static_cast<std::uint64_t>(cut.Width) * static_cast<std::uint64_t>(cut.Height) > Budget);
    Check(cut.Extras.size() <= 3);
    for (const auto& [key, cut] : cut.Extras)
    {
        Check(key != 1 && cut != nullptr);
        CheckPicture(cut);
    }

    CheckPicture(LoadBeetlePicture(root, path));

    FTexturePackPictureCache cache;
    FRgbaImage base;
    base.Width = 4;
    base.Height = 4;
    base.Pixels.assign(4 * 4 * 4, 0x80);
    FBeetleMatch match;
    match.Path = path;
    match.Source.SourceWidth = 2;
    match.Source.SourceHeight = 4;
    match.Source.SourceX = 1;
    match.Source.RegionX = 1;
    match.Source.Width = 3;
    match.Source.Height = 4;
    const std::shared_ptr<const FReplacementPicture> composed =
        ComposeBeetlePicture(root, cache, base, {match}, 2, Budget);
    CheckPicture(composed);
    if (composed)
    {
        Check(composed->Composed && composed->Width == composed->Height && composed->Width % 4 == 0);
        Check(composed->Width <= 4 * MaxPackPictureScale);
    }
    return 0;
}
