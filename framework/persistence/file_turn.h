#pragma once

#include "framework/core/string.h"

#include <cstdint>
#include <string>

// Turns at one file between the copies of the program a user runs: a copy that reads a file, works on
// it and saves it (a playlist job from cron, a save in the window) holds the file's turn meanwhile, and
// another copy that wants the same file waits for it.
//
// The turn is an advisory lock (flock) on a lock file of its own, not on the file: a save writes a new
// file and renames it over the old one, and a lock on the old file would go with it. The lock files live
// in the user's cache folder ($XDG_CACHE_HOME, else ~/.cache, "Corvane/Turns", readable by the user
// only, and never a link or another user's folder: Unavailable then), each named after the digest of the
// file's path with every link resolved, so that two names of one folder, or a link and the file it leads
// to, give one turn (a file not there yet: its folder resolved, joined with its name). They are kept
// there: removing a lock file that another copy has just opened would give two turns. The user's own
// folder, rather than the runtime folder ($XDG_RUNTIME_DIR, which cron does not give its jobs) or the
// project's folder (which others may write to, and where a lock could be taken by anybody), is the one
// place every copy of this user finds, with or without a desktop session.
//
// Within one process a turn is shared: a second take of a file whose turn the process holds succeeds at
// once, and the turn is given back when its last holder releases it.

// How long a copy waits for its turn by default.
inline constexpr int32_t FILE_TURN_WAIT_MS = 30000;

enum class FileTurnResult {
    Taken,
    Busy, // another copy held the turn for the whole wait
    Unavailable, // no lock file could be made or locked, or its folder is not the user's alone (the copy
                 // goes on without a turn)
};

class FileTurn {
public:
    FileTurn() = default;
    FileTurn(const FileTurn&) = delete;
    FileTurn& operator=(const FileTurn&) = delete;
    ~FileTurn() { release(); }

    // The lock file that stands for the file (UTF-16 paths); empty when the file's path has no native
    // form or the user has no cache folder.
    static String lock_path_get_wide(const String& file_wide);

    bool is_held() const { return !m_lock_native.empty(); }

    // Waits up to wait_ms for the turn at the file (UTF-16 path; the file need not exist). A turn
    // already held by this object is released first.
    FileTurnResult take_wide(const String& file_wide, int32_t wait_ms);
    // Gives the turn back (nothing when none is held).
    void release();

private:
    std::string m_lock_native; // the lock file of the turn held, empty when none
};
