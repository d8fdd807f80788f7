// What a person sees of the controls on the X server under each stock skin: edit fields framed and
// filled apart from the window, the selection in the skin's highlight with readable text, buttons at
// their measured width away from the window's edges.

#include "framework/controls/check_box.h"
#include "framework/controls/editbox/combobox.h"
#include "framework/controls/editbox/editbox.h"
#include "framework/controls/editbox/static_editbox.h"
#include "framework/controls/list/listbox.h"
#include "framework/controls/list/tree.h"
#include "framework/controls/message_window.h"
#include "framework/controls/push_button.h"
#include "framework/controls/table/table.h"
#include "framework/core/memory_stream.h"
#include "framework/dialogs/builder/dialog_builder.h"
#include "framework/dialogs/builder/dialog_window.h"
#include "framework/dialogs/pickers/color_control.h"
#include "framework/dialogs/pickers/directory_picker.h"
#include "framework/dialogs/pickers/file_picker.h"
#include "framework/drawing/interface_colors.h"
#include "framework/platform/folders.h"
#include "framework/skins/skin_colors.h"
#include "framework/skins/skin_files.h"
#include "framework/skins/skin_textures.h"
#include "tests/controls/x11_dialog_fixture.h"
#include "tests/controls/x11_window_png.h"

#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <unistd.h>

namespace x11_control_look_test {

namespace {

    using x11_dialog::ScreenImage;

