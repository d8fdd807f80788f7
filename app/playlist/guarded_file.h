#pragma once

#include "framework/core/string.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

// Files that the options make the program write: the playlist and the server's address file. The
// options come with a project, which may come from anybody, so such a file is written only under a name
// of its kind, never over a file that is not of its kind, and never through a symbolic link: into a new
// file beside the target (made new with O_EXCL, written through the descriptor that made it and synced),
// renamed over the target when complete. A link put at the name after the check is replaced, never
// written through; a hard link to another file keeps that file's bytes. The target's folder is opened
// once, and the check, the new file and the rename all work in that open folder: a link on the path
// changed meanwhile cannot send the file, or a new file left by a failure, into another folder.

// What a file of one kind is.
struct GuardedFileKind {
    // The kind's name in the messages, after "a" or "an" ("playlist", "address file").
    const char* noun = "";
    // The endings a name must have (ASCII case ignored), and how the messages list them.
    std::span<const std::u16string_view> extensions;
    const char* extensions_text = "";
    // True when a file's bytes may be replaced by a file of this kind.
    bool (*bytes_are_kind)(std::string_view bytes) = nullptr;
    // A file larger than this is of the kind only when it begins with large_header (never when that is
    // empty).
    size_t check_max = 0;
    std::string_view large_header;
};

// Why no file of the kind may be written at the path (UTF-16), in the kind's words; empty when one may.
// The file there is looked at without following a symbolic link.
String guarded_file_refusal(const String& path_wide, const GuardedFileKind& kind);

// Writes the bytes as the whole file at the path, as above; false with the reason in error (the target
// is left as it was, and no new file is left beside it).
[[nodiscard]] bool guarded_file_replace(
    const String& path_wide, std::string_view bytes, const GuardedFileKind& kind, String& error);

// ---- Files of one run each ----
// A file that one run writes and hands to another program (a job's playlist, handed to its player) is
// never replaced by a later run: each run makes a file of its own, "<stem>-<12 lower-case hexadecimal
// digits><extension>", and later runs remove the old ones only once no program can still be about to
// open them. The digits come from the system's random source (not the program's own generator, whose
// draws a test may pin), drawn again while a name is taken.

// Makes the run's file in the folder (UTF-16): new with O_EXCL (never over a file or through a link at
// the name), the bytes written through the descriptor that made it. out_path receives its path. False
// with the reason in error; a file that could not be written whole is removed again.
[[nodiscard]] bool guarded_run_file_create(const String& folder_wide, std::u16string_view stem,
    std::u16string_view extension, std::string_view bytes, String& out_path, String& error);

// True for the name of one of the stem's run files with one of the extensions (exactly as made: the
// digits lower-case), or for the stem's own file "<stem><extension>" that a program kept before it made
// one file a run.
bool guarded_run_file_name_is(
    std::string_view name, std::string_view stem, std::span<const std::u16string_view> extensions);

// Removes the stem's old run files (and its own file) from the folder: of the files so named, the newest
// `kept` (by modification time) stay, and of the others only those last modified at least age_seconds
// ago go. Only regular files of this user go, never a link, a folder or a file of another name; the
// folder is opened once and every step works in it. The number of files removed.
int32_t guarded_run_files_expire(const String& folder_wide, std::u16string_view stem,
    std::span<const std::u16string_view> extensions, size_t kept, int64_t age_seconds);
