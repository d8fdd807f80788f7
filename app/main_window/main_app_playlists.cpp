// The main window's play commands, stored playlists, repetition memory and reports: the questions,
// choosers and text windows around the headless work of playing.cpp, stored_playlists.cpp,
// repetition_memory.cpp and reports.cpp.

#include "app/library/song_text.h"
#include "app/library_tools/reports.h"
#include "app/main_window/command_images.h"
#include "app/main_window/main_app.h"
#include "app/playlist/playing.h"
#include "app/playlist/playlist_generator.h"
#include "app/playlist/stored_playlists.h"
#include "app/tools/artist_stats_window.h"
#include "app/tools/play_album_window.h"
#include "app/tools/tool_window_state.h"
#include "framework/controls/editbox/combobox.h"
#include "framework/controls/message_window.h"
#include "framework/controls/push_button.h"
#include "framework/controls/row_layout.h"
#include "framework/controls/text_view_window.h"
#include "framework/dialogs/pickers/file_prompts.h"
#include "framework/dialogs/windows/choice_windows.h"
#include "framework/dialogs/windows/named_texts_dialog.h"
#include "framework/platform/path.h"
#include "framework/window/framework_worker.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

namespace {

// The report windows that can be printed: Print, Copy, Save As and Exit.
constexpr uint32_t PRINTABLE_REPORT_FLAGS = text_view_flags::WIDE_TEXT | text_view_flags::NO_WORD_WRAP
    | text_view_flags::PRINT_BUTTON | text_view_flags::COPY_BUTTON | text_view_flags::SAVE_AS_BUTTON
    | text_view_flags::EXIT_BUTTON;
// For reports that are read or copied but not printed or saved: the repetition memory, the top 25
// and the playlist check. Their text must be UTF-16, as WIDE_TEXT says.
constexpr uint32_t REPORT_FLAGS = text_view_flags::WIDE_TEXT | text_view_flags::NO_WORD_WRAP
    | text_view_flags::COPY_BUTTON | text_view_flags::EXIT_BUTTON;

void error_sound()
{
    (void)interface_sound_play(String("SystemHand"));
}

// Index of the name in the list, or -1.
int32_t name_index(const std::vector<String>& names, const String& name)
{
    // Compares whole names in order and stops at the first match. Callers pass the result through
    // std::max(0, ...), so a remembered name that no longer exists puts the chooser on its first
    // entry.
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i].compare_wide(name) == 0)
            return int32_t(i);
    return -1;
}

// The stored playlists' names in insertion order.
std::vector<String> stored_names_in_order(SongLibrary& library)
{
    std::vector<String> names;
    // Follows the table's own chain of buckets through `next`. An empty table has no first bucket
    // and gives an empty list.
    for (auto* bucket = library.playlists.first_bucket(); bucket; bucket = bucket->next)
        names.push_back(bucket->key);
    return names;
}

// A name a new stored playlist may take: not blank (the list's own rule) and no other entry's name. The
// chooser's names are typed as UTF-16.
bool stored_name_acceptable(ListboxControl& list, const String& text, bool wide)
{
    // The comparison below reads the text as UTF-16, so text in the narrow form is refused before
    // it is looked at.
    if (!wide)
        return false;
    // Blanks around the name do not make it different. With "Rock" and "Jazz" listed, " Rock " is
    // refused for a new entry. The entry being edited is skipped, or it would clash with itself.
    // Case counts, so "rock" passes beside "Rock".
    const std::u16string_view name = wide_trim(wide_view(text));
    for (int32_t i = 0; i < list.count_get(); ++i)
        if (i != list.edited_index_get() && wide_view(list.entry_text_wide_get(i)) == name)
            return false;
    return true;
}

