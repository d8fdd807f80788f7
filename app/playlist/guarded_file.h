#pragma once

#include "framework/core/string.h"

#include <cstddef>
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
