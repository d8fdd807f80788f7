// The captions of the framework's windows that the gallery shows, read back from the X server as a
// window manager or a task bar reads them (_NET_WM_NAME, UTF-8, decoded to UTF-16) and compared with the
// caption each was meant to have: message windows, Contact Us, the update windows, the colour, file,
// folder and font pickers, the character map, a table, Customize Toolbar, every settings page, a text
// view, the wait and progress windows, Restore Backup, the debug window and a dialog of the description
// language. Narrow captions are in the program's code page, wide ones UTF-16; a caption made in one form
// and shown as the other comes out as other characters and cannot pass.

#include "framework/controls/message_window.h"
#include "framework/controls/table/table.h"
#include "framework/controls/text_view_window.h"
#include "framework/core/memory_stream.h"
#include "framework/dialogs/bars/customize_toolbar_dialog.h"
#include "framework/dialogs/bars/toolbar_window.h"
#include "framework/dialogs/builder/dialog_builder.h"
#include "framework/dialogs/builder/dialogs_install.h"
#include "framework/dialogs/pickers/color_picker.h"
#include "framework/dialogs/pickers/directory_picker.h"
#include "framework/dialogs/pickers/file_picker.h"
#include "framework/dialogs/pickers/font_picker.h"
#include "framework/dialogs/tools/character_map.h"
#include "framework/dialogs/windows/backup_restore_dialog.h"
#include "framework/dialogs/windows/net_windows.h"
#include "framework/dialogs/windows/wait_window.h"
#include "framework/interface_editor/settings_pages.h"
#include "framework/os/utf.h"
#include "framework/window/window_class.h"
#include "tests/controls/x11_window_png.h"
#include "tests/interface_editor/x11_editor_home.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace x11_framework_captions_test {

namespace {

    // 150 ticks of 100 ms let the watch look for a window for about 15 seconds.
    constexpr int32_t WATCH_TICK_MS = 100;
    constexpr int32_t WATCH_TICKS = 150;

    class X11FrameworkCaptionsTest : public X11EditorHomeTest {
    protected:
        void SetUp() override
        {
            // A fatal failure in the base SetUp returns only from that function, so it has to be
            // tested for here before anything is built on a half-made fixture.
            X11EditorHomeTest::SetUp();
            if (HasFatalFailure())
                return;
            dialogs_install();
            net_windows_install();
            music = home.at("Music");
            // Gives the file and folder pickers a folder with something in it; the test opens them
            // on "Evening Songs".
            std::filesystem::create_directories(music + "/Evening Songs");
            std::ofstream(music + "/Evening Songs/01 Intro.flac") << "x";
            backups = home.at("Backups");
            std::filesystem::create_directories(backups);
            // Two numbered copies of one file, so the Restore Backup dialog, run with the pattern
            // "*", has entries to list.
            for (const char* name : { "library.ini.1", "library.ini.2" })
                std::ofstream(backups + "/" + name) << "[Library]\nsongs=1200\n";
        }

        // Runs `open` (which returns once its window is closed) while the main window watches for the
        // window it opens: its caption is read from the server, and it is closed as a person would.
        // A window captioned `passed_over` (one that opens the window looked for) is left open.
        std::u16string caption_of_modal(
            const std::function<void()>& open, const std::u16string& passed_over = {})
        {
            // Cleared first, so a window that never appears gives an empty caption and fails the
            // comparison, instead of passing with the caption of the case before.
            shown.clear();
            ticks = 0;
            // Kept in a member because the callback arms itself again by name. `watch`, `shown`
            // and `ticks` are shared by all calls, so one caption_of_modal must not run inside
            // another. `passed_over` is captured by value, since the callback runs later, from
            // inside the modal loop that `open` starts.
            watch = [this, passed_over] {
                const os::WindowHandle window = os::window_foreground_get();
                std::u16string caption;
                // The main window is in front until the new one takes over, and the foreground
                // handle may belong to a window that has just closed; both leave the caption empty
                // and count as "not yet".
                if (window != main_window.handle_get() && os::window_is_valid(window))
                    caption = x11_dialog::server_caption_of(window);
                if (caption.empty() || caption == passed_over) {
                    // Each arming gives one tick, so the watch goes on only by arming itself
                    // again.
                    if (++ticks < WATCH_TICKS)
                        main_window.give_up_arm(WATCH_TICK_MS, watch);
                    return;
                }
                // From here on the watch is not armed again: one call reads one caption and closes
                // one window.
                shown = caption;
                // The variable holds a path prefix, not a folder: "/tmp/run" gives
                // "/tmp/run.caption-1.png", then "/tmp/run.caption-2.png". The picture has to be
                // taken before the window is closed.
                if (const char* shot = getenv("TEMBROLA_SCREENSHOT"))
                    x11_dialog::window_png_write(
                        window, std::string(shot) + ".caption-" + std::to_string(++pictures) + ".png");
                close_window(window);
            };
            // Armed before `open`, which blocks until its window is gone; nothing after that call
            // could close the window.
            main_window.give_up_arm(WATCH_TICK_MS, watch);
            open();
            // Drops a tick that may still be pending, so it can't fire during the next case.
            main_window.give_up_disarm();
            return shown;
        }

