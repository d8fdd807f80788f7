// The tag editor: controls made once by the builder, filled by song_load_wide, and written back by save.

#include "app/audio/windows/tag_editor_window.h"

#include "app/audio/codecs/mp3_analyzer.h"
#include "framework/containers/deque.h"
#include "framework/controls/editbox/combobox.h"
#include "framework/controls/editbox/editbox.h"
#include "framework/controls/message_window.h"
#include "framework/controls/push_button.h"
#include "framework/controls/row_layout.h"
#include "framework/core/date_time.h"
#include "framework/core/format.h"
#include "framework/core/memory_stream.h"
#include "framework/core/number_text.h"
#include "framework/desktop/message_pumps.h"
#include "framework/dialogs/bars/bar_drawer.h"
#include "framework/dialogs/windows/wait_window.h"
#include "framework/drawing/stock_images.h"
#include "framework/platform/file_operations.h"
#include "framework/platform/locale_info.h"
#include "framework/platform/path.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// One pointer shared by every editor window; while it is null, before_modal() calls nothing extra.
TagEditorWindow::ShownHook g_shown_hook = nullptr;

// The view borrows the String's storage and does not keep it alive. When it is taken from a
// temporary, it has to be used up, or copied into a std::u16string, within the same statement, as
// the callers below do.
std::u16string_view view_of(const String& text)
{
    return std::u16string_view(text.data_wide(), size_t(text.length_wide()));
}

// Each byte becomes one UTF-16 unit with no decoding, so the input has to be plain ASCII, such as
// the digits and units built in song_load_wide.
std::u16string wide_from_ascii(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

String string_of(std::u16string_view text)
{
    String out;
    out.assign_wide(text.data(), int32_t(text.size()));
    return out;
}

String field_text(EditboxControl* field)
{
    String text;
    field->text_wide_get(text);
    return text;
}

// The whole number a number field holds: its leading digits after blanks, 0 without any.
uint32_t field_number(EditboxControl* field)
{
    // "12/15" gives 12, and " 7" gives 7. Text that starts with a letter gives 0, the same as an
    // empty field.
    const String text = field_text(field);
    const std::u16string_view view = view_of(text);
    size_t at = 0;
    while (at < view.size() && (view[at] == u' ' || view[at] == u'\t'))
        ++at;
    // The value is capped at UINT32_MAX after each digit, so the next multiplication by ten still
    // fits in 64 bits. A typed 4294967296 comes out as 4294967295 instead of wrapping round to 0.
    uint64_t value = 0;
    for (; at < view.size() && view[at] >= u'0' && view[at] <= u'9'; ++at)
        value = std::min<uint64_t>(value * 10 + uint64_t(view[at] - u'0'), UINT32_MAX);
    return uint32_t(value);
}

// Zero shows as an empty field. It pairs with field_number, which reads an empty field as 0, so a
// song without a track or year does not look changed when it is saved.
String number_text(uint32_t value)
{
    return value == 0 ? String(u"") : string_of(wide_from_ascii(std::to_string(value)));
}

String datetime_text(const DateTime& when)
{
    String pattern;
    locale_datetime_format_get(pattern);
    const String text = when.format(pattern.data());
    return string_of(wide_from_ascii(std::string(text.data(), size_t(text.length()))));
}

// Joined as UTF-16 so that a path with characters outside ASCII appears intact in the message.
std::u16string song_message(const char16_t* before, const String& path_wide, const char16_t* after)
{
    return std::u16string(before) + std::u16string(view_of(path_wide)) + after;
}

// Folds only the letters A to Z, which is enough to match "mp3" in any case. The whole extension
// has to match, so "mp3x" is refused. The contents of the file are not looked at.
bool is_mp3(const String& path_wide)
{
    std::u16string extension(view_of(path_extension_get_wide(path_wide)));
    for (char16_t& c : extension)
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c - u'A' + u'a');
    return extension == u"mp3";
}

// The labels of a page share one width (their width group), so that the fields behind them line up.
constexpr uint32_t PAGE_LABEL = ROW_NEW | row_width_group(1);

// The label opens the row and carries the page's width group; the field, added with no flags,
// follows it on the same row.
EditboxControl* text_field_add(DialogBuilder& builder, const char* label, const char* name)
{
    builder.label_add(PAGE_LABEL, String(label));
    EditboxControl* field = builder.editbox_wide_add(0);
    field->name_set(name);
    return field;
}

