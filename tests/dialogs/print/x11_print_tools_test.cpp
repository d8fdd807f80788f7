// The print preview, the page range dialog, the print options, the tree's Print Tree, the image preview,
// the path bar and the rich text viewer on the X server, driven with real clicks and keys: each checks what
// the screen shows and saves a picture when TEMBROLA_SCREENSHOTS names a folder.

#include "framework/controls/editbox/combobox.h"
#include "framework/controls/editbox/editbox.h"
#include "framework/controls/editbox/static_editbox.h"
#include "framework/controls/list/tree.h"
#include "framework/controls/message_window.h"
#include "framework/controls/push_button.h"
#include "framework/dialogs/builder/dialog_builder.h"
#include "framework/dialogs/builder/dialogs_install.h"
#include "framework/dialogs/pickers/image_preview.h"
#include "framework/dialogs/pickers/path_bar.h"
#include "framework/dialogs/print/print_options.h"
#include "framework/dialogs/print/print_preview.h"
#include "framework/dialogs/text/rich_edit_control.h"
#include "framework/platform/shell.h"
#include "tests/controls/home_folder.h"
#include "tests/controls/x11_dialog_fixture.h"
#include "tests/dialogs/image_fixtures.h"
#include "tests/os/pdf_text_support.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace x11_print_tools_test {

namespace {

    using x11_dialog::await;

    // Longest time one wait may take. The tests arm their give-up at 60000 ms, so three waits in a
    // row that run out already use up that whole allowance.
    constexpr int32_t AWAIT_MS = 20000;

    // What a test wants done with each message window. The hook installed in SetUp forwards here
    // and does nothing while this is empty. A handler captures locals of its test by reference, so
    // it must not outlive that test; TearDown clears it.
    std::function<void(MessageWindow&)> g_on_message;
    // Argument lists received by runner_record. They survive from one test to the next, so a test
    // that reads them clears them first.
    std::vector<std::vector<std::string>> g_opened;

    // Stands in for the shell runner: it keeps the arguments and starts no process. Returning true
    // tells the caller that the launch worked, and the second argument is ignored.
    bool runner_record(const std::vector<std::string>& arguments, const std::string&)
    {
        g_opened.push_back(arguments);
        return true;
    }

    class X11PrintToolsTest : public X11DialogTest {
    protected:
        void SetUp() override
        {
            X11DialogTest::SetUp();
            // The lambda captures nothing and looks the handler up at call time, so a test can set
            // g_on_message after SetUp has run.
            message_window_shown_hook_set([](MessageWindow& window) {
                if (g_on_message)
                    g_on_message(window);
            });
        }
        // Removes the hooks before the base class takes its windows down. The opened hooks capture
        // locals of the test body, which are gone by the time this runs, so no later frame may
        // reach them.
        void TearDown() override
        {
            message_window_shown_hook_set(nullptr);
            ToolFrameWindow::opened_hook_set(nullptr);
            g_on_message = nullptr;
            X11DialogTest::TearDown();
        }
        // As a fixture member it exists before SetUp and is destroyed after TearDown, so paths
        // built from it hold for the whole test body.
        HomeFolder home;
    };

    // Turns a rectangle in the client coordinates of `window` into the screen point that click_at
    // takes. Rect(10, 10, 400, 500) gives the client point (205, 255), which is then moved by the
    // window's place on the screen.
    os::Point centre_of(os::WindowHandle window, const Rect& r)
    {
        return os::window_client_to_screen(
            window, os::Point { (r.left + r.right) / 2, (r.top + r.bottom) / 2 });
    }

    // The centre of a toolbar item on the screen.
    os::Point item_centre(ToolFrameWindow& frame, int32_t command)
    {
        Toolbar& bar = frame.toolbar();
        // The item's rectangle is relative to the toolbar's own window, so that window's handle is
        // used and not the frame's. The index from item_find goes straight into item_at, so the
        // command must be on this toolbar.
        return centre_of(frame.toolbar_window_get().handle_get(), bar.item_at(bar.item_find(command))->rect);
    }

    // Waits until the frame's toolbar shows its items.
    bool toolbar_painted(ToolFrameWindow& frame)
    {
        const os::WindowHandle bar = frame.toolbar_window_get().handle_get();
        return await(
            frame.handle_get(),
            [&] {
                const x11_dialog::ScreenImage image
                    = x11_dialog::screen_read(x11_dialog::client_screen_rect(bar));
                // A bar that shows only its background has very few colours, so more than four
                // means that icons were drawn. The width test makes an empty capture count as not
                // painted yet, and the wait goes on.
                return image.width() > 0 && image.colours_in(image.rect) > 4;
            },
            AWAIT_MS);
    }

