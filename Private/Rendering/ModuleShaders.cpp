/*
 * Gives the shaders declared in the header their out-of-line definitions: the parameter structs, a
 * Declaration() for each shader class, the list of those declarations and the lookup from a
 * virtual path to GLSL text. A declaration names its file by path and its entry point by string.
 * ModuleShaderDeclarations() gathers the declarations, and ModuleShaderSources() supplies the text
 * such a path stands for, together with a shared prelude of element types. Declarations are built
 * on the first call and then stay in place for the rest of the program, so callers may keep
 * pointers to them.
 */
#include "Private/Rendering/ModuleShaders.h"

namespace Varnoth
{

using Gpu::EShaderStage;
using Gpu::FShaderDeclaration;

// Each line must name the same list macro the header used to declare that struct, because struct
// and metadata are meant to come from one list. A shader's own struct is written as
// ClassName::FParameters, since it is nested in the class. The eight movie shaders have no such
// lines: their FParameters is an alias of FMovieUpscaleParameters, which is implemented once here,
// and a line for each alias would implement the same struct again.
VARNOTH_IMPLEMENT_SHADER_PARAMETER_STRUCT(FTextureReplacementParameters,
                                          VARNOTH_TEXTURE_REPLACEMENT_PARAMETERS)
VARNOTH_IMPLEMENT_SHADER_PARAMETER_STRUCT(FScreenDrawPassParameters, VARNOTH_SCREEN_DRAW_PASS_PARAMETERS)
VARNOTH_IMPLEMENT_SHADER_PARAMETER_STRUCT(FFieldScenePassParameters, VARNOTH_FIELD_SCENE_PASS_PARAMETERS)
VARNOTH_IMPLEMENT_SHADER_PARAMETER_STRUCT(FFieldPicturePassParameters, VARNOTH_FIELD_PICTURE_PASS_PARAMETERS)
VARNOTH_IMPLEMENT_SHADER_PARAMETER_STRUCT(FFieldScreenUnitsPassParameters,
                                          VARNOTH_FIELD_SCREEN_UNITS_PASS_PARAMETERS)
VARNOTH_IMPLEMENT_SHADER_PARAMETER_STRUCT(FMovieUpscaleParameters, VARNOTH_MOVIE_UPSCALE_PARAMETERS)

VARNOTH_IMPLEMENT_SHADER_PARAMETER_STRUCT(FScreenDrawListVS::FParameters,
                                          VARNOTH_SCREEN_DRAW_LIST_VS_PARAMETERS)
VARNOTH_IMPLEMENT_SHADER_PARAMETER_STRUCT(FScreenDrawListPS::FParameters,
                                          VARNOTH_SCREEN_DRAW_LIST_PS_PARAMETERS)
VARNOTH_IMPLEMENT_SHADER_PARAMETER_STRUCT(FFieldSceneVS::FParameters, VARNOTH_FIELD_SCENE_VS_PARAMETERS)
VARNOTH_IMPLEMENT_SHADER_PARAMETER_STRUCT(FFieldScenePS::FParameters, VARNOTH_FIELD_SCENE_PS_PARAMETERS)
VARNOTH_IMPLEMENT_SHADER_PARAMETER_STRUCT(FFieldSceneResolvePS::FParameters,
                                          VARNOTH_FIELD_SCENE_RESOLVE_PS_PARAMETERS)
VARNOTH_IMPLEMENT_SHADER_PARAMETER_STRUCT(FFieldPictureVS::FParameters, VARNOTH_FIELD_PICTURE_VS_PARAMETERS)
VARNOTH_IMPLEMENT_SHADER_PARAMETER_STRUCT(FFieldPicturePS::FParameters, VARNOTH_FIELD_PICTURE_PS_PARAMETERS)
VARNOTH_IMPLEMENT_SHADER_PARAMETER_STRUCT(FFieldScreenUnitsVS::FParameters,
                                          VARNOTH_FIELD_SCREEN_UNITS_VS_PARAMETERS)
VARNOTH_IMPLEMENT_SHADER_PARAMETER_STRUCT(FFieldScreenUnitsPS::FParameters,
                                          VARNOTH_FIELD_SCREEN_UNITS_PS_PARAMETERS)
VARNOTH_IMPLEMENT_SHADER_PARAMETER_STRUCT(FBattlingTrailsPS::FParameters,
                                          VARNOTH_BATTLING_TRAILS_PS_PARAMETERS)
VARNOTH_IMPLEMENT_SHADER_PARAMETER_STRUCT(FScreenBlurPS::FParameters, VARNOTH_SCREEN_BLUR_PS_PARAMETERS)
VARNOTH_IMPLEMENT_SHADER_PARAMETER_STRUCT(FCrtSignalPS::FParameters, VARNOTH_CRT_SIGNAL_PS_PARAMETERS)
VARNOTH_IMPLEMENT_SHADER_PARAMETER_STRUCT(FCrtLinesPS::FParameters, VARNOTH_CRT_LINES_PS_PARAMETERS)
VARNOTH_IMPLEMENT_SHADER_PARAMETER_STRUCT(FCrtGlowAcrossPS::FParameters,
                                          VARNOTH_CRT_GLOW_ACROSS_PS_PARAMETERS)
VARNOTH_IMPLEMENT_SHADER_PARAMETER_STRUCT(FCrtGlowDownPS::FParameters, VARNOTH_CRT_GLOW_DOWN_PS_PARAMETERS)
VARNOTH_IMPLEMENT_SHADER_PARAMETER_STRUCT(FCrtScreenPS::FParameters, VARNOTH_CRT_SCREEN_PS_PARAMETERS)
VARNOTH_IMPLEMENT_SHADER_PARAMETER_STRUCT(FScreenMoviePS::FParameters, VARNOTH_SCREEN_MOVIE_PS_PARAMETERS)
VARNOTH_IMPLEMENT_SHADER_PARAMETER_STRUCT(FTextureDoublePS::FParameters, VARNOTH_TEXTURE_DOUBLE_PS_PARAMETERS)
VARNOTH_IMPLEMENT_SHADER_PARAMETER_STRUCT(FTouchControlsPS::FParameters, VARNOTH_TOUCH_CONTROLS_PS_PARAMETERS)

namespace
{

// These paths are compared whole with FModuleShaderFile::Path, so folder, capitals and extension
// all have to agree with the built-in file list. The C++ compiler does not notice a wrong one; the
// lookup then simply finds nothing.
constexpr const char* ScreenDrawListFile = "/Varnoth/Private/ScreenDrawList.usf";
// Shared by three shaders, with the entry points MainVS, MainPS and ResolvePS, so an edit to this
// one file reaches both the drawing and the resolve.
constexpr const char* FieldSceneFile = "/Varnoth/Private/FieldScene.usf";
constexpr const char* FieldPictureFile = "/Varnoth/Private/FieldPicture.usf";
constexpr const char* FieldScreenUnitsFile = "/Varnoth/Private/FieldScreenUnits.usf";
constexpr const char* BattlingTrailsFile = "/Varnoth/Private/BattlingTrails.usf";
constexpr const char* ScreenBlurFile = "/Varnoth/Private/ScreenBlur.usf";
constexpr const char* CrtFile = "/Varnoth/Private/Crt.usf";
// Holds eight entry points that all take FMovieUpscaleParameters, so a member added for one of
// them appears in the parameters of the other seven too.
constexpr const char* MovieUpscaleFile = "/Varnoth/Private/MovieUpscale.usf";
constexpr const char* ScreenMovieFile = "/Varnoth/Private/ScreenMovie.usf";
constexpr const char* TextureUpscaleFile = "/Varnoth/Private/TextureUpscale.usf";
constexpr const char* TouchControlsFile = "/Varnoth/Private/TouchControls.usf";

// The element types of the structured buffers: FScreenVertex 64 bytes, word by word; FFieldCorner 32 and
// FFieldPolygon 16 by field, as core/graphics/FieldScene.h lays them out (std430: every member 4 bytes).
constexpr std::string_view Prelude = R"glsl(
struct FScreenVertex
{
    uvec4 Words[4];
};
struct FFieldCorner
{
    float X;
    float Y;
    float Z;
    int Polygon;
    float U;
    float V;
    int Object;
    int ColorIndex;
};
struct FFieldPolygon
{
    uint Key;
    uint Flags;
    uint WindowLow;
    uint WindowHigh;
};
)glsl";

} // namespace

