#pragma once

#include "app/library/song_table.h"
#include "framework/core/string.h"

#include <cstdint>
#include <functional>

// The options that the library core reads at the moment of use. The main window fills them from its
// option controls (each under the control's key named beside it) and from the per-user settings; the
// defaults are the controls' defaults.
struct AppOptions {
    // Rating column: "OneRating" (per-user) and the "Personal"/"Party" choice.
    bool one_rating = true;
    bool party = false;

    // Generator.
    int32_t list_length = 100; // "ListLength"
    bool play_bad = false; // "PlayBad"
    bool use_minimum_rating = false; // "UseMinimumRating"
    int32_t minimum_rating = 2; // "MinimumRating"
    bool play_unrated = true; // "PlayUnrated"
    int32_t unrated_rating = 1; // "UnratedRating"
    bool use_rating_factor = false; // "UseRatingFactor"
    int32_t rating_factor = 50; // "RatingFactor"
    bool favor_freshness = false; // "FavorFreshness"
    int32_t freshness = 50; // "Freshness"
    double comm_factor = 0.5; // "CommFactor"
    bool comm_repetition = true; // "CommRepetition"
    bool gen_appends = false; // per-user "GenAppends"

    // Repetition.
    bool prevent_repetition = true; // "PreventRepetition"
    bool norepeat_custom = false; // "NorepeatCustom"
    int32_t norepeat = 0; // "Norepeat": the integer value of its box, 0 when it holds none
    bool consecutive_artist = false; // "ConsecutiveArtist"
    int32_t artist_repetition = 4; // "ArtistRepetition"
    bool consecutive_album = false; // "ConsecutiveAlbum"
    int32_t album_repetition = 4; // "AlbumRepetition"
    bool consecutive_name = false; // "ConsecutiveName"
    int32_t name_repetition = 4; // "NameRepetition"

    // Playing.
    bool always_m3u = false; // "AlwaysM3U"
    bool use_player = false; // "UsePlayer"
    String player; // "Player", UTF-16
    bool override_playlist = false; // "OverridePlaylist"
    String playlist_filepath; // "PlaylistFilepath", UTF-16
    bool play_increments_picks = true; // per-user "PlayIncrementsPicks"
    bool play_affects_repetition = true; // per-user "PlayAffectsRepetition"
    bool play_album_picks = true; // per-user "PlayAlbumPicks"
    bool use_remote = false; // "UseRemote"
    bool running_as_server = false; // this copy serves a remote client: it plays locally
    // Set for a command-line job, which ends the program when done: its project's path (UTF-16). Such a
    // job writes its playlist under a name of that project's own (playing.h).
    String job_project;
    // Asked before "Player" is started: false when it came with a project and this user has not
    // allowed it (the refusal has been told then). Null: it may be started.
    std::function<bool()> player_allowed;

    // The column whose ratings the generator, the play commands and the reports use.
    SongColumn rating_column() const
    {
        return one_rating || !party ? SONG_COLUMN_RATING1 : SONG_COLUMN_RATING2;
    }
};