    // Waits until the top left corner of the preview's page is white with text on it.
    bool page_shows_text(PrintPreviewWindow& preview)
    {
        const os::WindowHandle handle = preview.handle_get();
        // The area is read once, before the wait starts. Callers therefore wait for the page count
        // first, so that the preview has been laid out when its position is taken.
        const Rect page_area = preview.page_area_get();
        const os::Rect area = x11_dialog::screen_rect_of(
            handle, Rect(page_area.left, page_area.top, page_area.left + 299, page_area.top + 299));
        return await(
            handle,
            [&] {
                // Three conditions together tell a printed page from other states: a blank white
                // page has no pixel of another colour, a surface with another background fails the
                // dominant white, and the colour count asks for more than plain black on white.
                const x11_dialog::ScreenImage image = x11_dialog::screen_read(area);
                return image.width() > 0 && image.count_other_than(image.rect, 0xFFFFFF) > 0
                    && image.colours_in(image.rect) > 3 && image.dominant(image.rect) == 0xFFFFFF;
            },
            AWAIT_MS);
    }

    // Color keeps red in the low byte, while the screen images are compared as 0xRRGGBB.
    // Color(0x0000FF), which is red, becomes 0xFF0000 here. Without the swap, red and blue would
    // be mixed up in the comparisons.
    uint32_t rgb_of(Color c)
    {
        return (uint32_t(c.red()) << 16) | (uint32_t(c.green()) << 8) | uint32_t(c.blue());
    }

    TEST_F(X11PrintToolsTest, PrintPreviewShowsAPageAndZoomInGrowsIt)
    {
        TextPrintJob job;
        job.output_path = String((home.path() + "/preview.pdf").c_str());
        // 150 lines are enough to need a second page, which the Next Page click below depends on.
        std::string text;
        for (int i = 1; i <= 150; ++i)
            text += "Song number " + std::to_string(i) + " of the evening list\r\n";
        TextPrintPreviewJob preview_job(job, String(text.c_str()));
        PrintPreviewWindow preview;
        bool ran = false;
        // A failed ASSERT inside the hook leaves only the hook, and the preview would stay open
        // with nobody to close it. This callback then ends the frame, so that run returns and the
        // gave_up check reports it.
        main_window.give_up_arm(60000, [&] { preview.frame_end(DIALOG_RESULT_CANCEL); });
        // The hook has to be set before run, because run does not return until the frame is
        // closed. All the clicking happens inside it, while run is still on the stack.
        ToolFrameWindow::opened_hook_set([&](ToolFrameWindow&) {
            ran = true;
            const os::WindowHandle handle = preview.handle_get();
            ASSERT_TRUE(await(
                handle, [&] { return os::window_is_visible(handle); }, AWAIT_MS));
            // The range refuses a single page, from which Next Page could not move on, and also a
            // count of 100 or more, which 150 short lines cannot need.
            ASSERT_TRUE(await(
                handle, [&] { return preview.page_count_get() >= 2 && preview.page_count_get() < 100; },
                AWAIT_MS))
                << "the count is known once a page was rendered";
            // The field joins the current page and the count, so a text of three pages reads "1/3"
            // at the start.
            EXPECT_EQ(std::string(preview.page_field_get()->text_get().data()),
                "1/" + std::to_string(preview.page_count_get()));
            // The page's top left corner is white with text on it.
            ASSERT_TRUE(page_shows_text(preview)) << "a white page with text";
            ASSERT_TRUE(toolbar_painted(preview));
            EXPECT_TRUE(x11_dialog::screenshot_save(x11_dialog::client_screen_rect(handle), "print_preview"));
            ASSERT_TRUE(x11_dialog::click_at(item_centre(preview, print_preview_command::ZOOM_IN)));
            // The zoom is a floating point value, so it is compared with a bound between the old
            // and the new step: 1.0 fails and 1.1 passes. The field then has to show the same step
            // as text.
            EXPECT_TRUE(await(
                handle, [&] { return preview.zoom_get() > 1.05; }, AWAIT_MS));
            EXPECT_EQ(std::string(preview.zoom_field_get()->text_get().data()), "1.1");
            ASSERT_TRUE(x11_dialog::click_at(item_centre(preview, print_preview_command::NEXT_PAGE)));
            EXPECT_TRUE(await(
                handle, [&] { return preview.page_get() == 2; }, AWAIT_MS));
            // Exit closes the frame and lets run return false. It has to be the last step, since
            // the toolbar is gone afterwards.
            ASSERT_TRUE(x11_dialog::click_at(item_centre(preview, print_preview_command::EXIT)));
        });
        EXPECT_FALSE(preview.run(&main_window, preview_job)) << "Exit prints nothing";
        main_window.give_up_disarm();
        // Without this check a hook that was never called would let the test pass with none of its
        // expectations tried.
        EXPECT_TRUE(ran);
        EXPECT_FALSE(main_window.gave_up);
    }