// The stored-playlist chooser. With `Create` and `Delete` under its list the user adds names (typed in
// place) and removes them; OK is usable while an entry is current.
class StoredPlaylistChooser : public ListChoiceWindow {
public:
    // Called after the window has been opened, since it works on the list control and its existing
    // entries. The deleting command leaves it out, so there the list can only be chosen from.
    void names_editable_set()
    {
        ListboxControl& list = list_get();
        // Only names typed from now on are checked: every stored name stays listed.
        list.text_rule_set(0);
        list.validate_set(stored_name_acceptable);
        list.flags2_set(0x2, true); // names are typed as UTF-16
        ButtonControl* create = list.add_button_add(0);
        create->text_set("Create");
        create->balloon_help_set("Create", "Add a new entry to the list.", nullptr, 0);
        list.delete_button_add(0);
    }
    // The names left in the list, in their order.
    std::vector<String> names_get()
    {
        // Reads the list as the user left it, with added names present and deleted ones gone, for
        // stored_playlists_names_apply.
        std::vector<String> names;
        for (int32_t i = 0; i < list_get().count_get(); ++i)
            names.push_back(list_get().entry_text_wide_get(i));
        return names;
    }
    void list_entry_renamed(Control* control, int32_t index, bool cancelled) override
    {
        // The base class handles the event first; the entry's text is corrected afterwards, so
        // what remains in the list is the trimmed name.
        ListChoiceWindow::list_entry_renamed(control, index, cancelled);
        ListboxControl& list = list_get();
        if (!cancelled && index >= 0 && index < list.count_get()) {
            // `trimmed` is a view into this string, so `name` has to live until the entry has been
            // written back.
            const String name = list.entry_text_wide_get(index);
            const std::u16string_view trimmed = wide_trim(wide_view(name));
            // Writes back only if trimming took something away: " Mix " has 5 units and "Mix" has
            // 3, so it is replaced, while "Mix" itself is left alone.
            if (trimmed.size() != wide_view(name).size())
                list.entry_text_wide_set(index, wide_string(trimmed));
        }
        // Runs for a cancelled edit as well, because that too can change whether an entry is
        // current, and the OK button depends on it.
        controls_enable_update();
    }
    void list_entry_deleted(Control* control, int32_t index) override
    {
        // After a deletion there may be no current entry left, so the buttons are updated once the
        // base class has dealt with the event.
        ListChoiceWindow::list_entry_deleted(control, index);
        controls_enable_update();
    }
};

// The Edit Stored Playlist window keeps its position with its layout in "EditPlaylist.ini".
class EditPlaylistWindow : public NamedTextsDialog {
protected:
    void window_position_exchange(SettingsArchive& archive) override
    {
        // Without a kept position the window takes its default placement.
        String kept;
        // The test for storing comes first, so the value is looked up only while loading. Saving
        // goes past this return and writes the position.
        if (!archive.is_storing() && (!archive.string_read("WindowPosition", kept) || kept.is_empty()))
            return;
        keep_position_set(true);
        (void)position_exchange(archive, String());
    }
};

// The statistics' columns stand at tab stops 30 characters apart; the window is made wide enough for
// two of them and the figures after them.
class StatisticsWindow : public TextViewWindow {
public:
    // The smallest tab distance, and the one used when no font can be had for measuring.
    // statistics_report_show also sets it before the window is laid out.
    static constexpr double TAB_CHARACTERS = 30;

protected:
    void size_adjust(Size& size) override
    {
        // Two and a half tab distances in pixels: at 30 characters of 8 pixels that is 600. The
        // character width counts as at least 1, and the maximum means that the window is widened
        // here but not narrowed.
        size.width = std::max(
            size.width, int32_t((2.5 * tab_characters_get()) * std::max(1.0, control_char_width_get())));
    }
    // The values stand in one column: the first tab stop lies two characters past the longest name.
    void layout_begin(ControlPositionList&) override { pane().tab_distance_chars_set(tab_characters_get()); }

private:
    // Measures the text before the first tab of each line and returns a distance in characters
    // that clears the widest of them. size_adjust and layout_begin both ask here, so window width
    // and tab stops follow from the same figure.
    double tab_characters_get()
    {
        TextViewPane& text = pane();
        Canvas& canvas = measuring_canvas_get();
        // A null font ends the measuring at once with the default. On the other path font_pop
        // below undoes this push, so a new return in between would have to pop the font as well.
        FontData* font = canvas.font_push(text.font_get(), true);
        if (font == nullptr)
            return TAB_CHARACTERS;
        // The width is a divisor further down, and the lower bound of 1 keeps it from being zero.
        const double typical = std::max(1.0f, font->typical_char_width_get());
        const String& all = text.text_get();
        int32_t widest = 0;
        // Generic over the text and the measuring function, so that one loop serves both UTF-16
        // and narrow text.
        const auto names_measure = [&](auto lines, auto width_of) {
            for (size_t start = 0; start < lines.size();) {
                // The last line may have no line break; find then returns npos and the minimum
                // makes it end at the size of the text. Setting start to end + 1 then ends the
                // loop.
                const size_t end = std::min(lines.find('\n', start), lines.size());
                const size_t tab = lines.find('\t', start);
                // A line without a tab is skipped. For such a line find gives npos or a tab on a
                // later line, and neither is below `end`.
                if (tab < end)
                    widest = std::max(widest, width_of(lines.data() + start, int32_t(tab - start)));
                start = end + 1;
            }
        };
        // The text is read in the form in which it is stored, and each form has its own canvas
        // function to measure it.
        if (text.wide_is())
            names_measure(std::u16string_view(all.data_wide(), size_t(all.length_wide())),
                [&](const char16_t* name, int32_t n) { return canvas.text_width_gdi_wide_get(name, n); });
        else
            names_measure(std::string_view(all.data(), size_t(all.length())),
                [&](const char* name, int32_t n) { return canvas.text_width_gdi_get(name, n); });
        canvas.font_pop();
        // Pixels become characters, rounded up, with two to spare. At a typical width of 7, a
        // widest name of 250 pixels gives 36 + 2 = 38, while 150 pixels gives 22 + 2 = 24 and the
        // minimum of 30 is used.
        return std::max(TAB_CHARACTERS, std::ceil(widest / typical) + 2);
    }
};

} // namespace

