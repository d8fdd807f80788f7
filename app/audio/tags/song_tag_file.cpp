/*
 * Reads and edits the tags and audio properties of a song file through TagLib, with text either as
 * Latin-1 bytes or as UTF-16. Both kinds of setter convert to a TagLib string and meet in
 * value_set, which changes the tag in memory and notes the requested value; nothing reaches the
 * disk until save. That writes the file, opens it again and compares it with the noted values
 * before it reports success. Without an open file the getters give empty text or 0 and the setters
 * do nothing.
 */
#include "app/audio/tags/song_tag_file.h"

#include "framework/core/format.h"
#include "framework/os/utf.h"
#include "framework/platform/path.h"

#include <optional>
#include <string>
#include <taglib/fileref.h>
#include <taglib/id3v1genres.h>
#include <taglib/tag.h>
#include <taglib/taglib.h>

struct SongTagFile::Private {
    TagLib::FileRef file;
    // What the setters asked for since the file was opened or last saved: a save counts only when the
    // file, read afresh, gives these back.
    std::optional<TagLib::String> texts[5];
    // Like texts, an empty optional means that no change was asked for, which differs from a
    // request for 0.
    std::optional<unsigned int> year, track;

    void asked_clear()
    {
        for (std::optional<TagLib::String>& text : texts)
            text.reset();
        year.reset();
        track.reset();
    }

    // Null when no file is open, so callers test the pointer before use. The tag belongs to the
    // FileRef and must not be used after file is reassigned.
    TagLib::Tag* tag() const { return file.isNull() ? nullptr : file.tag(); }
    TagLib::AudioProperties* properties() const { return file.isNull() ? nullptr : file.audioProperties(); }
};

namespace {

// Takes each byte as one character. The length is passed along, so a zero byte inside the text
// does not end it.
TagLib::String latin1_of(const String& text)
{
    return TagLib::String(std::string(text.data(), size_t(text.length())), TagLib::String::Latin1);
}

String narrow_of(const TagLib::String& text)
{
    // Characters beyond Latin-1 become '?' rather than silently taking another character's byte.
    std::string out;
    out.reserve(text.size());
    for (auto it = text.begin(); it != text.end(); ++it)
        out.push_back(*it < 0x100 ? char(*it) : '?');
    String result;
    result.assign_bytes(out.data(), int32_t(out.size()));
    return result;
}

// The numbers 0 to 4 are those of Field cast to int and also index Private::texts. This switch,
// the one in field_put and the enumeration must keep the same order; 4 falls to the default,
// genre.
TagLib::String field_of(const TagLib::Tag& tag, int field)
{
    switch (field) {
    case 0:
        return tag.title();
    case 1:
        return tag.artist();
    case 2:
        return tag.album();
    case 3:
        return tag.comment();
    default:
        return tag.genre();
    }
}

void field_put(TagLib::Tag& tag, int field, const TagLib::String& value)
{
    switch (field) {
    case 0:
        tag.setTitle(value);
        break;
    case 1:
        tag.setArtist(value);
        break;
    case 2:
        tag.setAlbum(value);
        break;
    case 3:
        tag.setComment(value);
        break;
    default:
        tag.setGenre(value);
        break;
    }
}

// A property as TagLib gives it, or 0 when that is negative: TagLib's sums over a damaged header can run
// past an int (a stream info of 68 thousand million samples at 8,191 Hz gave a length of -2147483 s).
int32_t known(int value)
{
    return value < 0 ? 0 : value;
}

} // namespace

SongTagFile::SongTagFile()
    : d(std::make_unique<Private>())
{
}
// Defined here, where Private is a complete type, because destroying what make_unique created
// needs its full definition.
SongTagFile::~SongTagFile() = default;

// A path that cannot be converted still closes the file opened before, just as a failure in
// open_wide does, so a failed open never leaves the former song in place.
bool SongTagFile::open(const String& path)
{
    String wide;
    if (!path_to_wide(path, wide)) {
        close();
        return false;
    }
    return open_wide(wide);
}

bool SongTagFile::open_wide(const String& path)
{
    // Closing first drops the previous file along with any edits that were not saved.
    close();
    String native;
    if (!path_wide_to_native(path, native))
        return false;
    // The flag asks TagLib to read the audio properties as well, and Accurate lets it examine more
    // of the file for a better length, at the cost of a slower open.
    d->file = TagLib::FileRef(native.data(), true, TagLib::AudioProperties::Accurate);
    if (d->file.isNull()) {
        close();
        return false;
    }
    return true;
}

void SongTagFile::close()
{
    // Assigning an empty FileRef lets go of the TagLib file and its handle. The noted requests go
    // with it, or a save of the next file would be checked against values meant for this one.
    d->file = TagLib::FileRef();
    d->asked_clear();
    m_changed = false;
}

bool SongTagFile::is_open() const
{
    return !d->file.isNull();
}

