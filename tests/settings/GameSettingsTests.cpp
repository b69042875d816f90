/*
 * Pins the defaults of FGameSettings from two sides, as the exact text that WriteSettingsFile
 * gives for a new record and as the values of its fields. The same text is parsed back, which
 * shows that writing and reading agree. A changed default therefore has to be changed in
 * DefaultSettingsFile and, where the field is listed, in the field test as well. Smaller tests
 * cover the header's length, the bit mask of the asset packs and the copying of emptied key lists.
 */
#include "core/settings/GameSettings.h"
#include "core/settings/SettingsText.h"

#include <gtest/gtest.h>

#include <string>

namespace Varnoth
{
namespace
{

// The settings file that a new record writes: the header and every key with its default, in file order.
const std::string DefaultSettingsFile =
    std::string(SettingsHeaderComment) + R"(fix.recover_party_hp_heals_hp = true
fix.zero_frame_fades_snap = true
fix.slow_fades_rise_from_black = true
fix.map_change_waits_whole = true
fix.gear_channel_pool_grows = true
fix.scrollers_wrap_within_width = true
fix.init_turn_turns_whole = true
fix.shake_depth_from_its_own = true
fix.ladder_only_with_its_animation = true
fix.hotel_counts_whole_party = true
fix.ship_sounds_at_their_volume = true
fix.memory_ambience_fades = true
fix.actors_run_in_wide_view = true
fix.party_sprites_follow_their_file = true
fix.rps_helper = true
fix.scene_pictures = true
fix.wide_view_staging = true
fix.swim_stroke = true
fix.moon_glow = true
fix.sprite_frames = true
fix.silent_start_only_for_its_song = true
fix.pan_slides_end_on_target = true
fix.high_notes_stay_high = true
fix.load_penalty_from_saved_tolerance = true
fix.load_deathblows_from_gear_in_use = true
fix.menu_agility_shown_capped = true
fix.menu_deathblow_bar_whole = true
fix.menu_ammunition_kept = true
fix.menu_ether_heals_as_battle = true
fix.menu_gear_repair_own_gear = true
fix.menu_names_keep_trailing_s = true
fix.member_change_says_ep = true
fix.shop_pointer_beside_words = true
fix.gear_shop_parts_as_menu = true
fix.gear_shop_model_field_pace = false
fix.shop_sale_recomputes_equipment = true
fix.new_game_clock_from_zero = true
fix.battle_infinity_by_damage_alone = true
fix.battle_item_buffs_by_its_user = true
fix.battle_ep_grows_at_last_level = true
fix.battle_ether_buffs_set_directly = true
fix.battle_every_buff_expires = true
fix.battle_def_up_on_foot = true
fix.battle_def_down_on_foot = true
fix.battle_failed_status_keeps_count = true
fix.battle_immunity_items_work = true
fix.battle_gear_elements_expire = true
fix.battle_gear_stop_ends = true
fix.battle_reveal_keeps_group = true
fix.battle_gear_power_loss = true
fix.battle_whole_amounts = true
fix.battle_counter_keeps_group_attack = true
fix.battle_zenthar_second_form_hp = true
fix.battle_zenthar_keeps_camera = true
fix.battle_ether_ammunition_element = true
fix.battle_trails_blend = true
fix.battle_unlit_models_take_stage_light = true
fix.battle_tint_keeps_stage_palettes = true
fix.battle_event_waited_start_names_actor = true
fix.battle_event_unscripted_defeat_is_lost = true
fix.worldmap_landmark_back_after_battle = true
fix.worldmap_scene14_sweep_heard = true
fix.worldmap_scene18_effects_wait = true
fix.worldmap_trees_in_depth_order = true
fix.arena_ranged_moves_by_own_state = true
fix.arena_practice_computer_at_style_level = true
fix.arena_practice_frame_rate_as_labelled = true
display.full_screen = false
display.window_size =
display.aspect = window
display.integer_scaling = false
display.crt_filter = off
crt.scanlines = 9
crt.mask = aperture_grille
crt.mask_strength = 4
crt.mask_size = fine
crt.sharpness = 10
crt.color_bleed = 0
crt.glow = 1
crt.curvature = 0
crt.corners = 0
crt.vignette = 0
display.pause_in_background = true
field.sorting = scenery_too
field.scenery_filter = nearest
field.sprite_filter = nearest
field.movie_filter = smooth
field.anti_aliasing = msaa
field.culling = in_range
field.detailed_pilots = true
field.gear_models = outside_cutscenes
field.battle_flashes = original
field.compass = 16:9
sound.master_volume = 100
sound.music_volume = 100
sound.effects_volume = 100
sound.voices_volume = 100
sound.movies_volume = 100
sound.output = stereo
sound.in_background = false
sound.voices = automatic
sound.subtitles = automatic
sound.subtitles_from = automatic
assets.external = false
assets.capture_textures = false
assets.packs.text = true
assets.packs.portraits = true
assets.packs.menus_and_hud = true
assets.packs.characters = true
assets.packs.scenery = true
assets.packs.models_and_effects = true
game.chapter_cards = true
game.text_speed = double
game.auto_advance = off
game.battle_speed = normal
balance.experience = original
balance.gold = original
balance.encounters = original
balance.exploration_fast_forward = false
game.party_change_anywhere = false
mods.gilded_ledger = false
mods.gilded_ledger.script = true
mods.gilded_ledger.story_mode = false
mods.gilded_ledger.music = true
mods.gilded_ledger.rebalanced_party = false
mods.gilded_ledger.rebalanced_enemies = false
mods.gilded_ledger.arena = original
mods.gilded_ledger.portraits = fixed
mods.gilded_ledger.vexta_portrait = false
mods.gilded_ledger.ilvena_cafe = true
mods.gilded_ledger.title_screen = true
mods.italian = false
mods.italian.japanese_voices = false
mods.italian.japanese_commands = false
mods.italian.movies = english
mods.disc2_expansions = true
mods.disc2_expansion =
camera.zoom = 1.25
camera.tilt = 0
camera.turn = 0
camera.yields_to_scenes = true
camera.steady_follow = true
camera.world_map_zoom = 1
camera.world_map_tilt = 0
camera.world_map_turn = 0
controls.always_run = true
controls.analog_movement = true
controls.walk_into_doors = true
controls.door_pause = 5
controls.camera_buttons = rotate
controls.original_button_icons = false
controls.controller_icons = automatic
controls.button_layout = usa
controls.mouse_sensitivity = 5
controls.stick_sensitivity = 5
controls.touch_movement = cross
controls.touch_opacity = 10
controls.touch_vibration = true
controls.up = W Up Gamepad_DPad_Up Gamepad_LeftStick_Up
controls.down = S Down Gamepad_DPad_Down Gamepad_LeftStick_Down
controls.left = A Left Gamepad_DPad_Left Gamepad_LeftStick_Left
controls.right = D Right Gamepad_DPad_Right Gamepad_LeftStick_Right
controls.cross = E Enter Gamepad_FaceButton_Bottom
controls.circle = Q Escape Gamepad_FaceButton_Right
controls.square = F Gamepad_FaceButton_Left
controls.triangle = SpaceBar Gamepad_FaceButton_Top
controls.l1 = Tab Gamepad_LeftShoulder
controls.r1 = R Gamepad_RightShoulder
controls.l2 = One Gamepad_LeftTrigger
controls.r2 = Four Gamepad_RightTrigger
controls.start = P Gamepad_Special_Right
controls.select = BackSpace Gamepad_Special_Left
controls.view_turn = MouseX Gamepad_RightX
controls.view_tilt =
controls.view_zoom = MouseWheelAxis -Gamepad_RightY
controls.view_reset = MiddleMouseButton Gamepad_RightThumbstick
controls.save_state = F5
controls.load_state = F9
controls.next_state_slot = F7
controls.previous_state_slot = F6
controls.message_log = L Gamepad_LeftThumbstick
)";

// Compares the whole file as one string, so a key that is added, renamed, moved or given another
// default fails here until the text above is changed to match.
TEST(GameSettingsTest, ANewRecordWritesTheDefaultOfEveryKeyInFileOrder)
{
    EXPECT_EQ(WriteSettingsFile(FGameSettings()), DefaultSettingsFile);
}

// Choices are kept as numbers and written as words. Read beside the default text, this test shows
// which number belongs to which word: TextSpeed 1 is "double" and FieldSorting 2 is "scenery_too".
TEST(GameSettingsTest, ANewRecordHoldsTheDefaults)
{
    const FGameSettings settings;
    // Exactly one flag starts at 0, and the default text likewise has one fix key at false. That
    // key is the 35th line of the fixes, index 34, while the flag is number 36, so a flag's number
    // cannot be read off from its key's place in the file.
    for (int flag = 0; flag < FFixSettings::FlagCount; ++flag)
        EXPECT_EQ(settings.Fix.Flags[static_cast<std::size_t>(flag)], flag == 36 ? 0 : 1) << "flag " << flag;
    // A width and height of 0 stand for no stored size and are written as an empty
    // display.window_size.
    EXPECT_EQ(settings.WindowWidth, 0);
    EXPECT_EQ(settings.WindowHeight, 0);
    EXPECT_EQ(settings.PauseInBackground, 1);
    EXPECT_EQ(settings.CrtMask, 1);
    EXPECT_EQ(settings.CrtScanlines, 9);
    EXPECT_EQ(settings.CrtMaskStrength, 4);
    EXPECT_EQ(settings.CrtSharpness, 10);
    EXPECT_EQ(settings.CrtGlow, 1);
    EXPECT_EQ(settings.FieldSorting, 2);
    EXPECT_EQ(settings.AntiAliasing, 1);
    EXPECT_EQ(settings.Culling, 1);
    EXPECT_EQ(settings.GearModels, 1);
    EXPECT_EQ(settings.Compass, 1);
    EXPECT_EQ(settings.MasterVolume, 100);
    EXPECT_EQ(settings.MoviesVolume, 100);
    EXPECT_EQ(settings.TextSpeed, 1);
    // The number of "original" is not 0 here, so a zeroed field would not mean the default.
    EXPECT_EQ(settings.Encounters, 3);
    EXPECT_EQ(settings.GildedLedgerPortraits, 1);
    EXPECT_EQ(settings.ItalianMovies, 1);
    EXPECT_EQ(settings.Disc2Expansions, 1);
    // An empty string is a valid value, and its key is still written, with nothing after the
    // equals sign.
    EXPECT_EQ(settings.Disc2Expansion, "");
    // 1.25 has an exact binary form, so comparing floats for equality is sound here.
    EXPECT_EQ(settings.CameraZoom, 1.25f);
    EXPECT_EQ(settings.CameraTurn, 0.0f);
    EXPECT_EQ(settings.WorldMapZoom, 1.0f);
    // One switch for each assets.packs key, all of them on.
    EXPECT_EQ(settings.AssetPacks, (FAssetPackSwitches{1, 1, 1, 1, 1, 1}));
    // The default keys depend on the button layout, so the record must start with those of the
    // layout it names, "usa" in the text.
    EXPECT_EQ(settings.Controls, MakeDefaultControls(ButtonLayoutUsa));
}

// A key that the text leaves out keeps its default, so a file with no keys gives a whole default
// record.
TEST(GameSettingsTest, OnlyTheHeaderOrNothingGivesTheDefaults)
{
    const FGameSettings defaults;
    // The three texts are an empty view, the header alone, and comments mixed with an empty line
    // and one of blanks only. None of them may be taken for a key.
    for (const std::string_view text :
         {std::string_view(), SettingsHeaderComment, std::string_view("# one comment\n\n   \n# another\n")})
        EXPECT_EQ(ParseSettings(text), defaults);
    // Together with the test of the written text this closes the circle: a default record that is
    // written and parsed comes back equal.
    EXPECT_EQ(ParseSettings(DefaultSettingsFile), defaults);
}

// The default text puts its first key straight after the header, so the header must bring its own
// line break. Without it that key would become part of the comment.
TEST(GameSettingsTest, HeaderIsOneLineOf83Characters)
{
    EXPECT_EQ(SettingsHeaderComment.size(), 83u);
    // find gives the first line break. At index 82 of 83 characters it is also the last character,
    // which proves that there is just one line.
    EXPECT_EQ(SettingsHeaderComment.find('\n'), 82u);
}

// Pack n sets bit n + 1, because bit 0 is set whatever the switches say. With all six on, the mask
// is 1 + 2 + 4 + 8 + 16 + 32 + 64 = 127.
TEST(AssetPackMaskTest, BitZeroAlwaysThenOneBitPerPack)
{
    EXPECT_EQ(AssetPackMask({0, 0, 0, 0, 0, 0}), 1);
    EXPECT_EQ(AssetPackMask({1, 1, 1, 1, 1, 1}), 127);
    for (int pack = 0; pack < AssetPackCount; ++pack)
    {
        FAssetPackSwitches packs{};
        packs[static_cast<std::size_t>(pack)] = 1;
        // Pack 0 gives 1 | 2 = 3 and pack 5 gives 1 | 64 = 65. Turning on one pack at a time shows
        // two switches that changed places, which the all-on mask cannot.
        EXPECT_EQ(AssetPackMask(packs), 1 | (2 << pack)) << "pack " << pack;
    }
    EXPECT_EQ(AssetPackMask(FGameSettings().AssetPacks), 127);
}

// An empty list means that the player's action has no key, which differs from a list that was
// never set. A copy must not fill it with the default keys again.
TEST(GameSettingsTest, CopiesKeepEmptyListsEmpty)
{
    FGameSettings settings;
    // Up has four keys by default, so an empty list can only come from this call. The checks below
    // find it at index 0 of Keys.
    settings.Controls.SetKeys(ActionNumber(EControlAction::Up), FKeyList{});
    const FGameSettings copy = settings;
    EXPECT_TRUE(copy.Controls.Keys[0].empty());
    // Starts with the default keys, so the assignment has to replace a filled list with an empty
    // one. Copy construction, tested above, never meets that case.
    FGameSettings assigned;
    assigned = settings;
    EXPECT_TRUE(assigned.Controls.Keys[0].empty());
    EXPECT_EQ(assigned, settings);
}

} // namespace
} // namespace Varnoth
