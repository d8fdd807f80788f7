/*
 * Gives commands fixed numbers as compile-time constants; there is no logic and no state here.
 * Being inline constexpr, they can stand in any number of source files and serve as case labels.
 * Each value has to stay different from the others, since a command handler receives nothing but
 * the number to tell two commands apart. The application's own ids and the framework's lie in
 * separate ranges, so a new application id belongs below the framework's block and outside the
 * keystroke range.
 */
#pragma once
// The ids of the main window's commands: its own (1001 to 1176, and 2000 to 2099 for the keystroke
// buttons) and the framework's that it shows in its menus and on its toolbar. The remote control's ids
// are remote_command's (main_window/main_remote.h). What each command does, and where the user meets it,
// is the command table's (main_window/main_commands.h).

#include <cstdint>

namespace main_command {
// ---- The application's ----
inline constexpr int32_t ONE_INSTANCE = 1001;
inline constexpr int32_t MINIMIZE_ON_GENERATE = 1002;
// The numbers rise but leave gaps: 1003, 1004 and 1006 have no name here. Code that walks the ids
// from first to last has to expect values without a command.
inline constexpr int32_t PLAY = 1005;
inline constexpr int32_t GENERATE = 1007;
inline constexpr int32_t PLAY_SELECTIONS = 1011;
inline constexpr int32_t REPETITION_RESET = 1013;
inline constexpr int32_t SEARCH_NEXT = 1015;
inline constexpr int32_t SEARCH_PREVIOUS = 1016;
inline constexpr int32_t SEARCH = 1017;
inline constexpr int32_t SEARCH_REPLACE = 1019;
inline constexpr int32_t TABLE_CHECK = 1021;
inline constexpr int32_t NONEXISTENT_DISCARD = 1022;
inline constexpr int32_t IMPORT_PROJECT = 1023;
inline constexpr int32_t IMPORT_ITUNES = 1024;
inline constexpr int32_t RATINGS_COPY = 1025;
inline constexpr int32_t STARTUP_SOUND = 1029;
inline constexpr int32_t BAD_COLUMN = 1030;
inline constexpr int32_t FIND_ALL_SONGS = 1035;
inline constexpr int32_t NOREPEAT_AUTOMATIC = 1037; // "Set to current automatic value"
inline constexpr int32_t LOCATE_SONG = 1041;
inline constexpr int32_t APPEND_SELECTIONS = 1043;
inline constexpr int32_t FOLDER_RENAME = 1045;
inline constexpr int32_t LIST_CAPTIONS = 1047; // the Keystroke tab's "List" buttons
inline constexpr int32_t LIST_CLASSES = 1049;
inline constexpr int32_t PLAYER_KEYS = 1051; // " Use default settings for: "
inline constexpr int32_t DELETE_FILE = 1053;
inline constexpr int32_t QUICK_SEARCH = 1057;
inline constexpr int32_t NORMALIZE_FILENAMES = 1065;
inline constexpr int32_t DELETE_FIRST_LINE = 1067;
inline constexpr int32_t SHUFFLE = 1069;
inline constexpr int32_t PLAYLIST_STORE = 1071;
inline constexpr int32_t PLAYLIST_LOAD = 1073;
inline constexpr int32_t GENERATE_PLAY_SAVE = 1075;
inline constexpr int32_t STORED_PLAYLIST_DELETE = 1077;
inline constexpr int32_t BAD_SONGS_LIST = 1081;
inline constexpr int32_t STATISTICS = 1083;
inline constexpr int32_t TOP_25 = 1087;
inline constexpr int32_t SONGS_COPY = 1089;
inline constexpr int32_t SONGS_PRINT = 1093;
// The HELP_..._MENU ids are scattered, with CLEAR_PLAYLIST (1106) between the first two and others
// as far on as 1167. Test for them by name, not by a range.
inline constexpr int32_t HELP_TOOLS_MENU = 1105;
inline constexpr int32_t CLEAR_PLAYLIST = 1106;
inline constexpr int32_t HELP_PLAYLIST_MENU = 1107;
inline constexpr int32_t HELP_SEARCH_MENU = 1108;
inline constexpr int32_t HELP_REMOTE_MENU = 1109;
inline constexpr int32_t RATING_SET = 1110;
inline constexpr int32_t CONTAINING_FOLDER = 1111;
inline constexpr int32_t BROWSE_SONGS = 1112;
inline constexpr int32_t WELCOME = 1113;
inline constexpr int32_t SONGS_SELECT = 1114;
inline constexpr int32_t DUPLICATES_FIND = 1115;
inline constexpr int32_t RATING_ZERO = 1116; // the playlist's "Set rating to 0"
inline constexpr int32_t ALBUM_PLAY = 1117;
inline constexpr int32_t SONG_LIST_COPY = 1118;
inline constexpr int32_t HELP_OPTIONS_MENU = 1121;
inline constexpr int32_t RATINGS_MULTIPLY = 1124;
inline constexpr int32_t PLAY_UNRATED = 1125;
inline constexpr int32_t STORED_PLAYLIST_ADD = 1126;
inline constexpr int32_t CONFIRM_SHUTDOWN = 1129;
inline constexpr int32_t PLAYERS_FILE_EDIT = 1130; // "Edit configuration file"
inline constexpr int32_t GENERATE_ARTIST = 1131;
// This id and the next share the caption "Edit tags", so the caption does not identify the
// command; the number does.
inline constexpr int32_t TABLE_TAGS_EDIT = 1133; // the Song Table's "Edit tags"
inline constexpr int32_t PLAYLIST_TAGS_EDIT = 1134; // the playlist's "Edit tags"
inline constexpr int32_t TAGS_EDIT = 1135;
inline constexpr int32_t PLAY_FRESH = 1137;
inline constexpr int32_t MPEG_TEST = 1138;
inline constexpr int32_t RIP_CD = 1139;
inline constexpr int32_t REMOTE_TOGGLE = 1140;
inline constexpr int32_t SHELL_INTEGRATION = 1141;
inline constexpr int32_t AUTOSTART = 1143;
inline constexpr int32_t HELP_SONG_MENU = 1144;
inline constexpr int32_t SEARCH_FROM_QUICK = 1146;
inline constexpr int32_t DESELECT_ALL = 1147;
inline constexpr int32_t PLAYLIST_VALIDATE = 1148;
inline constexpr int32_t ARTIST_STATS = 1149;
inline constexpr int32_t SONGS_PASTE = 1150;
inline constexpr int32_t REPETITION_VIEW = 1151;
inline constexpr int32_t STORED_PLAYLIST_EDIT = 1152;
inline constexpr int32_t DROP_SONGS_ONLY = 1154;
inline constexpr int32_t ALBUM_PICKS = 1155;
inline constexpr int32_t SELECTION_PICKS = 1156;
inline constexpr int32_t SELECTION_REPETITION = 1157;
inline constexpr int32_t ONE_RATING = 1164;
inline constexpr int32_t ITUNES_FOLDER = 1165;
inline constexpr int32_t HELP_IMPORT_MENU = 1167;
// The ids that begin with GENERATE do not adjoin either: 1131, 1168 and 1172 have unrelated
// commands between them, so they too need testing one by one.
inline constexpr int32_t GENERATE_DECADE = 1168;
// Differs by one letter from GENERATE_APPEND (1176). Both are plain integers, so the compiler
// accepts one in place of the other without a word.
inline constexpr int32_t GENERATE_APPENDS = 1169;
inline constexpr int32_t PLAY_ZERO_RATED = 1170;
inline constexpr int32_t DATA_FOLDER = 1171;
inline constexpr int32_t GENERATE_YEAR = 1172;
inline constexpr int32_t CONVERT_TO_MP3 = 1173;
inline constexpr int32_t GENERATE_APPEND = 1176; // Ctrl+F9: the generate message's own
// Both ends belong to the range, which makes 100 ids. Subtracting KEYSTROKE_FIRST gives an index
// from 0 to 99; 2042, for example, gives 42. A test for the range needs >= and <=, and no single
// command may be numbered inside it.
inline constexpr int32_t KEYSTROKE_FIRST = 2000;
inline constexpr int32_t KEYSTROKE_LAST = 2099;

// ---- The framework's ----
inline constexpr int32_t CHECK_UPDATE = 11123;
// The CD ripper's window uses the same 11140 for its EXIT_MENU, and 11377 for its HELP. These
// numbers are shared with the framework, so changing one here alone would break the match.
inline constexpr int32_t EXIT = 11140;
inline constexpr int32_t PROJECT_SAVE_AS = 11158;
inline constexpr int32_t STARTUP_PROJECT = 11178;
inline constexpr int32_t REVISION_HISTORY = 11276;
inline constexpr int32_t CONTACT = 11348;
inline constexpr int32_t WEBSITE = 11349;
inline constexpr int32_t CUSTOMIZE_TOOLBAR = 11367;
inline constexpr int32_t PROJECT_NEW = 11373;
inline constexpr int32_t PROJECT_OPEN = 11374;
inline constexpr int32_t PROJECT_SAVE = 11375;
inline constexpr int32_t PROJECT_CLOSE = 11376;
inline constexpr int32_t HELP = 11377;
inline constexpr int32_t ABOUT = 11378;
inline constexpr int32_t FAQ = 11389;
inline constexpr int32_t SHOW_TOOLBAR = 11529;
} // namespace main_command
