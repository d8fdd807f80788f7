#pragma once
// The Play Album chooser: the artists of the Song Table in one list, the current artist's albums in the
// other, and a default button "Play", usable while an album is current. Its position is kept in the
// per-user setting "PlayAlbumWindowPos".

#include "app/tools/tool_window_state.h"

#include <functional>
#include <vector>

class ListboxControl;

class PlayAlbumWindow : public PositionKeptDialog {
public:
    // The albums of an artist; true when the album's songs were found (the window then closes).
    using AlbumsOf = std::function<std::vector<String>(const String& artist)>;
    using AlbumFound = std::function<bool(const String& artist, const String& album)>;

    PlayAlbumWindow(String& position_text, AlbumsOf albums_of, AlbumFound album_found);

    // Fills the artists; the artist and album named (case ignored) become current when listed, else the
    // first artist.
    void artists_set(const std::vector<String>& artists, const String& artist, const String& album);
    String artist_get();
    String album_get();

    ListboxControl* artists = nullptr; // the builder's
    ListboxControl* albums = nullptr;
    ButtonControl* play_button = nullptr;

    // Tests watch the window once it shows (null: none).
    using ShownHook = void (*)(PlayAlbumWindow& window);
    static void shown_hook_set(ShownHook hook);

protected:
    bool ok_pressed() override;
    bool list_notification(Control* control, int32_t reason) override;
    void controls_enable_update() override;
    void before_modal() override;

private:
    void albums_fill(const String& album);
    AlbumsOf m_albums_of;
    AlbumFound m_album_found;
};