    // The page range dialog scripted once it is open.
    class ScriptedRangeDialog : public PageRangeDialog {
    public:
        using DialogWindow::end_with;
        using PageRangeDialog::PageRangeDialog;
        std::function<void()> script;
        // Runs the script when the window is open but before its own loop takes over, so the
        // script can use the handle and has to pump events itself through await. With no script
        // set the dialog opens as usual.
        void before_modal() override
        {
            if (script)
                script();
        }
    };

    TEST_F(X11PrintToolsTest, PageRangeRefusesFirstAfterLastAndTakesAGoodRange)
    {
        // The 5 is the number of the last page, and the last field has to start with it.
        ScriptedRangeDialog dialog(5);
        std::vector<std::string> messages;
        // Keeps the text and answers with the first button at once. The message window would
        // otherwise wait for an answer while the script is waiting for the message.
        g_on_message = [&](MessageWindow& window) {
            messages.emplace_back(window.message_pane().text_get().data());
            window.command(COMMAND_MESSAGE_ANSWER_FIRST, 0);
        };
        main_window.give_up_arm(60000, [&] { dialog.end_with(DIALOG_RESULT_CANCEL); });
        dialog.script = [&] {
            const os::WindowHandle handle = dialog.handle_get();
            // Typed keys go to whichever window has the server's focus, so nothing may be typed
            // before the dialog has it.
            ASSERT_TRUE(await(
                handle, [&] { return x11_dialog::server_focus_in(handle); }, AWAIT_MS));
            EXPECT_STREQ(dialog.last_field_get()->text_get().data(), "5");
            EXPECT_TRUE(x11_dialog::screenshot_save(x11_dialog::client_screen_rect(handle), "page_range"));
            // Replaces the content of a field the way a user would. The click gives it the focus,
            // and Ctrl+A selects the old text so that typing overwrites it; without that, "2"
            // typed into "5" would be added to it. A failed ASSERT in here leaves only this
            // helper, not the script.
            auto field_type = [&](EditboxControl* field, const char* keys) {
                ASSERT_TRUE(x11_dialog::click_at(x11_dialog::control_centre_screen(dialog, *field)));
                ASSERT_TRUE(await(
                    handle, [&] { return field->has_focus(); }, AWAIT_MS));
                ASSERT_TRUE(x11_dialog::type(handle, "Ctrl+A"));
                ASSERT_TRUE(x11_dialog::type(handle, keys));
            };
            field_type(dialog.first_field_get(), "3");
            field_type(dialog.last_field_get(), "2");
            // Keys reach the dialog some time after type returns. They arrive in order, so once
            // the last field reads "2" the earlier keys for the first field have arrived as well,
            // and Enter judges the finished range.
            ASSERT_TRUE(await(
                handle, [&] { return dialog.last_field_get()->text_get() == String("2"); }, AWAIT_MS));
            ASSERT_TRUE(x11_dialog::type(handle, "Enter"));
            ASSERT_TRUE(await(
                handle, [&] { return !messages.empty(); }, AWAIT_MS))
                << "first 3, last 2 is refused";
            EXPECT_EQ(
                messages[0], "The beginning page number cannot be greater than the ending page number.");
            // The refusal left the dialog open with its fields as they were. Only the last page is
            // typed again, and the 3 in the first field makes the range 3 to 4.
            field_type(dialog.last_field_get(), "4");
            ASSERT_TRUE(await(
                handle, [&] { return dialog.last_field_get()->text_get() == String("4"); }, AWAIT_MS));
            ASSERT_TRUE(x11_dialog::type(handle, "Enter"));
        };
        // Returns once the second Enter has accepted the range; the values are read from the
        // dialog object after its window has closed.
        EXPECT_TRUE(dialog.run_for(&main_window));
        main_window.give_up_disarm();
        EXPECT_EQ(dialog.first_get(), 3);
        EXPECT_EQ(dialog.last_get(), 4);
        // Exactly one message means that 3 to 2 was refused and 3 to 4 raised no complaint.
        EXPECT_EQ(messages.size(), 1u);
    }

