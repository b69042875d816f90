/*
 * Declares parameter structs and shader classes from list macros. A list takes two callbacks,
 * Member(kind, name, type) and Include(name, struct), and stays inert text until a struct macro
 * expands it. Where a vertex and a pixel shader are drawn together, their lists hold no render
 * targets; a separate pass struct lists the graph resources and the targets. A pixel shader
 * without a vertex shader of its own here carries RenderTargets in its own list. At the end come
 * the functions that hand out the declarations and the GLSL text they refer to.
 */
#pragma once

// The module's 27 shaders, kept in 11 GLSL 4.50 files under the virtual folder "/Varnoth/Private" (the
// program's Shaders/Private folder, built into the program), and every parameter struct they and their
// passes take. Each struct is declared once, as a member list; the C++ struct, its std140 block and its
// bindings all come from that list. Two pixel shaders have one boolean permutation dimension each:
// FScreenDrawListPS (drawn with a texture-replacement set) and FFieldScenePS (a four-sample target).

#include "platform/Gpu/ShaderMap.h"
#include "platform/Gpu/ShaderParameters.h"

#include <span>
#include <string_view>

namespace Varnoth
{

// clang-format off

#define VARNOTH_TEXTURE_REPLACEMENT_PARAMETERS(Member, Include) \
    Member(Texture, ReplacementViews, Texture2DUint4) \
    Member(Texture, ReplacementRegionMaps, Texture2DUint) \
    Member(Texture, ReplacementRegions, Texture2DUint4) \
    Member(Texture, ReplacementPalettes, Texture2DUint) \
    Member(Texture, ReplacementAtlas, Texture2D) \
    Member(Value, ReplacementMask, Uint) \
    Member(Value, ReplacementCount, Uint)
// Declared ahead of the other structs because the lists of FScreenDrawListPS and FFieldScenePS
// include it by type, under the member name Replacements. Only FScreenDrawListPS has a permutation
// for it; FFieldScenePS takes these members in both of its variants. The order of Value members in
// a list matters to a std140 block. Taken in order, FFieldSceneVS has StaticCorners at 0,
// StaticPolygons at 4 and FirstVertex at 8, then ProjectionScale at 16, as a two-float vector
// needs 8-byte alignment, and FloorUp at 48 rather than 36, as a three-float vector needs 16.
VARNOTH_SHADER_PARAMETER_STRUCT(FTextureReplacementParameters, VARNOTH_TEXTURE_REPLACEMENT_PARAMETERS)

#define VARNOTH_SCREEN_DRAW_LIST_VS_PARAMETERS(Member, Include) \
    Member(GraphBuffer, Vertices, BufferScreenVertex) \
    Member(Value, ScreenRect, Float4) \
    Member(Value, ScreenSize, Float2) \
    Member(Value, TargetSize, Float2) \
    Member(Value, FirstVertex, Uint)
#define VARNOTH_SCREEN_DRAW_LIST_PS_PARAMETERS(Member, Include) \
    Member(Texture, Textures, Texture2DArray) \
    Member(Texture, Vram, Texture2DUint) \
    Include(Replacements, FTextureReplacementParameters) \
    Member(Value, ScreenRect, Float4) \
    Member(Value, ScreenSize, Float2) \
    Member(Value, DrawPass, Uint) \
    Member(Value, ColorScale, Float) \
    Member(Value, OutputAlpha, Float)
#define VARNOTH_SCREEN_DRAW_PASS_PARAMETERS(Member, Include) \
    Member(GraphBuffer, Vertices, BufferScreenVertex) \
    Member(RenderTargets, RenderTargets, None)

// The field scene's structured buffers, read by its vertex shader and declared again by its pass.
#define VARNOTH_FIELD_SCENE_BUFFERS(Member) \
    Member(GraphBuffer, Corners, BufferFieldCorner) \
    Member(GraphBuffer, DynamicCorners, BufferFieldCorner) \
    Member(GraphBuffer, Order, BufferUint) \
    Member(GraphBuffer, Objects, BufferFloat4) \
    Member(GraphBuffer, Colors, BufferUint4) \
    Member(GraphBuffer, Polygons, BufferFieldPolygon) \
    Member(GraphBuffer, DynamicPolygons, BufferFieldPolygon)
#define VARNOTH_FIELD_SCENE_VS_PARAMETERS(Member, Include) \
    VARNOTH_FIELD_SCENE_BUFFERS(Member) \
    Member(Value, StaticCorners, Uint) \
    Member(Value, StaticPolygons, Uint) \
    Member(Value, FirstVertex, Uint) \
    Member(Value, ProjectionScale, Float2) \
    Member(Value, NearPlane, Float) \
    Member(Value, EntryMargin, Float) \
    Member(Value, SlopeMargin, Uint) \
    Member(Value, FloorUp, Float3) \
    Member(Value, ShadowHeights, Float2)
#define VARNOTH_FIELD_SCENE_PS_PARAMETERS(Member, Include) \
    Member(GraphBuffer, Polygons, BufferFieldPolygon) \
    Member(GraphBuffer, DynamicPolygons, BufferFieldPolygon) \
    Member(Texture, Vram, Texture2DUint) \
    Member(Texture, Upscaled4, Texture2DUint) \
    Member(Texture, Upscaled8, Texture2DUint) \
    Include(Replacements, FTextureReplacementParameters) \
    Member(Value, StaticPolygons, Uint) \
    Member(Value, DrawPass, Uint) \
    Member(Value, Filter, Uint) \
    Member(Value, SpriteFilter, Uint) \
    Member(Value, ColorScale, Float) \
    Member(Value, OutputAlpha, Float)
#define VARNOTH_FIELD_SCENE_RESOLVE_PS_PARAMETERS(Member, Include) \
    Member(GraphTexture, Scene, Texture2D) \
    Member(Value, AreaOrigin, Int2) \
    Member(Value, Factor, Int) \
    Member(RenderTargets, RenderTargets, None)
#define VARNOTH_FIELD_SCENE_PASS_PARAMETERS(Member, Include) \
    VARNOTH_FIELD_SCENE_BUFFERS(Member) \
    Member(GraphTexture, Upscaled4, Texture2DUint) \
    Member(GraphTexture, Upscaled8, Texture2DUint) \
    Member(RenderTargets, RenderTargets, None)

#define VARNOTH_FIELD_PICTURE_VS_PARAMETERS(Member, Include) \
    Member(GraphBuffer, Vertices, BufferFloat4) \
    Member(Value, Placement, Float4) \
    Member(Value, SourcePlacement, Float4) \
    Member(Value, TargetSize, Float2) \
    Member(GraphBuffer, Shades, BufferFloat) \
    Member(Value, bShaded, Uint)
#define VARNOTH_FIELD_PICTURE_PS_PARAMETERS(Member, Include) \
    Member(GraphTexture, Source, Texture2D) \
    Member(Sampler, SourceSampler, SamplerState) \
    Member(Value, ColorScale, Float) \
    Member(Value, bBlackIsTransparent, Uint) \
    Member(Value, OutputAlpha, Float)
#define VARNOTH_FIELD_PICTURE_PASS_PARAMETERS(Member, Include) \
    Member(GraphBuffer, Vertices, BufferFloat4) \
    Member(GraphBuffer, Shades, BufferFloat) \
    Member(GraphTexture, Source, Texture2D) \
    Member(RenderTargets, RenderTargets, None)
#define VARNOTH_FIELD_SCREEN_UNITS_VS_PARAMETERS(Member, Include) \
    Member(Value, Rect, Float4) \
    Member(Value, VramSize, Float2)
#define VARNOTH_FIELD_SCREEN_UNITS_PS_PARAMETERS(Member, Include) \
    Member(Value, Rect, Float4) \
    Member(Value, ScreenOffset, Int2) \
    Member(Value, Brightness, Uint) \
    Member(Value, bHasSource, Uint) \
    Member(GraphTexture, Source, Texture2D)
#define VARNOTH_FIELD_SCREEN_UNITS_PASS_PARAMETERS(Member, Include) \
    Member(GraphTexture, Source, Texture2D) \
    Member(RenderTargets, RenderTargets, None)

#define VARNOTH_BATTLING_TRAILS_PS_PARAMETERS(Member, Include) \
    Member(GraphTexture, Source, Texture2D) \
    Member(RenderTargets, RenderTargets, None)
#define VARNOTH_SCREEN_BLUR_PS_PARAMETERS(Member, Include) \
    Member(GraphTexture, Source, Texture2D) \
    Member(Sampler, LinearClamp, SamplerState) \
    Member(Value, SourceSize, Float2) \
    Member(Value, AreaUv, Float4) \
    Member(Value, Step, Float) \
    Member(RenderTargets, RenderTargets, None)

#define VARNOTH_MOVIE_UPSCALE_PARAMETERS(Member, Include) \
    Member(Texture, Luma, Texture2DInt) \
    Member(Texture, Chroma, Texture2DInt4) \
    Member(GraphTexture, Image, Texture2DInt4) \
    Member(GraphTexture, Strength, Texture2DInt) \
    Member(Value, ImageSize, Int2) \
    Member(Value, NoiseFloor, Int) \
    Member(Value, ChromaNoise, Int) \
    Member(Value, Direction, Int2) \
    Member(Value, DisplayRect, Int4) \
    Member(Value, ScreenSize, Int2) \
    Member(Value, Placement, Int4) \
    Member(Texture, Subtitle, Texture2DFloat4) \
    Member(Sampler, SubtitleSampler, SamplerState) \
    Member(RenderTargets, RenderTargets, None)
#define VARNOTH_SCREEN_MOVIE_PS_PARAMETERS(Member, Include) \
    Member(Texture, Luma, Texture2D) \
    Member(Texture, Chroma, Texture2D) \
    Member(Texture, Subtitle, Texture2DFloat4) \
    Member(Sampler, LinearClamp, SamplerState) \
    Member(Value, ScreenRect, Float4) \
    Member(Value, ScreenSize, Float2) \
    Member(Value, Placement, Float4) \
    Member(Value, PictureSize, Float2) \
    Member(RenderTargets, RenderTargets, None)

#define VARNOTH_TEXTURE_DOUBLE_PS_PARAMETERS(Member, Include) \
    Member(GraphTexture, Vram, Texture2DUint) \
    Member(Texture, VramEdges, Texture2DUint) \
    Member(GraphTexture, Doubled, Texture2DUint) \
    Member(Value, TexelsPerUnit, Uint) \
    Member(Value, Scale, Uint) \
    Member(RenderTargets, RenderTargets, None)

#define VARNOTH_CRT_LINES_PS_PARAMETERS(Member, Include) \
    Member(GraphTexture, Picture, Texture2D) \
    Member(Value, SourceSize, Int2) \
    Member(Value, SourceLinePitch, Float) \
    Member(Value, FirstSourceLineTop, Float) \
    Member(RenderTargets, RenderTargets, None)
#define VARNOTH_CRT_SIGNAL_PS_PARAMETERS(Member, Include) \
    Member(GraphTexture, Lines, Texture2D) \
    Member(Sampler, LinearClamp, SamplerState) \
    Member(Value, LinesSize, Int2) \
    Member(Value, LumaSigma, Float) \
    Member(Value, ChromaSigma, Float) \
    Member(Value, TubeGamma, Float) \
    Member(RenderTargets, RenderTargets, None)
#define VARNOTH_CRT_GLOW_ACROSS_PS_PARAMETERS(Member, Include) \
    Member(GraphTexture, Signal, Texture2D) \
    Member(Sampler, LinearClamp, SamplerState) \
    Member(Value, SignalSize, Int2) \
    Member(Value, SourceLinePitch, Float) \
    Member(Value, GlowSigma, Float) \
    Member(RenderTargets, RenderTargets, None)
#define VARNOTH_CRT_GLOW_DOWN_PS_PARAMETERS(Member, Include) \
    Member(GraphTexture, GlowAcross, Texture2D) \
    Member(Value, GlowSize, Int2) \
    Member(Value, GlowSigma, Float) \
    Member(RenderTargets, RenderTargets, None)
#define VARNOTH_CRT_SCREEN_PS_PARAMETERS(Member, Include) \
    Member(GraphTexture, Signal, Texture2D) \
    Member(GraphTexture, Glow, Texture2D) \
    Member(Sampler, LinearClamp, SamplerState) \
    Member(Value, OutputSize, Int2) \
    Member(Value, GlowSize, Int2) \
    Member(Value, AreaMin, Float2) \
    Member(Value, SourceLinePitch, Float) \
    Member(Value, LinePitch, Float) \
    Member(Value, FirstLineTop, Float) \
    Member(Value, LineCount, Int) \
    Member(Value, ScanlineStrength, Float) \
    Member(Value, MaskKind, Int) \
    Member(Value, MaskPitch, Int) \
    Member(Value, MaskStrength, Float) \
    Member(Value, GlowAmount, Float) \
    Member(Value, Curve, Float2) \
    Member(Value, CornerRadius, Float) \
    Member(Value, Vignette, Float) \
    Member(Value, DisplayGamma, Float) \
    Member(RenderTargets, RenderTargets, None)

#define VARNOTH_TOUCH_CONTROLS_PS_PARAMETERS(Member, Include) \
    Member(Value, Centre, Float2) \
    Member(Value, Radius, Float) \
    Member(Value, Kind, Uint) \
    Member(Value, Held, Uint) \
    Member(Value, Knob, Float2) \
    Member(Value, KnobRadius, Float) \
    Member(Value, Opacity, Float) \
    Member(RenderTargets, RenderTargets, None)

// clang-format on

VARNOTH_SHADER_PARAMETER_STRUCT(FScreenDrawPassParameters, VARNOTH_SCREEN_DRAW_PASS_PARAMETERS)
VARNOTH_SHADER_PARAMETER_STRUCT(FFieldScenePassParameters, VARNOTH_FIELD_SCENE_PASS_PARAMETERS)
VARNOTH_SHADER_PARAMETER_STRUCT(FFieldPicturePassParameters, VARNOTH_FIELD_PICTURE_PASS_PARAMETERS)
VARNOTH_SHADER_PARAMETER_STRUCT(FFieldScreenUnitsPassParameters, VARNOTH_FIELD_SCREEN_UNITS_PASS_PARAMETERS)
VARNOTH_SHADER_PARAMETER_STRUCT(FMovieUpscaleParameters, VARNOTH_MOVIE_UPSCALE_PARAMETERS)

// A shader class: its parameter struct and its declaration in the shader map.
#define VARNOTH_MODULE_SHADER(ClassName, ParameterList)                                                      \
    struct ClassName                                                                                         \
    {                                                                                                        \
        VARNOTH_SHADER_PARAMETER_STRUCT(FParameters, ParameterList)                                          \
        static const ::Varnoth::Gpu::FShaderDeclaration& Declaration() noexcept;                             \
    };
#define VARNOTH_MODULE_MOVIE_SHADER(ClassName)                                                               \
    struct ClassName                                                                                         \
    {                                                                                                        \
        using FParameters = FMovieUpscaleParameters;                                                         \
        static const ::Varnoth::Gpu::FShaderDeclaration& Declaration() noexcept;                             \
    };

VARNOTH_MODULE_SHADER(FScreenDrawListVS, VARNOTH_SCREEN_DRAW_LIST_VS_PARAMETERS)
VARNOTH_MODULE_SHADER(FScreenDrawListPS, VARNOTH_SCREEN_DRAW_LIST_PS_PARAMETERS)
VARNOTH_MODULE_SHADER(FFieldSceneVS, VARNOTH_FIELD_SCENE_VS_PARAMETERS)
VARNOTH_MODULE_SHADER(FFieldScenePS, VARNOTH_FIELD_SCENE_PS_PARAMETERS)
VARNOTH_MODULE_SHADER(FFieldSceneResolvePS, VARNOTH_FIELD_SCENE_RESOLVE_PS_PARAMETERS)
VARNOTH_MODULE_SHADER(FFieldPictureVS, VARNOTH_FIELD_PICTURE_VS_PARAMETERS)
VARNOTH_MODULE_SHADER(FFieldPicturePS, VARNOTH_FIELD_PICTURE_PS_PARAMETERS)
VARNOTH_MODULE_SHADER(FFieldScreenUnitsVS, VARNOTH_FIELD_SCREEN_UNITS_VS_PARAMETERS)
VARNOTH_MODULE_SHADER(FFieldScreenUnitsPS, VARNOTH_FIELD_SCREEN_UNITS_PS_PARAMETERS)
VARNOTH_MODULE_SHADER(FBattlingTrailsPS, VARNOTH_BATTLING_TRAILS_PS_PARAMETERS)
VARNOTH_MODULE_SHADER(FScreenBlurPS, VARNOTH_SCREEN_BLUR_PS_PARAMETERS)
VARNOTH_MODULE_SHADER(FCrtSignalPS, VARNOTH_CRT_SIGNAL_PS_PARAMETERS)
VARNOTH_MODULE_SHADER(FCrtLinesPS, VARNOTH_CRT_LINES_PS_PARAMETERS)
VARNOTH_MODULE_SHADER(FCrtGlowAcrossPS, VARNOTH_CRT_GLOW_ACROSS_PS_PARAMETERS)
VARNOTH_MODULE_SHADER(FCrtGlowDownPS, VARNOTH_CRT_GLOW_DOWN_PS_PARAMETERS)
VARNOTH_MODULE_SHADER(FCrtScreenPS, VARNOTH_CRT_SCREEN_PS_PARAMETERS)
VARNOTH_MODULE_MOVIE_SHADER(FMovieGuidePS)
VARNOTH_MODULE_MOVIE_SHADER(FMovieKeepColourPS)
VARNOTH_MODULE_MOVIE_SHADER(FMovieDiagonalsPS)
VARNOTH_MODULE_MOVIE_SHADER(FMovieRestPS)
VARNOTH_MODULE_MOVIE_SHADER(FMovieEdgesPS)
VARNOTH_MODULE_MOVIE_SHADER(FMovieBlurPS)
VARNOTH_MODULE_MOVIE_SHADER(FMovieWarpPS)
VARNOTH_MODULE_MOVIE_SHADER(FMovieDisplayPS)
VARNOTH_MODULE_SHADER(FScreenMoviePS, VARNOTH_SCREEN_MOVIE_PS_PARAMETERS)
VARNOTH_MODULE_SHADER(FTextureDoublePS, VARNOTH_TEXTURE_DOUBLE_PS_PARAMETERS)
VARNOTH_MODULE_SHADER(FTouchControlsPS, VARNOTH_TOUCH_CONTROLS_PS_PARAMETERS)

// The define of each permutation dimension.
inline constexpr const char* TextureReplacementDefine = "VARNOTH_TEXTURE_REPLACEMENT";
// Used by FFieldScenePS alone; the vertex and resolve shaders of the same file are declared with
// one variant and no define. The string has to be spelled exactly as the GLSL code tests it, since
// nothing on the C++ side connects the two. A shader declaration has room for a single define name
// beside its variant count, so one boolean dimension gives two variants, and a second dimension on
// the same shader could not be written with the present macro. Being inline constexpr, the
// constant can sit in a header without a definition in each source file that includes it.
inline constexpr const char* MultisampledDefine = "VARNOTH_MULTISAMPLED";

// Every shader, in the order of the shader list.
std::span<const Gpu::FShaderDeclaration* const> ModuleShaderDeclarations();

// The shader files as built into the program, by virtual path, and the declarations every variant
// starts with (the structured-buffer element types).
struct FModuleShaderFile
{
    // The full virtual path, folder and extension included, for example
    // "/Varnoth/Private/Crt.usf". It is compared character by character, so
    // "/varnoth/private/crt.usf" would not match. Paths should be unique: the search stops at the
    // first equal one, and a later entry with the same path could never be reached. The view does
    // not own its characters, so they have to outlive every use of the entry; string literals or
    // other static data meet that.
    std::string_view Path;
    // The GLSL text of the file, again as a view without ownership. A lookup returns this view
    // itself and copies no text, so the characters must stay in place for as long as anyone uses
    // the result. A view need not end in a null character; pass its size along wherever the text
    // goes on to an interface that takes a pointer. The text should not define FScreenVertex,
    // FFieldCorner or FFieldPolygon itself: the prelude already does, and GLSL rejects a second
    // definition of a struct in the same scope.
    std::string_view Source;
};
// Called again for each path lookup, so it should stay cheap and give the same entries each time.
// The span is a temporary within the lookup, while the Source view taken from it is handed on to
// the caller; both the entries and their text therefore need storage that outlasts the call. The
// order of the entries does not affect a lookup as long as the paths differ. With 11 files a plain
// search from the front is enough, and no sorting is expected of the list.
std::span<const FModuleShaderFile> ModuleShaderFiles();
// Returns a new object by value on each call, holding the prelude and a Find function that
// searches ModuleShaderFiles(). It is the counterpart of ModuleShaderDeclarations(): a declaration
// says which file and entry point a shader has, and Find turns that file's path into text. For
// FCrtLinesPS the path is "/Varnoth/Private/Crt.usf", the same text that serves the other four CRT
// shaders, and the entry point "LinesPS" picks the function in it. Find gives an empty optional
// for a path that is not listed, so callers have to check before they use the result.
Gpu::FShaderSources ModuleShaderSources();

} // namespace Varnoth