// Reads table, playlist and options into the project, lets Playback put the selected songs into
// the playlist, and then shows the result.
void MainApp::selections_append()
{
    if (!project_check())
        return;
    song_table_collect();
    playlist_collect();
    options_collect();
    const std::vector<int32_t> rows = song_table.selected_rows_get(table_collect::FOCUS_ROW);
    if (rows.empty()) {
        selection_none_report();
        return;
    }
    Playback(project.library, project.options).selection_to_playlist(rows);
    playlist_show();
    // Has to come after playlist_show, because length_get must measure the new text for the caret
    // to land at its end.
    playlist_box.caret_move(playlist_box.length_get(), true);
}

void MainApp::playlist_line_rating_zero()
{
    // The song is identified by the text of the playlist line and not by a table row. The table is
    // refilled only if Playback reports that it changed a rating.
    const String line = playlist_line_get(-1);
    song_table_collect();
    options_collect();
    if (Playback(project.library, project.options).playlist_line_rating_zero(line))
        song_table_fill();
}

void MainApp::repetition_view()
{
    (void)text_view_show(
        this, String("Repetition"), project.library.repetition.text_get(), nullptr, REPORT_FLAGS);
}

// ---- Generate From Artist, Decade and Year ----

void MainApp::artists_none_report()
{
    // The Songs folder is brought forward first, so the table that the error points at is visible.
    // Generating by artist and Play Album both end here when the library yields no artists.
    drawer.folder_set(TAB_SONGS);
    song_table.error_report(
        "There are no artists.  The list of artists is obtained from the names of the parent "
        "folders of the songs in the Song Table.",
        String());
}