    // The print options scripted once they are open.
    class ScriptedOptions : public PrintOptionsWindow {
    public:
        using DialogWindow::end_with;
        std::function<void()> script;
        void before_modal() override
        {
            if (script)
                script();
        }
    };

    TEST_F(X11PrintToolsTest, PrintOptionsShowTheDefaultsAndNowhereGreysTheFormat)
    {
        ScriptedOptions options;
        // The flags choose which groups of fields the window offers. They are set before run_group
        // opens it, because the script uses the number format and position fields without testing
        // for null.
        options.show_font_size = options.show_line_spacing = true;
        options.show_number_format = options.show_number_position = true;
        options.show_title_position = options.show_title_text = true;
        options.show_preview = true;
        main_window.give_up_arm(60000, [&] { options.end_with(DIALOG_RESULT_CANCEL); });
        options.script = [&] {
            const os::WindowHandle handle = options.handle_get();
            ASSERT_TRUE(await(
                handle, [&] { return os::window_is_visible(handle); }, AWAIT_MS));
            x11_dialog::expect_sound_layout(options);
            EXPECT_STREQ(options.margin_field_get(1)->text_get().data(), "0.50");
            EXPECT_STREQ(options.margin_field_get(0)->text_get().data(), "0.25");
            EXPECT_STREQ(options.font_size_field_get()->text_get().data(), "10.0");
            EXPECT_STREQ(options.number_format_field_get()->text_get().data(), "-?-");
            // The format field shows its text on the screen.
            const os::Rect format
                = x11_dialog::screen_rect_of(handle, options.number_format_field_get()->bounds_get());
            // Compares what is drawn and not only what the control holds: a field with just its
            // background and border has too few colours to pass.
            ASSERT_TRUE(await(
                handle,
                [&] {
                    const x11_dialog::ScreenImage image = x11_dialog::screen_read(format);
                    return image.width() > 0 && image.colours_in(image.rect) > 2;
                },
                AWAIT_MS));
            EXPECT_TRUE(x11_dialog::screenshot_save(x11_dialog::client_screen_rect(handle), "print_options"));
            // "Nowhere" from the page number position's list greys the format out.
            ComboboxControl* position = options.number_position_field_get();
            ASSERT_TRUE(x11_dialog::click_at(x11_dialog::control_centre_screen(options, *position)));
            ASSERT_TRUE(await(
                handle, [&] { return position->has_focus(); }, AWAIT_MS));
            // Home moves to the first entry of the list, "Nowhere", which has index 0, and Enter
            // takes it. The position field must have the focus by then, or the keys would go to
            // another control.
            ASSERT_TRUE(x11_dialog::type(handle, "Home"));
            ASSERT_TRUE(x11_dialog::type(handle, "Enter"));
            // The grey state follows the choice only after the key events were handled, so it is
            // waited for and not read at once.
            EXPECT_TRUE(await(
                handle, [&] { return !options.number_format_field_get()->enabled_get(); }, AWAIT_MS));
            ASSERT_TRUE(x11_dialog::type(handle, "Escape"));
            // If Escape did not close the window, it is ended here. Both ways give the result that
            // run_group reports as false.
            if (options.has_handle())
                options.end_with(DIALOG_RESULT_CANCEL);
        };
        EXPECT_FALSE(options.run_group(&main_window, "PrintOptionsScreen", String("Print")));
        main_window.give_up_disarm();
        EXPECT_FALSE(main_window.gave_up);
        // The position chosen in the window stays in the object even though the window was left
        // without printing.
        EXPECT_EQ(options.number_position_get(), 0) << "the choice is kept";
    }

    // The steps of Print Tree, taken as each window starts its modal loop.
    struct TreePrintSteps {
        // Each flag becomes true only when its window was really reached and ready, so the test
        // can tell at which window the chain stopped.
        bool options_seen = false;
        bool printer_seen = false;
        bool preview_seen = false;
    };
    // Global because the modal start hook is a plain function that cannot capture the test's
    // locals.
    TreePrintSteps g_tree_steps;