// Defines ClassName::Declaration(). The body is in the class's scope, so FParameters means that
// shader's own struct, or the shared one where it is an alias. #ClassName turns the class name
// into the shader's name, and Stage is appended to EShaderStage::, so it must be a bare enumerator
// such as Vertex. The function-local static is built once, on the first call, even when several
// threads call together; it therefore does not depend on the initialisation order of other source
// files, and the returned address never changes.
#define VARNOTH_DECLARE_MODULE_SHADER(ClassName, File, Entry, Stage, Permutations, Define)                   \
    const FShaderDeclaration& ClassName::Declaration() noexcept                                              \
    {                                                                                                        \
        static const FShaderDeclaration declaration{#ClassName,                                              \
                                                    File,                                                    \
                                                    Entry,                                                   \
                                                    EShaderStage::Stage,                                     \
                                                    Permutations,                                            \
                                                    Define,                                                  \
                                                    &FParameters::GetMetadata()};                            \
        return declaration;                                                                                  \
    }

// Permutations counts the variants and Define names the switch between them: 1 goes with nullptr,
// 2 with the define of one boolean dimension. FFieldScenePS, for example, becomes the name
// "FFieldScenePS", entry "MainPS", stage EShaderStage::Pixel and two variants told apart by
// MultisampledDefine. Entry names repeat between files, so only file and entry together point to
// one shader.
VARNOTH_DECLARE_MODULE_SHADER(FScreenDrawListVS, ScreenDrawListFile, "MainVS", Vertex, 1, nullptr)
VARNOTH_DECLARE_MODULE_SHADER(FScreenDrawListPS, ScreenDrawListFile, "MainPS", Pixel, 2,
                              TextureReplacementDefine)