// One command for three kinds of choice. It lists the artists, decades or years found in the
// library, lets the user tick several, and passes the ticked ones as a filter to
// playlist_generate_into_box. The choices are written to the user settings on the way.
void MainApp::generate_from_command(int32_t id)
{
    if (!project_check())
        return;
    song_table_collect();
    playlist_collect();
    option_tables_collect();
    options_collect();
    SongLibrary& library = project.library;
    UserSettings& user = project.user;
    // An id that is neither the artist nor the decade command is handled as the year command
    // throughout the method.
    const bool artists = id == main_command::GENERATE_ARTIST, decades = id == main_command::GENERATE_DECADE;
    // For decades and years the two vectors run in parallel: entries[i] is the label of
    // numbers[i]. The selection loop depends on it when it turns an entry back into its number.
    std::vector<String> entries;
    std::vector<int32_t> numbers;
    if (artists) {
        entries = generate_artists_get(library);
        if (entries.empty()) {
            artists_none_report();
            return;
        }
    } else {
        numbers = decades ? generate_decades_get(library) : generate_years_get(library);
        if (numbers.empty()) {
            std::string text = decades ? "No decades could be detected." : "No years could be detected.";
            text += "  All songs must be grouped in albums, and each album must have its own folder.  The "
                    "album/folder "
                    "name must have a year at the end, inside parenthesis or brackets.\r\n\r\nExample:\r\n"
                    "/home/music/Artist/Album (1999)/01 - Song.mp3";
            message_box_show(String(decades ? "Generate From Decade" : "Generate From Year"),
                String(text.c_str()), 0, this, message_flags::ICON_INFORMATION);
            return;
        }
        // Builds the labels from the numbers: 1990 becomes "1990s" in the decade list, and 1999
        // stays "1999" in the year list.
        for (int32_t number : numbers)
            entries.push_back(wide_from_utf8(std::to_string(number) + (decades ? "s" : "")));
    }
    // References into the user settings, so the assignments below store the choices directly.
    // Decades and years share one pair of settings, while artists have their own.
    bool& play_now = artists ? user.gen_artist_play : user.gen_decade_play;
    int32_t& count = artists ? user.gen_artist_count : user.gen_decade_count;
    // A count below 1 means that nothing usable has been stored, so the playlist length from the
    // options takes its place. This is kept even if the window is then cancelled.
    if (count < 1)
        count = project.options.list_length;
    CheckListWindow window;
    window.help_set(String(),
        String(artists    ? "generate from artist"
                : decades ? "generate from decade"
                          : "generate from year"));
    window.checkbox_set(String("Play immediately"),
        String("If checked, the generated playlist will begin to play automatically."),
        String("Play Immediately"));
    auto number = std::make_unique<EditboxControl>();
    // The window takes ownership of the field further down, which leaves `number` empty. This
    // plain pointer is how the field is read afterwards, while `window` is still alive.
    EditboxControl* number_field = number.get();
    number_field->label_set(String("Number of songs:"));
    number_field->limit_set(3);
    number_field->balloon_help_set(
        "Number Of Songs", "This is the number of songs that will be generated in the playlist.", nullptr, 0);
    number_field->text_set(std::to_string(std::clamp(count, 1, 999)).c_str());
    window.extra_control_set(std::move(number));
    const char16_t* caption = artists ? u"Generate From Artist"
        : decades                     ? u"Generate From Decade"
                                      : u"Generate From Year";
    const char16_t* prompt = artists ? u"Choose the artist(s) to generate a playlist for."
        : decades                    ? u"Choose the decade(s) to generate a playlist for."
                                     : u"Choose the year(s) to generate a playlist for.";
    if (!window.open_with_entries(
            this, String(caption), String(prompt), entries, choice_flags::WIDE | choice_flags::MULTIPLE))
        return;
    // The checkbox state and the current entry are set after open_with_entries, once the window's
    // controls have been opened.
    window.checkbox_get().checked_set(play_now, 0);
    if (artists) {
        // The artist of the current song takes precedence over the remembered one. Without a
        // current song the remembered name decides, and if it is not in the list the first entry
        // is used.
        const String current = current_song_artist_get();
        if (!current.is_empty())
            user.gen_artist_name2 = folder_name_capitalise(current);
        int32_t focus = 0;
        for (size_t i = 0; i < entries.size(); ++i)
            if (wide_equals_nocase(wide_view(entries[i]), wide_view(user.gen_artist_name2)))
                focus = int32_t(i);
        window.list_get().current_set(focus, LIST_REASON_NONE);
    }
    window.controls_enable_update();
    if (!window_run_ok(window))
        return;
    ListboxControl& list = window.list_get();
    if (artists && list.current_index_get() >= 0)
        user.gen_artist_name2 = list.entry_text_wide_get(list.current_index_get());
    play_now = window.checkbox_get().checked_get();
    String typed;
    number_field->text_wide_get(typed);
    // Trims the field and converts it so that atoi can read it: " 25 " gives 25, while an empty
    // field or plain letters give 0. A stored 0 is replaced by the options' list length the next
    // time the window opens.
    const std::string digits = utf8_from_wide(wide_string(wide_trim(wide_view(typed))));
    count = std::clamp(digits.empty() ? 0 : std::atoi(digits.c_str()), 0, 999);
    // Only one of these two sets is filled. Artists are stored in lower case, so whatever looks
    // them up has to compare in lower case as well.
    std::set<std::u16string> artist_set;
    std::set<int32_t> number_set;
    for (int32_t i = 0; i < list.count_get(); ++i) {
        if (!list.entry_selected_get(i))
            continue;
        // Goes by the entry's id rather than its place in the list, since the id is what leads
        // back to `entries` and `numbers`. Ids outside them are skipped.
        const int32_t index = list.entry_id_get(i);
        if (index < 0 || size_t(index) >= entries.size())
            continue;
        if (artists)
            artist_set.insert(wide_lower(wide_view(entries[size_t(index)])));
        else
            number_set.insert(numbers[size_t(index)]);
    }
    // Holds pointers to the local sets, not copies, so the sets must stay alive through the
    // generation. Exactly one filter is set, according to the command.
    GenerateFilters filters;
    if (artists)
        filters.artists = &artist_set;
    else if (decades)
        filters.decades = &number_set;
    else
        filters.years = &number_set;
    GenerateResult result;
    const bool produced
        = playlist_generate_into_box(library, project.options, filters, count, false, &result);
    // If nothing was produced the table and the playlist stay as shown. The settings taken from
    // the window have been updated already.
    if (!produced)
        return;
    generate_shortfall_report(result);
    song_table_fill();
    playlist_show();
    drawer.folder_set(TAB_PLAYLIST);
    if (play_now)
        play();
}

// ---- Play ----

void MainApp::playlist_play()
{
    if (!project_check())
        return;
    playlist_collect();
    // A playlist that holds more than blanks is played without a question; the offer to generate
    // one is for the blank case.
    if (!wide_is_blank(wide_view(project.library.playlist_box))) {
        play();
        return;
    }
    // "Generate" is added first and so is answer 0, the value tested below. Every other result,
    // such as Cancel, leaves the command.
    MessageWindow question;
    MessageAnswer generate_answer;
    generate_answer.label = String("Generate");
    generate_answer.balloon = String("Generate and play a playlist.");
    question.answer_add(generate_answer);
    question.answer_cancel_add(ANSWER_STYLE_IMAGE);
    if (question.run(this, String("Play Playlist"),
            String("No playlist has been generated.  Would you like to generate one now?"),
            message_flags::CANCELLABLE | message_flags::FIRST_DEFAULT | message_flags::ICON_QUESTION)
        != 0)
        return;
    // Generating can report success and still leave the playlist blank, so both are checked before
    // playing.
    if (generate(false) && !wide_is_blank(wide_view(project.library.playlist_box)))
        play();
}