String SongTagFile::text_get(Field field) const
{
    const TagLib::Tag* tag = d->tag();
    return tag ? narrow_of(field_of(*tag, int(field))) : String();
}

// The value is passed by address as a const void pointer, so value_set can only trust that it
// points to a TagLib::String; each caller has to keep to that.
void SongTagFile::text_set(Field field, const String& text)
{
    const TagLib::String value = latin1_of(text);
    value_set(field, &value);
}

void SongTagFile::value_set(Field field, const void* value)
{
    TagLib::Tag* tag = d->tag();
    if (!tag)
        return;
    const TagLib::String& text = *static_cast<const TagLib::String*>(value);
    // Setting the value already present is not a change, so a later save can leave the file
    // untouched. The comparison is with the tag in memory: going from A to B and back to A counts
    // as a change, with A as the value to verify.
    if (field_of(*tag, int(field)) == text)
        return;
    field_put(*tag, int(field), text);
    d->texts[int(field)] = text;
    m_changed = true;
}

namespace {

// Goes through UTF-8, so characters beyond Latin-1 survive, unlike in latin1_of.
TagLib::String taglib_of_wide(const String& text)
{
    return TagLib::String(
        os::utf16_to_utf8(std::u16string_view(text.data_wide(), size_t(text.length_wide()))),
        TagLib::String::UTF8);
}

} // namespace

void SongTagFile::title_set_wide(const String& text)
{
    const TagLib::String value = taglib_of_wide(text);
    value_set(Field::Title, &value);
}

void SongTagFile::artist_set_wide(const String& text)
{
    const TagLib::String value = taglib_of_wide(text);
    value_set(Field::Artist, &value);
}

void SongTagFile::album_set_wide(const String& text)
{
    const TagLib::String value = taglib_of_wide(text);
    value_set(Field::Album, &value);
}

void SongTagFile::genre_set_wide(const String& text)
{
    const TagLib::String value = taglib_of_wide(text);
    value_set(Field::Genre, &value);
}

void SongTagFile::comment_set_wide(const String& text)
{
    const TagLib::String value = taglib_of_wide(text);
    value_set(Field::Comment, &value);
}

String SongTagFile::text_get_wide(Field field) const
{
    const TagLib::Tag* tag = d->tag();
    if (!tag)
        return String();
    // The argument true asks for UTF-8; without it to8Bit would give Latin-1 and lose other
    // characters before the conversion to UTF-16.
    const std::string utf8 = field_of(*tag, int(field)).to8Bit(true);
    const std::u16string wide = os::utf8_to_utf16(utf8);
    String out;
    out.assign_wide(wide.data(), int32_t(wide.size()));
    return out;
}

String SongTagFile::title_get_wide() const
{
    return text_get_wide(Field::Title);
}
String SongTagFile::artist_get_wide() const
{
    return text_get_wide(Field::Artist);
}
String SongTagFile::album_get_wide() const
{
    return text_get_wide(Field::Album);
}
String SongTagFile::comment_get_wide() const
{
    return text_get_wide(Field::Comment);
}
String SongTagFile::genre_get_wide() const
{
    return text_get_wide(Field::Genre);
}

String SongTagFile::title_get() const
{
    return text_get(Field::Title);
}
String SongTagFile::artist_get() const
{
    return text_get(Field::Artist);
}
String SongTagFile::album_get() const
{
    return text_get(Field::Album);
}
String SongTagFile::comment_get() const
{
    return text_get(Field::Comment);
}
String SongTagFile::genre_get() const
{
    return text_get(Field::Genre);
}
void SongTagFile::title_set(const String& text)
{
    text_set(Field::Title, text);
}
void SongTagFile::artist_set(const String& text)
{
    text_set(Field::Artist, text);
}
void SongTagFile::album_set(const String& text)
{
    text_set(Field::Album, text);
}
void SongTagFile::comment_set(const String& text)
{
    text_set(Field::Comment, text);
}
void SongTagFile::genre_set(const String& text)
{
    text_set(Field::Genre, text);
}

// 0 stands both for a missing tag and for a tag without a year; track_get works the same way.
uint32_t SongTagFile::year_get() const
{
    const TagLib::Tag* tag = d->tag();
    return tag ? tag->year() : 0;
}

uint32_t SongTagFile::track_get() const
{
    const TagLib::Tag* tag = d->tag();
    return tag ? tag->track() : 0;
}

// Follows the pattern of value_set: an equal year is ignored, a new one is put in the tag and
// noted for the check in save.
void SongTagFile::year_set(uint32_t year)
{
    TagLib::Tag* tag = d->tag();
    if (!tag || tag->year() == year)
        return;
    tag->setYear(year);
    d->year = year;
    m_changed = true;
}

void SongTagFile::track_set(uint32_t track)
{
    TagLib::Tag* tag = d->tag();
    if (!tag || tag->track() == track)
        return;
    tag->setTrack(track);
    d->track = track;
    m_changed = true;
}

