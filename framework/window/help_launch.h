#pragma once
// Help launching: windows and controls show help by naming a help document and a topic.
//
// `help_show` decides how: a topic that is a web address opens in the browser (xdg-open); a compiled
// YRF document (".yrfc") is shown by the help viewer, a separate process: either the program itself
// started with "/help" (when the program contains the viewer) or the standalone viewer "YHELP.EXE"
// found on the search path. The viewer is started with an argument vector, never through a shell:
// the document, the caption (after "/c") and the topic (after "/k") are one argument each, whatever
// they hold. WinHelp documents (".hlp") have no viewer on Linux: they report failure.

#include "framework/containers/deque.h"
#include "framework/core/string.h"
#include "framework/os/types.h"

class WindowBase;

inline constexpr const char* FRAMEWORK_HELP_DOCUMENT = "corvane.yrfc";

// Whether the program contains the help viewer; the application sets it at start-up.
void help_viewer_builtin_set(bool builtin);
// The command that starts the viewer, as text: the program's own path in double quotes followed by
// " /help" when it contains the viewer, else "YHELP.EXE" (UTF-16).
String help_viewer_command_get();
// The argument vector that shows a topic of a compiled document: the viewer's program (and "/help"),
// the document, "/c" with the caption, then "/k" with the topic unless the topic is blank (UTF-16).
void help_viewer_arguments_get(
    const String& document_wide, const String& caption_wide, const String& topic_wide, Deque<String>& out);

// Shows a topic of a help document (narrow texts; a document path that begins with '|' holds UTF-8).
// An empty or blank caption becomes "Corvane Help" for the framework's own document and the product
// name followed by " Help" for others. True when the browser or the viewer was started; false for an
// empty document, a WinHelp document, any other kind of document, or when starting failed.
bool help_show(os::WindowHandle owner, const String& document, const String& topic, const String& caption);

// Starts the viewer on a compiled document with a topic list file (one help key a line), which it checks
// against the document's keys (the viewer's "/t" switch). False as help_show, and for a blank list path.
bool help_topic_list_show(const String& document, const String& list_path);

// The window's help becomes a topic of the framework's own document.
void framework_help_topic_set(WindowBase& window, const String& topic);
// Shows a topic of the framework's own document.
bool framework_help_show(WindowBase* window, const String& topic);
