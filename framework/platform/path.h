#pragma once

#include "framework/core/string.h"

#include <cstdint>
#include <string_view>

template <typename T> class Deque;

// Path names. Paths travel as narrow Strings in the narrow path form: a narrow path without a leading
// '|' is Windows-1252 text; one whose first byte is '|' holds UTF-8 after that marker (a path that
// itself starts with '|' always takes this form, "||..."). Every system call is made from the UTF-16
// form, so each operation that touches the disk has a _wide twin over UTF-16 Strings and the narrow
// form converts and calls it.
//
// The paths are native: '/' separates components, a path starting with '/' is absolute, and there are
// no drive letters or network roots. Text comparisons that ignore case (for display and sorting) stay;
// the identity of a file is its exact name.
//
// Operations that cut a narrow path keep the marker on the piece they return; operations that join
// convert the plain side to UTF-8 when the other side carries the marker.

inline constexpr char PATH_SEPARATOR = '/';
inline constexpr char PATH_UTF8_MARKER = '|';
inline constexpr int PATH_CODE_PAGE_MARKED = -1; // wide_to_path: every non-ASCII name takes the '|' form

// ---- The narrow path form ----
// code_page -1: ASCII stays plain, anything else becomes '|' + UTF-8; any other code page (0 = ANSI):
// a name that survives the code page both ways stays plain in it.
void wide_to_path(const String& text, String& out, int code_page);
// False (out emptied) when a marked path holds bytes that are not UTF-8.
bool path_to_wide(const String& path, String& out, int code_page = 0);
void wide_to_path_in_place(String& text, int code_page);
bool path_to_wide_in_place(String& path, int code_page = 0);
// A UTF-16 path as the UTF-8 bytes the system takes; false for an unpaired surrogate or a zero unit.
bool path_wide_to_native(const String& path, String& out);

// ---- Separators and indices ----
int32_t last_separator(const String& path); // the part before the first ';' outside quotes
int32_t last_separator_wide(const String& path);
int32_t file_name_start(const String& path);
int32_t file_name_start_wide(const String& path);
int32_t extension_index(const String& path); // the last '.' after the last separator, or -1
int32_t extension_index_wide(const String& path);

// ---- Program and current directory ----
String program_directory_get_wide();
String program_directory_get();
String current_directory_get_wide();
String current_directory_get();
bool current_directory_set_wide(const String& path);
bool current_directory_set(const String& path);
String program_path_join(const String& name);
String program_path_join_wide(const String& name);

// ---- Joining ----
void path_append(String& directory, const String& name);
void path_append_wide(String& directory, const String& name);
String path_join(const String& directory, const String& name);
String path_join_wide(const String& directory, const String& name);
String path_join3(const String& a, const String& b, const String& c);
String path_join3_wide(const String& a, const String& b, const String& c);
void path_extension_append(String& path, const char* extension);
void path_extension_append_wide(String& path, const char16_t* extension);

// ---- Taking paths apart ----
String path_directory_get(const String& path);
String path_directory_get_wide(const String& path);
String path_file_name_get(const String& path);
String path_file_name_get_wide(const String& path);
String path_file_title_get(const String& path);
String path_file_title_get_wide(const String& path);
String path_extension_get(const String& path); // with its dot
String path_extension_get_bare(const String& path); // without
String path_extension_get_wide(const String& path); // without
String path_extension_get_dot_wide(const String& path);
bool path_split(const String& path, String& directory, String& name);
bool path_split_dir_name_wide(const String& path, String& directory, String& name);
bool path_split_three_wide(const String& path, String& directory, String& title, String& extension);
bool file_name_split_wide(const String& name, String& title, String& extension);
String path_directory_split_off(String& path);
String path_directory_split_off_wide(String& path);
String path_name_split_off(String& path);
String path_split_wide(String& path);
String path_extension_split_off_wide(String& path);
void path_file_title_in_place_wide(String& path);
void path_file_name_in_place_wide(String& path);