// Plays either the selected rows or one song that Playback picks by itself. In both cases the new
// pick counts are written into the affected cells, without refilling the table.
void MainApp::song_play_command(int32_t id)
{
    if (!project_check())
        return;
    // An empty table gives just a sound for the commands that pick a song themselves. Playing
    // selections goes on to the message that asks for a selection.
    if (id != main_command::PLAY_SELECTIONS && song_table.row_count_get() == 0) {
        error_sound();
        return;
    }
    song_table_collect();
    options_collect();
    Playback playback(project.library, project.options);
    int32_t row = -1;
    if (id == main_command::PLAY_SELECTIONS) {
        const std::vector<int32_t> rows = song_table.selected_rows_get(table_collect::FOCUS_ROW);
        if (rows.empty()) {
            selection_none_report();
            return;
        }
        // Must be set before selection_play, which may need it. It captures this window, and it
        // goes away with the local `playback`.
        playback.missing_song_report = [this](const String& path) { song_missing_report(path); };
        (void)playback.selection_play(rows);
        // Goes over all the rows that were handed in, including those whose file was missing;
        // their cells then just receive the count they have in the library.
        for (int32_t played : rows)
            song_table.cell_number_set(played, SONG_COLUMN_PIX, project.library.songs.row(played).picks);
        return;
    }
    // An id other than the unrated and zero-rated commands asks for a fresh song. A negative row
    // means that no song was played, so there is nothing to show.
    row = id == main_command::PLAY_UNRATED    ? playback.unrated_song_play()
        : id == main_command::PLAY_ZERO_RATED ? playback.zero_rated_song_play()
                                              : playback.fresh_song_play();
    if (row < 0)
        return;
    song_table.cell_number_set(row, SONG_COLUMN_PIX, project.library.songs.row(row).picks);
    // The cell that still needs a rating.
    const SongRow& song = project.library.songs.row(row);
    // The second column is chosen only when the first rating is present and the second is empty.
    // With ratings 4 and empty the cursor goes to the second; with both empty, both filled or
    // one-rating mode it goes to the first.
    const bool first = project.options.one_rating || song.rating1 == SONG_NUMBER_EMPTY
        || song.rating2 != SONG_NUMBER_EMPTY;
    song_rows_show(row, first ? SONG_COLUMN_RATING1 : SONG_COLUMN_RATING2);
}

void MainApp::song_missing_report(const String& path_wide)
{
    // The message gets a plain pointer to the picture, so this shared pointer has to hold it until
    // the message has closed.
    const std::shared_ptr<CommandImage> image = app_image_get(1011);
    MessageWindow message;
    message.caller_image_set(image.get());
    message.answer_ok_add(ANSWER_STYLE_IMAGE);
    MessageAnswer explore;
    explore.label = String("Explore");
    explore.balloon = String("Explore the folder where the file is located.");
    // OK was added first and is answer 0, which makes Explore answer 1, the value tested below.
    // Adding another answer before it would shift that number.
    message.answer_add(explore);
    if (message.run_wide(this, String(u"Play Selected"), song_missing_text(path_wide),
            message_flags::CANCELLABLE | message_flags::FIRST_DEFAULT)
        == 1)
        (void)folder_explore_checked(this, path_directory_get_wide(path_wide), PROMPT_NO_CREATE);
}

// Offers the artists and albums that Playback finds, starting at those of the current song, and
// plays the chosen album.
void MainApp::album_play_command()
{
    if (!project_check())
        return;
    // The current song's artist and album, before the table is read.
    String file;
    if (drawer.current_get() == TAB_SONGS)
        file = current_song_text_get();
    else if (drawer.current_get() == TAB_PLAYLIST)
        file = playlist_line_get(-1);
    // These stay empty when there is no current song or another folder is open. The window then
    // starts without a given artist or album.
    String name, album, artist;
    const String first = song_first_path(file);
    if (!first.is_empty())
        song_path_split(first, name, album, artist);
    song_table_collect();
    options_collect();
    Playback playback(project.library, project.options);
    const std::vector<String> artists = playback.artists_get();
    if (artists.empty()) {
        artists_none_report();
        return;
    }
    // The two callbacks refer to `playback` by reference. It is declared before the window and
    // therefore outlives it. The second one tells the window whether a title has songs by that
    // artist.
    PlayAlbumWindow window(
        project.user.play_album_window_pos, [&](const String& of) { return playback.albums_get(of); },
        [&](const String& of, const String& title) { return !playback.album_songs_get(of, title).empty(); });
    window.artists_set(artists, folder_name_capitalise(artist), folder_name_capitalise(album));
    // The window runs only if it could be opened; a failure to open ends the command just as a
    // cancel does.
    if (!window.open_at(this, String("Play Album")) || window.run_modal(this) != DIALOG_RESULT_OK)
        return;
    // album_play does not say which rows it played, so the pick count is written again for every
    // song.
    if (playback.album_play(window.artist_get(), window.album_get()))
        for (int32_t row = 0; row < project.library.songs.count(); ++row)
            song_table.cell_number_set(row, SONG_COLUMN_PIX, project.library.songs.row(row).picks);
}

