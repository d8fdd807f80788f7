#include "app/playlist/playlist_generator.h"

#include "app/library/app_options.h"
#include "app/library/song_library.h"
#include "app/library/song_text.h"
#include "framework/core/memory.h"
#include "framework/core/random.h"
#include "framework/persistence/user_notice.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

// A candidate refers to its row; its text is read only when it is drawn. 16 bytes: a large table's
// candidates take a block a tenth of its project's size.
struct PlayListItem {
    double weight = 0.0;
    int32_t row = 0;
    int32_t picks = 0;
};

struct Commercial {
    String text; // trimmed, each ';' already a line break
    int32_t frequency = 0;
};

int32_t s_commercial_turn = 0;

// The repetition memory's summary of each drawn candidate's first path, worked out at its first draw and
// kept for the job: on a table of unrated songs most draws are
// refused by the weight, and a candidate is drawn many times. Open addressing over the candidates drawn
// only, so a large table takes no array of its size.
class DrawnKeys {
public:
    using Key = RepetitionMemory::FileKeySummary;
    // The key kept for a candidate, and true when the entry is new (its key is still to be set).
    std::pair<Key*, bool> find_or_add(uint32_t candidate)
    {
        if ((m_used + 1) * 4 > m_slots.size() * 3)
            grow();
        const uint32_t tag = candidate + 1;
        for (size_t i = slot_of(tag);; i = (i + 1) & (m_slots.size() - 1)) {
            Slot& slot = m_slots[i];
            if (slot.tag == tag)
                return { &slot.key, false };
            if (slot.tag == 0) {
                slot.tag = tag;
                ++m_used;
                return { &slot.key, true };
            }
        }
    }

private:
    struct Slot {
        uint32_t tag = 0; // the candidate + 1; 0 for a free slot
        Key key;
    };
    size_t slot_of(uint32_t tag) const { return size_t((uint64_t(tag) * 0x9E3779B97F4A7C15ull) >> m_shift); }
    void grow()
    {
        std::vector<Slot> old = std::move(m_slots);
        const size_t size = old.empty() ? 1024 : old.size() * 2;
        m_slots.assign(size, Slot {});
        m_shift = 64 - std::countr_zero(size);
        for (const Slot& slot : old)
            if (slot.tag != 0)
                for (size_t i = slot_of(slot.tag);; i = (i + 1) & (size - 1))
                    if (m_slots[i].tag == 0) {
                        m_slots[i] = slot;
                        break;
                    }
    }

    std::vector<Slot> m_slots;
    size_t m_used = 0;
    int m_shift = 64;
};

// One commercial, in the thousandths the rate is counted in; the field's largest rate.
constexpr int64_t COMMERCIAL_WHOLE = 1000;
constexpr int64_t COMMERCIAL_RATE_MOST = 999;

// Commercials per song in thousandths of a commercial. The field holds at most three characters (".25",
// "1.5", "999"), so the rate is a whole number of thousandths: counted so, 0.3 a song gives 30 commercials
// in 100 songs and 0.1 one in 10, where a sum of binary fractions falls just short.
int64_t commercial_rate_thousandths(const AppOptions& options)
{
    if (!(options.comm_factor > 0.0))
        return 0;
    return std::llround(std::min(options.comm_factor, double(COMMERCIAL_RATE_MOST)) * COMMERCIAL_WHOLE);
}

void playlist_generator_error_show(const char* text)
{
    user_notice_show(String(text), String("Error"), NOTICE_ERROR);
}

std::u16string count_text(int64_t n)
{
    const std::string digits = std::to_string(n);
    return std::u16string(digits.begin(), digits.end());
}

// What refused the draws of a run, by their counts.
std::u16string refusals_text(const GenerateResult& result)
{
    return u"the songs drawn were refused " + count_text(result.refused_recent_file)
        + u" times as files chosen too recently, " + count_text(result.refused_recent_folder_name)
        + u" times for an artist, album or name chosen too recently (the repetition rules), and "
        + count_text(result.refused_weight) + u" times by their weight (rating and freshness).";
}

// What weighs a candidate's draw: the rating's weight, moved toward the song's fair share of picks when
// freshness is favoured. The pick counts are those of the gathering, so a candidate's weight stays the
// same for the whole run.
struct WeightRule {
    bool favor_freshness = false;
    double freshness = 0.0; // the strength, 0 to 1
    double share = 0.0; // the mean picks per unit of weight
    double top = 1.0; // the top weight a rating can have
};