    void tree_print_step(WindowBase& base, void*)
    {
        // The options window is itself a DialogWindow, so it has to be tested first; in the other
        // order it would be taken for the printer dialog and answered with Enter. The second
        // branch accepts any other dialog. The preview is driven by the opened hook that the test
        // sets.
        if (auto* options = dynamic_cast<PrintOptionsWindow*>(&base)) {
            // The options titled "Print Tree", with the preview asked for: Print.
            const os::WindowHandle handle = options->handle_get();
            // The outcome is stored and not asserted, so the step still tries to press its button
            // and the chain of windows can go on.
            g_tree_steps.options_seen = await(
                handle, [&] { return os::window_is_visible(handle) && x11_dialog::server_focus_in(handle); },
                AWAIT_MS);
            EXPECT_STREQ(options->title_get().data(), "Print Tree");
            EXPECT_TRUE(options->preview_get());
            EXPECT_TRUE(
                x11_dialog::screenshot_save(x11_dialog::client_screen_rect(handle), "tree_print_options"));
            // Finds the button by its caption and clicks it on the screen, so the click takes the
            // same path as a user's.
            for (Control* control : x11_dialog::arranged(*options)) {
                auto* button = dynamic_cast<ButtonControl*>(control);
                if (button && button->text_get() == String("Print")) {
                    EXPECT_TRUE(x11_dialog::click_at(x11_dialog::control_centre_screen(*options, *button)));
                }
            }
        } else if (auto* dialog = dynamic_cast<DialogWindow*>(&base)) {
            // The printer dialog: the default printer.
            const os::WindowHandle handle = dialog->handle_get();
            g_tree_steps.printer_seen = await(
                handle, [&] { return os::window_is_visible(handle) && x11_dialog::server_focus_in(handle); },
                AWAIT_MS);
            EXPECT_TRUE(x11_dialog::type(handle, "Enter"));
        }
    }

    TEST_F(X11PrintToolsTest, PrintTreeAsksThenPreviewsThenPrintsTheBranches)
    {
        dialogs_install();
        // An empty printer list makes the printer dialog independent of the machine that runs the
        // test; Enter then takes the default printer.
        printer_list_source_set([] { return std::vector<std::string>(); });
        TreeControl tree;
        tree.window_set(&main_window);
        tree.shown_set(true);
        tree.rect_set(Rect(10, 10, 400, 500));
        tree.collapsable_set(true);
        tree.options_set(tree_option::PRINT, true);
        // The three paths hold the six names that are looked for in the PDF at the end, on up to
        // three levels.
        for (const char* path : { "Jazz\\Coltrane\\Giant Steps", "Jazz\\Davis\\Kind of Blue", "Folk" })
            tree.branch_add_narrow(path, nullptr, tree_add::PATH | tree_add::EXPANDED);
        const std::string pdf = home.path() + "/tree.pdf";
        // Sends the output to a file that can be read back afterwards.
        tree.print_output_path = String(pdf.c_str());
        // Reset before the hook is installed, so flags from an earlier run in the same process
        // cannot count as seen.
        g_tree_steps = TreePrintSteps();
        WindowBase::modal_start_hook_set(tree_print_step, nullptr);
        // Lets the give-up callback reach a preview that the tree creates itself. It stays null
        // until the preview opens.
        PrintPreviewWindow* shown = nullptr;
        ToolFrameWindow::opened_hook_set([&](ToolFrameWindow& frame) {
            // The opened hook is shared by all tool frames, so other kinds are passed over.
            auto* preview = dynamic_cast<PrintPreviewWindow*>(&frame);
            if (!preview)
                return;
            shown = preview;
            const os::WindowHandle handle = preview->handle_get();
            ASSERT_TRUE(await(
                handle, [&] { return preview->page_count_get() == 1; }, AWAIT_MS));
            // A white page with the branches on it.
            ASSERT_TRUE(page_shows_text(*preview)) << "a white page with the tree";
            ASSERT_TRUE(toolbar_painted(*preview));
            // Set only after the page and the toolbar were seen on the screen; a failed ASSERT
            // above leaves it false.
            g_tree_steps.preview_seen = true;
            EXPECT_TRUE(
                x11_dialog::screenshot_save(x11_dialog::client_screen_rect(handle), "tree_print_preview"));
            ASSERT_TRUE(x11_dialog::click_at(item_centre(*preview, print_preview_command::PRINT_ALL)));
        });
        main_window.give_up_arm(60000, [&] {
            // The preview may not have opened yet or may have closed already, so both the pointer
            // and the handle are tested before it is ended.
            if (shown && shown->has_handle())
                shown->frame_end(DIALOG_RESULT_CANCEL);
        });
        // Goes through the options, the printer dialog and the preview before it returns, so the
        // flags are final and the PDF can be read on the lines below.
        EXPECT_TRUE(tree.command_execute(11309));
        main_window.give_up_disarm();
        // The fixture's TearDown clears the message and opened hooks but not this one, so the test
        // removes it itself. The same holds for the printer list source at the end.
        WindowBase::modal_start_hook_set(nullptr, nullptr);
        EXPECT_TRUE(g_tree_steps.options_seen);
        EXPECT_TRUE(g_tree_steps.printer_seen);
        EXPECT_TRUE(g_tree_steps.preview_seen);
        EXPECT_FALSE(main_window.gave_up);
        // "Print All" wrote the branches, indented by level.
        const std::string text = pdf_test::pdf_text(pdf);
        for (const char* name : { "Jazz", "Coltrane", "Giant Steps", "Davis", "Kind of Blue", "Folk" })
            EXPECT_NE(text.find(name), std::string::npos) << name << " in: " << text;
        printer_list_source_set(nullptr);
    }

