/*
 * Holds one constant table that ties each settings key to its form, its range or words, its
 * written default and the place in FGameSettings that it fills. Builder functions make the rows at
 * compile time, and each row carries a plain function that turns a given record into a pointer to
 * the key's field. Code finds a row with FindSettingsKey or walks them with SettingsKeys, then
 * asks SettingsFieldOf for the field in its own record. The defaults are text, so the constructor
 * of FGameSettings reads them as it would a settings file; rows without one leave the field as
 * MakeDefaultControls set it.
 */
#include "core/settings/SettingsKeys.h"

#include <array>

namespace Varnoth
{
namespace
{

// The word lists, in the order of their positions.
constexpr std::string_view AspectWords[] = {"window", "16:9", "4:3"};
// The position is what the record keeps, so "tv" is stored as 2. A word put in the middle of a
// list shifts those after it, and code that compares a field with a number must change with it.
constexpr std::string_view CrtFilterWords[] = {"off", "monitor", "tv", "custom"};
constexpr std::string_view CrtMaskWords[] = {"none", "aperture_grille", "slot_mask"};
constexpr std::string_view CrtMaskSizeWords[] = {"fine", "medium", "coarse"};
constexpr std::string_view SortingWords[] = {"painters_order", "per_pixel", "scenery_too"};
// Shared by "field.scenery_filter" and "field.sprite_filter", so a change here reaches both keys.
constexpr std::string_view TextureFilterWords[] = {"nearest", "crisp", "bilinear", "upscaled"};
// "upscaled" is position 1 here but 3 in TextureFilterWords, so a number from one of these fields
// means something else in the other.
constexpr std::string_view MovieFilterWords[] = {"smooth", "upscaled"};
constexpr std::string_view AntiAliasingWords[] = {"none", "msaa", "supersampling"};
constexpr std::string_view CullingWords[] = {"original", "in_range"};
// These look like a switch's words, but the key is a Word: "true" is 2, and 1 stands for
// "outside_cutscenes", the default. A test for nonzero takes in both.
constexpr std::string_view GearModelsWords[] = {"false", "outside_cutscenes", "true"};
constexpr std::string_view BattleFlashesWords[] = {"original", "softer", "off"};
// "4:3" is position 0 here and 2 in AspectWords, so the two fields cannot be compared by number,
// although "16:9" is 1 in both.
constexpr std::string_view CompassWords[] = {"4:3", "16:9", "21:9", "screen", "off"};
constexpr std::string_view SoundOutputWords[] = {"stereo", "wide_stereo", "mono"};
constexpr std::string_view VoicesWords[] = {"automatic", "english", "japanese"};
// "off" is position 2, so a nonzero value does not mean that subtitles are on; 0 is "automatic".
constexpr std::string_view SubtitlesWords[] = {"automatic", "on", "off"};
constexpr std::string_view SubtitlesFromWords[] = {"automatic", "undub", "gilded_ledger"};
constexpr std::string_view TextSpeedWords[] = {"original", "double", "quadruple", "instant"};
constexpr std::string_view AutoAdvanceWords[] = {"off", "slow", "normal", "fast"};
constexpr std::string_view BattleSpeedWords[] = {"normal", "2x", "4x"};
// Shared by "balance.experience" and "balance.gold". Positions 2 to 4 equal their factors, but 1
// means 1.5 and 0 the original rate, so the position cannot serve as the multiplier.
constexpr std::string_view RewardRateWords[] = {"original", "1.5x", "2x", "3x", "4x"};
// Sorted from fewest to most, so the default "original" is position 3. A field that was merely
// zeroed would say "none", not the default.
constexpr std::string_view EncountersWords[] = {"none", "quarter", "half", "original", "double"};
constexpr std::string_view ArenaWords[] = {"original", "basic", "expert"};
constexpr std::string_view PortraitsWords[] = {"original", "fixed", "resized"};
constexpr std::string_view ItalianMoviesWords[] = {"original", "english", "japanese"};
constexpr std::string_view CameraButtonsWords[] = {"rotate", "zoom"};
constexpr std::string_view ControllerIconsWords[] = {"automatic", "xbox", "playstation", "nintendo",
                                                     "steam_deck"};
// "usa" is also the layout that FGameSettings asks MakeDefaultControls for; the row of this key
// has no default text of its own.
constexpr std::string_view ButtonLayoutWords[] = {"usa", "circle_confirms", "japan"};
constexpr std::string_view TouchMovementWords[] = {"cross", "stick"};

using FFieldOf = FSettingsField (*)(FGameSettings&, const FSettingsKey&);

// The field of a record member, for the table below.
#define VARNOTH_SETTINGS_FIELD(member)                                                                       \
    [](FGameSettings& settings, const FSettingsKey&) -> FSettingsField { return &settings.member; }

// Serves all the fix rows with one function, taking the index from the row itself:
// "fix.rps_helper" carries 14 and so gives &settings.Fix.Flags[14]. The index is not checked, so
// only rows made by FixSwitch, with a flag from 0 to 67, may use it.
FSettingsField FixFlagField(FGameSettings& settings, const FSettingsKey& key)
{
    return &settings.Fix.Flags[static_cast<std::size_t>(key.FixFlag)];
}

// Works like FixFlagField for the control lists: the row's Action, set by Names, picks one of the
// lists in Controls.Keys. There is no range check here either.
FSettingsField KeyListField(FGameSettings& settings, const FSettingsKey& key)
{
    return &settings.Controls.Keys[static_cast<std::size_t>(key.Action)];
}

// One key fills two members, so the field is a pair of pointers and not the single one that the
// macro gives; whoever fills it has to set both together.
FSettingsField WindowSizeField(FGameSettings& settings, const FSettingsKey&)
{
    return FWindowSizeField{&settings.WindowWidth, &settings.WindowHeight};
}

// The defaults are given in their written form; "On" is the corrected behaviour.
constexpr FSettingsKey FixSwitch(int flag, std::string_view name, std::string_view defaultText = "true")
{
    FSettingsKey key;
    key.Name = name;
    key.Form = ESettingsForm::Switch;
    key.Field = FixFlagField;
    // Only "fix.gear_shop_model_field_pace" passes "false"; the other fix rows take "true" from
    // the parameter's default.
    key.Default = defaultText;
    // This number, not the row's place in the table, says which flag the key sets: 4 stands before
    // 3, and 36 before 34. Flag 60 has no row, so the constructor of FGameSettings sets it by hand
    // after the defaults are read.
    key.FixFlag = flag;
    return key;
}

// The base of the builders below: each calls it and then replaces Form, so a new builder that left
// Form alone would make a key of the switch form. An empty optional as the default makes
// DefaultKeyMap skip the key, and its field keeps what it held before the defaults were read.
constexpr FSettingsKey Switch(std::string_view name, std::optional<std::string_view> defaultText,
                              FFieldOf field)
{
    FSettingsKey key;
    key.Name = name;
    key.Form = ESettingsForm::Switch;
    key.Field = field;
    key.Default = defaultText;
    return key;
}

// Both bounds belong to the range, as the defaults show: "crt.sharpness" is 10 in 0 to 10 and
// "crt.corners" is 0. A default is text like any other value and has to lie within them.
constexpr FSettingsKey Whole(std::string_view name, std::int32_t low, std::int32_t high,
                             std::optional<std::string_view> defaultText, FFieldOf field)
{
    FSettingsKey key = Switch(name, defaultText, field);
    key.Form = ESettingsForm::Whole;
    key.Low = low;
    key.High = high;
    return key;
}

// The bounds go into LowDecimal and HighDecimal; Low and High keep the values that FSettingsKey
// starts with, so code has to choose the pair by Form. The default is required here, since no
// controls key is a decimal.
constexpr FSettingsKey Decimal(std::string_view name, float low, float high, std::string_view defaultText,
                               FFieldOf field)
{
    FSettingsKey key = Switch(name, defaultText, field);
    key.Form = ESettingsForm::Decimal;
    key.LowDecimal = low;
    key.HighDecimal = high;
    return key;
}

// The default is given as a word and not as a position, so it must be spelled as in the list. The
// span refers to the arrays above, which last as long as the program, so a row may keep it. Word
// fields in FGameSettings are bytes, as the switches are; the pointer alone does not tell the two
// apart, but Form does.
constexpr FSettingsKey Word(std::string_view name, std::span<const std::string_view> words,
                            std::optional<std::string_view> defaultText, FFieldOf field)
{
    FSettingsKey key = Switch(name, defaultText, field);
    key.Form = ESettingsForm::Word;
    key.Words = words;
    return key;
}

// For the forms that need neither bounds nor words, here Size and Text. The default is present
// though empty, so DefaultKeyMap puts these keys into its map as well, unlike those that Names
// makes.
constexpr FSettingsKey Form(ESettingsForm form, std::string_view name, FFieldOf field)
{
    FSettingsKey key = Switch(name, "", field);
    key.Form = form;
    return key;
}

// There is no default text: the lists come from MakeDefaultControls, and reading the defaults
// leaves them alone. Action is kept as a number made from the enumerator, which KeyListField later
// uses as the index.
constexpr FSettingsKey Names(std::string_view name, EControlAction action)
{
    FSettingsKey key = Switch(name, std::nullopt, KeyListField);
    key.Form = ESettingsForm::Names;
    key.Action = ActionNumber(action);
    return key;
}

// The control values take their defaults from the controls (MakeDefaultControls).
constexpr std::nullopt_t FromControls = std::nullopt;

// A name must appear once, because FindSettingsKey stops at the first match. A new key needs a
// member in FGameSettings, a row and a higher SettingsKeyCount: with too many rows this does not
// compile, with too few the last entries stay as FSettingsKey starts them. The assets.packs rows
// give AssetPacks[0] to [5] in the order of EAssetPack, which AssetPackMask turns into bits 1 to
// 6: with only "assets.packs.characters" on, index 3 sets bit 4 and the mask is 1 + 16 = 17.
constexpr std::array<FSettingsKey, SettingsKeyCount> Keys = {
    FixSwitch(0, "fix.recover_party_hp_heals_hp"),
    FixSwitch(1, "fix.zero_frame_fades_snap"),
    FixSwitch(2, "fix.slow_fades_rise_from_black"),
    FixSwitch(4, "fix.map_change_waits_whole"),
    FixSwitch(3, "fix.gear_channel_pool_grows"),
    FixSwitch(5, "fix.scrollers_wrap_within_width"),
    FixSwitch(6, "fix.init_turn_turns_whole"),
    FixSwitch(7, "fix.shake_depth_from_its_own"),
    FixSwitch(8, "fix.ladder_only_with_its_animation"),
    FixSwitch(9, "fix.hotel_counts_whole_party"),
    FixSwitch(10, "fix.ship_sounds_at_their_volume"),
    FixSwitch(11, "fix.memory_ambience_fades"),
    FixSwitch(12, "fix.actors_run_in_wide_view"),
    FixSwitch(13, "fix.party_sprites_follow_their_file"),
    FixSwitch(14, "fix.rps_helper"),
    FixSwitch(15, "fix.scene_pictures"),
    FixSwitch(16, "fix.wide_view_staging"),
    FixSwitch(17, "fix.swim_stroke"),
    FixSwitch(18, "fix.moon_glow"),
    FixSwitch(19, "fix.sprite_frames"),
    FixSwitch(20, "fix.silent_start_only_for_its_song"),
    FixSwitch(21, "fix.pan_slides_end_on_target"),
    FixSwitch(22, "fix.high_notes_stay_high"),
    FixSwitch(23, "fix.load_penalty_from_saved_tolerance"),
    FixSwitch(24, "fix.load_deathblows_from_gear_in_use"),
    FixSwitch(25, "fix.menu_agility_shown_capped"),
    FixSwitch(26, "fix.menu_deathblow_bar_whole"),
    FixSwitch(27, "fix.menu_ammunition_kept"),
    FixSwitch(28, "fix.menu_ether_heals_as_battle"),
    FixSwitch(29, "fix.menu_gear_repair_own_gear"),
    FixSwitch(30, "fix.menu_names_keep_trailing_s"),
    FixSwitch(31, "fix.member_change_says_ep"),
    FixSwitch(32, "fix.shop_pointer_beside_words"),
    FixSwitch(33, "fix.gear_shop_parts_as_menu"),
    FixSwitch(36, "fix.gear_shop_model_field_pace", "false"),
    FixSwitch(34, "fix.shop_sale_recomputes_equipment"),
    FixSwitch(35, "fix.new_game_clock_from_zero"),
    FixSwitch(37, "fix.battle_infinity_by_damage_alone"),
    FixSwitch(38, "fix.battle_item_buffs_by_its_user"),
    FixSwitch(39, "fix.battle_ep_grows_at_last_level"),
    FixSwitch(40, "fix.battle_ether_buffs_set_directly"),
    FixSwitch(41, "fix.battle_every_buff_expires"),
    FixSwitch(42, "fix.battle_def_up_on_foot"),
    FixSwitch(43, "fix.battle_def_down_on_foot"),
    FixSwitch(44, "fix.battle_failed_status_keeps_count"),
    FixSwitch(45, "fix.battle_immunity_items_work"),
    FixSwitch(46, "fix.battle_gear_elements_expire"),
    FixSwitch(47, "fix.battle_gear_stop_ends"),
    FixSwitch(48, "fix.battle_reveal_keeps_group"),
    FixSwitch(49, "fix.battle_gear_power_loss"),
    FixSwitch(50, "fix.battle_whole_amounts"),
    FixSwitch(51, "fix.battle_counter_keeps_group_attack"),
    FixSwitch(52, "fix.battle_zenthar_second_form_hp"),
    FixSwitch(54, "fix.battle_zenthar_keeps_camera"),
    FixSwitch(53, "fix.battle_ether_ammunition_element"),
    FixSwitch(57, "fix.battle_trails_blend"),
    FixSwitch(58, "fix.battle_unlit_models_take_stage_light"),
    FixSwitch(59, "fix.battle_tint_keeps_stage_palettes"),
    FixSwitch(55, "fix.battle_event_waited_start_names_actor"),
    FixSwitch(56, "fix.battle_event_unscripted_defeat_is_lost"),
    FixSwitch(61, "fix.worldmap_landmark_back_after_battle"),
    FixSwitch(62, "fix.worldmap_scene14_sweep_heard"),
    FixSwitch(63, "fix.worldmap_scene18_effects_wait"),
    FixSwitch(64, "fix.worldmap_trees_in_depth_order"),
    FixSwitch(65, "fix.arena_ranged_moves_by_own_state"),
    FixSwitch(66, "fix.arena_practice_computer_at_style_level"),
    FixSwitch(67, "fix.arena_practice_frame_rate_as_labelled"),
    Switch("display.full_screen", "false", VARNOTH_SETTINGS_FIELD(FullScreen)),
    Form(ESettingsForm::Size, "display.window_size", WindowSizeField),
    Word("display.aspect", AspectWords, "window", VARNOTH_SETTINGS_FIELD(Aspect)),
    Switch("display.integer_scaling", "false", VARNOTH_SETTINGS_FIELD(IntegerScaling)),
    Word("display.crt_filter", CrtFilterWords, "off", VARNOTH_SETTINGS_FIELD(CrtFilter)),
    Whole("crt.scanlines", 0, 10, "9", VARNOTH_SETTINGS_FIELD(CrtScanlines)),
    Word("crt.mask", CrtMaskWords, "aperture_grille", VARNOTH_SETTINGS_FIELD(CrtMask)),
    Whole("crt.mask_strength", 0, 10, "4", VARNOTH_SETTINGS_FIELD(CrtMaskStrength)),
    Word("crt.mask_size", CrtMaskSizeWords, "fine", VARNOTH_SETTINGS_FIELD(CrtMaskSize)),
    Whole("crt.sharpness", 0, 10, "10", VARNOTH_SETTINGS_FIELD(CrtSharpness)),
    Whole("crt.color_bleed", 0, 10, "0", VARNOTH_SETTINGS_FIELD(CrtColorBleed)),
    Whole("crt.glow", 0, 10, "1", VARNOTH_SETTINGS_FIELD(CrtGlow)),
    Whole("crt.curvature", 0, 10, "0", VARNOTH_SETTINGS_FIELD(CrtCurvature)),
    Whole("crt.corners", 0, 10, "0", VARNOTH_SETTINGS_FIELD(CrtCorners)),
    Whole("crt.vignette", 0, 10, "0", VARNOTH_SETTINGS_FIELD(CrtVignette)),
    Switch("display.pause_in_background", "true", VARNOTH_SETTINGS_FIELD(PauseInBackground)),
    Word("field.sorting", SortingWords, "scenery_too", VARNOTH_SETTINGS_FIELD(FieldSorting)),
    Word("field.scenery_filter", TextureFilterWords, "nearest", VARNOTH_SETTINGS_FIELD(SceneryFilter)),
    Word("field.sprite_filter", TextureFilterWords, "nearest", VARNOTH_SETTINGS_FIELD(SpriteFilter)),
    Word("field.movie_filter", MovieFilterWords, "smooth", VARNOTH_SETTINGS_FIELD(MovieFilter)),
    Word("field.anti_aliasing", AntiAliasingWords, "msaa", VARNOTH_SETTINGS_FIELD(AntiAliasing)),
    Word("field.culling", CullingWords, "in_range", VARNOTH_SETTINGS_FIELD(Culling)),
    Switch("field.detailed_pilots", "true", VARNOTH_SETTINGS_FIELD(DetailedPilots)),
    Word("field.gear_models", GearModelsWords, "outside_cutscenes", VARNOTH_SETTINGS_FIELD(GearModels)),
    Word("field.battle_flashes", BattleFlashesWords, "original", VARNOTH_SETTINGS_FIELD(BattleFlashes)),
    Word("field.compass", CompassWords, "16:9", VARNOTH_SETTINGS_FIELD(Compass)),
    Whole("sound.master_volume", 0, 100, "100", VARNOTH_SETTINGS_FIELD(MasterVolume)),
    Whole("sound.music_volume", 0, 100, "100", VARNOTH_SETTINGS_FIELD(MusicVolume)),
    Whole("sound.effects_volume", 0, 100, "100", VARNOTH_SETTINGS_FIELD(EffectsVolume)),
    Whole("sound.voices_volume", 0, 100, "100", VARNOTH_SETTINGS_FIELD(VoicesVolume)),
    Whole("sound.movies_volume", 0, 100, "100", VARNOTH_SETTINGS_FIELD(MoviesVolume)),
    Word("sound.output", SoundOutputWords, "stereo", VARNOTH_SETTINGS_FIELD(SoundOutput)),
    Switch("sound.in_background", "false", VARNOTH_SETTINGS_FIELD(SoundInBackground)),
    Word("sound.voices", VoicesWords, "automatic", VARNOTH_SETTINGS_FIELD(Voices)),
    Word("sound.subtitles", SubtitlesWords, "automatic", VARNOTH_SETTINGS_FIELD(Subtitles)),
    Word("sound.subtitles_from", SubtitlesFromWords, "automatic", VARNOTH_SETTINGS_FIELD(SubtitlesFrom)),
    Switch("assets.external", "false", VARNOTH_SETTINGS_FIELD(ExternalAssets)),
    Switch("assets.capture_textures", "false", VARNOTH_SETTINGS_FIELD(CaptureTextures)),
    Switch("assets.packs.text", "true", VARNOTH_SETTINGS_FIELD(AssetPacks[0])),
    Switch("assets.packs.portraits", "true", VARNOTH_SETTINGS_FIELD(AssetPacks[1])),
    Switch("assets.packs.menus_and_hud", "true", VARNOTH_SETTINGS_FIELD(AssetPacks[2])),
    Switch("assets.packs.characters", "true", VARNOTH_SETTINGS_FIELD(AssetPacks[3])),
    Switch("assets.packs.scenery", "true", VARNOTH_SETTINGS_FIELD(AssetPacks[4])),
    Switch("assets.packs.models_and_effects", "true", VARNOTH_SETTINGS_FIELD(AssetPacks[5])),
    Switch("game.chapter_cards", "true", VARNOTH_SETTINGS_FIELD(ChapterCards)),
    Word("game.text_speed", TextSpeedWords, "double", VARNOTH_SETTINGS_FIELD(TextSpeed)),
    Word("game.auto_advance", AutoAdvanceWords, "off", VARNOTH_SETTINGS_FIELD(AutoAdvance)),
    Word("game.battle_speed", BattleSpeedWords, "normal", VARNOTH_SETTINGS_FIELD(BattleSpeed)),
    Word("balance.experience", RewardRateWords, "original", VARNOTH_SETTINGS_FIELD(ExperienceRate)),
    Word("balance.gold", RewardRateWords, "original", VARNOTH_SETTINGS_FIELD(GoldRate)),
    Word("balance.encounters", EncountersWords, "original", VARNOTH_SETTINGS_FIELD(Encounters)),
    Switch("balance.exploration_fast_forward", "false", VARNOTH_SETTINGS_FIELD(ExplorationFastForward)),
    Switch("game.party_change_anywhere", "false", VARNOTH_SETTINGS_FIELD(PartyChangeAnywhere)),
    Switch("mods.gilded_ledger", "false", VARNOTH_SETTINGS_FIELD(GildedLedger)),
    Switch("mods.gilded_ledger.script", "true", VARNOTH_SETTINGS_FIELD(GildedLedgerScript)),
    Switch("mods.gilded_ledger.story_mode", "false", VARNOTH_SETTINGS_FIELD(GildedLedgerStoryMode)),
    Switch("mods.gilded_ledger.music", "true", VARNOTH_SETTINGS_FIELD(GildedLedgerMusic)),
    Switch("mods.gilded_ledger.rebalanced_party", "false",
           VARNOTH_SETTINGS_FIELD(GildedLedgerRebalancedParty)),
    Switch("mods.gilded_ledger.rebalanced_enemies", "false",
           VARNOTH_SETTINGS_FIELD(GildedLedgerRebalancedEnemies)),
    Word("mods.gilded_ledger.arena", ArenaWords, "original", VARNOTH_SETTINGS_FIELD(GildedLedgerArena)),
    Word("mods.gilded_ledger.portraits", PortraitsWords, "fixed",
         VARNOTH_SETTINGS_FIELD(GildedLedgerPortraits)),
    Switch("mods.gilded_ledger.vexta_portrait", "false", VARNOTH_SETTINGS_FIELD(GildedLedgerVextaPortrait)),
    Switch("mods.gilded_ledger.ilvena_cafe", "true", VARNOTH_SETTINGS_FIELD(GildedLedgerIlvenaCafe)),
    Switch("mods.gilded_ledger.title_screen", "true", VARNOTH_SETTINGS_FIELD(GildedLedgerTitleScreen)),
    Switch("mods.italian", "false", VARNOTH_SETTINGS_FIELD(Italian)),
    Switch("mods.italian.japanese_voices", "false", VARNOTH_SETTINGS_FIELD(ItalianJapaneseVoices)),
    Switch("mods.italian.japanese_commands", "false", VARNOTH_SETTINGS_FIELD(ItalianJapaneseCommands)),
    Word("mods.italian.movies", ItalianMoviesWords, "english", VARNOTH_SETTINGS_FIELD(ItalianMovies)),
    Switch("mods.disc2_expansions", "true", VARNOTH_SETTINGS_FIELD(Disc2Expansions)),
    Form(ESettingsForm::Text, "mods.disc2_expansion", VARNOTH_SETTINGS_FIELD(Disc2Expansion)),
    Decimal("camera.zoom", 0.5f, 2.0f, "1.25", VARNOTH_SETTINGS_FIELD(CameraZoom)),
    Decimal("camera.tilt", -10.0f, 20.0f, "0", VARNOTH_SETTINGS_FIELD(CameraTilt)),
    Decimal("camera.turn", -180.0f, 180.0f, "0", VARNOTH_SETTINGS_FIELD(CameraTurn)),
    Switch("camera.yields_to_scenes", "true", VARNOTH_SETTINGS_FIELD(CameraYieldsToScenes)),
    Switch("camera.steady_follow", "true", VARNOTH_SETTINGS_FIELD(CameraSteadyFollow)),
    Decimal("camera.world_map_zoom", 0.5f, 2.0f, "1", VARNOTH_SETTINGS_FIELD(WorldMapZoom)),
    Decimal("camera.world_map_tilt", -10.0f, 20.0f, "0", VARNOTH_SETTINGS_FIELD(WorldMapTilt)),
    Decimal("camera.world_map_turn", -180.0f, 180.0f, "0", VARNOTH_SETTINGS_FIELD(WorldMapTurn)),
    Switch("controls.always_run", FromControls, VARNOTH_SETTINGS_FIELD(Controls.AlwaysRun)),
    Switch("controls.analog_movement", FromControls, VARNOTH_SETTINGS_FIELD(Controls.AnalogMovement)),
    Switch("controls.walk_into_doors", FromControls, VARNOTH_SETTINGS_FIELD(Controls.WalkIntoDoors)),
    Whole("controls.door_pause", 0, 10, FromControls, VARNOTH_SETTINGS_FIELD(Controls.DoorPause)),
    Word("controls.camera_buttons", CameraButtonsWords, FromControls,
         VARNOTH_SETTINGS_FIELD(Controls.CameraButtonsMode)),
    Switch("controls.original_button_icons", FromControls,
           VARNOTH_SETTINGS_FIELD(Controls.OriginalButtonIcons)),
    Word("controls.controller_icons", ControllerIconsWords, FromControls,
         VARNOTH_SETTINGS_FIELD(Controls.PadIcons)),
    Word("controls.button_layout", ButtonLayoutWords, FromControls,
         VARNOTH_SETTINGS_FIELD(Controls.ButtonLayout)),
    Whole("controls.mouse_sensitivity", 1, 10, FromControls,
          VARNOTH_SETTINGS_FIELD(Controls.MouseSensitivity)),
    Whole("controls.stick_sensitivity", 1, 10, FromControls,
          VARNOTH_SETTINGS_FIELD(Controls.StickSensitivity)),
    Word("controls.touch_movement", TouchMovementWords, FromControls,
         VARNOTH_SETTINGS_FIELD(Controls.TouchMovement)),
    Whole("controls.touch_opacity", 2, 10, FromControls, VARNOTH_SETTINGS_FIELD(Controls.TouchOpacity)),
    Switch("controls.touch_vibration", FromControls, VARNOTH_SETTINGS_FIELD(Controls.TouchVibration)),
    Names("controls.up", EControlAction::Up),
    Names("controls.down", EControlAction::Down),
    Names("controls.left", EControlAction::Left),
    Names("controls.right", EControlAction::Right),
    Names("controls.cross", EControlAction::Cross),
    Names("controls.circle", EControlAction::Circle),
    Names("controls.square", EControlAction::Square),
    Names("controls.triangle", EControlAction::Triangle),
    Names("controls.l1", EControlAction::L1),
    Names("controls.r1", EControlAction::R1),
    Names("controls.l2", EControlAction::L2),
    Names("controls.r2", EControlAction::R2),
    Names("controls.start", EControlAction::Start),
    Names("controls.select", EControlAction::Select),
    Names("controls.view_turn", EControlAction::ViewTurn),
    Names("controls.view_tilt", EControlAction::ViewTilt),
    Names("controls.view_zoom", EControlAction::ViewZoom),
    Names("controls.view_reset", EControlAction::ViewReset),
    Names("controls.save_state", EControlAction::SaveState),
    Names("controls.load_state", EControlAction::LoadState),
    Names("controls.next_state_slot", EControlAction::NextStateSlot),
    Names("controls.previous_state_slot", EControlAction::PreviousStateSlot),
    Names("controls.message_log", EControlAction::MessageLog),
};

#undef VARNOTH_SETTINGS_FIELD

} // namespace

// The rows come in table order, the fix keys first, and are not sorted by name or flag. The table
// is a constant with static storage, so the span stays valid as long as the program runs.
std::span<const FSettingsKey> SettingsKeys() noexcept
{
    return Keys;
}

// Compares whole names, case included, so "mods.italian" does not find "mods.italian.movies". An
// unknown name gives nullptr, which the caller must test before using the row. A pointer that is
// found refers to the table itself and need not be copied or freed.
const FSettingsKey* FindSettingsKey(std::string_view name) noexcept
{
    for (const FSettingsKey& key : Keys)
        if (key.Name == name)
            return &key;
    return nullptr;
}

// Calls the row's own function on the caller's record: "display.aspect" gives &settings.Aspect, a
// byte that holds 1 for "16:9". The result points into settings, so it is good only while that
// record lives, and a copy of the record needs a call of its own.
FSettingsField SettingsFieldOf(const FSettingsKey& key, FGameSettings& settings)
{
    return key.Field(settings, key);
}

} // namespace Varnoth
