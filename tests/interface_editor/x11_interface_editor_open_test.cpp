// The Interface Editor opened as a user opens it, with the Interface menu's "Interface editor" command
// on a window: its caption is the one the menu leads to, its Skin page's preview shows the sample
// controls without black bands, and Escape closes it. At 96 and 144 dpi it opens within the work area,
// every sample control of the preview whole inside its window and wide enough for its text, and each
// shows whole in the preview: all at once where the screen has the room, else as the wheel scrolls the
// preview down. Pictures go to TEMBROLA_SCREENSHOTS when it names a folder.

#include "framework/controls/editbox/editbox.h"
#include "framework/controls/editbox/static_editbox.h"
#include "framework/controls/groupbox.h"
#include "framework/controls/scrollbar.h"
#include "framework/drawing/canvas.h"
#include "framework/interface_editor/interface_editor.h"
#include "framework/interface_editor/interface_editor_install.h"
#include "framework/interface_editor/interface_menu.h"
#include "framework/interface_editor/interface_preview.h"
#include "framework/interface_editor/interface_preview_windows.h"
#include "framework/window/menu.h"
#include "tests/controls/x11_dialog_fixture.h"
#include "tests/controls/x11_dpi_server.h"
#include "tests/controls/x11_window_png.h"
#include "tests/interface_editor/editor_test_home.h"
#include "tests/platform/platform_test_folder.h"

#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace x11_interface_editor_open_test {

namespace {

    using x11_dialog::await;
    using x11_dialog::describe;

    // What the editor showed once its modal loop started.
    struct EditorSeen {
        bool started = false;
        std::string title;
        double opened_ms = 0;
        int32_t black_rows = -1;
        bool escaped = false;
    };
    EditorSeen g_seen;
    std::chrono::steady_clock::time_point g_asked;

    // The rows of a part of the screen that are black from edge to edge and lie in a band of at least
    // three such rows (a window's one-pixel black edge is no band).
    int32_t black_band_rows(const x11_dialog::ScreenImage& image, const os::Rect& part)
    {
        int32_t rows = 0, run = 0;
        for (int32_t y = part.top; y <= part.bottom; ++y) {
            const bool black = y < part.bottom
                && image.count_other_than({ part.left, y, part.right, y + 1 }, 0x000000) == 0;
            if (black) {
                ++run;
                continue;
            }
            if (run >= 3)
                rows += run;
            run = 0;
        }
        return rows;
    }