double weight_of(const PlayListItem& item, const WeightRule& rule)
{
    double w = item.weight;
    if (!rule.favor_freshness)
        return w;
    const double fair = w * rule.share;
    if (!(fair > 0.0))
        return w;
    const double d = item.picks - fair;
    const double s = d / fair;
    if (d > 0.0)
        return w - (w - 0.5 * w) * rule.freshness * std::clamp(0.4 * s, 0.0, 1.0);
    const double g = std::clamp(-0.85 * s, 0.0, 1.0);
    const double b = std::max(4.0 - std::sqrt(w / rule.top * 15.5), 0.0);
    const double c = std::min((b + 1.0) * w, rule.top);
    return w + (c - w) * rule.freshness * g;
}

std::vector<Commercial> commercials_gather(const SongLibrary& library, const AppOptions& options)
{
    std::vector<Commercial> list;
    if (commercial_rate_thousandths(options) <= 0)
        return list;
    const CellTable& table = library.commercials;
    for (int32_t r = 0; r < table.count(); ++r) {
        if (table.checked_get(r, COMMERCIAL_DIS))
            continue;
        const int32_t frequency = table.number_get(r, COMMERCIAL_FREQ);
        if (frequency == SONG_NUMBER_EMPTY || frequency < 1)
            continue;
        const String text = table.text_get_wide(r, COMMERCIAL_COMM);
        const std::u16string_view trimmed = wide_trim(wide_view(text));
        if (trimmed.empty())
            continue;
        std::u16string lines;
        for (char16_t unit : trimmed) {
            if (unit == u';')
                lines += u"\r\n";
            else
                lines += unit;
        }
        list.push_back({ wide_string(lines), frequency });
    }
    if (options.comm_repetition && (list.size() == 1 || list.size() == 2)) {
        list.front().frequency = 100;
        list.back().frequency = 100;
    } else if (!options.comm_repetition && list.size() == 1) {
        list.front().frequency = 100;
    }
    return list;
}

// The artist and album folder names of a "File" text, the text up to its last separator.
void folders_of(const SongRow& row, String& album, String& artist)
{
    String file;
    song_path_split(wide_string(wide_trim(wide_view(row.file))), file, album, artist);
}

bool filters_pass(const SongRow& row, const GenerateFilters& filters)
{
    if (!filters.artists && !filters.decades && !filters.years)
        return true;
    String album;
    String artist;
    folders_of(row, album, artist);
    if (filters.artists && !filters.artists->count(wide_lower(wide_view(artist))))
        return false;
    if (filters.decades && !filters.decades->count(album_decade_get(album)))
        return false;
    if (filters.years && !filters.years->count(album_year_get(album)))
        return false;
    return true;
}

// Appends the commercials that follow one song; the accumulator (in thousandths) carries what is short
// of a whole commercial to later songs.
int32_t commercials_add(const std::vector<Commercial>& list, const AppOptions& options, int64_t& accumulator,
    int32_t& previous, String& text)
{
    int32_t added = 0;
    accumulator += commercial_rate_thousandths(options);
    while (accumulator >= COMMERCIAL_WHOLE) {
        accumulator -= COMMERCIAL_WHOLE;
        int32_t refusals = 0;
        int32_t chosen = -1;
        while (refusals < COMMERCIAL_REFUSAL_LIMIT) {
            const int32_t turn = s_commercial_turn++;
            if (turn < 0 || turn >= int32_t(list.size())) {
                s_commercial_turn = 0;
                ++refusals;
                continue;
            }
            if (turn == previous) {
                ++refusals;
                continue;
            }
            if (random_below(100) < list[size_t(turn)].frequency) {
                chosen = turn;
                break;
            }
            ++refusals;
        }
        if (chosen < 0) {
            accumulator = 0;
            break;
        }
        if (options.comm_repetition && list.size() > 1)
            previous = chosen;
        text.append(list[size_t(chosen)].text);
        text.append_wide(u"\r\n", 2);
        ++added;
    }
    return added;
}

} // namespace

void commercial_turn_reset()
{
    s_commercial_turn = 0;
}