        // The caption of a window that stays open by itself (closed by the caller afterwards).
        std::u16string caption_of_open(os::WindowHandle window)
        {
            // Asked again on each pass, because the server may not have the caption yet when the
            // window has only just opened. If the wait runs out, the result is the last value
            // read, which is empty.
            std::u16string caption;
            x11_dialog::await(main_window.handle_get(), [&] {
                caption
                    = os::window_is_valid(window) ? x11_dialog::server_caption_of(window) : std::u16string();
                return !caption.empty();
            });
            return caption;
        }

        // Picks the way of closing by the window's type: a message window is answered as
        // cancelled, a dialog gets its Cancel command, and other framework windows are closed by
        // force without the fade. The first type that matches wins, so the order of the tests
        // matters.
        static void close_window(os::WindowHandle window)
        {
            // A handle that belongs to no framework window gives null; each cast then fails too,
            // and the window is left alone.
            WindowBase* base = window_from_handle(window);
            if (auto* message = dynamic_cast<MessageWindow*>(base))
                message->answer_close(MESSAGE_ANSWER_CANCELLED);
            else if (dynamic_cast<DialogWindow*>(base))
                (void)base->command_post(COMMAND_CANCEL, 0);
            else if (base)
                (void)base->close(CLOSE_FORCED | CLOSE_NO_FADE);
        }

        std::string music, backups;
        std::u16string shown;
        int32_t ticks = 0;
        // Not reset between calls, so pictures from one test get running numbers and don't
        // overwrite each other.
        int32_t pictures = 0;
        std::function<void()> watch;
    };

