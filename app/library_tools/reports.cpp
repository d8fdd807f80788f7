/*
 * Builds the text reports about a song library (artist statistics, the Top 25, table statistics, a
 * song list, bad songs), a report of drive space, and hands finished text to the printer. The
 * larger builders work in two steps: a pass over the rows gathers totals in a vector, with a hash
 * map from name to position beside it, then the totals are sorted and written as fixed-width or
 * tabbed lines. The library is read and not changed. The encoding differs by report: most are
 * UTF-16, the table statistics are Windows-1252 and the drive report is UTF-8.
 */
#include "app/library_tools/reports.h"

#include "app/library/app_options.h"
#include "app/library/song_library.h"
#include "app/library/song_text.h"
#include "framework/core/char_class.h"
#include "framework/core/code_page.h"
#include "framework/core/number_text.h"
#include "framework/drawing/printing.h"
#include "framework/platform/directory.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <unordered_map>

namespace {

using Text = std::u16string;

// Turns each byte into one UTF-16 unit, so it suits plain ASCII and would split a UTF-8 letter
// into several. The cast through uint8_t keeps a byte above 127 from being sign-extended where
// char is signed.
Text ascii(const char* text)
{
    Text out;
    for (; *text; ++text)
        out += char16_t(uint8_t(*text));
    return out;
}

Text formatted(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The result is cut at 255 characters. For that reason names of artists, albums and songs are
// joined to the text outside this function and only numbers and short fixed words go through it.
Text formatted(const char* format, ...)
{
    char buffer[256];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(buffer, sizeof buffer, format, arguments);
    va_end(arguments);
    return ascii(buffer);
}

// Cut to the width and filled on the right with '.' up to it. A name that holds letters written right to
// left is set apart as an isolate (U+2068 .. U+2069, drawn as nothing and not counted in the width), so
// that the line still reads left to right: its rank before the name, the dots and the figures after it
// (without it the figures would be taken into the name's run and drawn on the wrong side of it).
Text padded(std::u16string_view name, size_t width)
{
    Text out(name.substr(0, width));
    // Measured before the two isolate marks go in. Measured after them, a name that fills the
    // width would make width - length wrap round to a huge count of dots.
    const size_t length = out.size();
    if (std::any_of(out.begin(), out.end(), [](char16_t unit) { return wchar_is_right_to_left(unit); }))
        out = u'\u2068' + out + u'\u2069';
    out.append(width - length, u'.');
    return out;
}

Text dashes(int32_t n)
{
    return Text(size_t(n), u'-') + u"\r\n";
}

Text rank_text(int32_t rank, bool tied)
{
    return (tied ? u"tied for " : u"") + ascii(ordinal_text(rank).c_str());
}

bool less_nocase_then_exact(const Text& a, const Text& b)
{
    return wide_compare_nocase_then_exact(a, b) < 0;
}

// Competition ranking over values already sorted best first: equal neighbours share the rank and both
// are marked tied.
template <typename Item, typename Value, typename Rank>
void ranks_assign(std::vector<Item*>& sorted, Value value, Rank rank)
{
    // The values 90, 80, 80, 70 give the ranks 1, 2, 2, 4, with both 80s marked tied. The list
    // must be sorted by the same value that is compared here, since only neighbours are looked at,
    // and the tied flags must start false because they are never cleared.
    for (size_t i = 0; i < sorted.size(); ++i) {
        if (i > 0 && value(*sorted[i]) == value(*sorted[i - 1])) {
            rank(*sorted[i]).first = rank(*sorted[i - 1]).first;
            rank(*sorted[i]).second = true;
            rank(*sorted[i - 1]).second = true;
        } else {
            rank(*sorted[i]).first = int32_t(i + 1);
        }
    }
}

// An empty cell comes back as 0 with rated false. Totals can then add the result without a test,
// while the rated counts keep an unrated song apart from one rated 0.
int32_t active_rating(const SongRow& row, const AppOptions& options, bool& rated)
{
    const int32_t value = options.rating_column() == SONG_COLUMN_RATING2 ? row.rating2 : row.rating1;
    rated = value != SONG_NUMBER_EMPTY;
    return rated ? std::clamp(value, 0, 100) : 0;
}

// Empty and negative counts become 0, so they cannot lower a total.
int32_t picks_of(const SongRow& row)
{
    return row.picks == SONG_NUMBER_EMPTY || row.picks < 0 ? 0 : row.picks;
}

// ---- Artist Stats ----

struct AlbumStats {
    Text name;
    int32_t songs = 0;
    int32_t rating_total = 0;
    int32_t pick_total = 0;
    // The divisor of the album's average: a rating of 0 counts, an empty cell does not.
    int32_t rated = 0;
};

// One song of an artist, kept singly because the report lists the best rated ones by name.
struct SongStats {
    Text name;
    int32_t rating = 0;
    int32_t picks = 0;
};

// Everything gathered for one artist. The sums are filled during the pass over the rows; the
// average and the ranks are set afterwards, when all artists are known.
struct ArtistStats {
    Text name;
    std::vector<AlbumStats> albums;
    // Position in albums by name, good only until albums is sorted.
    std::unordered_map<Text, size_t> album_index;
    std::vector<SongStats> songs;
    int32_t rating_total = 0;
    int32_t pick_total = 0;
    int32_t rated = 0;
    double average = 0.0;
    // Each holds the rank and whether it is shared.
    std::pair<int32_t, bool> total_rank, average_rank, picks_rank;
};

} // namespace

// Gathers the totals of each artist and album, ranks the artists three times (rating total,
// average, picks), then writes one text per artist. Hidden rows are counted too, unlike in the Top
// 25.
std::vector<ArtistReport> artist_stats_build(const SongLibrary& library, const AppOptions& options)
{
    std::vector<ArtistStats> artists;
    std::unordered_map<Text, size_t> index;
    String artist_name, album_name, title;
    for (const SongRow& row : library.songs.rows()) {
        song_path_parts(row.file,
            PATH_PARTS_NO_EXTENSION | PATH_PARTS_NO_TRACK | PATH_PARTS_ARTIST_TITLE_CASE
                | PATH_PARTS_ALBUM_TITLE_CASE,
            artist_name, album_name, title);
        // Without an artist there is no report the song could go to.
        if (artist_name.is_empty())
            continue;
        bool rated = false;
        const int32_t rating = active_rating(row, options, rated);
        const int32_t picks = picks_of(row);
        const Text key(wide_view(artist_name));
        // The size before the push is the position the new artist will take. For a known name
        // emplace changes nothing and hands back the stored position.
        auto [at, added] = index.emplace(key, artists.size());
        if (added)
            artists.push_back(ArtistStats { key });
        // Fetched after the push, which may move the whole vector and leave an earlier reference
        // dangling.
        ArtistStats& artist = artists[at->second];
        const Text album_key(wide_view(album_name));
        auto [album_at, album_added] = artist.album_index.emplace(album_key, artist.albums.size());
        if (album_added)
            artist.albums.push_back(AlbumStats { album_key });
        AlbumStats& album = artist.albums[album_at->second];
        artist.rating_total += rating;
        artist.pick_total += picks;
        album.songs += 1;
        album.rating_total += rating;
        album.pick_total += picks;
        artist.songs.push_back({ Text(wide_view(title)), rating, picks });
        if (rated) {
            ++artist.rated;
            ++album.rated;
        }
    }

    // Pointers let the three rankings reorder the artists cheaply while the ranks are written into
    // the records themselves. Nothing may be added to artists from here on, or the pointers would
    // dangle.
    std::vector<ArtistStats*> sorted;
    for (ArtistStats& artist : artists)
        sorted.push_back(&artist);
    const int32_t n = int32_t(artists.size());
    std::stable_sort(sorted.begin(), sorted.end(),
        [](const ArtistStats* a, const ArtistStats* b) { return a->rating_total > b->rating_total; });
    ranks_assign(
        sorted, [](const ArtistStats& a) { return a.rating_total; },
        [](ArtistStats& a) -> std::pair<int32_t, bool>& { return a.total_rank; });
    for (ArtistStats* artist : sorted) {
        // From here album_index no longer fits the order of albums, so no further song may be
        // added. Equal rating totals are settled by the picks.
        std::stable_sort(
            artist->albums.begin(), artist->albums.end(), [](const AlbumStats& a, const AlbumStats& b) {
                return a.rating_total != b.rating_total ? a.rating_total > b.rating_total
                                                        : a.pick_total > b.pick_total;
            });
        artist->average = artist->rated ? double(artist->rating_total) / artist->rated : 0.0;
    }
    // Artists without a rated song get -1 and so rank below one whose average is a true 0. The
    // averages must already be set, which the loop above does.
    const auto average_key = [](const ArtistStats& a) { return a.rated ? a.average : -1.0; };
    std::stable_sort(sorted.begin(), sorted.end(),
        [&](const ArtistStats* a, const ArtistStats* b) { return average_key(*a) > average_key(*b); });
    ranks_assign(
        sorted, average_key, [](ArtistStats& a) -> std::pair<int32_t, bool>& { return a.average_rank; });
    std::stable_sort(sorted.begin(), sorted.end(),
        [](const ArtistStats* a, const ArtistStats* b) { return a->pick_total > b->pick_total; });
    ranks_assign(
        sorted, [](const ArtistStats& a) { return a.pick_total; },
        [](ArtistStats& a) -> std::pair<int32_t, bool>& { return a.picks_rank; });

    std::vector<ArtistReport> reports;
    for (ArtistStats& artist : artists) {
        const int32_t songs = int32_t(artist.songs.size());
        Text text = u"Artist: " + artist.name + u"\r\n";
        text += formatted("Albums: %d\r\nSongs: %d\r\nUnrated songs: %d\r\nRating total: %d\r\n",
            int32_t(artist.albums.size()), songs, songs - artist.rated, artist.rating_total);
        text += u"Rating total rank: " + rank_text(artist.total_rank.first, artist.total_rank.second)
            + formatted(" of %d\r\n", n);
        // An artist with no rated song gets no average lines, as the 0.0 stored for the average
        // would read like a real result.
        if (artist.rated) {
            text += formatted("Rating average: %.2f\r\n", artist.average);
            text += u"Rating average rank: "
                + rank_text(artist.average_rank.first, artist.average_rank.second)
                + formatted(" of %d\r\n", n);
        }
        // The count of songs cannot be 0, since an artist is only created together with a first
        // song.
        text += formatted("Total picks: %d\r\nAverage picks: %.1f\r\n", artist.pick_total,
            double(artist.pick_total) / songs);
        text += u"Picks rank: " + rank_text(artist.picks_rank.first, artist.picks_rank.second)
            + formatted(" of %d\r\n", n);
        // The heading and the rows below must be changed together. The heading puts the end of
        // "Rating" at column 48 (41 + 1 + 6), as the rows do with 44 for the name and 4 for the
        // number; both end at column 60, the width of the dashes.
        text += formatted("\r\n%-*s Rating  Avg. Picks\r\n", 41, "Album") + dashes(60);
        for (const AlbumStats& album : artist.albums)
            text += padded(album.name, 44)
                + formatted("%4d %5.1f %5d\r\n", album.rating_total,
                    album.rated ? double(album.rating_total) / album.rated : 0.0, album.pick_total);
        std::stable_sort(
            artist.songs.begin(), artist.songs.end(), [](const SongStats& a, const SongStats& b) {
                return a.rating != b.rating ? a.rating > b.rating : a.picks > b.picks;
            });
        int32_t listed = 0;
        for (const SongStats& song : artist.songs) {
            // Can stop instead of skipping: the songs are sorted by falling rating, so none after
            // this one reaches 1 either. Unrated songs were stored as 0 and end the list too.
            if (song.rating < 1 || listed == TOP_COUNT)
                break;
            // The heading is written with the first song listed, so an artist with no song rated 1
            // or more gets no empty table.
            if (listed++ == 0)
                text += formatted("\r\n%-*s Rating Picks\r\n", 41, "Song") + dashes(54);
            text += padded(song.name, 45) + formatted("%3d %5d\r\n", song.rating, song.picks);
        }
        reports.push_back({ wide_string(artist.name), wide_string(text) });
    }
    // The artists were written in the order in which the table first names them; this puts the
    // reports in order of name.
    std::sort(reports.begin(), reports.end(), [](const ArtistReport& a, const ArtistReport& b) {
        return wide_compare_nocase_then_exact(wide_view(a.artist), wide_view(b.artist)) < 0;
    });
    return reports;
}

// ---- Top 25 ----

namespace {

// One line of a Top 25 section: an artist, an album or a single song.
struct Totals {
    Text name;
    int32_t songs = 0;
    int32_t rating_total = 0;
    int32_t pick_total = 0;
};

// Sums by name, kept in the order the names first came. Names are told apart by their exact text,
// so the caller has to bring them to one casing first.
struct TotalsTable {
    std::vector<Totals> entries;
    std::unordered_map<Text, size_t> index;
    void add(const Text& name, int32_t rating, int32_t picks)
    {
        auto [at, added] = index.emplace(name, entries.size());
        if (added)
            entries.push_back(Totals { name });
        Totals& totals = entries[at->second];
        totals.songs += 1;
        totals.rating_total += rating;
        totals.pick_total += picks;
    }
};

// Writes one ranked list: the title, the entries with enough songs sorted by falling key, and the
// value at the end as line formats it. The entries come by value because they are filtered and
// sorted here, while the caller uses the same totals for several sections.
template <typename Key, typename Line>
Text section(const char* title, std::vector<Totals> entries, int32_t minimum_songs, Key key, Line line)
{
    Text text;
    String centred;
    centred.append_wide_padded(ascii(title).c_str(), 61, u' ', 'a');
    text += Text(wide_view(centred)) + u"\r\n" + dashes(61);
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                      [&](const Totals& t) { return t.songs < minimum_songs; }),
        entries.end());
    // Stable, so equal keys keep the order in which they came in; the list of most picked songs
    // depends on this.
    std::stable_sort(
        entries.begin(), entries.end(), [&](const Totals& a, const Totals& b) { return key(a) > key(b); });
    // The line adds up to the 61 columns of the dashes: 4 for the number, 52 for the name and 5
    // for the value, so the formats passed as line must be 5 wide.
    for (size_t i = 0; i < entries.size() && i < size_t(TOP_COUNT); ++i)
        text += formatted("%2d. ", int32_t(i + 1)) + padded(entries[i].name, 52) + line(entries[i]);
    return text;
}

} // namespace