void MainApp::selection_none_report()
{
    drawer.folder_set(TAB_SONGS);
    message_box_show(String("Error"),
        String("Please select one or more songs first.  You may select multiple songs by "
               "holding down the CTRL or SHIFT key while clicking."),
        0, this, message_flags::ICON_ERROR);
}

// ---- Repetition memory ----

void MainApp::repetition_buttons_build()
{
    const struct {
        const char* caption;
        int32_t command, image;
        const char* balloon;
    } buttons[] = {
        { "Reset Repetition", main_command::REPETITION_RESET, 1056,
            "Discard the memory of recently chosen songs that is used to prevent repetition." },
        { "View Repetition", main_command::REPETITION_VIEW, 1112,
            "View the memory of recently chosen songs that is used to prevent repetition." },
    };
    std::vector<std::pair<Control*, uint32_t>> row;
    for (const auto& made : buttons) {
        auto button = std::make_unique<ButtonControl>();
        button->text_set(made.caption);
        button->command_set(BUTTON_CLICK, made.command);
        // The pictures live as long as the program.
        static std::vector<std::shared_ptr<CommandImage>> images;
        images.push_back(app_image_get(made.image));
        button->image_set(images.back().get());
        button->balloon_help_set(made.caption, made.balloon, nullptr, 0);
        button->font_scale_set(1.175);
        // The first button begins a row and the later ones join it. The pointer must be taken
        // before the next line moves the button away; the button itself stays where it is, so the
        // pointer remains valid.
        row.emplace_back(button.get(), row.empty() ? ROW_NEW : 0);
        // The window keeps the buttons, while the drawer is given plain pointers to them.
        repetition_buttons.push_back(std::move(button));
    }
    drawer.controls_add(TAB_REPETITION, row);
}

// An empty memory is reported without a question. Otherwise the reset needs a Yes, as the
// remembered choices are gone afterwards.
void MainApp::repetition_reset_command()
{
    RepetitionMemory& memory = project.library.repetition;
    if (memory.is_empty()) {
        message_box_show(String("Reset Repetition"), String("There is no memory of recently played songs."),
            0, this, message_flags::ICON_ERROR);
        return;
    }
    if (!::message_box_yes_no(String("Reset Repetition"),
            String("Do you wish to reset the memory of the songs that have been chosen recently?  This "
                   "memory is used to prevent repetition."),
            0, this, message_flags::ICON_QUESTION))
        return;
    memory.reset();
}

// ---- Stored playlists ----

void MainApp::playlist_store_command()
{
    if (!project_check())
        return;
    playlist_collect();
    if (project.library.playlist_box.is_empty()) {
        error_sound();
        return;
    }
    SongLibrary& library = project.library;
    String name = library.playlist_name;
    // Runs until a name is settled. Refusing to overwrite brings the question back with the name
    // just typed, and a cancel or a blank name leaves without storing.
    for (;;) {
        InputWindow window;
        ComboboxControl* names = window.combobox_use();
        for (const String& stored : stored_names_in_order(library))
            names->list_get().entry_insert_wide(stored, 0, String(), listbox_insert::WIDE);
        if (!window.open(this, String(u"Store Playlist"),
                String(
                    u"This allows you to save the current playlist (within the project) for later retrieval "
                    u"using the \"Load Playlist\" feature.\r\n\r\nEnter the name that the playlist should be "
                    u"stored under:"),
                255, input_flags::WIDE | input_flags::SINGLE_LINE, name)
            || !window.show_and_run())
            return;
        name = wide_string(wide_trim(wide_view(window.text_get())));
        if (name.is_empty())
            return;
        // Remembered before the overwrite question, so the name stays as the next suggestion even
        // if the user then gives up.
        library.playlist_name = name;
        if (!stored_playlist_exists(library, name)
            || ::message_box_yes_no(String("Overwrite existing playlist?"),
                String("There is already a playlist by that name.  Should it be replaced?"), 0, this,
                message_flags::ICON_QUESTION))
            break;
    }
    stored_playlist_store(library, name, library.playlist_box);
}

bool MainApp::stored_playlists_ready()
{
    // The order matters: the library is asked for its stored playlists only after project_check
    // has succeeded.
    return project_check() && stored_playlists_check(project.library);
}

