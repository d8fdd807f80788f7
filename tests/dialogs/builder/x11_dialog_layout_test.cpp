// Dialogs laid out on the X server: a dialog built from a description shows every control inside the
// window at a size that holds its text, none over another, each painted; dialogs open on the screen at
// a size that holds their controls, with or without an owner.

#include "framework/controls/check_box.h"
#include "framework/controls/editbox/editbox.h"
#include "framework/controls/editbox/static_editbox.h"
#include "framework/controls/list/listbox.h"
#include "framework/controls/push_button.h"
#include "framework/core/memory_stream.h"
#include "framework/dialogs/builder/dialog_builder.h"
#include "framework/dialogs/builder/dialog_window.h"
#include "framework/dialogs/pickers/color_picker.h"
#include "framework/window/framework_gui.h"
#include "tests/controls/x11_dialog_fixture.h"

#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <string>

namespace x11_dialog_layout_test {

namespace {

    using x11_dialog::await;

    class ProbedDialog : public DialogWindow {
    public:
        std::function<void()> on_start;
        void before_modal() override
        {
            if (on_start)
                on_start();
        }
    };

    class X11DialogLayoutTest : public X11DialogTest { };

    TEST_F(X11DialogLayoutTest, ADescribedDialogShowsItsControlsAtSensibleSizes)
    {
        ProbedDialog dialog;
        static const char description[]
            = "'Choose how the playlist is exported.';"
              "group-start { text='Format' };"
              "radio { text='M3U'; group=1; checked };"
              "radio { text='PLS'; group=1; samerow };"
              "group-stop;"
              "edit { label='File name:'; text='evening.m3u'; name='file'; focus };"
              "combo { entries='UTF-8,Latin-1'; storage='index' };"
              "checkbox { text='Relative paths'; checked };"
              "list { caption='Songs'; entries='One,Two,Three' };"
              "edit { multiline=3; label='Comment:' };"
              "button { text='Preview the playlist' }";
        MemoryStream stream;
        stream.write(description, int32_t(std::strlen(description)));
        stream.seek(0);
        String report;
        ASSERT_TRUE(dialog.description_build(stream, nullptr, &report)) << report.data();
        ButtonControl* ok = dialog.buttons_standard_add(standard_buttons::OK_DEFAULT);
        DialogBuilder& builder = dialog.builder_get();
        auto* file = dynamic_cast<EditboxControl*>(builder.control_find(String("file")));
        ASSERT_NE(file, nullptr);

        bool checked = false;
        dialog.on_start = [&] {
            checked = true;
            os::WindowHandle const handle = dialog.handle_get();
            ASSERT_TRUE(await(handle, [&] { return x11_dialog::server_focus_in(handle); }));
            x11_dialog::expect_sound_layout(dialog);
            int32_t const font = dialog.control_font_height_get();
            for (int32_t i = 0; i < builder.control_count(); ++i) {
                Control* control = builder.control_at(i);
                if (!control->visible_get())
                    continue;
                SCOPED_TRACE(
                    "control " + std::to_string(i) + " at " + x11_dialog::describe(control->bounds_get()));
                // A control that shows text is at least a line high and as wide as it wants to be.
                if (dynamic_cast<StaticEditbox*>(control) || dynamic_cast<CheckboxControl*>(control)
                    || dynamic_cast<ButtonControl*>(control)) {
                    EXPECT_GE(control->bounds_get().height(), font);
                    EXPECT_GE(
                        control->bounds_get().width(), std::min(control->width_preferred_get(), 20 * font));
                }
            }
            EXPECT_EQ(dialog.focus_control_get(), file) << "the element with focus has it";

            // Every control is painted on the screen: more than the background within its bounds.
            os::Point const origin = os::window_client_to_screen(handle, os::Point { 0, 0 });
            x11_dialog::ScreenImage image;
            auto painted = [&] {
                image = x11_dialog::screen_read(x11_dialog::client_screen_rect(handle));
                for (Control* control : x11_dialog::arranged(dialog)) {
                    Rect const b = control->bounds_get();
                    if (image.colours_in({ origin.x + b.left, origin.y + b.top, origin.x + b.right + 1,
                            origin.y + b.bottom + 1 })
                        < 2)
                        return false;
                }
                return true;
            };
            EXPECT_TRUE(await(handle, painted)) << "every control is painted";
            // Captions and labels are drawn over their background, not in boxes of their own: the field's
            // label on the dialog's background, the list's caption in its strip.
            uint32_t const background = image.dominant(image.rect);
            EXPECT_EQ(image.dominant(x11_dialog::screen_rect_of(handle, file->label_rect)), background)
                << "the label \"File name:\" stands on the dialog's background";
            ListboxControl* list = nullptr;
            for (int32_t i = 0; i < builder.control_count() && !list; ++i)
                list = dynamic_cast<ListboxControl*>(builder.control_at(i));
            ASSERT_NE(list, nullptr);
            Rect const list_bounds = list->bounds_get();
            Rect const strip { list_bounds.left, list_bounds.top, list_bounds.right,
                list->rows_rect_get().top - 1 };
            ASSERT_GT(strip.height(), 4);
            os::Rect const strip_screen = x11_dialog::screen_rect_of(handle, strip);
            uint32_t const strip_back = image.dominant(strip_screen);
            // The caption's colour (the commonest after the strip's own, in the middle third of the strip,
            // away from its edges) makes glyphs: it fills little of the box around it.
            int32_t const third = (strip_screen.right - strip_screen.left) / 3;
            os::Rect const middle { strip_screen.left + third, strip_screen.top + 2,
                strip_screen.right - third, strip_screen.bottom - 2 };
            std::map<uint32_t, int32_t> counts;
            for (int32_t y = middle.top; y < middle.bottom; ++y)
                for (int32_t x = middle.left; x < middle.right; ++x)
                    if (image.at(x, y) != strip_back)
                        counts[image.at(x, y)]++;
            ASSERT_FALSE(counts.empty()) << "the caption \"Songs\" shows";
            uint32_t ink_colour = counts.begin()->first;
            for (auto const& [colour, count] : counts)
                if (count > counts[ink_colour])
                    ink_colour = colour;
            os::Rect ink { middle.right, middle.bottom, middle.left, middle.top };
            int32_t inked = 0;
            for (int32_t y = middle.top; y < middle.bottom; ++y)
                for (int32_t x = middle.left; x < middle.right; ++x)
                    if (image.at(x, y) == ink_colour) {
                        ++inked;
                        ink = { std::min(ink.left, x), std::min(ink.top, y), std::max(ink.right, x + 1),
                            std::max(ink.bottom, y + 1) };
                    }
            EXPECT_LT(inked, ink.width() * ink.height() * 2 / 3)
                << "the caption \"Songs\" is text, not a filled box";

            // A letter goes into the focused field; Enter there presses the default button, OK.
            ASSERT_TRUE(x11_dialog::type(handle, "Shift+X"));
            EXPECT_TRUE(await(handle, [&] { return file->text_get().length() == 12; }));
            ASSERT_TRUE(x11_dialog::type(handle, "Enter"));
            main_window.give_up_arm(15000, [&dialog] { dialog.command_post(COMMAND_CANCEL, 0); });
        };
        EXPECT_EQ(dialog.run_modal(&main_window, String("Export Playlist")), DIALOG_RESULT_OK);
        main_window.give_up_disarm();
        EXPECT_TRUE(checked);
        EXPECT_TRUE(ok->is_default_button());
        EXPECT_NE(std::string(file->text_get().data()).find('X'), std::string::npos)
            << file->text_get().data();
    }

