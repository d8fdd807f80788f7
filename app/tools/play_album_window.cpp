/*
 * Lets the user pick an artist and one of that artist's albums, and closes once the caller's
 * callback has found the album's songs. artists_set fills the first list and then, through
 * albums_fill, the second; a user's choice of artist refills the albums the same way. The
 * callbacks supply the albums and decide whether OK succeeds, so the window itself knows nothing
 * of the song library.
 */
#include "app/tools/play_album_window.h"

#include "app/library/song_text.h"
#include "framework/controls/list/listbox.h"
#include "framework/controls/push_button.h"
#include "framework/controls/row_layout.h"
#include "framework/window/framework_worker.h"

namespace {

PlayAlbumWindow::ShownHook g_play_album_window_shown_hook = nullptr;

// The entry whose text is the name (case ignored), or -1.
int32_t entry_named(ListboxControl& list, const String& name)
{
    for (int32_t i = 0; i < list.count_get(); ++i)
        if (wide_equals_nocase(wide_view(list.entry_text_wide_get(i)), wide_view(name)))
            return i;
    return -1;
}

String current_text(ListboxControl& list)
{
    const int32_t current = list.current_index_get();
    // An index outside the list gives an empty text, which the callers treat as nothing chosen.
    return current >= 0 && current < list.count_get() ? list.entry_text_wide_get(current) : String();
}

} // namespace

void PlayAlbumWindow::shown_hook_set(ShownHook hook)
{
    g_play_album_window_shown_hook = hook;
}

PlayAlbumWindow::PlayAlbumWindow(String& position_text, AlbumsOf albums_of, AlbumFound album_found)
    : PositionKeptDialog(position_text)
    , m_albums_of(std::move(albums_of))
    , m_album_found(std::move(album_found))
{
    DialogBuilder& builder = builder_get();
    builder.text_add(ROW_NEW, "Artists");
    builder.text_add(0, "Albums");
    artists = builder.listbox_add(ROW_NEW | ROW_STRETCH_VERTICAL);
    artists->name_set("Artists");
    albums = builder.listbox_add(0);
    albums->name_set("Albums");
    play_button = buttons_standard_add(standard_buttons::HELP);
    play_button->text_set("Play");
    builder.focus_control_set(artists);
    help_topic_set(String(), String("play album"));
    escape_closes_set(true);
}

void PlayAlbumWindow::artists_set(const std::vector<String>& names, const String& artist, const String& album)
{
    artists->entries_set(names, listbox_insert::WIDE | listbox_insert::CLEAR_FIRST);
    const int32_t wanted = entry_named(*artists, artist);
    // The artist must be current before albums_fill, which reads it back. LIST_REASON_NONE is the
    // reason list_notification does not refill the albums for.
    artists->current_set(wanted >= 0 ? wanted : 0, LIST_REASON_NONE);
    // The album counts only with its own artist. With "North" and "South" listed, "south" selects
    // entry 1 and passes the album on; "West" falls back to entry 0 with no album wanted.
    albums_fill(wanted >= 0 ? album : String());
}

void PlayAlbumWindow::albums_fill(const String& album)
{
    const String artist = artist_get();
    // Without an artist the callback is not asked and the list is just emptied.
    albums->entries_set(artist.is_empty() ? std::vector<String> {} : m_albums_of(artist),
        listbox_insert::WIDE | listbox_insert::CLEAR_FIRST);
    const int32_t wanted = entry_named(*albums, album);
    albums->current_set(wanted >= 0 ? wanted : 0, LIST_REASON_NONE);
    controls_enable_update();
}

String PlayAlbumWindow::artist_get()
{
    return current_text(*artists);
}

String PlayAlbumWindow::album_get()
{
    return current_text(*albums);
}

bool PlayAlbumWindow::ok_pressed()
{
    // An empty album fails first, so m_album_found is not called for it. On failure a sound plays
    // and the window stays open.
    if (album_get().is_empty() || !m_album_found(artist_get(), album_get())) {
        (void)interface_sound_play(String("SystemHand"));
        return true;
    }
    return false;
}

bool PlayAlbumWindow::list_notification(Control* control, int32_t reason)
{
    if (control == artists && reason != LIST_REASON_NONE)
        albums_fill(String());
    else if (control == albums && reason == LIST_REASON_DOUBLE_CLICK)
        command_post(COMMAND_DIALOG_OK, 0);
    controls_enable_update();
    return PositionKeptDialog::list_notification(control, reason);
}

void PlayAlbumWindow::controls_enable_update()
{
    PositionKeptDialog::controls_enable_update();
    // albums_fill asks for entry 0 even in an empty list, so the index alone does not prove that
    // an album is there.
    if (play_button)
        play_button->enabled_set(albums && albums->current_index_get() >= 0 && albums->count_get() > 0);
}

void PlayAlbumWindow::before_modal()
{
    PositionKeptDialog::before_modal();
    if (g_play_album_window_shown_hook)
        g_play_album_window_shown_hook(*this);
}