void MainApp::playlist_load_command()
{
    if (!stored_playlists_ready())
        return;
    SongLibrary& library = project.library;
    const std::vector<String> names = stored_names_in_order(library);
    ListChoiceWindow window;
    window.checkbox_set(String("Play immediately"), String("If checked, the loaded playlist will be played."),
        String("Play Immediately"));
    if (!window.open_with_entries(this, String(u"Load Playlist"),
            String(u"Please choose which playlist should be loaded."), names, choice_flags::WIDE))
        return;
    window.checkbox_get().checked_set(project.user.playlist_load_play_now, 0);
    window.list_get().current_set(std::max(0, name_index(names, library.playlist_name)), LIST_REASON_NONE);
    if (!window_run_ok(window))
        return;
    // The index is checked because it is used on `names` below. This works because the window was
    // filled from `names` and its list is not editable here.
    const int32_t chosen = window.list_get().current_index_get();
    if (chosen < 0 || chosen >= int32_t(names.size()))
        return;
    project.user.playlist_load_play_now = window.checkbox_get().checked_get();
    // Has to run before the load. Collected afterwards, the old text of the playlist box would
    // replace the playlist just loaded.
    playlist_collect();
    if (!stored_playlist_load(library, names[size_t(chosen)]))
        return;
    playlist_show();
    drawer.folder_set(TAB_PLAYLIST);
    if (project.user.playlist_load_play_now)
        play();
}

// Handles both deleting a stored playlist and adding the selected songs to one. When adding, the
// paths are gathered before the chooser opens, so the user is not asked for a target when there is
// nothing to add.
void MainApp::stored_playlist_choose_command(int32_t id)
{
    if (!project_check())
        return;
    SongLibrary& library = project.library;
    const bool deleting = id == main_command::STORED_PLAYLIST_DELETE;
    std::vector<String> paths;
    if (!deleting) {
        song_table_collect();
        for (int32_t row : song_table.selected_rows_get(table_collect::FOCUS_ROW)) {
            // One table row can hold several paths, so a selection of 2 rows may well give 3
            // entries.
            std::vector<String> row_paths;
            song_paths_split(library.songs.row(row).file, row_paths);
            paths.insert(paths.end(), row_paths.begin(), row_paths.end());
        }
        if (paths.empty()) {
            selection_none_report();
            return;
        }
        // A stored playlist is a list of lines: a path that would be split into two is left out.
        songs_line_break_show(paths_breaking_lines_take(paths));
        if (paths.empty())
            return;
    } else if (!stored_playlists_check(library)) {
        return;
    }
    // Adding may create the playlist it adds to, so it runs without a stored one too.
    const std::vector<String> names = stored_playlist_names_sorted(library);
    StoredPlaylistChooser window;
    if (!window.open_with_entries(this,
            String(deleting ? u"Delete Stored Playlist" : u"Add Selections To Stored Playlist"),
            String(deleting ? u"Please choose which playlist should be deleted."
                            : u"Choose which playlist the selected songs should be added to."),
            names, choice_flags::WIDE))
        return;
    // Adding names is offered only for the adding command, and it needs the list that the opening
    // above has filled.
    if (!deleting)
        window.names_editable_set();
    window.list_get().current_set(std::max(0, name_index(names, library.playlist_name)), LIST_REASON_NONE);
    window.controls_enable_update();
    if (!window_run_ok(window))
        return;
    ListboxControl& list = window.list_get();
    const int32_t chosen = list.current_index_get();
    // Checked against the list control and not against `names`, because the user may have created
    // or deleted entries since it was filled.
    if (chosen < 0 || chosen >= list.count_get())
        return;
    const String name = list.entry_text_wide_get(chosen);
    // Carries the user's additions and deletions in the chooser over to the library, before the
    // paths are added under the chosen name.
    if (!deleting)
        stored_playlists_names_apply(library, window.names_get());
    library.playlist_name = name;
    if (deleting)
        (void)stored_playlist_delete(library, name);
    else
        (void)stored_playlist_paths_add(library, name, paths);
}

void MainApp::stored_playlist_edit_command()
{
    if (!stored_playlists_ready())
        return;
    SongLibrary& library = project.library;
    EditPlaylistWindow window;
    window.layout_file = tool_state_file_path_narrow("EditPlaylist.ini");
    window.split_ratio = 0.3;
    window.size_default_fraction_set(0.8);
    // The window edits this copy of the stored playlists. The library is untouched until the user
    // confirms, so a cancel needs no undoing.
    NamedTextTable table;
    // One more than the count, so that the table has at least one bucket even for an empty
    // collection.
    table.set_bucket_count(library.playlists.count() + 1);
    for (auto* bucket = library.playlists.first_bucket(); bucket; bucket = bucket->next)
        table.set(bucket->key, bucket->value);
    const bool confirmed = window.run(this, nullptr, u"Edit Stored Playlist", nullptr, table,
        named_texts::WIDE_TEXTS | named_texts::WIDE_NAMES | named_texts::KEEP_ORDER, library.playlist_name);
    // The name last shown is remembered on a cancel too, which is why this stands before the test
    // of `confirmed`.
    const String shown = window.selected_name_get();
    if (!shown.is_empty())
        library.playlist_name = shown;
    if (!confirmed)
        return;
    library.playlists.set_bucket_count(table.count() + 1);
    for (auto* bucket = table.first_bucket(); bucket; bucket = bucket->next)
        library.playlists.set(bucket->key, bucket->value);
    // The set of stored playlists may have changed, and the commands' states are brought up to
    // date with it.
    command_states_refresh();
}

