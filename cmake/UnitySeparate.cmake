# Library sources compiled on their own rather than in a unity batch (cmake/Tembrola.cmake): each
# includes a header whose public names clash with those of a header another file of its library
# includes (these cannot be renamed), or keeps a file-local type in a class of a named namespace.
# A file-local name (in an anonymous namespace or a static) that another file of the library defines
# too is renamed to one of its own file instead (for example SETTINGS_SECTION -> CALENDAR_SETTINGS_SECTION),
# also where the two differ in signature, since a call could then pick the other file's overload.
# A library that fails to compile with "redefinition of ... {anonymous}::..." or "conflicting
# declaration" after a file was added shows which name to rename (paths from the top of the checkout).
set(CV_UNITY_SEPARATE
  # riff_file.h's WAVE_FORMAT_PCM against app/audio/audio_format.h's.
  app/audio/cd/rip_wav_writer.cpp
  # com_instance.h's E_NOINTERFACE against platform/sound_device.h's (vorlex_library.cpp through
  # platform/folders.h); text_view_window.cpp also uses text_view_flags, whose BACKSLASH_BREAKS
  # message_flags has too.
  framework/controls/text_view_window.cpp
  framework/controls/vorlex_library.cpp
  # With list/tree_branches.cpp in its batch, g++ -O3 wrongly warns that HashTable::rekey may return
  # the address of a local (-Wreturn-local-addr).
  framework/controls/list/tree_input.cpp
  # window/command_dispatch.h's COMMAND_NONE against controls/control.h's.
  framework/dialogs/tools/clipboard_inspector_command.cpp
  framework/dialogs/pickers/color_picker_command.cpp
  framework/dialogs/windows/feedback_command.cpp
  framework/dialogs/tools/regex_tester_command.cpp
  framework/dialogs/tools/stock_tools_command.cpp
  framework/interface_editor/interface_editor_install.cpp
  framework/interface_editor/interface_menu.cpp
  # path_internal.h's string_of against std_text_internal.h's platform_text::string_of.
  framework/platform/folders.cpp
  # registry_store::Store holds a member of an anonymous-namespace type (-Wsubobject-linkage in a batch).
  framework/platform/registry_store.cpp
  # Test files (compiled in batches too, see cv_test): each includes framework/window/command_dispatch.h,
  # whose COMMAND_NONE is not the one framework/controls/control.h gives another file of its batch.
  tests/dialogs/pickers/color_control_test.cpp
  tests/interface_editor/interface_menu_test.cpp
  tests/window/command_dispatch_test.cpp
  tests/window/menu_window_test.cpp
  tests/window/window_base_test.cpp
  tests/window/window_menu_test.cpp
  tests/window/window_paint_test.cpp
  tests/window/x11_window_menu_test.cpp
)