// ---- Editing ----
void path_extension_replace(String& path, const char* extension);
void path_extension_replace_wide(String& path, const char16_t* extension);
bool path_extension_remove(String& path);
bool path_extension_remove_wide(String& path);
bool path_default_extension_add(String& path, const char* extension);
bool path_default_extension_add_wide(String& path, const char16_t* extension);
void path_file_title_replace_wide(String& path, const String& title);
void path_file_name_replace_wide(String& path, const String& name);
bool path_directory_strip(String& path);
bool path_directory_strip_wide(String& path);
bool path_file_name_remove(String& path);
bool path_file_name_remove_wide(String& path);
bool path_parent(String& path);
bool path_parent_wide(String& path);
void path_separators_normalise(String& path);
void path_separators_normalise_wide(String& path);
void path_clean(String& path);
void path_clean_wide(String& path);
bool path_relative_make(String& path, const String& directory);
bool path_relative_make_wide(String& path, const String& directory);
int32_t text_paths_make_relative(String& text, const String& directory);
int32_t text_paths_make_relative_wide(String& text, const String& directory);
// Turns a UTF-16 text into narrow text, each line in the narrow path form of wide_to_path; the line
// breaks (LF or CR LF) stay.
void text_lines_to_path(String& text, int code_page);

// ---- Resolving and canonical names ----
bool path_resolve_wide(String& path, const String& base, uint32_t flags);
bool path_resolve(String& path, const String& base, uint32_t flags);
bool path_resolve_from_program(String& path);
bool path_resolve_from_program_wide(String& path);
bool path_resolve_from_current(String& path);
bool path_resolve_from_current_wide(String& path);
// Removes "." components and folds ".." into its parent, on the text alone; true when changed.
bool path_canonicalize_wide(String& path);
bool path_canonicalize(String& path);
// Where a path leads when it names a symbolic link: the links are followed one by one to the file at the
// end of the chain, whose path (every link of it resolved) is the file. A path that names no link (or
// nothing) is its own file. Unreachable: the chain ends at a name where nothing is (a dangling link), goes
// round, or cannot be read; the file is then the last name the chain reached, and the last error says why.
enum class PathLink { None, Followed, Unreachable };
PathLink path_link_follow_wide(const String& path, String& file);
// The file system keeps one name per file, with no short aliases: the long and the short name of a path
// are the path as given, whether or not it exists (a missing one leaves its error as the last error);
// empty for an empty path.
String path_long_name_get_wide(const String& path);
String path_short_name_get_wide(const String& path);
// Gives every component of an absolute path the letter case it has on disk; true when the path changed.
// A component that exists as written stays as written; one that does not takes the name of the single
// entry of its folder that equals it ignoring case. When a component has no such entry, or several, the
// whole path stays as given. A relative path is only lower-cased, and only with flags bit 0.
bool path_true_case_wide(String& path, uint32_t flags);

// ---- Tests and comparisons ----
bool path_is_absolute(const String& path);
bool path_is_absolute_wide(const String& path);
bool path_has_extension(const String& path, const char* extension);
bool path_has_extension_wide(const String& path, const char16_t* extension);
bool path_has_extension_in_list_wide(const String& path, const char16_t* const* list);
bool path_equals(const String& a, const String& b);
bool path_equals_wide(const String& a, const String& b);
bool path_is_below(const String& directory, const String& path);
String path_common_directory_wide(Deque<String>& paths);
int32_t path_compare(const String& a, const String& b);
int32_t path_compare_wide(const String& a, const String& b);
bool path_text_equals(const String& a, const String& b);
bool path_text_equals_wide(const String& a, const String& b);
// path_text_equals against each name of a list that ends with a null pointer (narrow path texts, or
// UTF-16 texts for the wide form).
bool path_text_equals_any(const String& name, const char* first, ...);
bool path_text_equals_any_wide(const String& name, const char16_t* first, ...);
bool extension_equals(const char* a, const char* b);
// extension_equals against each extension of a list that ends with a null pointer.
bool extension_equals_any(const char* extension, const char* first, ...);

// Flags of the validity checks: 1 allows '*', 2 allows '?', 4 trims blanks instead of refusing them,
// 0x20 requires an absolute path, 0x40 refuses a marked path, 0x80 allows a trailing separator,
// 0x800 turns backslashes into separators first (narrow form).
bool path_is_valid(const String& path, uint32_t flags);
bool path_is_valid_wide(const String& path, uint32_t flags);
// True when a path text may be handed to the system as it is: not empty, and free of NUL and every other
// control character (C0, DEL and C1). A NUL would cut the name short at the system's call, so that a check
// made on the whole text no longer speaks for the file opened; the others change what a program reads
// from the name (line breaks in a playlist, escapes on a terminal). Every call that opens, runs or hands
// over a file named by outside text asks this first. The narrow form takes UTF-8.
bool path_text_is_safe(std::string_view text);
bool path_text_is_safe_wide(std::u16string_view text);
bool file_name_is_valid_wide(const String& name, uint32_t flags);
void file_name_sanitize(String& name, uint32_t flags);
int32_t file_name_number(String& name, int32_t number, uint32_t flags);
bool file_name_make_unique(String& path, uint32_t flags);