    TEST_F(X11DialogLayoutTest, DialogsOpenOnTheScreenAtASizeThatHoldsTheirControls)
    {
        struct Case {
            const char* name;
            bool owned;
            const char* text;
            bool standard_buttons;
        };
        const Case cases[] = {
            { "owned, OK and Cancel", true, "Delete the song from the playlist?", false },
            { "unowned, OK and Cancel", false, "Delete the song from the playlist?", false },
            { "owned, a long text and the standard row", true,
                "The folder holds 4,210 songs in 312 albums. Adding them all to the library may take a "
                "while; "
                "the songs stay where they are and only their tags are read. Go ahead?",
                true },
            { "unowned, the standard row alone", false, nullptr, true },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            ProbedDialog dialog;
            DialogBuilder& builder = dialog.builder_get();
            if (c.text)
                builder.text_add(ROW_NEW, String(c.text));
            if (c.standard_buttons) {
                dialog.buttons_standard_add(0);
            } else {
                builder.ok_button_add(ROW_NEW);
                builder.cancel_button_add(0);
            }
            bool checked = false;
            dialog.on_start = [&] {
                checked = true;
                os::WindowHandle const handle = dialog.handle_get();
                EXPECT_TRUE(os::window_is_visible(handle));
                EXPECT_TRUE(await(handle, [&] { return x11_dialog::server_focus_in(handle); }));
                x11_dialog::expect_sound_layout(dialog);
                if (c.owned) {
                    // Over its owner: the dialog's centre lies within the owner's frame.
                    os::Rect const placed = os::window_rect_get(handle);
                    os::Rect const owner = os::window_rect_get(main_window.handle_get());
                    os::Point const centre { (placed.left + placed.right) / 2,
                        (placed.top + placed.bottom) / 2 };
                    EXPECT_TRUE(owner.contains(centre));
                }
                dialog.command_post(COMMAND_CANCEL, 0);
            };
            EXPECT_EQ(
                dialog.run_modal(c.owned ? &main_window : nullptr, String("Songs")), DIALOG_RESULT_CANCEL);
            EXPECT_TRUE(checked);
        }
    }

