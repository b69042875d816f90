// Writes arbitrary bytes as an ".xpt" container and reads it as the Italian translation's patch: the
// checks may never crash nor read outside the file, and an accepted container gives every variant's
// executable and files from inside its own bytes.

#include "core/assets/ItalianTranslation.h"
#include "core/disc/BootExecutable.h"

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

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// One folder for the whole run, removed when the fuzzer exits.
struct FPatchFolder
{
    fs::path Root;

    FPatchFolder()
    {
        std::string pattern = (fs::temp_directory_path() / "varnoth-fuzz-xpt-XXXXXX").string();
        Check(mkdtemp(pattern.data()) != nullptr);
        Root = pattern;
    }

    ~FPatchFolder()
    {
        std::error_code ignored;
        fs::remove_all(Root, ignored);
    }
};

const fs::path& PatchFolder()
{
    static const FPatchFolder folder;
    return folder.Root;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const fs::path path = PatchFolder() / "patch.xpt";
    {
        std::ofstream output(path, std::ios::binary | std::ios::trunc);
        output.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        output.close();
        Check(static_cast<bool>(output));
    }

    const std::optional<FItalianTranslation> translation = ReadXptPatch(path);
    if (!translation)
        return 0;
    Check(size >= 16 && !translation->Entries.empty());
    for (const FXptEntry& entry : translation->Entries)
        Check(entry.Size != 0 && entry.Offset + entry.Size <= size);

    for (int disc = 1; disc <= 2; ++disc)
        for (std::uint8_t voices = 0; voices <= 1; ++voices)
            for (std::uint8_t commands = 0; commands <= 1; ++commands)
            {
                const FTranslationSettings settings{1, voices, commands, 0};
                const TResult<FBytes> executable = translation->GetTranslatedExecutable(settings, disc);
                if (executable)
                    Check(!executable->empty() && executable->size() <= FBootExecutable::MaxFileBytes &&
                          executable->size() <= size);
                for (const FModFile& file : translation->ListTranslationFiles(settings, disc))
                    Check(file.RecordNumber != 0 && file.RecordNumber != XptExecutableRecord &&
                          file.Length != 0 && file.Offset + file.Length <= size && file.FilePath == path);
            }
    return 0;
}