GenerateResult playlist_generate(
    SongLibrary& library, const AppOptions& options, const GenerateFilters& filters, int32_t count)
{
    GenerateResult result;
    if (count == GENERATE_LIST_LENGTH)
        count = options.list_length;
    if (count < 1) {
        playlist_generator_error_show(GENERATE_NO_COUNT_TEXT);
        return result;
    }
    SongTable& table = library.songs;
    RepetitionMemory& memory = library.repetition;
    memory.files_trim(options, table.count());
    const std::vector<Commercial> commercials = commercials_gather(library, options);

    const double exponent = options.use_rating_factor ? options.rating_factor * 0.02 : 1.0;
    const double top = std::max(std::pow(100.0, exponent), 1.0);
    const SongColumn column = options.rating_column();
    const int32_t minimum = options.use_minimum_rating ? options.minimum_rating : 1;
    // Ratings are small integers: their weights are worked out once.
    double weights[256];
    for (int32_t r = 0; r < 256; ++r)
        weights[r] = std::pow(double(r - 128), exponent);

    std::vector<PlayListItem, LargeBlockAllocator<PlayListItem>> candidates;
    candidates.reserve(table.rows().size());
    double weight_sum = 0.0;
    double picks_sum = 0.0;
    const SongRows& rows = table.rows();
    for (size_t i = 0; i < rows.size(); ++i) {
        const SongRow& row = rows[i];
        if (row.hidden || (row.bad && !options.play_bad))
            continue;
        int32_t rating = column == SONG_COLUMN_RATING2 ? row.rating2 : row.rating1;
        if (rating == SONG_NUMBER_EMPTY) {
            if (!options.play_unrated)
                continue;
            rating = options.unrated_rating;
        }
        // Only an empty text is told here, without reading it: a text of blanks alone has no path and is
        // refused when it is drawn, so the pass over a large table stays in the rows themselves.
        if (rating < minimum || row.file.is_empty() || !filters_pass(row, filters))
            continue;
        const double weight
            = rating >= -128 && rating < 128 ? weights[rating + 128] : std::pow(double(rating), exponent);
        const int32_t picks = row.picks == SONG_NUMBER_EMPTY || row.picks < 0 ? 0 : row.picks;
        candidates.push_back({ weight, int32_t(i), picks });
        weight_sum += weight;
        picks_sum += picks;
    }
    result.asked = count;
    result.candidates = int32_t(candidates.size());
    if (candidates.empty()) {
        playlist_generator_error_show(GENERATE_NONE_TEXT);
        return result;
    }

    memory.files_trim(options, table.count());
    int64_t accumulator = 0;
    int32_t previous = -1;
    const WeightRule rule { options.favor_freshness, options.freshness * 0.01,
        picks_sum / std::max(weight_sum, 1.0), top };
    // A draw is accepted with the chance of its weight against a scale: the top weight a rating can have,
    // or the largest weight among the candidates when that is smaller. Songs are taken in the same
    // proportions either way, but a library whose songs all weigh little (unrated songs played at a
    // rating of 1 with the rating importance at its maximum: one draw in 10,000 against the top weight)
    // would run out of tries long before its list is full.
    double scale = 0.0;
    for (const PlayListItem& item : candidates)
        scale = std::max(scale, weight_of(item, rule));
    scale = scale > 0.0 ? std::min(scale, top) : top;
    std::vector<String> paths;
    DrawnKeys drawn_keys;
    std::unordered_set<int32_t> left_out_rows;
    int64_t tries = 0;
    for (; tries < GENERATE_TRY_LIMIT && result.songs < count; ++tries) {
        const size_t drawn = size_t(random_below(int32_t(candidates.size())));
        const PlayListItem& item = candidates[drawn];
        const SongRow& row = rows[size_t(item.row)];
        if (options.prevent_repetition) {
            // The first path is read at the first draw, and again only where a recent file's key matches
            // its summary; the song is split into its paths once it is taken.
            auto [summary, made] = drawn_keys.find_or_add(uint32_t(drawn));
            if (made)
                *summary = RepetitionMemory::file_key_summary(song_first_path_view(wide_view(row.file)));
            if (memory.file_summary_may_be_recent(*summary)
                && memory.file_test_summarised(song_first_path_view(wide_view(row.file)), *summary)) {
                ++result.refused_recent_file;
                continue;
            }
        } else if (song_first_path_view(wide_view(row.file)).empty()) {
            continue;
        }
        if (!left_out_rows.empty() && left_out_rows.count(item.row))
            continue;
        if (!(random_unit() * scale < weight_of(item, rule))) {
            ++result.refused_weight;
            continue;
        }
        song_paths_split(row.file, paths);
        // A path that would come back from the playlist as two lines is never written: the song is
        // left out and named.
        if (std::any_of(paths.begin(), paths.end(),
                [](const String& path) { return path_breaks_line(wide_view(path)); })) {
            if (left_out_rows.insert(item.row).second)
                result.left_out.push_back(row.file);
            continue;
        }
        if (!filters.artists && memory.album_name_test(paths.front(), options)) {
            ++result.refused_recent_folder_name;
            continue;
        }
        memory.file_record(paths.front(), options, table.count());
        for (const String& path : paths) {
            result.text.append(path);
            result.text.append_wide(u"\r\n", 2);
            ++library.total_generated;
        }
        table.picks_increment(item.row);
        if (!commercials.empty())
            result.commercials += commercials_add(commercials, options, accumulator, previous, result.text);
        ++result.songs;
    }
    result.tries = tries;
    if (result.text.is_empty()) {
        // What refused every draw, and the songs left out for a line break in their paths.
        std::string text = GENERATE_NONE_TEXT;
        if (result.refused_recent_file + result.refused_recent_folder_name + result.refused_weight > 0)
            text += "\r\n\r\n"
                + utf8_from_wide(wide_string(u"None of the " + count_text(result.candidates)
                    + (result.candidates == 1 ? u" song that qualifies" : u" songs that qualify")
                    + u" could be taken in " + count_text(result.tries) + u" tries: "
                    + refusals_text(result)));
        if (!result.left_out.empty())
            text += "\r\n\r\n" + utf8_from_wide(songs_line_break_text(result.left_out));
        user_notice_show(String(text.c_str()), String("Error"), NOTICE_ERROR);
        return result;
    }
    result.produced = true;
    return result;
}