VARNOTH_DECLARE_MODULE_SHADER(FFieldSceneVS, FieldSceneFile, "MainVS", Vertex, 1, nullptr)
VARNOTH_DECLARE_MODULE_SHADER(FFieldScenePS, FieldSceneFile, "MainPS", Pixel, 2, MultisampledDefine)
VARNOTH_DECLARE_MODULE_SHADER(FFieldSceneResolvePS, FieldSceneFile, "ResolvePS", Pixel, 1, nullptr)
VARNOTH_DECLARE_MODULE_SHADER(FFieldPictureVS, FieldPictureFile, "MainVS", Vertex, 1, nullptr)
VARNOTH_DECLARE_MODULE_SHADER(FFieldPicturePS, FieldPictureFile, "MainPS", Pixel, 1, nullptr)
VARNOTH_DECLARE_MODULE_SHADER(FFieldScreenUnitsVS, FieldScreenUnitsFile, "MainVS", Vertex, 1, nullptr)
VARNOTH_DECLARE_MODULE_SHADER(FFieldScreenUnitsPS, FieldScreenUnitsFile, "MainPS", Pixel, 1, nullptr)
VARNOTH_DECLARE_MODULE_SHADER(FBattlingTrailsPS, BattlingTrailsFile, "MainPS", Pixel, 1, nullptr)
VARNOTH_DECLARE_MODULE_SHADER(FScreenBlurPS, ScreenBlurFile, "MainPS", Pixel, 1, nullptr)
VARNOTH_DECLARE_MODULE_SHADER(FCrtSignalPS, CrtFile, "SignalPS", Pixel, 1, nullptr)
VARNOTH_DECLARE_MODULE_SHADER(FCrtLinesPS, CrtFile, "LinesPS", Pixel, 1, nullptr)
VARNOTH_DECLARE_MODULE_SHADER(FCrtGlowAcrossPS, CrtFile, "GlowAcrossPS", Pixel, 1, nullptr)
VARNOTH_DECLARE_MODULE_SHADER(FCrtGlowDownPS, CrtFile, "GlowDownPS", Pixel, 1, nullptr)
VARNOTH_DECLARE_MODULE_SHADER(FCrtScreenPS, CrtFile, "ScreenPS", Pixel, 1, nullptr)
VARNOTH_DECLARE_MODULE_SHADER(FMovieGuidePS, MovieUpscaleFile, "GuidePS", Pixel, 1, nullptr)
VARNOTH_DECLARE_MODULE_SHADER(FMovieKeepColourPS, MovieUpscaleFile, "KeepColourPS", Pixel, 1, nullptr)
VARNOTH_DECLARE_MODULE_SHADER(FMovieDiagonalsPS, MovieUpscaleFile, "DiagonalsPS", Pixel, 1, nullptr)
VARNOTH_DECLARE_MODULE_SHADER(FMovieRestPS, MovieUpscaleFile, "RestPS", Pixel, 1, nullptr)
VARNOTH_DECLARE_MODULE_SHADER(FMovieEdgesPS, MovieUpscaleFile, "EdgesPS", Pixel, 1, nullptr)
VARNOTH_DECLARE_MODULE_SHADER(FMovieBlurPS, MovieUpscaleFile, "BlurPS", Pixel, 1, nullptr)
VARNOTH_DECLARE_MODULE_SHADER(FMovieWarpPS, MovieUpscaleFile, "WarpPS", Pixel, 1, nullptr)
VARNOTH_DECLARE_MODULE_SHADER(FMovieDisplayPS, MovieUpscaleFile, "DisplayPS", Pixel, 1, nullptr)
VARNOTH_DECLARE_MODULE_SHADER(FScreenMoviePS, ScreenMovieFile, "MainPS", Pixel, 1, nullptr)
VARNOTH_DECLARE_MODULE_SHADER(FTextureDoublePS, TextureUpscaleFile, "DoublePS", Pixel, 1, nullptr)
VARNOTH_DECLARE_MODULE_SHADER(FTouchControlsPS, TouchControlsFile, "MainPS", Pixel, 1, nullptr)