int32_t SongTagFile::length_get() const
{
    const TagLib::AudioProperties* properties = d->properties();
    return properties ? known(properties->lengthInSeconds()) : 0;
}

String SongTagFile::length_text_get() const
{
    const int32_t seconds = length_get();
    // Minutes are not carried into hours: 125 seconds give 2:05 and 3725 seconds give 62:05. An
    // unknown length shows as 0:00.
    return string_format("%d:%02d", seconds / 60, seconds % 60);
}

int32_t SongTagFile::bitrate_get() const
{
    const TagLib::AudioProperties* properties = d->properties();
    return properties ? known(properties->bitrate()) : 0;
}

int32_t SongTagFile::sample_rate_get() const
{
    const TagLib::AudioProperties* properties = d->properties();
    return properties ? known(properties->sampleRate()) : 0;
}

int32_t SongTagFile::channels_get() const
{
    const TagLib::AudioProperties* properties = d->properties();
    return properties ? known(properties->channels()) : 0;
}

bool SongTagFile::save()
{
    if (!is_open())
        return false;
    // With nothing changed there is nothing to write or verify, so this counts as success.
    if (!m_changed)
        return true;
    if (!d->file.save())
        return false;
    // A damaged file (a RIFF header that names no WAVE form, tags in odd places) can take a save that
    // its next reading does not find, or where it finds other tags first: the file is read afresh,
    // after its handle is closed so that everything written has reached it, and the save counts only
    // when it gives back what was asked for. The object then holds what the file holds.
    const std::string name = d->file.file()->name();
    // name is a copy because the file object it was taken from is released here. This separate
    // assignment is needed: with the next one alone, the file would be opened again while the old
    // handle was still open.
    d->file = TagLib::FileRef();
    d->file = TagLib::FileRef(name.c_str(), true, TagLib::AudioProperties::Accurate);
    if (!saved_fields_read_back())
        return false;
    // Reached only after the check has passed, so later saves verify only what is asked from now
    // on.
    d->asked_clear();
    m_changed = false;
    return true;
}

// Compares only the fields that were asked for; others may differ without failing the save. The
// match must be exact, so a tag format that shortens a long title makes the save report failure
// although the file was written.
bool SongTagFile::saved_fields_read_back() const
{
    const TagLib::Tag* read = d->tag();
    if (!read || (d->year && read->year() != *d->year) || (d->track && read->track() != *d->track))
        return false;
    for (int field = 0; field < 5; ++field)
        if (d->texts[field] && field_of(*read, field) != *d->texts[field])
            return false;
    return true;
}

// Copies the five texts, track and year as TagLib values, without a detour through Latin-1 that
// would lose characters. Both objects are local, and source has to stay open while from is in use,
// since it points into that file.
bool SongTagFile::tags_copy(const String& source_path, const String& destination_path)
{
    SongTagFile source;
    if (!source.open_wide(source_path))
        return false;
    const TagLib::Tag* from = source.d->tag();
    SongTagFile destination;
    if (!destination.open_wide(destination_path))
        return false;
    TagLib::Tag* to = destination.d->tag();
    if (to) {
        // A source without a tag copies empty fields.
        for (int field = 0; field < 5; ++field) {
            const TagLib::String value = from ? field_of(*from, field) : TagLib::String();
            // Only differing fields are set and noted, as in value_set. When all of them match
            // already, m_changed stays false and the save at the end returns true without writing.
            if (!(field_of(*to, field) == value)) {
                field_put(*to, field, value);
                destination.d->texts[field] = value;
                destination.m_changed = true;
            }
        }
        destination.track_set(from ? from->track() : 0);
        destination.year_set(from ? from->year() : 0);
    }
    return destination.save();
}

String SongTagFile::taglib_version_text()
{
    return string_format("%d.%d.%d", TAGLIB_MAJOR_VERSION, TAGLIB_MINOR_VERSION, TAGLIB_PATCH_VERSION);
}

String SongTagFile::genre_name(int32_t index)
{
    return narrow_of(TagLib::ID3v1::genre(index));
}

// Each character becomes one UTF-16 unit, which is enough for characters up to U+FFFF.
String SongTagFile::genre_name_wide(int32_t index)
{
    const TagLib::String name = TagLib::ID3v1::genre(index);
    String out;
    for (auto it = name.begin(); it != name.end(); ++it)
        out.append_wide_char(char16_t(*it));
    return out;
}

// TagLib gives an empty name for an index outside its table, and that ends the loop. Names are
// appended in index order, so a position in list equals the ID3v1 genre number only if list was
// empty on entry.
void SongTagFile::genres_fill(Vector<String>& list)
{
    for (int32_t i = 0;; ++i) {
        String name = genre_name(i);
        if (name.is_empty())
            break;
        list.add(name);
    }
}