    TEST_F(X11PrintToolsTest, ImagePreviewShowsFramesAndPreviousWrapsToTheLast)
    {
        ImagePreviewWindow preview;
        ASSERT_TRUE(preview.image_load(
            image_fixtures::file_write(home.folder, "three.gif", image_fixtures::three_frame_gif())));
        ASSERT_TRUE(preview.scale_set(12));
        bool ran = false;
        main_window.give_up_arm(60000, [&] { preview.frame_end(0); });
        ToolFrameWindow::opened_hook_set([&](ToolFrameWindow&) {
            ran = true;
            const os::WindowHandle handle = preview.handle_get();
            ASSERT_TRUE(await(
                handle, [&] { return os::window_is_visible(handle); }, AWAIT_MS));
            // Frame numbers count from zero in the object and from one in the field: frame 0 reads
            // "1/3" and frame 2 reads "3/3".
            EXPECT_STREQ(preview.frame_field_get()->text_get().data(), "1/3");
            const Rect image = preview.image_rect_get();
            // A small patch around the centre of the picture, two pixels to each side, so borders
            // and neighbouring controls stay out of the sample. A picture from 100 to 200 is
            // sampled from 148 to 152.
            const Rect middle((image.left + image.right) / 2 - 2, (image.top + image.bottom) / 2 - 2,
                (image.left + image.right) / 2 + 2, (image.top + image.bottom) / 2 + 2);
            // True when most of the patch has the given frame's colour. An empty capture counts as
            // not shown yet.
            auto shows = [&](uint32_t colour) {
                const x11_dialog::ScreenImage shot
                    = x11_dialog::screen_read(x11_dialog::screen_rect_of(handle, middle));
                return shot.width() > 0 && shot.dominant(shot.rect) == rgb_of(Color(colour));
            };
            ASSERT_TRUE(await(
                handle, [&] { return shows(image_fixtures::FRAME_COLORS[0]); }, AWAIT_MS));
            ASSERT_TRUE(toolbar_painted(preview));
            EXPECT_TRUE(x11_dialog::screenshot_save(x11_dialog::client_screen_rect(handle), "image_preview"));
            ASSERT_TRUE(x11_dialog::click_at(item_centre(preview, image_preview_command::PREVIOUS_FRAME)));
            // Going back from frame 0 must wrap to the last of the three frames, index 2. The
            // field and then the colour on the screen have to follow.
            ASSERT_TRUE(await(
                handle, [&] { return preview.frame_get() == 2; }, AWAIT_MS));
            EXPECT_STREQ(preview.frame_field_get()->text_get().data(), "3/3");
            EXPECT_TRUE(await(
                handle, [&] { return shows(image_fixtures::FRAME_COLORS[2]); }, AWAIT_MS))
                << "the third frame's colour";
            preview.frame_end(0);
        });
        preview.run(&main_window, String());
        main_window.give_up_disarm();
        EXPECT_TRUE(ran);
        EXPECT_FALSE(main_window.gave_up);
    }