    void editor_started(WindowBase& window, void*)
    {
        auto* editor = dynamic_cast<InterfaceEditor*>(&window);
        if (!editor)
            return;
        g_seen.started = true;
        g_seen.opened_ms
            = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - g_asked).count();
        g_seen.title = window.title_get().data() ? window.title_get().data() : "";
        const os::WindowHandle handle = window.handle_get();
        await(
            handle, [] { return false; }, 600);
        window.update_now();
        await(
            handle, [] { return false; }, 200);
        if (auto* preview = editor->preview_get()
                ? dynamic_cast<InterfacePreviewControl*>(editor->preview_get()->control_get())
                : nullptr) {
            g_seen.black_rows = 0;
            for (int32_t number : { 1, 2 })
                if (InterfacePreviewWindow* sample = preview->preview_get(number);
                    sample && sample->has_handle()) {
                    const os::Rect area = os::window_rect_get(sample->handle_get());
                    g_seen.black_rows += black_band_rows(x11_dialog::screen_read(area), area);
                }
        }
        if (const char* folder = std::getenv("TEMBROLA_SCREENSHOTS"))
            (void)x11_dialog::window_png_write(handle, std::string(folder) + "/interface-editor-opened.png");
        g_seen.escaped = x11_dialog::type(handle, "Esc");
    }

    // Where the editor and the preview's samples lie once the editor shows: what lies outside where it
    // belongs, one line each.
    struct LayoutSeen {
        bool started = false;
        std::vector<std::string> faults;
    };
    LayoutSeen g_layout;
    std::string g_picture_name;
    // Whether the screen has the room for every sample at once.
    bool g_all_at_once = false;

    bool within(const os::Rect& inner, const os::Rect& outer)
    {
        return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right
            && inner.bottom <= outer.bottom;
    }

    std::string text_of(const os::Rect& r)
    {
        std::ostringstream out;
        out << r.left << "," << r.top << " - " << r.right << "," << r.bottom;
        return out.str();
    }

    // Whether an editbox's text (a combobox's too) fits the room its box gives text, in its own font; a
    // label, which takes its width from its text as it lays it out, is as wide as it asks to be.
    bool text_fits(Window& window, EditboxControl& box)
    {
        if (dynamic_cast<StaticEditbox*>(&box))
            return box.bounds_get().width() >= box.width_preferred_get();
        const String text = box.text_get();
        if (text.is_empty() || !text.data())
            return true;
        FontSpec font;
        box.font_spec_get(font);
        Canvas& measure = window.measuring_canvas_get();
        if (!measure.font_push(font, true))
            return false;
        const int32_t width = measure.text_width_gdi_get(text.data(), text.length());
        measure.font_pop();
        return box.text_rect_get().width() >= width;
    }

    void editor_laid_out(WindowBase& window, void*)
    {
        auto* editor = dynamic_cast<InterfaceEditor*>(&window);
        if (!editor)
            return;
        g_layout.started = true;
        const os::WindowHandle handle = window.handle_get();
        x11_dpi::settle(handle, 600);
        window.update_now();
        x11_dpi::settle(handle, 200);
        std::vector<std::string>& faults = g_layout.faults;
        const Rect area = editor->work_area_get();
        const os::Rect work { area.left, area.top, area.right + 1, area.bottom + 1 };
        const os::Rect outer = os::window_rect_get(handle);
        if (!within(outer, work))
            faults.push_back("the editor " + text_of(outer) + " leaves the work area " + text_of(work));
        const os::Rect client = x11_dialog::client_screen_rect(handle);
        auto* preview = editor->preview_get()
            ? dynamic_cast<InterfacePreviewControl*>(editor->preview_get()->control_get())
            : nullptr;
        if (!preview) {
            faults.emplace_back("no preview");
            return;
        }
        // The sample windows show through the preview's place in the editor, as far as the page and the
        // panel that hold it and the editor's client area let it.
        os::Rect seen = client;
        for (Control* c = preview; c; c = c->parent_control_get()) {
            const os::Rect place = x11_dialog::screen_rect_of(handle, c->bounds_get());
            seen = { std::max(place.left, seen.left), std::max(place.top, seen.top),
                std::min(place.right, seen.right), std::min(place.bottom, seen.bottom) };
        }
        // Every control of the sample windows: whole inside its window and every control that holds it
        // (a groupbox too small for its items cuts them), as wide as its text, and whole in the preview
        // at one of the places the wheel over the preview scrolls to (all at once where it fits).
        struct Sampled {
            std::string name;
            InterfacePreviewWindow* window;
            Control* control;
            bool shown_whole = false;
        };
        std::vector<Sampled> samples;
        for (int32_t number : { 1, 2 }) {
            InterfacePreviewWindow* sample = preview->preview_get(number);
            if (!sample || !sample->has_handle()) {
                faults.push_back("sample window " + std::to_string(number) + " is not open");
                continue;
            }
            const os::Rect inside = x11_dialog::client_screen_rect(sample->handle_get());
            for (int32_t i = 0; i < sample->builder_get().control_count(); ++i) {
                Control* control = sample->builder_get().control_at(i);
                if (!control || !control->visible_get())
                    continue;
                const std::string name = std::to_string(number) + ": "
                    + (control->name_get().is_empty() ? std::string("control ") + std::to_string(i)
                                                      : std::string(control->name_get().data()));
                samples.push_back({ name, sample, control });
                const Rect& bounds = control->bounds_get();
                const os::Rect shown = x11_dialog::screen_rect_of(sample->handle_get(), bounds);
                if (!within(shown, inside))
                    faults.push_back(
                        name + " at " + text_of(shown) + " is cut by its window " + text_of(inside));
                if (Control* holder = control->parent_control_get(); dynamic_cast<GroupboxControl*>(holder)
                    && !holder->parent_control_get() && !holder->bounds_get().contains_rect(bounds))
                    faults.push_back(name + " " + describe(bounds) + " is cut by its groupbox "
                        + describe(holder->bounds_get()));
                if (bounds.width() < control->width_minimum_get())
                    faults.push_back(name + " is narrower than its text");
                if (auto* box = dynamic_cast<EditboxControl*>(control); box && !text_fits(*sample, *box))
                    faults.push_back(name + " cuts its text \"" + std::string(box->text_get().data()) + "\"");
            }
        }
        // Where everything shows at once the preview has no scroll bar.
        for (Control* part : preview->subcontrols_get())
            if (dynamic_cast<ScrollbarControl*>(part) && part->visible_get() && g_all_at_once)
                faults.push_back("the preview shows a scroll bar " + describe(part->bounds_get()));
        x11_dpi::picture_keep(handle, g_picture_name);
        InterfacePreviewWindow* first = preview->preview_get(1);
        InterfacePreviewWindow* second = preview->preview_get(2);
        if (!first || !first->has_handle() || !second || !second->has_handle())
            return;
        // Side by side, the second window right of the first.
        const os::Rect left = os::window_rect_get(first->handle_get());
        const os::Rect right = os::window_rect_get(second->handle_get());
        if (left.right > right.left)
            faults.push_back("the sample windows " + text_of(left) + " and " + text_of(right) + " overlap");
        (void)os::input_mouse_move_send({ (seen.left + seen.right) / 2, (seen.top + seen.bottom) / 2 });
        x11_dpi::settle(handle, 100);
        const int32_t top = os::window_rect_get(first->handle_get()).top;
        for (int32_t turn = 0; turn < 100; ++turn) {
            for (Sampled& sample : samples)
                if (within(
                        x11_dialog::screen_rect_of(sample.window->handle_get(), sample.control->bounds_get()),
                        seen))
                    sample.shown_whole = true;
                else if (turn == 0 && g_all_at_once)
                    faults.push_back(sample.name + " is not whole in the preview " + text_of(seen)
                        + " as the editor opens");
            // A turn that moves nothing within a while has met the end.
            const int32_t before = os::window_rect_get(first->handle_get()).top;
            (void)os::input_wheel_send(-1, false);
            if (!await(
                    handle, [&] { return os::window_rect_get(first->handle_get()).top != before; }, 1500))
                break;
        }
        if (os::window_rect_get(first->handle_get()).top != top) {
            x11_dpi::picture_keep(handle, g_picture_name + "-scrolled");
            // A click on the scroll bar's track above its thumb scrolls back up a page.
            const int32_t scrolled = preview->scroll_get();
            for (Control* part : preview->subcontrols_get())
                if (dynamic_cast<ScrollbarControl*>(part) && part->visible_get()) {
                    const Rect& bar = part->bounds_get();
                    (void)x11_dialog::click_at(os::window_client_to_screen(
                        handle, { (bar.left + bar.right) / 2, bar.top + bar.width() * 3 / 2 }));
                }
            if (!await(
                    handle, [&] { return preview->scroll_get() < scrolled; }, 1500))
                faults.push_back("a click above the scroll bar's thumb leaves the preview scrolled by "
                    + std::to_string(preview->scroll_get()));
        }
        for (const Sampled& sample : samples)
            if (!sample.shown_whole)
                faults.push_back(sample.name + " never shows whole in the preview " + text_of(seen));
        (void)x11_dialog::type(handle, "Esc");
    }

    class X11InterfaceEditorOpenTest : public X11DialogTest {
    protected:
        X11InterfaceEditorOpenTest()
        {
            for (const char* name : { "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME" }) {
                const char* value = std::getenv(name);
                saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
                unsetenv(name);
            }
            setenv("HOME", home.path().c_str(), 1);
        }
        ~X11InterfaceEditorOpenTest() override
        {
            for (auto& [name, value] : saved) {
                if (value)
                    setenv(name, value->c_str(), 1);
                else
                    unsetenv(name);
            }
        }
        void SetUp() override
        {
            X11DialogTest::SetUp();
            if (HasFatalFailure())
                return;
            editor_settings_start();
            interface_editor_install();
            g_seen = EditorSeen();
            WindowBase::modal_start_hook_set(editor_started, nullptr);
        }
        void TearDown() override
        {
            WindowBase::modal_start_hook_set(nullptr, nullptr);
            editor_settings_stop();
            X11DialogTest::TearDown();
        }
        TestFolder home;
        std::vector<std::pair<const char*, std::optional<std::string>>> saved;
    };

    TEST_F(X11InterfaceEditorOpenTest, TheMenusEditorOpensWithItsCaptionAPreviewAndClosesOnEscape)
    {
        // The menu's item, and the window it opens.
        Menu menu;
        interface_menu_fill(&menu);
        MenuOption* item = nullptr;
        for (int32_t i = 0; i < menu.count() && !item; ++i)
            if (MenuOption* option = menu.option_get(i);
                option->text_get().data() && std::string(option->text_get().data()) == "Interface editor")
                item = option;
        ASSERT_NE(item, nullptr) << "the Interface menu's \"Interface editor\"";
        main_window.gave_up = false;
        main_window.give_up_arm(30000, [this] {
            if (WindowBase* modal = main_window.modal_child_get(); modal && modal != &main_window)
                modal->close(CLOSE_FORCED);
        });
        g_asked = std::chrono::steady_clock::now();
        EXPECT_TRUE(main_window.command(item->command_id, 0));
        main_window.give_up_disarm();
        ASSERT_TRUE(g_seen.started);
        std::printf("the editor took %.0f ms to open\n", g_seen.opened_ms);
        EXPECT_EQ(g_seen.title.rfind("Corvane Configuration", 0), 0u) << g_seen.title;
        EXPECT_EQ(g_seen.black_rows, 0) << "black bands across the sample windows of the Skin page's preview";
        EXPECT_TRUE(g_seen.escaped);
        EXPECT_FALSE(main_window.gave_up) << "the editor stayed open after Escape";
    }

    using X11InterfaceEditorAtDpiTest = x11_dpi::AtDpi<X11InterfaceEditorOpenTest>;

    TEST_P(X11InterfaceEditorAtDpiTest, OpensWithinTheWorkAreaLargeEnoughForThePreviewsSamples)
    {
        WindowBase::modal_start_hook_set(editor_laid_out, nullptr);
        g_layout = LayoutSeen();
        g_picture_name = "interface-editor-" + std::to_string(GetParam()) + "dpi";
        g_all_at_once = GetParam() == 96;
        main_window.give_up_arm(30000, [this] {
            if (WindowBase* modal = main_window.modal_child_get(); modal && modal != &main_window)
                modal->close(CLOSE_FORCED);
        });
        EXPECT_TRUE(interface_editor_run(&main_window, String(), 0));
        main_window.give_up_disarm();
        ASSERT_TRUE(g_layout.started);
        for (const std::string& fault : g_layout.faults)
            ADD_FAILURE() << fault;
    }

    INSTANTIATE_TEST_SUITE_P(Dpi, X11InterfaceEditorAtDpiTest, ::testing::Values(96, 144));

} // namespace

} // namespace x11_interface_editor_open_test
