#pragma once

// The field's own pictures in its video memory: the eight system images written once when the drawing is
// made, the faces of up to three portraits shown with messages, the image a script shows over part of
// video memory (with up to five picture parts of file 2,050 over it), and the frames of movies that play
// inside the field. All but the movie frames are TIM images of disc directory 4.

#include "core/base/Result.h"
#include "core/field/FieldDrawingTables.h"
#include "core/field/FieldScreen.h"
#include "core/formats/TimImage.h"
#include "core/graphics/Vram.h"
#include "core/sound/MdecPicture.h"

#include <array>
#include <cstdint>
#include <memory>

namespace Varnoth
{

class FFieldDrawing;
class FIso9660;
class FDiscFileIndex;
struct FFieldState;

// Where a movie inside the field shows its frames: two buffers (chosen by the frame number's lowest bit)
// and a height limit.
struct FFieldMoviePlacement
{
    std::array<std::array<std::int16_t, 2>, 2> Buffers{}; // x, y of each
    std::int16_t HeightLimit = 0;

    friend bool operator==(const FFieldMoviePlacement&, const FFieldMoviePlacement&) = default;
};

// Makes the drawing and writes its eight system images from file 167: "the disc lacks the field's system
// images", "the field's system images are cut short", "a field system image lies past its file", "field
// system image " i ": " and the TIM's error; the disc's read errors unchanged.
TResult<std::unique_ptr<FFieldDrawing>> LoadFieldSystemImages(const FFieldDrawingTables& tables, const FIso9660& disc,
                                                              const FDiscFileIndex& index);

// File n of directory 4 as a TIM: "the disc lacks field image file " n, or "field image file " n ": " and the
// TIM's error.
TResult<FTimImage> ReadFieldImageFile(FFieldDrawing& drawing, std::int32_t file);
// The TIM's CLUT at the placement's CLUT place (unless its CLUT y is -1) and its image at its x and y: "a
// field image's CLUT is smaller than its place".
FOptionalError UploadPlacedImage(FFieldDrawing& drawing, const FTimImage& image, const FSystemImagePlacement& placement);
FOptionalError LoadImageFileAt(FFieldDrawing& drawing, std::int32_t file, const FSystemImagePlacement& placement);

// The portrait pass: each slot in state 0 or 2 whose stamp changed loads its two face files (tag 2);
// "portrait " N " has no faces' files".
FOptionalError LoadPortraits(FFieldDrawing& drawing, const FFieldState& state);
// The shown image pass (tag 3): a newly shown image saves the area under it and is written with its parts;
// image 0 writes the saved area back.
FOptionalError ShowFieldImage(FFieldDrawing& drawing, const FShownImage& image);

// A decoded movie frame into the placement's buffer for the frame, cut at its height limit (tag 0): the
// rectangle written. A picture wider or taller than video memory keeps its first 1,024 columns and 512 rows.
FVramRect UploadFieldMovieFrame(FFieldDrawing& drawing, const FMovieFrame& picture,
                                const FFieldMoviePlacement& placement, std::uint32_t frame);

} // namespace Varnoth