    TEST_F(X11PrintToolsTest, PathBarChoosesByElementAndByPickedChoice)
    {
        ScriptedDialog dialog;
        DialogBuilder& builder = dialog.builder_get();
        auto* bar = new PathBarControl();
        builder.control_add(bar, ROW_NEW);
        EditboxControl* path = builder.editbox_add(ROW_NEW);
        // The bar writes the chosen path into this edit box, which is where the script reads the
        // result of each click.
        bar->associated_editbox = path;
        // The order of these calls numbers the buttons: 0 is the first dropdown, 1 is "A", 2 is
        // the second dropdown and 3 is "B". The script relies on 2 and 3.
        bar->dropdown_add();
        bar->element_add(String("A"));
        bar->dropdown_add();
        bar->element_add(String("B"));
        // One list of choices for each dropdown, in the same order. The second dropdown, button 2,
        // therefore offers B, C and D, and its entry 1 is C.
        bar->levels = { { String("A") }, { String("B"), String("C"), String("D") } };
        // Leaves rows free above the OK button. The choice list opens inside the dialog's client
        // area and needs the room.
        builder.spacer_add(6);
        builder.ok_button_add(ROW_NEW);
        dialog.size_default_set(30, 14);
        dialog.script = [&] {
            const os::WindowHandle handle = dialog.handle_get();
            // The buttons have no usable place until the bar is laid out, so the wait covers the
            // width of the last button as well as the window.
            ASSERT_TRUE(await(
                handle,
                [&] { return os::window_is_visible(handle) && bar->button_get(3)->bounds_get().width() > 4; },
                AWAIT_MS));
            // A click on an element chooses the path up to and including it, so "B" gives "/A/B".
            ASSERT_TRUE(x11_dialog::click_at(x11_dialog::control_centre_screen(dialog, *bar->button_get(3))));
            ASSERT_TRUE(await(
                handle, [&] { return path->text_get() == String("/A/B"); }, AWAIT_MS));
            ASSERT_TRUE(x11_dialog::click_at(x11_dialog::control_centre_screen(dialog, *bar->button_get(2))));
            ASSERT_TRUE(await(
                handle, [&] { return bar->list_is_open(); }, AWAIT_MS));
            ListboxControl& list = bar->choice_list_get();
            ASSERT_TRUE(await(
                handle,
                [&] {
                    const x11_dialog::ScreenImage image
                        = x11_dialog::screen_read(x11_dialog::screen_rect_of(handle, list.bounds_get()));
                    return image.width() > 0 && image.colours_in(image.rect) > 2;
                },
                AWAIT_MS))
                << "the list shows its entries";
            EXPECT_TRUE(x11_dialog::screenshot_save(x11_dialog::client_screen_rect(handle), "path_bar"));
            // The entry's rectangle is in the dialog's client coordinates, so the dialog's handle
            // converts it. Picking C replaces the element after the dropdown, and "/A/B" becomes
            // "/A/C".
            ASSERT_TRUE(x11_dialog::click_at(centre_of(handle, list.entry_rect_get(1))));
            ASSERT_TRUE(await(
                handle, [&] { return path->text_get() == String("/A/C"); }, AWAIT_MS))
                << "picking C before B";
            EXPECT_FALSE(bar->list_is_open());
            // control_last is the control added last, which is OK here. A control added after it
            // would be clicked instead, and the dialog would not end with OK.
            ASSERT_TRUE(
                x11_dialog::click_at(x11_dialog::control_centre_screen(dialog, *builder.control_last())));
        };
        EXPECT_EQ(dialog.run_modal(&main_window, String("Path Bar")), DIALOG_RESULT_OK);
        EXPECT_FALSE(dialog.gave_up);
    }