std::span<const FShaderDeclaration* const> ModuleShaderDeclarations()
{
    // The array takes its size from its entries, so a shader left out here still compiles but is
    // absent from the returned list. A new shader needs its class in the header, its parameter
    // struct implemented, its Declaration() and an entry here.
    static const FShaderDeclaration* const declarations[] = {
        &FScreenDrawListVS::Declaration(),    &FScreenDrawListPS::Declaration(),
        &FFieldSceneVS::Declaration(),        &FFieldScenePS::Declaration(),
        &FFieldSceneResolvePS::Declaration(), &FFieldPictureVS::Declaration(),
        &FFieldPicturePS::Declaration(),      &FFieldScreenUnitsVS::Declaration(),
        &FFieldScreenUnitsPS::Declaration(),  &FBattlingTrailsPS::Declaration(),
        &FScreenBlurPS::Declaration(),        &FCrtSignalPS::Declaration(),
        &FCrtLinesPS::Declaration(),          &FCrtGlowAcrossPS::Declaration(),
        &FCrtGlowDownPS::Declaration(),       &FCrtScreenPS::Declaration(),
        &FMovieGuidePS::Declaration(),        &FMovieKeepColourPS::Declaration(),
        &FMovieDiagonalsPS::Declaration(),    &FMovieRestPS::Declaration(),
        &FMovieEdgesPS::Declaration(),        &FMovieBlurPS::Declaration(),
        &FMovieWarpPS::Declaration(),         &FMovieDisplayPS::Declaration(),
        &FScreenMoviePS::Declaration(),       &FTextureDoublePS::Declaration(),
        &FTouchControlsPS::Declaration(),
    };
    // The span does not own the array; it stays valid after the return only because the array is
    // static.
    return declarations;
}

Gpu::FShaderSources ModuleShaderSources()
{
    Gpu::FShaderSources sources;
    // Prelude is a view of a string literal, which lives as long as the program. Its structs fix
    // the buffer strides the shaders read with: an FFieldCorner is eight 4-byte members, so corner
    // 3 starts at byte 96 and its Polygon at byte 108. A change to the C++ layout has to be made
    // there as well.
    sources.Prelude = Prelude;
    // The lambda captures nothing, so it stays usable after this function has returned and in any
    // copy of the object.
    sources.Find = [](std::string_view path) -> std::optional<std::string_view>
    {
        // The file list is fetched again for each lookup and searched from the front; the first
        // entry with an equal path wins.
        for (const FModuleShaderFile& file : ModuleShaderFiles())
            if (file.Path == path)
                return file.Source;
        // An unknown path gives no value, which a caller can tell apart from a file that was found
        // but is empty.
        return std::nullopt;
    };
    return sources;
}

} // namespace Varnoth
