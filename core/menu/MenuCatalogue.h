#pragma once

// What only the supported discs can tell the menu data: the SHA-1 digests (40 lower-case hexadecimal
// digits) of the two builds of the menu program whose fixed offsets the tables rely on, and of the disc
// art that already shows the options command's word. An empty digest matches nothing; with the built-in
// catalogue both program flags stay false and the word is drawn with the message font.

#include <string>

namespace Varnoth
{

struct FMenuCatalogue
{
    std::string MenuProgramDigestA; // the first known menu program
    std::string MenuProgramDigestB; // the second known menu program
    // The word composed from frames 316 and 299, rendered to its colour indices.
    std::string ComposedWordDigest;
    // Frame 316 rendered whole, and its first three parts rendered.
    std::string WholeFrameDigest;
    std::string FirstThreePartsDigest;
};

// The catalogue the game uses: no digest known yet.
inline const FMenuCatalogue& BuiltInMenuCatalogue()
{
    static const FMenuCatalogue catalogue;
    return catalogue;
}

} // namespace Varnoth