    TEST_F(X11PrintToolsTest, RichTextShowsItsStylesMarksSearchWordsAndOpensALink)
    {
        g_opened.clear();
        // From here on links are recorded and not opened on the desktop. The earlier runner is
        // kept, because the test has to put it back when the dialog has closed.
        const ShellRunner previous = shell_runner_set(runner_record);
        ScriptedDialog dialog;
        DialogBuilder& builder = dialog.builder_get();
        auto* viewer = new RichEditControl();
        viewer->preferred_height = 12;
        builder.control_add(viewer, ROW_NEW);
        builder.ok_button_add(ROW_NEW);
        dialog.size_default_set(40, 18);
        // Text is accepted only once the viewer exists, so the real content is set inside the
        // script after has_viewer.
        EXPECT_FALSE(viewer->rtf_set(String("{\\rtf1 early}"))) << "no viewer before the control is shown";
        dialog.script = [&] {
            const os::WindowHandle handle = dialog.handle_get();
            ASSERT_TRUE(await(
                handle, [&] { return os::window_is_visible(handle) && viewer->has_viewer(); }, AWAIT_MS));
            // The colour table starts with an empty entry 0, so \cf1 picks the red that follows
            // it.
            ASSERT_TRUE(viewer->rtf_set(
                String("{\\rtf1{\\colortbl;\\red200\\green0\\blue0;}\\fs32 {\\b alpha} beta "
                       "{\\cf1 gamma}\\par {\\i Visit} https://example.org/songs today\\par}")));
            viewer->search_marks_set(String("alpha -beta gamma"));
            // The minus excludes a word: "beta" is in the text but gets no mark. The kinds run on
            // without a gap, 0 for alpha and 1 for gamma.
            ASSERT_EQ(viewer->search_marks_count(), 2);
            EXPECT_EQ(viewer->highlights_get()[0].kind, 0);
            EXPECT_EQ(viewer->highlights_get()[1].kind, 1);
            // The marks' colours are on the screen: alpha's yellow, gamma's light blue.
            const os::Rect pane = x11_dialog::screen_rect_of(handle, viewer->bounds_get());
            // The image can only count pixels that differ from a colour, so the test is turned
            // round. In a pane of 400 by 200 pixels, fewer than 79980 differing ones means that at
            // least 21 have the colour, which a stray pixel or two cannot reach.
            auto has_colour = [&](Color colour) {
                const x11_dialog::ScreenImage image = x11_dialog::screen_read(pane);
                return image.width() > 0
                    && image.count_other_than(image.rect, rgb_of(colour))
                    < image.width() * image.height() - 20;
            };
            ASSERT_TRUE(await(
                handle,
                [&] {
                    return has_colour(rendition_hilite_color(0)) && has_colour(rendition_hilite_color(1));
                },
                AWAIT_MS));
            EXPECT_TRUE(x11_dialog::screenshot_save(x11_dialog::client_screen_rect(handle), "rich_edit"));
            // A click on the link opens it with the desktop's opener.
            const Rendition* rendition = viewer->rendition_get();
            Rect link;
            // The layout gives the first link of a document the number 2, while the text runs
            // count it from 0. If several items carried it, the last one would be used.
            for (int32_t i = 0; i < rendition->item_count(); ++i)
                if (rendition->item_get(i).link == 2)
                    link = rendition->item_get(i).rect;
            ASSERT_GT(link.right, link.left);
            // The rendition's rectangles are in layout units and the click needs pixels. With 15
            // units to a pixel, a link centred at 3000 units lies 200 pixels inside the padding.
            // No scroll offset is added, so the link has to be visible without scrolling.
            const double ux = viewer->units_per_pixel_x(), uy = viewer->units_per_pixel_y();
            const Rect c = viewer->bounds_get();
            const int32_t pad = viewer->padding_get();
            const Point at { c.left + pad + int32_t((link.left + link.right) / 2 / ux),
                c.top + pad + int32_t((link.top + link.bottom) / 2 / uy) };
            // Checks the computed point before clicking, so that an error in the conversion shows
            // up here and not as a wait that runs out.
            EXPECT_STREQ(viewer->link_at(at.x, at.y).data(), "https://example.org/songs");
            ASSERT_TRUE(x11_dialog::click_at(os::window_client_to_screen(handle, os::Point { at.x, at.y })));
            ASSERT_TRUE(await(
                handle, [&] { return !g_opened.empty(); }, AWAIT_MS));
            // The program and the address are separate arguments, and the address ends before the
            // space in front of "today".
            EXPECT_EQ(g_opened[0], (std::vector<std::string> { "xdg-open", "https://example.org/songs" }));
            ASSERT_TRUE(
                x11_dialog::click_at(x11_dialog::control_centre_screen(dialog, *builder.control_last())));
        };
        EXPECT_EQ(dialog.run_modal(&main_window, String("Rich Text")), DIALOG_RESULT_OK);
        // The runner is global to the process, so it is put back for the tests that follow.
        shell_runner_set(previous);
        EXPECT_FALSE(dialog.gave_up);
    }

} // namespace

} // namespace x11_print_tools_test