String top25_report_build(const SongLibrary& library, const AppOptions& options)
{
    TotalsTable artists;
    TotalsTable albums;
    std::vector<std::pair<int32_t, String>> most; // ascending picks, at most 25
    String file, album_name, artist_name;
    for (const SongRow& row : library.songs.rows()) {
        bool rated = false;
        const int32_t rating = active_rating(row, options, rated);
        // Leaves unrated songs out of everything that follows, the pick totals and most picked
        // songs included. That is also why an average can divide by the count of songs here.
        if (row.hidden || !rated)
            continue;
        const int32_t picks = picks_of(row);
        if (picks > 0) {
            // Finds the first entry with more picks, so a new song goes in behind its equals and
            // the list stays sorted. With a full list whose smallest count is 10, a song with 9
            // lands at the front and is passed over; one with 10 goes in behind the other 10s and
            // the front entry drops out.
            const auto after
                = std::find_if(most.begin(), most.end(), [&](const auto& e) { return e.first > picks; });
            if (!(most.size() == size_t(TOP_COUNT) && after == most.begin())) {
                most.insert(after, { picks, row.file });
                if (most.size() > size_t(TOP_COUNT))
                    most.erase(most.begin());
            }
        }
        song_path_split(row.file, file, album_name, artist_name);
        // When the path yields an album folder but no artist, that folder's name is counted as the
        // artist and the song adds to no album.
        if (artist_name.is_empty()) {
            artist_name = album_name;
            album_name = String();
        }
        // Brought to one casing before the lookup, so that folders differing only in case add up
        // under one name.
        const Text artist(wide_view(wide_title_case(artist_name)));
        const Text album(wide_view(wide_title_case(album_name)));
        // The artist is part of the album's key, so two albums called "Live" by different artists
        // stay two entries.
        if (!album.empty())
            albums.add(artist.empty() ? album : album + u" (" + artist + u")", rating, picks);
        if (!artist.empty())
            artists.add(artist, rating, picks);
    }

    const auto average = [](const Totals& t) { return double(t.rating_total) / t.songs; };
    const auto total = [](const Totals& t) { return t.rating_total; };
    const auto picks = [](const Totals& t) { return t.pick_total; };
    const auto average_line = [&](const Totals& t) { return formatted("%5.1f\r\n", average(t)); };
    const auto total_line = [](const Totals& t) { return formatted("%5d\r\n", t.rating_total); };
    const auto picks_line = [](const Totals& t) { return formatted("%5d\r\n", t.pick_total); };
    const Text separator = u"\r\n" + dashes(61);
    Text text = dashes(61);
    // Average lists ask for a minimum of songs, 5 for an artist and 4 for an album. Without it a
    // single song rated 100 would put its artist at the top. The lists of totals pass 0 and take
    // everyone.
    text += section("Average Artist Rating", artists.entries, 5, average, average_line) + separator;
    text += section("Total Artist Rating", artists.entries, 0, total, total_line) + separator;
    text += section("Total Artist Picks", artists.entries, 0, picks, picks_line) + separator;
    text += section("Average Album Rating", albums.entries, 4, average, average_line) + separator;
    text += section("Total Album Rating", albums.entries, 0, total, total_line) + separator;
    text += section("Total Album Picks", albums.entries, 0, picks, picks_line);
    if (!most.empty()) {
        std::vector<Totals> songs;
        String artist, album, title;
        // The list is in ascending order of picks, so it is walked from its end to put the most
        // picked song first.
        for (auto it = most.rbegin(); it != most.rend(); ++it) {
            song_path_parts(it->second, PATH_PARTS_NO_EXTENSION | PATH_PARTS_NO_TRACK, artist, album, title);
            Text name(wide_view(title));
            if (!artist.is_empty())
                name += u" (" + Text(wide_view(artist)) + u")";
            songs.push_back({ name, 1, 0, it->first });
        }
        // The songs are already in order, and the constant key makes the stable sort leave them
        // so.
        text += separator
            + section(
                "Most Picked Songs", songs, 0, [](const Totals&) { return 0; }, picks_line);
    }
    return wide_string(text);
}