// A number field; a label that starts its row lines up with the page's other labels.
EditboxControl* number_field_add(DialogBuilder& builder, uint32_t flags, const char* label, const char* name)
{
    // Without ROW_NEW the label continues the current row and stays out of the width group. That
    // is how "Year:" comes to stand behind the track field.
    builder.label_add((flags & ROW_NEW) ? PAGE_LABEL : flags, String(label));
    EditboxControl* field = builder.editbox_wide_add(0);
    field->name_set(name);
    field->input_type_set(1);
    return field;
}

// Read-only, since these values describe the file and save() never reads them back.
EditboxControl* property_add(DialogBuilder& builder, const char* label)
{
    builder.label_add(PAGE_LABEL, String(label));
    EditboxControl* field = builder.editbox_wide_add(0);
    field->edit_flags |= editbox_flags::READ_ONLY;
    return field;
}

} // namespace

void TagEditorWindow::shown_hook_set(ShownHook hook)
{
    g_shown_hook = hook;
}

// The order of the builder calls is the layout. Each folder_begin starts a page that takes the
// controls added after it, and bar_end closes the pages, so the report and the buttons land below
// them. A control moved across one of these calls changes its page. No song is shown until
// song_load_wide fills the fields.
TagEditorWindow::TagEditorWindow()
{
    help_topic_set(String(), String("edit tags"));
    DialogBuilder& builder = builder_get();
    file_field = builder.editbox_wide_add(ROW_NEW);
    file_field->label_set("File:");
    file_field->edit_flags |= editbox_flags::READ_ONLY;
    // The pages take the room their rows need; the analyser's report shares what is left.
    pages = builder.bar_begin(ROW_NEW | ROW_STRETCH_VERTICAL);
    builder.folder_begin(String("Tags"));
    title = text_field_add(builder, "Title:", "Title");
    artist = text_field_add(builder, "Artist:", "Artist");
    album = text_field_add(builder, "Album:", "Album");
    builder.label_add(PAGE_LABEL, String("Genre:"));
    genre = builder.combobox_add(0);
    genre->name_set("Genre");
    // The genre is set and read through the same wide text calls as the plain fields, in
    // song_load_wide and in field_text.
    genre->wide_storage_set();
    Deque<String> names;
    SongTagFile::genres_fill(names);
    std::vector<String> sorted;
    for (int32_t i = 0; i < names.count(); ++i)
        sorted.push_back(*names.at(i));
    // Compares bytes, so capital letters sort before small ones whatever the language.
    std::sort(sorted.begin(), sorted.end(), [](const String& a, const String& b) {
        return std::string(a.data(), size_t(a.length())) < std::string(b.data(), size_t(b.length()));
    });
    // The number given to an entry is its place in the sorted list, not a genre number of the tag
    // format. save() works with the genre's text, so the two cannot be confused there.
    for (size_t i = 0; i < sorted.size(); ++i)
        genre->entry_add(sorted[i], int32_t(i), String(), 0);
    comment = text_field_add(builder, "Comments:", "Comments");
    track = number_field_add(builder, ROW_NEW, "Track:", "Track");
    year = number_field_add(builder, 0, "Year:", "Year");
    builder.folder_begin(String("Properties"));
    size = property_add(builder, "Size:");
    created = property_add(builder, "Created:");
    modified = property_add(builder, "Modified:");
    length = property_add(builder, "Length:");
    bitrate = property_add(builder, "Bitrate:");
    sample_rate = property_add(builder, "Sample Rate:");
    channels = property_add(builder, "Channels:");
    builder.bar_end();
    results = builder.editbox_wide_add(ROW_NEW | ROW_STRETCH_VERTICAL);
    results->name_set("Results");
    results->multi_line_set(true);
    results->edit_flags |= editbox_flags::READ_ONLY;
    builder.button_divider_add(ROW_NEW);
    // A click sends COMMAND_ANALYZE, which command() passes on to analyze().
    analyze_button = builder.button_image_add(
        ROW_NEW, String("Analyze"), &stock_image_get(StockImage::MessageInformation));
    analyze_button->command_set(BUTTON_CLICK, COMMAND_ANALYZE);
    analyze_button->balloon_help_set(nullptr, "Analyze the MP3 file's frames and tags.", nullptr, 0);
    // This is the dialog's OK button under another caption, so pressing it leads to ok_pressed()
    // and from there to save().
    save_button = builder.ok_button_add(0);
    save_button->text_set("Save");
    save_button->balloon_help_set(nullptr, "Save all changed tags back to the file.", nullptr, 0);
    builder.focus_control_set(title);
    keep_values_set(true);
    escape_closes_set(true);
    size_default_set(90, 40);
}