    // 0x00RRGGBB as the screen shows it, from the framework's colour.
    uint32_t screen_rgb(Color c)
    {
        const uint32_t v = c.value();
        return ((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF);
    }

    double channel(uint32_t value)
    {
        const double c = value / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    }

    // The contrast ratio of two screen colours (1 .. 21).
    double contrast(uint32_t a, uint32_t b)
    {
        auto luminance = [](uint32_t p) {
            return 0.2126 * channel((p >> 16) & 0xFF) + 0.7152 * channel((p >> 8) & 0xFF)
                + 0.0722 * channel(p & 0xFF);
        };
        const double la = luminance(a), lb = luminance(b);
        return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
    }

    int distance(uint32_t a, uint32_t b)
    {
        return std::abs(int((a >> 16) & 0xFF) - int((b >> 16) & 0xFF))
            + std::abs(int((a >> 8) & 0xFF) - int((b >> 8) & 0xFF)) + std::abs(int(a & 0xFF) - int(b & 0xFF));
    }

    class LookProbe : public DialogWindow {
    public:
        std::function<void()> on_start;
        void before_modal() override
        {
            if (on_start)
                on_start();
        }
    };

    // Waits until the window has painted all it has to (and shows no fade), then paints at once what is
    // still invalid: the present returns once the server holds the pixels, so the screen reads them next.
    void settle(WindowBase& window, const std::function<bool()>& also = nullptr)
    {
        EXPECT_TRUE(x11_dialog::await(
            window.handle_get(),
            [&] {
                return x11_dialog::paint_settled(window) && window.fade_state_get() == 0 && (!also || also());
            },
            20000))
            << "the window did not settle";
        window.update_now();
    }

    // Runs a dialog over the owner and calls `check` once it is on the screen and painted.
    void on_screen(LookProbe& dialog, WindowBase& owner, std::function<void()> check)
    {
        bool ran = false;
        dialog.on_start = [&] {
            ran = true;
            settle(dialog);
            check();
            dialog.command_post(COMMAND_CANCEL, 0);
        };
        (void)dialog.run_modal(&owner, String("Look"));
        EXPECT_TRUE(ran);
    }

    class X11ControlLookTest : public X11DialogTest, public ::testing::WithParamInterface<const char*> {
    protected:
        void SetUp() override
        {
            X11DialogTest::SetUp();
            if (HasFatalFailure())
                return;
            shared_data_directory_set(String(TEMBROLA_SKIN_SET_DIR));
            skin_colors_install();
            ASSERT_TRUE(skin_apply_by_name(String(GetParam())));
        }
        void on_screen(LookProbe& dialog, std::function<void()> check)
        {
            x11_control_look_test::on_screen(dialog, main_window, std::move(check));
        }
    };

    TEST_P(X11ControlLookTest, EditFieldsHaveAFrameAndTheirOwnBackground)
    {
        LookProbe dialog;
        DialogBuilder& builder = dialog.builder_get();
        builder.label_add(ROW_NEW, String("Name:"));
        EditboxControl* field = builder.editbox_add(0);
        field->text_set("Evening");
        builder.ok_button_add(ROW_NEW);
        on_screen(dialog, [&] {
            os::WindowHandle const handle = dialog.handle_get();
            ScreenImage const screen = x11_dialog::screen_read(x11_dialog::client_screen_rect(handle));
            ASSERT_GT(screen.width(), 0);
            Rect const b = field->bounds_get();
            os::Rect const r = x11_dialog::screen_rect_of(handle, b);
            uint32_t const window_back = screen_rgb(interface_color_get(INTERFACE_COLOR_WINDOW_BACKGROUND));
            uint32_t const field_back = screen_rgb(field->background_color_get());
            // The inside, right of the text, is the field's own colour, apart from the window's.
            int32_t const mid = (r.top + r.bottom) / 2;
            EXPECT_EQ(screen.at(r.right - 4, mid), field_back);
            EXPECT_GE(distance(field_back, window_back), 24) << "the field stands out from the window";
            // A frame line runs round it: on each edge some pixel within two of the bounds differs from both.
            auto framed = [&](int32_t x0, int32_t y0, int32_t dx, int32_t dy) {
                for (int32_t step = 0; step < 3; ++step) {
                    uint32_t const p = screen.at(x0 + dx * step, y0 + dy * step);
                    if (distance(p, window_back) >= 60 && distance(p, field_back) >= 60)
                        return true;
                }
                return false;
            };
            EXPECT_TRUE(framed(r.left, mid, 1, 0)) << "left edge";
            EXPECT_TRUE(framed(r.right - 1, mid, -1, 0)) << "right edge";
            EXPECT_TRUE(framed(r.right - 6, r.top, 0, 1)) << "top edge";
            EXPECT_TRUE(framed(r.right - 6, r.bottom - 1, 0, -1)) << "bottom edge";
        });
    }

    TEST_P(X11ControlLookTest, EditFieldSelectionIsTheSkinsHighlightWithReadableText)
    {
        LookProbe dialog;
        DialogBuilder& builder = dialog.builder_get();
        EditboxControl* field = builder.editbox_add(ROW_NEW);
        field->text_set("Evening Songs");
        builder.ok_button_add(ROW_NEW);
        on_screen(dialog, [&] {
            os::WindowHandle const handle = dialog.handle_get();
            ASSERT_TRUE(field->focus_set(true, false));
            ASSERT_TRUE(field->select_all(true));
            field->invalidate();
            settle(dialog);
            os::Rect const r = x11_dialog::screen_rect_of(handle, field->bounds_get());
            ScreenImage const screen = x11_dialog::screen_read(r);
            ASSERT_GT(screen.width(), 0);
            uint32_t const highlight = screen_rgb(field->highlight_background_color_get());
            uint32_t const text = screen_rgb(field->highlight_text_color_get());
            int32_t highlighted = 0, red = 0;
            for (int32_t y = r.top; y < r.bottom; ++y)
                for (int32_t x = r.left; x < r.right; ++x) {
                    uint32_t const p = screen.at(x, y);
                    highlighted += p == highlight;
                    red += p == 0xFF0000;
                }
            EXPECT_GT(highlighted, 40) << "the selection is painted in the skin's highlight";
            EXPECT_EQ(red, 0);
            EXPECT_GE(contrast(highlight, text), 4.5);
        });
    }

    // Check boxes and radio buttons: the label stands clear of the box, the radio button's ring can be
    // seen against the window, and the control with the keyboard focus shows it.
    TEST_P(X11ControlLookTest, CheckBoxesAndRadioButtonsStandApartAndShowTheFocus)
    {
        LookProbe dialog;
        DialogBuilder& builder = dialog.builder_get();
        CheckboxControl* check = builder.checkbox_add(ROW_NEW, String("Shuffle the songs"));
        RadioControl* radio = builder.radio_add(ROW_NEW, String("Play in order"));
        ButtonControl* ok = builder.ok_button_add(ROW_NEW);
        on_screen(dialog, [&] {
            os::WindowHandle const handle = dialog.handle_get();
            uint32_t const window_back = screen_rgb(interface_color_get(INTERFACE_COLOR_WINDOW_BACKGROUND));
            auto look = [&](Control& control) {
                settle(dialog);
                return x11_dialog::screen_read(x11_dialog::screen_rect_of(handle, control.bounds_get()));
            };
            ASSERT_TRUE(dialog.control_focus(ok));
            for (CheckboxControl* control : { check, static_cast<CheckboxControl*>(radio) }) {
                SCOPED_TRACE(control == check ? "check box" : "radio button");
                ScreenImage const plain = look(*control);
                ASSERT_GT(plain.width(), 0);
                os::Rect const box = x11_dialog::screen_rect_of(handle, control->box_rect_get());
                // The box's outline: its darkest pixel stands out from the window.
                double outline = 1;
                for (int32_t y = box.top; y < box.bottom; ++y)
                    for (int32_t x = box.left; x < box.right; ++x)
                        outline = std::max(outline, contrast(plain.at(x, y), window_back));
                EXPECT_GE(outline, 3.0) << "the box can be seen";
                // The first column of label ink right of the box.
                int32_t ink = -1;
                for (int32_t x = box.right; x < plain.rect.right && ink < 0; ++x)
                    for (int32_t y = box.top; y < box.bottom; ++y)
                        if (distance(plain.at(x, y), window_back) >= 120) {
                            ink = x;
                            break;
                        }
                ASSERT_GE(ink, 0);
                EXPECT_GE(ink - box.right, (control->line_height_get() + 2) / 3 - 1)
                    << "a gap between box and label";
                // Taking the focus changes what is drawn.
                ASSERT_TRUE(dialog.control_focus(control));
                ASSERT_TRUE(control->has_focus());
                control->invalidate();
                ScreenImage const focused = look(*control);
                int32_t changed = 0;
                for (size_t i = 0; i < plain.pixels.size() && i < focused.pixels.size(); ++i)
                    changed += distance(plain.pixels[i], focused.pixels[i]) >= 60;
                // A frame round a label at least twice the line height wide and one line high.
                EXPECT_GE(changed, 6 * control->line_height_get()) << "the focus is shown";
                EXPECT_TRUE(x11_dialog::screenshot_save(
                    focused.rect, control == check ? "check_box_focused" : "radio_button_focused"));
                EXPECT_TRUE(
                    x11_dialog::screenshot_save(plain.rect, control == check ? "check_box" : "radio_button"));
                ASSERT_TRUE(dialog.control_focus(ok));
                control->invalidate();
            }
        });
    }

    // A radio button shows a dot in its middle only while it is checked: unchecked, it is empty, its inside
    // all the skin's radio interior colour, under light and dark skins alike; the dot stands out from it.
    TEST_P(X11ControlLookTest, OnlyTheCheckedRadioButtonShowsADot)
    {
        LookProbe dialog;
        DialogBuilder& builder = dialog.builder_get();
        RadioControl* on = builder.radio_add(ROW_NEW, String("Play in order"));
        RadioControl* off = builder.radio_add(ROW_NEW, String("Play at random"));
        ButtonControl* ok = builder.ok_button_add(ROW_NEW);
        builder.focus_control_set(ok);
        on_screen(dialog, [&] {
            os::WindowHandle const handle = dialog.handle_get();
            (void)on->checked_set(true, 0);
            ASSERT_TRUE(on->checked_get());
            ASSERT_FALSE(off->checked_get());
            on->invalidate();
            off->invalidate();
            settle(dialog);
            ScreenImage const screen = x11_dialog::screen_read(x11_dialog::client_screen_rect(handle));
            ASSERT_GT(screen.width(), 0);
            // The middle, and the inside left and right of it halfway to the outline.
            auto middle_and_face = [&](RadioControl& radio) {
                os::Rect const box = x11_dialog::screen_rect_of(handle, radio.box_rect_get());
                int32_t const cx = (box.left + box.right - 1) / 2, cy = (box.top + box.bottom - 1) / 2;
                int32_t const reach = (box.right - box.left) * 3 / 10;
                return std::array<uint32_t, 3> { screen.at(cx, cy), screen.at(cx - reach, cy),
                    screen.at(cx + reach, cy) };
            };
            uint32_t const interior = screen_rgb(off->mark_background_get());
            auto const unchecked = middle_and_face(*off);
            for (uint32_t p : unchecked)
                EXPECT_LT(distance(p, interior), 24) << std::hex << p << " is not the interior " << interior;
            auto const checked = middle_and_face(*on);
            EXPECT_LT(distance(checked[1], interior), 24) << std::hex << checked[1];
            EXPECT_GE(contrast(checked[0], checked[1]), 4.5)
                << std::hex << checked[0] << " in " << checked[1];
            EXPECT_TRUE(x11_dialog::screenshot_save(
                x11_dialog::screen_rect_of(handle, off->bounds_get()), "radio_unchecked"));
            EXPECT_TRUE(x11_dialog::screenshot_save(
                x11_dialog::screen_rect_of(handle, on->bounds_get()), "radio_checked"));
        });
    }

    // A checked box's mark reads against the box: its strongest pixel stands 4.5:1 from the box's fill.
    TEST_P(X11ControlLookTest, TheCheckMarkContrastsWithItsBox)
    {
        LookProbe dialog;
        DialogBuilder& builder = dialog.builder_get();
        CheckboxControl* check = builder.checkbox_add(ROW_NEW, String("Repeat the list"));
        ButtonControl* ok = builder.ok_button_add(ROW_NEW);
        builder.focus_control_set(ok);
        on_screen(dialog, [&] {
            os::WindowHandle const handle = dialog.handle_get();
            (void)check->checked_set(true, 0);
            ASSERT_TRUE(check->checked_get());
            check->invalidate();
            settle(dialog);
            os::Rect const box = x11_dialog::screen_rect_of(handle, check->box_rect_get());
            ScreenImage const screen = x11_dialog::screen_read(box);
            ASSERT_GT(screen.width(), 0);
            // Two pixels in from the top left corner the mark has not begun: the box's fill.
            uint32_t const fill = screen.at(box.left + 2, box.top + 2);
            EXPECT_LT(distance(fill, screen_rgb(check->mark_background_get())), 24) << std::hex << fill;
            double strongest = 1;
            for (int32_t y = box.top + 2; y < box.bottom - 2; ++y)
                for (int32_t x = box.left + 2; x < box.right - 2; ++x)
                    strongest = std::max(strongest, contrast(screen.at(x, y), fill));
            EXPECT_GE(strongest, 4.5);
            EXPECT_TRUE(x11_dialog::screenshot_save(box, "check_mark"));
        });
    }

    // A colour field from a description shows its colour read in the field's format: the same blue from
    // its decimal and its hex text; a decimal text in a hex field is no colour, and the swatch is black.
    TEST_P(X11ControlLookTest, TheColourFieldsSwatchShowsItsColour)
    {
        LookProbe dialog;
        const char* const description = "color { name='decimal'; format=2; color='40,90,160' };"
                                        "color { name='hex'; color='285AA0' };"
                                        "color { name='mixed'; color='40,90,160' };";
        MemoryStream stream;
        stream.write(description, int32_t(std::strlen(description)));
        stream.seek(0);
        String error;
        ASSERT_TRUE(dialog.description_build(stream, nullptr, &error)) << error.data();
        ButtonControl* ok = dialog.builder_get().ok_button_add(ROW_NEW);
        dialog.builder_get().focus_control_set(ok);
        on_screen(dialog, [&] {
            os::WindowHandle const handle = dialog.handle_get();
            struct Case {
                const char* name;
                uint32_t rgb; // as the screen shows it
            } const cases[] = { { "decimal", 0x285AA0 }, { "hex", 0x285AA0 }, { "mixed", 0x000000 } };
            for (const Case& c : cases) {
                SCOPED_TRACE(c.name);
                auto* field = dynamic_cast<ColorControl*>(dialog.control_find(String(c.name)));
                ASSERT_NE(field, nullptr);
                os::Rect const swatch = x11_dialog::screen_rect_of(handle, field->swatch_rect_get());
                ScreenImage const screen = x11_dialog::screen_read(swatch);
                ASSERT_GT(screen.width(), 0);
                uint32_t const middle
                    = screen.at((swatch.left + swatch.right) / 2, (swatch.top + swatch.bottom) / 2);
                EXPECT_EQ(middle, c.rgb) << std::hex << middle;
            }
        });
    }

    // A combo box and a list box with the keyboard focus show it round their edge, as a ring a person can
    // find from across the dialog (not only a caret or a dotted line inside).
    TEST_P(X11ControlLookTest, ComboAndListBoxesShowTheFocusRoundTheirEdge)
    {
        LookProbe dialog;
        DialogBuilder& builder = dialog.builder_get();
        ComboboxControl* combo = builder.combobox_fixed_add(ROW_NEW);
        for (const char* text : { "FLAC", "MP3", "Ogg Vorbis" })
            combo->entry_add(String(text), 0, String(), 0);
        combo->entry_select(1);
        ListboxControl* list = builder.listbox_add(ROW_NEW);
        for (const char* text : { "Intro", "A Long Walk Home", "Evening" })
            ASSERT_NE(list->entry_insert(String(text), 0, String(), 0), nullptr);
        ButtonControl* ok = builder.ok_button_add(ROW_NEW);
        builder.focus_control_set(ok);
        on_screen(dialog, [&] {
            os::WindowHandle const handle = dialog.handle_get();
            auto look = [&](Control& control) {
                control.invalidate();
                settle(dialog);
                return x11_dialog::screen_read(x11_dialog::screen_rect_of(handle, control.bounds_get()));
            };
            for (Control* control : { static_cast<Control*>(combo), static_cast<Control*>(list) }) {
                SCOPED_TRACE(control == combo ? "combo box" : "list box");
                ASSERT_TRUE(dialog.control_focus(ok));
                ScreenImage const plain = look(*control);
                ASSERT_GT(plain.width(), 0);
                ASSERT_TRUE(dialog.control_focus(control));
                ASSERT_TRUE(control->has_focus());
                ScreenImage const focused = look(*control);
                ASSERT_EQ(focused.pixels.size(), plain.pixels.size());
                // The pixels that changed within three of the edge: a ring changes at least its length.
                os::Rect const r = plain.rect;
                int32_t changed = 0;
                for (int32_t y = r.top; y < r.bottom; ++y)
                    for (int32_t x = r.left; x < r.right; ++x) {
                        bool const edge
                            = x < r.left + 3 || x >= r.right - 3 || y < r.top + 3 || y >= r.bottom - 3;
                        changed += edge && distance(plain.at(x, y), focused.at(x, y)) >= 60;
                    }
                EXPECT_GE(changed, 2 * (r.width() + r.height()) * 3 / 4) << "the focus shows round the edge";
                EXPECT_TRUE(x11_dialog::screenshot_save(
                    focused.rect, control == combo ? "combo_box_focused" : "list_box_focused"));
            }
            ASSERT_TRUE(dialog.control_focus(ok));
        });
    }

    // The caption's title is drawn with the window's font quality: its letters have smoothed edges, so
    // the title strip holds many shades between the text and the caption's colour.
    TEST_P(X11ControlLookTest, CaptionTitleIsSmoothedAsTheWindowsText)
    {
        LookProbe dialog;
        DialogBuilder& builder = dialog.builder_get();
        builder.label_add(ROW_NEW, String("A dialog with a caption."));
        builder.ok_button_add(ROW_NEW);
        on_screen(dialog, [&] {
            os::WindowHandle const handle = dialog.handle_get();
            ASSERT_TRUE(dialog.has_own_frame());
            os::Rect const window = os::window_rect_get(handle);
            os::Rect const client = x11_dialog::client_screen_rect(handle);
            ASSERT_GT(client.top - window.top, 8) << "a caption above the client area";
            // The left third of the caption strip holds the title "Look", and no caption button.
            os::Rect const strip { client.left, window.top, client.left + client.width() / 3, client.top };
            ScreenImage const screen = x11_dialog::screen_read(strip);
            ASSERT_GT(screen.width(), 0);
            std::set<uint32_t> shades;
            for (int32_t y = strip.top; y < strip.bottom; ++y) {
                uint32_t const row = screen.dominant(os::Rect { strip.left, y, strip.right, y + 1 });
                for (int32_t x = strip.left; x < strip.right; ++x)
                    if (screen.at(x, y) != row)
                        shades.insert(screen.at(x, y));
            }
            EXPECT_GE(shades.size(), 8u) << "the title's letters are smoothed";
            EXPECT_TRUE(x11_dialog::screenshot_save(strip, "caption_title"));
        });
    }

    // A table whose first column is too narrow for its titles: each text stays inside its cell with an
    // empty margin on both sides and is cut with an ellipsis; a narrow column still shows its whole
    // header title; no horizontal scroll bar while the columns fit, one as soon as they do not.
    TEST_P(X11ControlLookTest, TableTextStaysInsideItsCellsAndTheBarsComeWhenNeeded)
    {
        LookProbe dialog;
        DialogBuilder& builder = dialog.builder_get();
        TableControl* table = builder.table_add(ROW_NEW);
        table->column_add(String("Title"), 0, 0, 1.0);
        table->column_add(String("Artist"), 0, 0, 2.0);
        table->column_add(String("Bad"), 0, 0, 0.5);
        const char* const titles[] = { "A Long Walk Home Through the Rain", "Morning Light Over the Water",
            "Evening Songs for Quiet Rooms", "WWWWWWWWWWWWWWWWWWWWWWWW" };
        table->row_count_set(4);
        for (int32_t row = 0; row < 4; ++row) {
            (void)table->cell_text_set(row, 0, String(titles[row]));
            (void)table->cell_text_set(row, 1, String("Nina"));
        }
        builder.ok_button_add(ROW_NEW);
        on_screen(dialog, [&] {
            os::WindowHandle const handle = dialog.handle_get();
            // The dialog fitted the columns to their texts; the program narrows the first one again.
            ASSERT_TRUE(table->column_width_set(0, table->column_width_default_get(0)));
            table->relayout(0);
            settle(dialog);
            ScreenImage const screen = x11_dialog::screen_read(x11_dialog::client_screen_rect(handle));
            ASSERT_GT(screen.width(), 0);
            int32_t const inset = table->cell_text_inset_get();
            EXPECT_GE(inset, 2) << "a visible margin";
            for (int32_t row = 0; row < 4; ++row) {
                SCOPED_TRACE(titles[row]);
                os::Rect const cell = x11_dialog::screen_rect_of(handle, table->cell_rect_get(row, 0));
                uint32_t const back = screen.dominant(cell);
                int32_t const mid_top = cell.top + 1, mid_bottom = cell.bottom - 1;
                // Ink in the cell, none in the margins at its right end or the next cell's left.
                EXPECT_GT(
                    screen.count_other_than({ cell.left, mid_top, cell.right - inset, mid_bottom }, back),
                    20);
                EXPECT_EQ(
                    screen.count_other_than({ cell.right - inset, mid_top, cell.right, mid_bottom }, back), 0)
                    << "the text runs into the cell's right margin";
                os::Rect const next = x11_dialog::screen_rect_of(handle, table->cell_rect_get(row, 1));
                EXPECT_EQ(screen.count_other_than(
                              { next.left, mid_top, next.left + inset, mid_bottom }, screen.dominant(next)),
                    0);
            }
            // The cut texts end with an ellipsis: the longest start that fits with it, in the table's font.
            MemoryCanvas measure;
            ASSERT_TRUE(measure.create_for(screen_canvas_get(), Size { 1, 1 }));
            FontSpec spec;
            table->font_spec_get(spec);
            ASSERT_NE(measure.font_push(spec, true), nullptr);
            int32_t const room = table->column_width_get(0) - 2 * inset;
            std::u16string const text = u"A Long Walk Home Through the Rain";
            int32_t const kept = measure.text_ellipsis_length_wide(text.data(), int32_t(text.size()), room);
            EXPECT_GT(kept, 0);
            EXPECT_LT(kept, int32_t(text.size()));
            std::u16string const shown = text.substr(0, size_t(kept)) + u"\u2026";
            EXPECT_LE(measure.text_width_gdi_wide_get(shown.data(), int32_t(shown.size())), room);
            std::u16string const longer = text.substr(0, size_t(kept) + 1) + u"\u2026";
            if (text[size_t(kept)] != u' ') {
                EXPECT_GT(measure.text_width_gdi_wide_get(longer.data(), int32_t(longer.size())), room);
            }
            EXPECT_EQ(measure.text_ellipsis_length_wide(u"Nina", 4, room), 4);
            measure.font_pop();
            // "Bad" keeps its whole title although its width factor asks for half its natural width.
            EXPECT_GE(table->column_width_get(2), table->column_header_width_get(2, 0x20));
            // The columns fit: no horizontal bar, the rows reach down to the table's padding.
            EXPECT_FALSE(table->horizontal_bar_get().visible_get());
            EXPECT_EQ(table->rows_area_get().bottom, table->bounds_get().bottom - table->padding_get());
            // Widened past the table, the columns bring the bar back.
            ASSERT_TRUE(table->column_width_set(1, table->bounds_get().width() * 2));
            table->relayout(0);
            EXPECT_TRUE(table->horizontal_bar_get().visible_get());
            EXPECT_LT(table->rows_area_get().bottom, table->horizontal_bar_get().bounds_get().top);
        });
    }

    using X11ButtonLookTest = X11DialogTest;

    // Opens a question over the owner and checks what it shows: the skin's window background (a texture
    // in Linen, its own colour when the texture is missing) and a readable message on it.
    void question_shows_its_text(WindowBase& owner)
    {
        static std::function<void(MessageWindow&)> s_check;
        bool checked = false;
        s_check = [&](MessageWindow& window) {
            checked = true;
            os::WindowHandle const handle = window.handle_get();
            settle(window);
            ScreenImage const screen = x11_dialog::screen_read(x11_dialog::client_screen_rect(handle));
            ASSERT_GT(screen.width(), 0);
            Surface const* back = colour_surface_get(INTERFACE_COLOR_WINDOW_BACKGROUND);
            ASSERT_NE(back, nullptr);
            uint32_t const expected
                = screen_rgb(back->image.get() ? back->average_color_get() : back->color1);
            uint32_t const seen = screen.dominant(screen.rect);
            EXPECT_LT(distance(seen, expected), 60)
                << std::hex << "window " << seen << " against the skin's " << expected;
            os::Rect const pane = x11_dialog::screen_rect_of(handle, window.message_pane().bounds_get());
            uint32_t const fill = screen.dominant(pane);
            int32_t readable = 0;
            for (int32_t y = pane.top; y < pane.bottom; ++y)
                for (int32_t x = pane.left; x < pane.right; ++x)
                    readable += contrast(fill, screen.at(x, y)) >= 4.5;
            EXPECT_GT(readable, 200) << "the message's letters stand out from their background";
            window.command_post(COMMAND_MESSAGE_ANSWER_FIRST + 1, 0);
        };
        message_window_shown_hook_set([](MessageWindow& window) { s_check(window); });
        (void)message_box_yes_no(String("Playlist"),
            String("The playlist \"Evening\" has changed since it was saved. Save it?"), 0, &owner,
            message_flags::ICON_QUESTION);
        message_window_shown_hook_set(nullptr);
        s_check = nullptr;
        EXPECT_TRUE(checked);
    }

    TEST_P(X11ControlLookTest, MessageWindowsShowTheirTextOnTheSkinsBackground)
    {
        question_shows_its_text(main_window);
    }

    // The answer buttons of a message window say their answers in a size beside the message's text (a
    // little larger, as answers are), not in a small default font.
    TEST_F(X11ButtonLookTest, AnswerButtonsSpeakInTheMessagesTextSize)
    {
        static std::function<void(MessageWindow&)> s_check;
        bool checked = false;
        s_check = [&](MessageWindow& window) {
            checked = true;
            os::WindowHandle const handle = window.handle_get();
            settle(window);
            ButtonControl* yes = window.answer_get(0);
            ASSERT_NE(yes, nullptr);
            int32_t const message_line = window.message_pane().line_height_get();
            EXPECT_GE(yes->line_height_get(), message_line) << "answers are not smaller than the message";
            // On the screen: the capital Y of "Yes" stands at least half the message's line height.
            os::Rect const r = x11_dialog::screen_rect_of(handle, yes->bounds_get());
            ScreenImage const screen = x11_dialog::screen_read(r);
            ASSERT_GT(screen.width(), 0);
            uint32_t const face = screen.dominant(screen.rect);
            // The longest run of rows with ink is the letters (the mnemonic's underline stands apart).
            int32_t run = 0, letters = 0;
            for (int32_t y = r.top + 3; y < r.bottom - 3; ++y) {
                bool ink = false;
                for (int32_t x = r.left + 3; x < r.right - 3 && !ink; ++x)
                    ink = contrast(screen.at(x, y), face) >= 3.0;
                run = ink ? run + 1 : 0;
                letters = std::max(letters, run);
            }
            EXPECT_GE(letters, message_line / 2)
                << "letters " << letters << " px high, message line " << message_line;
            window.command_post(COMMAND_MESSAGE_ANSWER_FIRST + 1, 0);
        };
        message_window_shown_hook_set([](MessageWindow& window) { s_check(window); });
        (void)message_box_yes_no(String("Playlist"),
            String("The playlist \"Evening\" has changed since it was saved. Save it?"), 0, &main_window,
            message_flags::ICON_QUESTION);
        message_window_shown_hook_set(nullptr);
        s_check = nullptr;
        EXPECT_TRUE(checked);
    }

    // Linen installed without its texture file: its windows keep the skin's own colours, not black.
    TEST_F(X11ButtonLookTest, ATexturedSkinWithoutItsTextureKeepsItsColours)
    {
        namespace fs = std::filesystem;
        fs::path const folder = fs::temp_directory_path() / ("look-skins-" + std::to_string(getpid()));
        fs::create_directories(folder);
        fs::copy_file(fs::path(TEMBROLA_SKIN_SET_DIR) / "Linen.skin", folder / "Linen.skin",
            fs::copy_options::overwrite_existing);
        shared_data_directory_set(String(folder.string().c_str()));
        stock_textures_load();
        skin_colors_install();
        ASSERT_TRUE(skin_apply_by_name(String("Linen")));
        const Surface* back = colour_surface_get(INTERFACE_COLOR_WINDOW_BACKGROUND);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->itype, 0) << "no texture to tile";
        EXPECT_GT(distance(screen_rgb(back->color1), 0), 300) << "the skin's light window colour";
        question_shows_its_text(main_window);
        shared_data_directory_set(String(TEMBROLA_SKIN_SET_DIR));
        stock_textures_load();
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    // OK and Cancel keep their measured widths, stand at the right of their row, and leave the window's
    // margin under them as above the first row.
    // The file picker on the screen: the tree and the table share the row (the splitter between them, no
    // empty band), and the table's columns are measured in the window's font: wide enough for their
    // titles and for every cell's text (no date or type cut off), sharing the room that is left.
    TEST_F(X11ButtonLookTest, TheFilePickersTreeAndTableShareTheRowAndItsColumnsFitTheirContents)
    {
        namespace fs = std::filesystem;
        fs::path const folder
            = fs::temp_directory_path() / ("look-files-" + std::to_string(getpid())) / "Evening Songs";
        fs::create_directories(folder);
        for (const char* name : { "01 Intro.flac", "02 A Long Walk Home.flac", "cover.jpg" })
            std::ofstream(folder / name) << std::string(23456, 's');
        static std::function<void(FilePicker&)> s_check;
        bool checked = false;
        s_check = [&](FilePicker& picker) {
            checked = true;
            os::WindowHandle const handle = picker.handle_get();
            FilePickerTable& table = picker.table_get();
            EXPECT_TRUE(x11_dialog::await(handle, [&] { return table.row_count_get() == 3; }));
            settle(picker);
            x11_dialog::screenshot_save(x11_dialog::client_screen_rect(handle), "file-picker");
            Rect const tree = picker.tree_get().bounds_get();
            Rect const files = table.bounds_get();
            int32_t const gap = picker.gap_get();
            EXPECT_LT(tree.right, files.left);
            EXPECT_LE(files.left - tree.right, 4 * gap + picker.control_font_height_get())
                << "tree " << x11_dialog::describe(tree) << ", table " << x11_dialog::describe(files);
            EXPECT_GT(files.width(), tree.width()) << "the splitter gives the table the larger share";
            int32_t used = 0;
            for (int32_t c = 0; c < table.column_count_get(); ++c) {
                SCOPED_TRACE(c);
                EXPECT_GE(table.column_width_get(c), table.column_header_width_get(c, 0x20));
                EXPECT_GE(table.column_width_get(c), 2 * picker.control_font_height_get());
                EXPECT_GE(table.column_width_get(c),
                    table.column_content_width_get(c) + 2 * table.cell_text_inset_get())
                    << "a cell's text is cut off";
                used += table.column_width_get(c) + table.column_gap_get();
            }
            Rect const rows = table.rows_area_get();
            EXPECT_GE(used, rows.width() - table.column_count_get() - 2)
                << "room is left empty beside the columns";
            picker.command_post(COMMAND_CANCEL, 0);
        };
        file_picker_start_hook_set([](FilePicker& picker) { s_check(picker); });
        String path((folder / "cover.jpg").string().c_str());
        (void)file_picker_run(&main_window, path, String("Open Songs"), false, nullptr);
        file_picker_start_hook_set(nullptr);
        s_check = nullptr;
        std::error_code ignored;
        fs::remove_all(folder.parent_path(), ignored);
        EXPECT_TRUE(checked);
    }

    TEST_F(X11ButtonLookTest, AnswerButtonsKeepTheirWidthAndAMargin)
    {
        LookProbe dialog;
        DialogBuilder& builder = dialog.builder_get();
        builder.text_add(
            ROW_NEW, String("A message long enough to make the window much wider than its two buttons are."));
        ButtonControl* ok = builder.ok_button_add(ROW_NEW);
        ButtonControl* cancel = builder.cancel_button_add(0);
        on_screen(dialog, main_window, [&] {
            Size const client = dialog.client_size_get();
            int32_t const gap = dialog.gap_get();
            for (ButtonControl* button : { ok, cancel }) {
                Rect const b = button->bounds_get();
                SCOPED_TRACE(x11_dialog::describe(b));
                EXPECT_LE(b.width(), button->width_preferred_get() + 1);
                EXPECT_LT(b.width(), client.width / 3);
                EXPECT_LE(b.bottom, client.height - gap) << "a margin under the buttons";
            }
            EXPECT_LT(ok->bounds_get().right, cancel->bounds_get().left);
            EXPECT_GE(cancel->bounds_get().right, client.width - gap - 2) << "the answers stand at the right";
            // Their pictures (a tick, a cross) stand on the button's face, not on a black square.
            for (ButtonControl* button : { ok, cancel }) {
                Rect const b = button->bounds_get();
                Rect const picture(b.left + 2, b.top + 2, b.left + b.height() - 2, b.bottom - 2);
                ScreenImage const shown
                    = x11_dialog::screen_read(x11_dialog::screen_rect_of(dialog.handle_get(), picture));
                ASSERT_GT(shown.width(), 0);
                EXPECT_NE(shown.dominant(shown.rect) & 0xFFFFFF, 0u) << "a black square behind the picture";
            }
        });
    }

    // Choose Directory, first with the focus in its tree, then with the focus moved to OK: the selected
    // folder is marked by a fill that stands out from the tree (at least 3:1), its label stays readable
    // on it (at least 4.5:1), and the opened folders keep their +/- boxes.
    std::function<void(DirectoryPicker&)> g_picker_check;

    TEST_P(X11ControlLookTest, TreeSelectionReadsAndBoxesStayWithoutTheFocus)
    {
        namespace fs = std::filesystem;
        fs::path const folder
            = fs::temp_directory_path() / ("look-tree-" + std::to_string(getpid())) / "Music" / "Albums";
        fs::create_directories(folder / "Evening Songs");
        int32_t checked = 0;
        g_picker_check = [&](DirectoryPicker& picker) {
            os::WindowHandle const handle = picker.handle_get();
            settle(picker);
            for (bool const tree_focused : { true, false }) {
                SCOPED_TRACE(tree_focused ? "the tree has the focus" : "OK has the focus");
                Control& focus = tree_focused ? static_cast<Control&>(picker.tree_get()) : picker.ok_get();
                ASSERT_TRUE(focus.focus_set(true, false));
                picker.tree_get().invalidate();
                // Past the linkage's fade, which a focus change starts.
                settle(picker, [&] { return picker.tree_get().fade_state_get() < 2; });
                TreeControlBranch* current = picker.tree_get().current_get();
                ASSERT_NE(current, nullptr);
                ASSERT_NE(current->parent, nullptr);
                Rect const label = current->label_rect;
                os::Rect const r = x11_dialog::screen_rect_of(handle, label);
                ScreenImage const screen = x11_dialog::screen_read(x11_dialog::client_screen_rect(handle));
                ASSERT_GT(screen.width(), 0);
                x11_dialog::screenshot_save(r, tree_focused ? "tree-selection-focused" : "tree-selection");
                uint32_t const fill = screen.dominant(r);
                uint32_t const back = screen_rgb(picker.tree_get().background_color_get());
                EXPECT_GE(contrast(fill, back), 3.0)
                    << std::hex << "the selection's fill " << fill << " on the tree's " << back;
                double best = 1.0;
                for (int32_t y = r.top; y < r.bottom; ++y)
                    for (int32_t x = r.left; x < r.right; ++x)
                        best = std::max(best, contrast(fill, screen.at(x, y)));
                EXPECT_GE(best, 4.5) << "the selected label against its fill";
                // The parent is open: its +/- box stands left of its label.
                Rect const parent = current->parent->label_rect;
                int32_t const side = parent.bottom - parent.top + 1;
                os::Rect const box = x11_dialog::screen_rect_of(
                    handle, Rect(parent.left - side, parent.top, parent.left - 1, parent.bottom));
                EXPECT_GT(screen.count_other_than(box, back), side) << "the +/- box of the open parent";
                ++checked;
            }
            picker.command_post(COMMAND_CANCEL, 0);
        };
        directory_picker_start_hook_set([](DirectoryPicker& picker) { g_picker_check(picker); });
        DirectoryPicker picker;
        (void)picker.run(&main_window, String(folder.string().c_str()));
        directory_picker_start_hook_set(nullptr);
        g_picker_check = nullptr;
        std::error_code ignored;
        fs::remove_all(folder.parent_path().parent_path(), ignored);
        EXPECT_EQ(checked, 2);
    }

    // Tree labels are measured as the window paints them: each label's ink ends inside its measured
    // rectangle and reaches as far as the painted text is wide, so no last letter is cut off.
    TEST_P(X11ControlLookTest, TreeLabelsShowTheirLastLetter)
    {
        LookProbe dialog;
        DialogBuilder& builder = dialog.builder_get();
        TreeControl& tree = *new TreeControl(); // the dialog's builder owns it
        builder.control_add(&tree, ROW_NEW);
        builder.ok_button_add(ROW_NEW);
        const char* const labels[] = { "Welcome to Tembrola", "The main window",
            "Playlists, smart playlists and the rules that fill them" };
        TreeControlBranch* const top = tree.branch_add_narrow(String(labels[0]), nullptr, 0);
        ASSERT_NE(top, nullptr);
        TreeControlBranch* const branches[] = { top, tree.branch_add_narrow(String(labels[1]), top, 0),
            tree.branch_add_narrow(String(labels[2]), top, 0) };
        ASSERT_NE(branches[1], nullptr);
        ASSERT_NE(branches[2], nullptr);
        (void)tree.expand_path(branches[2]);
        on_screen(dialog, [&] {
            os::WindowHandle const handle = dialog.handle_get();
            // Laid out between paints (as after a change), then painted.
            tree.layout();
            tree.invalidate();
            settle(dialog);
            ScreenImage const screen = x11_dialog::screen_read(x11_dialog::client_screen_rect(handle));
            ASSERT_GT(screen.width(), 0);
            os::Rect const content = x11_dialog::screen_rect_of(handle, tree.bounds_get());
            // The width the window's own painting gives each label.
            MemoryCanvas painted_like;
            ASSERT_TRUE(painted_like.create_for(screen_canvas_get(), Size { 1, 1 }));
            painted_like.font_quality_set(dialog.font_quality_get());
            for (size_t i = 0; i < 3; ++i) {
                SCOPED_TRACE(labels[i]);
                TreeControlBranch const& branch = *branches[i];
                os::Rect const r = x11_dialog::screen_rect_of(handle, branch.label_rect);
                ASSERT_LT(r.right, content.right) << "the whole label fits in the tree";
                uint32_t const back = screen.dominant(r);
                // Ink: pixels well apart from the label's fill, inside it (its frame columns left out)
                // and on to the tree's edge.
                int32_t left = -1, right = -1;
                for (int32_t y = r.top + 1; y < r.bottom - 1; ++y)
                    for (int32_t x = r.left + 1; x < content.right - 1; ++x)
                        if (x != r.right - 1 && distance(screen.at(x, y), back) >= 120) {
                            left = left < 0 ? x : std::min(left, x);
                            right = std::max(right, x);
                        }
                ASSERT_GE(left, 0) << "the label is painted";
                EXPECT_LT(right, r.right - 1) << "the ink ends inside the measured rectangle";
                int32_t const width = tree.label_width_get(painted_like, branch);
                // The ink may stop short of the painted width by the first and last glyphs' bearings.
                EXPECT_GE(right - left + 1, width - 2) << "inked " << right - left + 1 << " of " << width;
            }
            char const* shot = getenv("TEMBROLA_TREE_SCREENSHOT");
            if (shot) {
                EXPECT_TRUE(
                    x11_dialog::window_png_write(handle, std::string(shot) + "." + GetParam() + ".png"));
            }
        });
    }

    // A list box's preferred width and a table column's content width are measured as the window paints
    // its text (in its font quality), so a list or column given that width shows its longest text whole.
    TEST_P(X11ControlLookTest, ListAndTableWidthsAreMeasuredAsTheWindowPaints)
    {
        LookProbe dialog;
        DialogBuilder& builder = dialog.builder_get();
        const char* const longest = "Playlists, smart playlists and the rules that fill them";
        ListboxControl* list = builder.listbox_add(ROW_NEW);
        for (const char* text : { "Intro", longest, "Evening" })
            ASSERT_NE(list->entry_insert(String(text), 0, String(), 0), nullptr);
        ListboxControl* empty = builder.listbox_add(ROW_NEW);
        TableControl* table = builder.table_add(ROW_NEW);
        table->column_add(String("Title"), 0, 0, 1.0);
        table->row_count_set(2);
        table->cell_text_set(0, 0, String("Intro"));
        table->cell_text_set(1, 0, String(longest));
        builder.ok_button_add(ROW_NEW);
        on_screen(dialog, [&] {
            MemoryCanvas painted_like;
            ASSERT_TRUE(painted_like.create_for(screen_canvas_get(), Size { 1, 1 }));
            painted_like.font_quality_set(dialog.font_quality_get());
            // The list: its preferred width less what an empty list takes holds the longest entry.
            int32_t const frame = empty->preferred_width_get(&dialog);
            EXPECT_GE(list->preferred_width_get(&dialog) - frame, list->widest_entry_get(painted_like));
            // The table: the column's content width holds the longest cell as painted.
            FontSpec spec;
            table->font_spec_get(spec);
            ASSERT_NE(painted_like.font_push(spec, true), nullptr);
            String const wide = table->cell_text_get_wide(1, 0);
            int32_t const painted
                = painted_like.text_width_gdi_wide_get(wide.data_wide(), wide.length_wide());
            painted_like.font_pop();
            EXPECT_GE(table->column_content_width_get(0), painted);
        });
    }

    INSTANTIATE_TEST_SUITE_P(
        StockSkins, X11ControlLookTest, ::testing::Values("Hyperborean", "Linen", "Nocturne"));

} // namespace

} // namespace x11_control_look_test