    // The colour picker opened on its own (no field to open at) and from a colour field of a dialog (placed
    // next to the field): the window grows to hold its rows, so the map, the common colours and the buttons
    // all show, each painted on the screen, and it is no taller than they need.
    TEST_F(X11DialogLayoutTest, TheColourPickerGrowsToHoldItsControls)
    {
        static std::function<void(ColorPickerWindow&)> s_check;
        bool checked = false;
        int32_t client_height = 0;
        s_check = [&](ColorPickerWindow& picker) {
            checked = true;
            os::WindowHandle const handle = picker.handle_get();
            Control* const shown[] = { &picker.map_get(), &picker.common_get(), &picker.accept_get(),
                &picker.undo_button_get() };
            auto inside = [&] {
                Size const client = picker.client_size_get();
                for (Control* control : shown)
                    if (control->bounds_get().bottom >= client.height || control->bounds_get().height() < 4)
                        return false;
                return true;
            };
            EXPECT_TRUE(await(handle, inside, 20000))
                << "client " << picker.client_size_get().width << "x" << picker.client_size_get().height;
            picker.update_now();
            await(
                handle, [] { return false; }, 200);
            x11_dialog::ScreenImage const image
                = x11_dialog::screen_read(x11_dialog::client_screen_rect(handle));
            ASSERT_GT(image.width(), 0);
            for (Control* control : shown) {
                SCOPED_TRACE(x11_dialog::describe(control->bounds_get()));
                EXPECT_GE(image.colours_in(x11_dialog::screen_rect_of(handle, control->bounds_get())), 2u)
                    << "painted";
            }
            // Not much taller than its rows: the buttons end a few gaps above the window's bottom.
            EXPECT_LT(picker.client_size_get().height - picker.accept_get().bounds_get().bottom,
                4 * picker.gap_get() + 4);
            // The band under the buttons shows nothing but the window's background.
            const os::Rect band = x11_dialog::screen_rect_of(handle,
                Rect(0, picker.accept_get().bounds_get().bottom + 2, picker.client_size_get().width - 1,
                    picker.client_size_get().height - 1));
            EXPECT_EQ(image.colours_in(band), 1u);
            client_height = picker.client_size_get().height;
            picker.command_post(COMMAND_PICKER_CANCEL, 0);
        };
        color_picker_start_hook_set([](ColorPickerWindow& picker) { s_check(picker); });
        Color colour(0x3C78B4u);
        EXPECT_FALSE(color_picker_run(&main_window, colour, 0, nullptr));
        EXPECT_TRUE(checked);
        const int32_t alone = client_height;

        // From a field: the same rows, so the same height, next to the field.
        checked = false;
        ProbedDialog dialog;
        dialog.builder_get().label_add(ROW_NEW, String("Colour:"));
        EditboxControl* field = dialog.builder_get().editbox_add(0);
        dialog.builder_get().ok_button_add(ROW_NEW);
        dialog.on_start = [&] {
            Color from_field(0x3C78B4u);
            EXPECT_FALSE(color_picker_run(&dialog, from_field, 0, field));
            dialog.command_post(COMMAND_CANCEL, 0);
        };
        (void)dialog.run_modal(&main_window, String("Colour field"));
        color_picker_start_hook_set(nullptr);
        s_check = nullptr;
        EXPECT_TRUE(checked);
        EXPECT_EQ(client_height, alone) << "opened from a field, the picker is as tall as on its own";
    }

} // namespace

} // namespace x11_dialog_layout_test