TagEditorWindow::~TagEditorWindow() = default;

// Only converts the path and leaves the rest to song_load_wide. A path that does not convert ends
// here, before any field or member changes.
bool TagEditorWindow::song_load(WindowBase* owner, const String& path)
{
    String wide;
    if (!path_to_wide(path, wide))
        return false;
    return song_load_wide(owner, wide);
}

// Both checks come before m_path, m_shown and the controls are touched, so a refused song leaves
// the window showing what it showed before. After them every field is set again, which lets one
// window load several songs in turn.
bool TagEditorWindow::song_load_wide(WindowBase* owner, const String& path_wide)
{
    wnd::BusyIndicator busy;
    busy.start();
    const int64_t bytes = file_size_get_wide(path_wide);
    // Zero is refused together with a failed size query, so an empty file never reaches m_tags.
    if (bytes <= 0) {
        // The busy indicator ends before the message box opens, because the box waits for the
        // user.
        busy.stop();
        message_box_show_wide(String(u"Error"),
            string_of(song_message(u"The song \"", path_wide, u"\" does not exist.")), 0, owner,
            message_flags::ICON_ERROR);
        return false;
    }
    if (!m_tags.open_wide(path_wide)) {
        busy.stop();
        message_box_show_wide(String(u"Error"),
            string_of(song_message(u"The song \"", path_wide, u"\" cannot be edited.")), 0, owner,
            message_flags::ICON_ERROR);
        return false;
    }
    m_path = path_wide;
    // The std::u16string copy supplies a terminated string for the call and lives until the
    // statement ends. The same pattern repeats in the lines below.
    file_field->text_set_wide(std::u16string(view_of(path_wide)).c_str());
    size->text_set_wide(std::u16string(view_of(string_from_byte_size_wide(bytes))).c_str());
    DateTime when;
    // Without a creation time the field is emptied, so the date of a song loaded earlier does not
    // linger. The temporary made in the taken branch lives to the end of the whole statement, so
    // its c_str() is still valid inside the call.
    created->text_set_wide(file_creation_datetime_get_wide(path_wide, when, 0)
            ? std::u16string(view_of(datetime_text(when))).c_str()
            : u"");
    modified->text_set_wide(
        std::u16string(view_of(datetime_text(file_modified_datetime_get_wide(path_wide, 0)))).c_str());
    length->text_set_wide(wide_from_ascii(m_tags.length_text_get().data()).c_str());
    bitrate->text_set_wide(wide_from_ascii(std::to_string(m_tags.bitrate_get()) + " kbps").c_str());
    sample_rate->text_set_wide(wide_from_ascii(std::to_string(m_tags.sample_rate_get()) + " Hz.").c_str());
    channels->text_set_wide(wide_from_ascii(std::to_string(m_tags.channels_get())).c_str());
    // Set on each load, so a newly loaded MP3 can be analysed even when the previous one already
    // was. The old report is cleared for the same reason.
    m_analysis = is_mp3(path_wide) ? ANALYSIS_POSSIBLE : ANALYSIS_NONE;
    analyze_button->enabled_set(m_analysis == ANALYSIS_POSSIBLE);
    results->text_set_wide(u"");

    // This snapshot is what save() compares the fields with, so it has to hold the same values
    // that the lines below put into the controls.
    m_shown = Shown { m_tags.title_get_wide(), m_tags.artist_get_wide(), m_tags.album_get_wide(),
        m_tags.genre_get_wide(), m_tags.comment_get_wide(), m_tags.track_get(), m_tags.year_get() };
    title->text_set_wide(std::u16string(view_of(m_shown.title)).c_str());
    artist->text_set_wide(std::u16string(view_of(m_shown.artist)).c_str());
    album->text_set_wide(std::u16string(view_of(m_shown.album)).c_str());
    genre->text_set_wide(std::u16string(view_of(m_shown.genre)).c_str());
    comment->text_set_wide(std::u16string(view_of(m_shown.comment)).c_str());
    track->text_set_wide(std::u16string(view_of(number_text(m_shown.track))).c_str());
    year->text_set_wide(std::u16string(view_of(number_text(m_shown.year))).c_str());
    busy.stop();
    return true;
}

