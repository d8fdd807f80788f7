#pragma once

#include "framework/containers/vector.h"
#include "framework/core/string.h"

#include <cstdint>
#include <memory>

// The adapter over TagLib through which the program reads and writes the seven basic tag fields of a
// song file (MP3, FLAC, Ogg and whatever else TagLib opens) and reads its audio properties. Narrow texts
// cross as Latin-1, so the narrow getters and setters keep only characters of Latin-1; tags_copy hands
// texts over untouched. Setters that change nothing leave the file alone: save() then writes nothing.
// One object per file, one thread.
class SongTagFile {
public:
    SongTagFile();
    ~SongTagFile();
    SongTagFile(const SongTagFile&) = delete;
    SongTagFile& operator=(const SongTagFile&) = delete;

    // Closes the open file, then opens path (narrow path form, or UTF-16 for open_wide); false when
    // TagLib cannot read the file.
    bool open(const String& path);
    bool open_wide(const String& path);
    void close();
    bool is_open() const;

    String title_get() const;
    String artist_get() const;
    String album_get() const;
    String comment_get() const;
    String genre_get() const;
    // UTF-16 texts, every character kept.
    String title_get_wide() const;
    String artist_get_wide() const;
    String album_get_wide() const;
    String comment_get_wide() const;
    String genre_get_wide() const;
    uint32_t year_get() const;
    uint32_t track_get() const;
    void title_set(const String& text);
    void artist_set(const String& text);
    void album_set(const String& text);
    void comment_set(const String& text);
    void genre_set(const String& text);
    // UTF-16 texts, every character kept.
    void title_set_wide(const String& text);
    void artist_set_wide(const String& text);
    void album_set_wide(const String& text);
    void genre_set_wide(const String& text);
    void comment_set_wide(const String& text);
    void year_set(uint32_t year);
    void track_set(uint32_t track);

    // Audio properties; 0 when closed or unknown.
    int32_t length_get() const; // seconds
    String length_text_get() const; // "m:ss"
    int32_t bitrate_get() const; // kbit/s
    int32_t sample_rate_get() const; // Hz
    int32_t channels_get() const;

    // Writes changed fields to the file; true without touching the file when nothing changed, false when
    // closed, when TagLib fails, or when the file, read afresh, does not give back the fields set (the
    // object then holds what the file holds, and has_changes stays true).
    bool save();
    bool has_changes() const { return m_changed; }

    // Copies title, artist, album, comment, genre, year and track from one file to another (UTF-16
    // paths), with every character kept; the result is the destination's save.
    static bool tags_copy(const String& source_path, const String& destination_path);

    static String taglib_version_text(); // "major.minor.patch" of the linked TagLib
    // The ID3v1 genre names: by index (empty past the end), narrow or UTF-16, and the whole list in order.
    static String genre_name(int32_t index);
    static String genre_name_wide(int32_t index);
    static void genres_fill(Vector<String>& list);

private:
    struct Private;
    enum class Field { Title, Artist, Album, Comment, Genre };
    String text_get(Field field) const;
    bool saved_fields_read_back() const;
    String text_get_wide(Field field) const;
    void text_set(Field field, const String& text);
    void value_set(Field field, const void* value);

    std::unique_ptr<Private> d;
    bool m_changed = false;
};