// ---- Song Table Statistics ----

String statistics_report_build(const SongLibrary& library, const AppOptions& options, const String& base_text)
{
    // The order must match the numbers bucket_of returns: a rating of 7 gives 4, the place of
    // "5-9".
    static const char* const NAMES[] = { "unrated", "0", "1", "2-4", "5-9", "10-24", "25-49", "50-100" };
    const auto bucket_of = [](int32_t value) {
        if (value == SONG_NUMBER_EMPTY)
            return 0;
        // Comes after the test for the empty value, so unrated songs do not fall in with those
        // rated 0.
        if (value <= 0)
            return 1;
        if (value == 1)
            return 2;
        if (value <= 4)
            return 3;
        if (value <= 9)
            return 4;
        if (value <= 24)
            return 5;
        if (value <= 49)
            return 6;
        return 7;
    };
    // The first row counts the personal ratings, the second the party ratings, with one cell per
    // name in NAMES.
    int64_t counts[2][8] = {};
    std::vector<std::pair<Text, int64_t>> types;
    std::unordered_map<Text, size_t> type_index;
    int64_t visible = 0;
    std::vector<String> paths;
    for (const SongRow& row : library.songs.rows()) {
        if (row.hidden)
            continue;
        ++visible;
        ++counts[0][bucket_of(row.rating1)];
        ++counts[1][bucket_of(row.rating2)];
        // One row can hold several paths, and each of them counts towards its own file type.
        song_paths_split(row.file, paths);
        for (const String& path : paths) {
            const std::u16string_view text = wide_view(path);
            const size_t dot = text.find_last_of(u'.');
            const size_t separator = song_path_last_separator(text);
            // A dot before the last separator belongs to a folder name, so the file has no
            // extension and is left out of the types.
            if (dot == std::u16string_view::npos
                || (separator != std::u16string_view::npos && dot < separator))
                continue;
            const Text extension = wide_lower(text.substr(dot + 1));
            auto [at, added] = type_index.emplace(extension, types.size());
            if (added)
                types.emplace_back(extension, 0);
            ++types[at->second].second;
        }
    }
    String report;
    // The report is built in Windows-1252 from here on, so the text given by the caller is
    // converted first; letters that code page lacks become "?".
    wide_to_multibyte(base_text.data_wide(), base_text.length_wide(), report, CODE_PAGE_WINDOWS_1252, "?", 0);
    const auto count_text = [&](int64_t count) {
        String text = string_from_int64_grouped(count);
        return std::string(text.data(), size_t(text.length()));
    };
    // Divides by the number of visible rows, so it must not be called when there are none. The
    // summary tests for that, and a file type can only have been counted from a visible row.
    const auto percent = [&](int64_t count) { return double(count) * 100.0 / double(visible); };
    char line[256];
    if (visible > 0) {
        report.append_cstrs("\r\nDistribution Summary:\r\n\r\n", nullptr);
        if (!options.one_rating)
            report.append_cstrs("Rating\tPersonal\tParty\r\n", nullptr);
        for (int32_t i = 0; i < 8; ++i) {
            if (options.one_rating)
                std::snprintf(line, sizeof line, "%s\t%s (%.1f%%)\r\n", NAMES[i],
                    count_text(counts[0][i]).c_str(), percent(counts[0][i]));
            else
                std::snprintf(line, sizeof line, "%s\t%s (%.1f%%)\t%s (%.1f%%)\r\n", NAMES[i],
                    count_text(counts[0][i]).c_str(), percent(counts[0][i]), count_text(counts[1][i]).c_str(),
                    percent(counts[1][i]));
            report.append_cstrs(line, nullptr);
        }
    }
    if (!types.empty()) {
        std::stable_sort(
            types.begin(), types.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
        report.append_cstrs("\r\nFile types:\r\n\r\n", nullptr);
        for (const auto& [extension, count] : types) {
            String narrow;
            wide_to_multibyte(
                extension.data(), int32_t(extension.size()), narrow, CODE_PAGE_WINDOWS_1252, "?", 0);
            std::snprintf(line, sizeof line, "\t%s (%.1f%%)\r\n", count_text(count).c_str(), percent(count));
            // Appended by itself and not through the fixed line buffer, so a long extension is not
            // cut.
            report.append(narrow);
            report.append_cstrs(line, nullptr);
        }
    }
    return report;
}

// ---- Print Song List ----

String song_list_build(const SongLibrary& library, const SongListOptions& list_options)
{
    // Artists, their albums and the songs of each, sorted by name. The comparison is a function
    // pointer, which has to be handed to each map: a map made by default would hold a null pointer
    // and crash on its first comparison. For this reason artists are added with try_emplace and
    // not with [].
    std::map<Text, std::map<Text, std::vector<Text>, decltype(&less_nocase_then_exact)>,
        decltype(&less_nocase_then_exact)>
        artists(&less_nocase_then_exact);
    song_table_paths_each(library.songs, true,
        [&](const String&, const String& file, const String& album, const String& artist) {
            auto& albums
                = artists
                      .try_emplace(Text(wide_view(folder_name_capitalise(artist))), &less_nocase_then_exact)
                      .first->second;
            // The artist is already entered at this point, so the list still names it when albums
            // are turned off. Songs appear only where albums do.
            if (!list_options.albums)
                return;
            auto& songs = albums[Text(wide_view(folder_name_capitalise(album)))];
            if (!list_options.songs)
                return;
            const std::u16string_view name = wide_view(file);
            // Only the last dot counts, so "Mr. Blue.flac" becomes "Mr. Blue"; a name without a
            // dot stays whole.
            const size_t dot = name.find_last_of(u'.');
            songs.emplace_back(dot == std::u16string_view::npos ? name : name.substr(0, dot));
        });
    Text text;
    for (auto& [artist_name, albums] : artists) {
        text += artist_name + u"\r\n";
        if (!list_options.albums)
            continue;
        for (auto& [album_name, songs] : albums) {
            text += u"    " + album_name + u"\r\n";
            if (!list_options.songs)
                continue;
            // Sorted once when written. Songs of the same name in one album are each listed, since
            // this is a vector and not a set.
            std::sort(songs.begin(), songs.end(), less_nocase_then_exact);
            for (const Text& song : songs)
                text += u"       " + song + u"\r\n";
            if (list_options.album_line_break)
                text += u"\r\n";
        }
        text += u"\r\n";
    }
    // Takes off the blank lines left after the last artist.
    return wide_string(wide_trim(text));
}

// ---- Bad songs ----

String bad_songs_build(const SongLibrary& library)
{
    String text;
    for (const SongRow& row : library.songs.rows()) {
        // A bad row with a blank path is skipped too, as it would only add an empty line.
        if (row.hidden || !row.bad || wide_is_blank(wide_view(row.file)))
            continue;
        text.append(row.file);
        text.append_wide(u"\r\n", 2);
    }
    return text;
}

// ---- Free space ----

String drive_space_report_build()
{
    String text("Drive\tFree\tCapacity\n");
    Deque<String> mounts;
    drive_list_get_wide(mounts, 1);
    for (int32_t i = 0; i < mounts.count(); ++i) {
        const String& mount = *mounts.at(i);
        if (drive_kind_get_wide(mount) != 3)
            continue;
        int64_t free_bytes = 0;
        int64_t total_bytes = 0;
        // A mount whose space cannot be read is left out, so no line shows made-up zeros.
        if (!disk_space_get_wide(mount, &free_bytes, &total_bytes))
            continue;
        // The share that is free, cut to a whole number: 50 of 120 gives 41. A capacity of 0 gives
        // 0 instead of a division by zero.
        const int32_t percent = total_bytes > 0 ? int32_t(free_bytes * 100 / total_bytes) : 0;
        text.append(String(utf8_from_wide(mount).c_str()));
        text.append_format("\t%s (%d%%)\t%s\n", string_from_byte_size(free_bytes).data(), percent,
            string_from_byte_size(total_bytes).data());
    }
    return text;
}

// ---- Printing ----

bool report_print(const String& text_wide, const String& document_name_wide, const String& pdf_path_utf8)
{
    // Fields not set here keep the defaults of the job. The result of text_print goes back
    // unchanged, so the caller has to deal with a failure.
    TextPrintJob job;
    job.output_path = pdf_path_utf8;
    job.document_name = document_name_wide;
    job.text_encoding = 2;
    job.footer_position = PRINT_BOTTOM_CENTRE;
    job.footer_template = String(u"{page}");
    return text_print(text_wide, job);
}