String generate_shortfall_text(const GenerateResult& result)
{
    std::u16string text;
    if (result.produced && result.songs < result.asked) {
        text = u"Only " + count_text(result.songs) + u" of the " + count_text(result.asked)
            + u" songs asked for are in the playlist: " + count_text(result.tries)
            + u" tries found no other song that could be taken.  " + count_text(result.candidates)
            + (result.candidates == 1 ? u" song qualifies" : u" songs qualify") + u" to be played; "
            + refusals_text(result);
    }
    const String left_out = songs_line_break_text(result.left_out);
    if (!text.empty() && !left_out.is_empty())
        text += u"\r\n\r\n";
    text += wide_view(left_out);
    return wide_string(text);
}

bool playlist_generate_into_box(SongLibrary& library, const AppOptions& options,
    const GenerateFilters& filters, int32_t count, bool append, GenerateResult* result)
{
    GenerateResult run = playlist_generate(library, options, filters, count);
    const bool produced = run.produced;
    if (produced)
        library.playlist_box_put(run.text, append || options.gen_appends);
    if (result)
        *result = std::move(run);
    return produced;
}

namespace {

// Visits the album and artist folder of each row's first path.
template <typename Visit> void first_path_folders_each(const SongLibrary& library, Visit visit)
{
    String file, album, artist;
    for (const SongRow& row : library.songs.rows()) {
        song_path_split(song_first_path(row.file), file, album, artist);
        visit(album, artist);
    }
}

std::vector<int32_t> album_numbers_get(const SongLibrary& library, int32_t (*number_of)(const String&))
{
    std::set<int32_t> numbers;
    first_path_folders_each(library, [&](const String& album, const String&) {
        if (const int32_t number = number_of(album))
            numbers.insert(number);
    });
    return std::vector<int32_t>(numbers.begin(), numbers.end());
}

} // namespace

std::vector<String> generate_artists_get(const SongLibrary& library)
{
    std::vector<std::u16string> names;
    first_path_folders_each(library, [&](const String&, const String& artist) {
        if (!artist.is_empty())
            names.emplace_back(wide_view(folder_name_capitalise(artist)));
    });
    return wide_names_sorted_unique(names);
}

std::vector<int32_t> generate_decades_get(const SongLibrary& library)
{
    return album_numbers_get(library, &album_decade_get);
}

std::vector<int32_t> generate_years_get(const SongLibrary& library)
{
    return album_numbers_get(library, &album_year_get);
}