void MainApp::playlist_validate_command()
{
    playlist_collect();
    // The check returns its findings as text, and an empty text means that there are none.
    const String problems = playlist_validate(project.library.playlist_box);
    if (problems.is_empty()) {
        message_box_show(String("Validate Playlist"), String("No problems detected."), 0, this,
            message_flags::ICON_INFORMATION);
        return;
    }
    std::u16string text = u"The playlist has the following problems:\r\n\r\n";
    text += wide_view(problems);
    (void)text_view_show(this, String("Validate Playlist"), wide_string(text), nullptr, REPORT_FLAGS);
}

// ---- Reports ----

String MainApp::current_song_artist_get()
{
    // Takes the artist from the path of the current song in the Songs folder, or of the current
    // line in the Playlist folder. With another folder open, or without a song there, the result
    // is an empty string.
    String file;
    if (drawer.current_get() == TAB_SONGS)
        file = current_song_text_get();
    else if (drawer.current_get() == TAB_PLAYLIST)
        file = playlist_line_get(-1);
    const String first = song_first_path(file);
    if (first.is_empty())
        return String();
    String name, album, artist;
    song_path_split(first, name, album, artist);
    return artist;
}

void MainApp::artist_stats_show()
{
    if (!project_check())
        return;
    // Asked for first, while the table still stands as the user left it; it decides which artist
    // the window starts with.
    const String artist = current_song_artist_get();
    song_table_collect();
    options_collect();
    ArtistStatsWindow window;
    window.reports_set(artist_stats_build(project.library, project.options), folder_name_capitalise(artist));
    if (window.open_with_state(this, String("Artist Stats")))
        (void)window.run_modal(this);
}

void MainApp::statistics_report_show()
{
    if (!project_check())
        return;
    // The table's own statistics text is taken before the rows are collected and then handed to
    // the report builder, which adds it to what it works out from the library.
    const String base = song_table.statistics_text_get();
    song_table_collect();
    options_collect();
    StatisticsWindow window;
    // A starting distance. StatisticsWindow replaces it with the measured one when its layout
    // begins.
    window.pane().tab_distance_chars_set(StatisticsWindow::TAB_CHARACTERS);
    (void)text_report_show(window, this, String("Song Table Statistics"),
        statistics_report_build(project.library, project.options, base),
        text_view_flags::NO_WORD_WRAP | text_view_flags::COPY_BUTTON | text_view_flags::EXIT_BUTTON);
}

// Builds one of three texts from the library and shows it. The top 25 and the bad songs are
// recognised by their ids; any other id leads to the printed song list, which asks for its options
// first.
void MainApp::report_command(int32_t id)
{
    if (!project_check())
        return;
    song_table_collect();
    options_collect();
    if (id == main_command::TOP_25) {
        (void)text_view_show(this, String("Top 25 Artists/Albums"),
            top25_report_build(project.library, project.options), nullptr, REPORT_FLAGS);
        return;
    }
    if (id == main_command::BAD_SONGS_LIST) {
        const String bad = bad_songs_build(project.library);
        if (bad.is_empty()) {
            message_box_show(String("List All Bad Songs"), String(BAD_SONGS_NONE_TEXT), 0, this,
                message_flags::ICON_INFORMATION);
            return;
        }
        TextViewWindow window;
        window.help_topic_set(String(), String("list all bad songs"));
        (void)text_report_show(window, this, String("List All Bad Songs"), bad, PRINTABLE_REPORT_FLAGS);
        return;
    }
    OptionsWindow options;
    options.help_button_add(String(), String("print song list"));
    if (!options.open(this, String("Print Song List"),
            String("This tool will print a list of artists, and optionally their albums and each song on the "
                   "albums."),
            { String("Print albums~~X"), String("Print songs~~X"), String("Line-break after each album~~X") },
            0)
        || !window_run_ok(options))
        return;
    SongListOptions list_options;
    // The numbers are the positions of the captions passed to open: 0 for albums, 1 for songs, 2
    // for the line break. A change in their order has to be repeated here.
    list_options.albums = options.option_checked(0);
    list_options.songs = options.option_checked(1);
    list_options.album_line_break = options.option_checked(2);
    TextViewWindow window;
    window.help_topic_set(String(), String("print song list"));
    (void)text_report_show(window, this, String("Print Song List"),
        song_list_build(project.library, list_options), PRINTABLE_REPORT_FLAGS);
}