    TEST_F(X11FrameworkCaptionsTest, EveryGalleryWindowShowsItsCaptionOnTheServer)
    {
        // A plain pointer, so most of the cases can capture just this instead of the whole
        // fixture.
        Window* main = &main_window;
        const std::string music_folder = music + "/Evening Songs";
        const std::string backup_folder = backups;
        // Each case pairs the expected caption with a function that must not return before its
        // window is closed, as caption_of_modal reads the result right after it. Windows and
        // dialogs are locals of these functions, so every case starts with new ones.
        const struct {
            std::u16string caption;
            std::function<void()> open;
        } cases[] = {
            { u"Tembrola",
                [main] {
                    message_box_show(String("Tembrola"), String("The playlist was saved with 12 songs."), 0,
                        main, message_flags::ICON_INFORMATION);
                } },
            // A narrow caption in the program's code page, and a wide one beyond it.
            { u"Caf\u00e9 Tembrola",
                [main] {
                    // The single byte E9 has to arrive as U+00E9. The space after it ends the hex
                    // escape, so the plain form works here.
                    message_box_show(String("Caf\xe9 Tembrola"), String("Saved."), 0, main,
                        message_flags::ICON_INFORMATION);
                } },
            { u"Caf\u00e9 \u266b Tembrola",
                [main] {
                    // U+266B has no place in a single-byte Western code page, so this caption can
                    // only pass if it stays UTF-16 all the way.
                    message_box_show_wide(String(u"Caf\u00e9 \u266b Tembrola"), String(u"Saved."), 0, main,
                        message_flags::ICON_INFORMATION);
                } },
            { u"Tembrola",
                [main] {
                    MessageWindow window;
                    (void)window.run_with_answers(String("Tembrola"), String("Save it before closing?"),
                        { String("`Yes"), String("`No"), String("`Cancel") }, message_flags::ICON_QUESTION,
                        main);
                } },
            { u"Contact Us",
                [main] {
                    (void)feedback_dialog_run(
                        main, String("support@example.com"), String("https://example.com/support"));
                } },
            { u"Check for Update",
                [main] {
                    UpdateCheckWindowSet windows(main);
                    windows.message_show(
                        String("You have the newest version of Tembrola."), "Check for Update");
                } },
            { u"Check For Update",
                [main] {
                    // This caption has a capital "For", unlike the cases before and after it. The
                    // comparison is exact, so the difference in case is checked as well.
                    UpdateCheckWindowSet windows(main);
                    (void)windows.new_version_ask(String("Tembrola 24.1 is available. Download it now?"));
                } },
            { u"Check for Update",
                [main] {
                    UpdateCheckWindowSet windows(main);
                    windows.text_window_show(
                        String("What is new in 24.1:\n\n- Faster scans\n"), "Check for Update");
                } },
            // The picker's caption names its caller, whose title is UTF-16 here (as the program's main
            // window's is).
            { u"Color Picker - Tembrola \u266b",
                [main] {
                    // The title stays set for the cases that follow; none of them expects the main
                    // window's title in its caption.
                    main->title_set_wide(String(u"Tembrola \u266b"));
                    Color colour(0x3C78B4u);
                    (void)color_picker_run(main, colour, 0, nullptr);
                } },
            { u"Bar Drawer",
                [main] {
                    DialogWindow dialog;
                    DialogBuilder& builder = dialog.builder_get();
                    // The folders are added between bar_begin and bar_end; the OK button comes
                    // after bar_end, so it isn't built as part of the last folder.
                    builder.bar_begin(ROW_NEW);
                    for (const char* name : { "Songs", "Details" }) {
                        builder.folder_begin(String(name));
                        builder.checkbox_add(ROW_NEW, String("Skip bad recordings"));
                    }
                    builder.bar_end();
                    builder.ok_button_add(ROW_NEW);
                    (void)dialog.run_modal(main, String("Bar Drawer"));
                } },
            { u"Open Songs",
                [main, music_folder] {
                    String text(music_folder.c_str());
                    (void)file_picker_run(main, text, String("Open Songs"), false, nullptr);
                } },
            { u"Chansons pr\u00e9f\u00e9r\u00e9es",
                [main, music_folder] {
                    // The path is UTF-16 while the caption is narrow, so the two forms meet in one
                    // call. In that caption "f" and "e" are written \x66 and \x65 after \xe9,
                    // because a hex escape takes in every hex digit that follows: "\xe9f" would be
                    // read as one number, E9F, and not as two characters.
                    String text(os::utf8_to_utf16(music_folder).c_str());
                    (void)file_picker_run_wide(
                        main, text, String("Chansons pr\xe9\x66\xe9r\xe9\x65s"), false, nullptr);
                } },
            { u"Choose Directory",
                [main, music_folder] {
                    DirectoryPicker picker;
                    (void)picker.run(main, String(music_folder.c_str()));
                } },
            { u"Font Picker",
                [main] {
                    FontPicker picker;
                    FontSpec spec(String("Liberation Serif"), 14, FONT_BOLD);
                    (void)picker.run(main, spec, 0);
                } },
            { u"Character Map",
                [main] { (void)character_map_run(main, 128, 22, String(), nullptr, nullptr); } },
            { u"Songs",
                [main] {
                    DialogWindow dialog;
                    DialogBuilder& builder = dialog.builder_get();
                    TableControl* table = builder.table_add(ROW_NEW);
                    // The column and the row count come first, so that cell 0, 0 exists when its
                    // text is set.
                    table->column_add(String("Title"), 0, 0, 3.0);
                    table->row_count_set(3);
                    (void)table->cell_text_set(0, 0, String("Evening"));
                    builder.ok_button_add(ROW_NEW);
                    builder.cancel_button_add(0);
                    (void)dialog.run_modal(main, String("Songs"));
                } },
            { u"Customize Toolbar",
                [main] {
                    // This code never opens the toolbar's own window; it only holds the toolbar
                    // that the dialog customizes.
                    ToolbarWindow toolbar;
                    Toolbar& bar = toolbar.toolbar();
                    (void)bar.checkbox_add("Shuffle", 120, "Shuffle", "Shuffle", 0);
                    CustomizeToolbarDialog dialog;
                    (void)dialog.run(main, bar);
                } },
            { u"Scan Report",
                [main] {
                    (void)text_view_show(
                        main, String("Scan Report"), String("Line 1: \"Evening Songs\"\n"), nullptr, 0);
                } },
            { u"Restore Backup",
                [main, backup_folder] {
                    String restored;
                    (void)backup_restore_dialog_run_narrow(
                        main, String(backup_folder.c_str()), String("*"), restored);
                } },
            { u"Corvane Debug Window", [this] { main_window.debug_window_show(); } },
            { u"Every Control",
                [main] {
                    // The two literals join into one description of three controls: a text, an
                    // edit field on the same row and a checkbox.
                    const char* const description = "text { text='Name:'; widthgroup=1 }; edit { samerow; "
                                                    "text='Evening Songs' }; checkbox { text='Shuffle' }";
                    DialogWindow dialog;
                    MemoryStream stream;
                    // strlen leaves out the closing null, so the parser gets only the
                    // description's own characters.
                    stream.write(description, int32_t(std::strlen(description)));
                    // Writing leaves the stream at its end; without going back to the start the
                    // parser would find nothing to read.
                    stream.seek(0);
                    int32_t position = -1;
                    String error;
                    // A failed ASSERT returns from this lambda only, not from the test. No dialog
                    // opens then, so the caption comes back empty and the comparison in the loop
                    // below fails too, while the remaining cases still run.
                    ASSERT_TRUE(dialog.builder_get().description_parse(&dialog, stream, &position, &error))
                        << error.data();
                    // Added after parsing, so the button follows the controls that the description
                    // made.
                    dialog.builder_get().ok_button_add(ROW_NEW);
                    (void)dialog.run_modal(main, String("Every Control"));
                } },
        };
        // EXPECT lets the loop go on after a wrong caption, so one run reports every window that
        // differs. Both sides are turned into UTF-8 to be readable in the failure message, and the
        // trace names the case.
        for (const auto& c : cases) {
            SCOPED_TRACE(os::utf16_to_utf8(c.caption));
            EXPECT_EQ(os::utf16_to_utf8(caption_of_modal(c.open)), os::utf16_to_utf8(c.caption));
        }

        // The picker opened from a field of a dialog with a narrow caption, as the gallery opens it.
        {
            ScriptedDialog dialog;
            DialogBuilder& builder = dialog.builder_get();
            builder.label_add(ROW_NEW, String("Colour:"));
            EditboxControl* field = builder.editbox_add(0);
            builder.ok_button_add(ROW_NEW);
            // Filled inside the script but compared after run_modal, when both windows are closed.
            std::u16string picker_caption;
            // Runs while the dialog is open, so the picker opens on top of it with the dialog as
            // its parent and the edit field as the control it was called from.
            dialog.script = [&] {
                // The dialog itself is in front when the watch starts. Without its caption as
                // `passed_over`, the watch would read "Café colours", take it for the picker's and
                // close the wrong window.
                picker_caption = caption_of_modal(
                    [&] {
                        Color colour(0x3C78B4u);
                        (void)color_picker_run(&dialog, colour, 0, field);
                    },
                    u"Caf\u00e9 colours");
                (void)dialog.command_post(COMMAND_CANCEL, 0);
            };
            (void)dialog.run_modal(main, String("Caf\xe9 colours"));
            // The picker puts its parent's caption after "Color Picker - ". That caption was given
            // as the byte E9 and must come out here as the two UTF-8 bytes of é, which shows that
            // the picker converts the narrow caption it borrows.
            EXPECT_EQ(os::utf16_to_utf8(picker_caption), "Color Picker - Caf\u00e9 colours");
        }

        // Every settings page: its caption is its path.
        const std::vector<String> pages = settings_page_paths();
        // An empty list would let the loop below pass without checking a single page.
        EXPECT_FALSE(pages.empty());
        for (const String& path : pages) {
            const std::u16string caption = os::utf8_to_utf16(std::string(path.data(), size_t(path.length())));
            SCOPED_TRACE(path.data());
            // A new page object for each path, so no page is built on top of the controls of the
            // one before.
            SettingsPage page;
            // The controls must be built before the page is run. This ASSERT is in the test body,
            // so a page that can't be built ends the whole test.
            ASSERT_TRUE(page.page_build(path));
            EXPECT_EQ(os::utf16_to_utf8(caption_of_modal([&] { (void)page.run_modal(main, path); })),
                os::utf16_to_utf8(caption));
        }

        // The wait and progress windows stay open while their work goes on.
        WaitWindow* wait
            = wait_window_open(main, String("Library"), String("Scanning the music folders..."), 0, nullptr);
        // The open call returns at once with the window still up, so the caption is read with
        // caption_of_open and the window is closed by hand. The pointer is used on the next line,
        // hence ASSERT.
        ASSERT_NE(wait, nullptr);
        EXPECT_EQ(os::utf16_to_utf8(caption_of_open(wait->handle_get())), "Library");
        // Closed before the progress window opens, so only one of the two is up at a time.
        wait_window_close();
        ProgressWindow* progress = progress_window_open(
            main, String("Caf\xe9 copying"), String("Copying 25 songs..."), nullptr, 0);
        ASSERT_NE(progress, nullptr);
        // Again a narrow caption: the byte E9 given above has to be read back as é, so this
        // window's conversion is checked as well.
        EXPECT_EQ(os::utf16_to_utf8(caption_of_open(progress->handle_get())), "Caf\u00e9 copying");
        (void)progress_window_close();
    }

} // namespace

} // namespace x11_framework_captions_test
