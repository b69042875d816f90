// Writes arbitrary bytes as a disc asset folder's "manifest.tsv" and checks them against one fixed
// manifest: the check may never crash, and it passes for exactly that manifest's bytes and nothing else.

#include "core/assets/DiscAssetFolder.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

using namespace Varnoth;

namespace
{

namespace fs = std::filesystem;

constexpr std::string_view Expected = "layout-sha1\t67801781edbc66f2b47c231d525d5e7d6260eb80\n"
                                      "varnoth-assets\t1\n"
                                      "source\tusa.disc1\n"
                                      "sector-bytes\t2048\n"
                                      "image-sectors\t20\n"
                                      "record\tlba\tdeclared-bytes\tstored-bytes\tpath\n"
                                      "0\t5\t1\t2048\trecords/000000.bin\n"
                                      "1\t6\t-1\t0\t-\n"
                                      "2\t0\t-1\t0\t-\n"
                                      "3\t10\t4672\t4096\tmovies/00.str\n"
                                      "4\t12\t3000\t4096\tfiles/25/0003.bin\n"
                                      "5\t14\t0\t0\t-\n"
                                      "6\t3\t2048\t2048\tfiles/25/0005.bin\n";

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// One folder for the whole run, resolved as the assets subsystem resolves its folders, and removed when
// the fuzzer exits.
struct FManifestFolder
{
    fs::path Root;

    FManifestFolder()
    {
        std::string pattern = (fs::temp_directory_path() / "varnoth-fuzz-manifest-XXXXXX").string();
        Check(mkdtemp(pattern.data()) != nullptr);
        Root = fs::weakly_canonical(pattern);
    }

    ~FManifestFolder()
    {
        std::error_code ignored;
        fs::remove_all(Root, ignored);
    }
};

const fs::path& ManifestRoot()
{
    static const FManifestFolder folder;
    return folder.Root;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const fs::path& root = ManifestRoot();
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    {
        std::ofstream output(root / "manifest.tsv", std::ios::binary | std::ios::trunc);
        output.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        output.close();
        Check(static_cast<bool>(output));
    }

    const TResult<bool> checked = CheckAssetManifest(root, Expected);
    if (checked.HasError())
    {
        Check(bytes != Expected);
        Check(checked.Error().What() ==
              "asset manifest belongs to a different disc layout; choose a fresh asset folder");
    }
    else
    {
        // A manifest is there, so the check never answers "none".
        Check(checked.Value());
        Check(bytes == Expected);
    }
    return 0;
}