// Runs at most once per loaded song: the state moves to ANALYSIS_DONE and the button is disabled
// before the work starts, and only song_load_wide makes it possible again.
void TagEditorWindow::analyze()
{
    if (m_analysis != ANALYSIS_POSSIBLE)
        return;
    m_analysis = ANALYSIS_DONE;
    analyze_button->enabled_set(false);
    wnd::BusyIndicator busy;
    busy.start();
    Mp3Analyzer analyzer;
    MemoryStream report;
    (void)analyzer.file_analyze(m_path, report);
    busy.stop();
    // The report holds UTF-16, two bytes to a character, so its byte size is halved: 10 bytes are
    // 5 characters. A report shorter than one character leaves the results field as it is.
    if (report.size() >= 2) {
        String text;
        text.assign_wide(reinterpret_cast<const char16_t*>(report.data()), report.size() / 2);
        results->text_set_wide(std::u16string(view_of(text)).c_str());
    }
    // The report text has changed, so the controls are laid out and drawn again.
    relayout();
    invalidate();
}

// Compares each field with m_shown and hands only the differing ones to m_tags, then writes the
// file once. Returning true means that the file agrees with the fields, including when there was
// nothing to write.
bool TagEditorWindow::save()
{
    // Reset on each call, so fields_saved_get() speaks of the last save alone.
    m_fields_saved = 0;
    // The comparison is exact, so a change of case or one added blank counts. A text edited and
    // then put back does not count. The setter arrives as a member pointer, which lets one check
    // serve all five text tags.
    auto text_check
        = [&](EditboxControl* field, const String& shown, void (SongTagFile::*set)(const String&)) {
              const String now = field_text(field);
              if (view_of(now) == view_of(shown))
                  return;
              (m_tags.*set)(now);
              ++m_fields_saved;
          };
    text_check(title, m_shown.title, &SongTagFile::title_set_wide);
    text_check(artist, m_shown.artist, &SongTagFile::artist_set_wide);
    text_check(album, m_shown.album, &SongTagFile::album_set_wide);
    text_check(genre, m_shown.genre, &SongTagFile::genre_set_wide);
    text_check(comment, m_shown.comment, &SongTagFile::comment_set_wide);
    // Numbers are compared after parsing, so "07" typed over 7 is no change, while an emptied
    // field counts as 0 and is written as 0.
    const uint32_t track_now = field_number(track), year_now = field_number(year);
    if (track_now != m_shown.track) {
        m_tags.track_set(track_now);
        ++m_fields_saved;
    }
    if (year_now != m_shown.year) {
        m_tags.year_set(year_now);
        ++m_fields_saved;
    }
    // With no differences the file is not rewritten, and the dialog may close.
    if (m_fields_saved == 0)
        return true;
    (void)wait_window_open(this, String("Save"), String("Saving changes..."), 0, nullptr);
    const bool saved = m_tags.save();
    wait_window_close();
    // m_shown keeps the old values here, so the next attempt finds the same fields changed and
    // sends them again.
    if (!saved) {
        message_box_show(
            String("Error"), String("Failed to save changes."), 0, this, message_flags::ICON_ERROR);
        return false;
    }
    // What is in the file now is what the fields show.
    m_shown = Shown { field_text(title), field_text(artist), field_text(album), field_text(genre),
        field_text(comment), track_now, year_now };
    return true;
}

// Ids other than COMMAND_ANALYZE go to the base class, which the dialog's own commands depend on.
bool TagEditorWindow::command(int32_t id, os::LParam argument)
{
    if (id == COMMAND_ANALYZE) {
        analyze();
        return true;
    }
    return DialogWindow::command(id, argument);
}

// The result is the reverse of save(): true holds the window open, so a failed save keeps the
// edited values on screen.
bool TagEditorWindow::ok_pressed()
{
    return !save();
}

// The base class prepares the window first, so the hook meets it ready to be driven.
void TagEditorWindow::before_modal()
{
    DialogWindow::before_modal();
    if (g_shown_hook)
        g_shown_hook(*this);
}
