// The dragged data's format table and the bytes receivers get, the drag source's decisions, and drags
// between two of our windows on the headless backend: a drop that delivers and an Escape that cancels.

#include "framework/desktop/clipboard.h"
#include "framework/desktop/drag_data_object.h"
#include "framework/desktop/window_services.h"
#include "framework/os/window/drop.h"
#include "framework/os/window/messages.h"
#include "framework/os/window/window_system.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace drag_data_object_test {

namespace {

    // Copies the four bytes out instead of casting the pointer, so the offset need not be aligned.
    // The value comes back in host byte order, and the caller makes sure that at + 4 lies within
    // the string.
    uint32_t read32(const String& s, int32_t at)
    {
        uint32_t v = 0;
        std::memcpy(&v, s.data() + at, 4);
        return v;
    }

    // Names each ending in a zero, one more zero after the last: UTF-16 when wide, else narrow.
    String file_names(std::initializer_list<const char16_t*> names, bool wide)
    {
        // The single name "/a" gives 4 bytes narrow (two characters, its zero, the closing zero)
        // and 8 bytes wide.
        String out;
        for (const char16_t* name : names) {
            if (wide) {
                out.append_wide(name, int32_t(std::char_traits<char16_t>::length(name)));
                out.append_wide_char(0);
            } else {
                for (const char16_t* p = name; *p; ++p)
                    out.append_bytes(p, 1); // the names are ASCII
                // A length of 1 on an empty literal copies the literal's own terminating zero.
                out.append_bytes("", 1);
            }
        }
        if (wide)
            out.append_wide_char(0);
        else
            out.append_bytes("", 1);
        return out;
    }

    // Lookup goes by order of adding, so a later entry of the same format stays in the table but
    // is not what format_find returns.
    TEST(DragDataObject, FormatsAreKeptInOrderAndTheFirstOfAFormatIsFound)
    {
        DragDataObject object;
        EXPECT_EQ(object.allowed_effects, os::DROPEFFECT_COPY);
        EXPECT_EQ(object.format_find(wnd::CLIPBOARD_TEXT), nullptr);
        DragFormat* first = object.format_add(wnd::CLIPBOARD_TEXT, String("first"));
        // The blank entry takes its place in the table at once, between the two texts, and is
        // filled in afterwards through the pointer.
        DragFormat* fresh = object.format_new();
        DragFormat* second = object.format_add(wnd::CLIPBOARD_TEXT, String("second"));
        ASSERT_NE(first, nullptr);
        ASSERT_NE(fresh, nullptr);
        EXPECT_EQ(fresh->format, 0u);
        EXPECT_EQ(fresh->length(), 0);
        fresh->format = 0xC123;
        fresh->data = String("filled");
        EXPECT_EQ(object.formats.count(), 3);
        EXPECT_EQ(object.formats.at(1), fresh);
        EXPECT_EQ(object.format_find(wnd::CLIPBOARD_TEXT), first);
        EXPECT_STREQ(object.format_find(wnd::CLIPBOARD_TEXT)->data.data(), "first");
        // Writing the format through the pointer was enough for the lookup to find the entry;
        // there is no separate step to register it.
        EXPECT_EQ(object.format_find(0xC123), fresh);
        EXPECT_EQ(object.format_find(wnd::CLIPBOARD_HDROP), nullptr);
        EXPECT_STREQ(second->data.data(), "second");
        // The bytes are copied: the caller's string may change.
        String bytes("abc");
        DragFormat* copy = object.format_add(7, bytes);
        bytes.clear();
        EXPECT_EQ(copy->length(), 3);
    }

    // The table holds texts without a terminating zero and file names without a header; data_get
    // adds both on the way out. Formats it has no special form for pass through unchanged.
    TEST(DragDataObject, ReceiversGetTheClipboardForms)
    {
        DragDataObject object;
        object.format_add(wnd::CLIPBOARD_TEXT, String("abc"));
        object.format_add(wnd::CLIPBOARD_UNICODETEXT, String(u"abc"));
        object.format_add(0xC200, String("raw"));
        // Filled beforehand to show that a failed data_get empties the string rather than leaving
        // old bytes in it.
        String out("stale");
        EXPECT_FALSE(object.data_get(wnd::CLIPBOARD_HDROP, out));
        EXPECT_EQ(out.length(), 0);
        ASSERT_TRUE(object.data_get(wnd::CLIPBOARD_TEXT, out));
        ASSERT_EQ(out.length(), 4);
        EXPECT_EQ(out.data()[3], '\0');
        ASSERT_TRUE(object.data_get(wnd::CLIPBOARD_UNICODETEXT, out));
        // Three characters and the added zero, two bytes each: (3 + 1) * 2 = 8.
        ASSERT_EQ(out.length(), 8);
        EXPECT_EQ(out.data_wide()[2], u'c');
        EXPECT_EQ(out.data_wide()[3], u'\0');
        ASSERT_TRUE(object.data_get(0xC200, out));
        EXPECT_EQ(out.length(), 3);

        // Both widths must decode to the same names, so the expectations below differ only in the
        // header's wide flag.
        for (const bool wide : { true, false }) {
            DragDataObject files;
            files.format_add(
                wnd::CLIPBOARD_HDROP, file_names({ u"/music/a.flac", u"/music/b c.mp3" }, wide), wide);
            ASSERT_TRUE(files.data_get(wnd::CLIPBOARD_HDROP, out));
            // The header is five 32-bit fields, 5 * 4 = 20 bytes: the names' offset, the two
            // coordinates of the drop point, a flag about that point, and the wide flag at byte
            // 16.
            EXPECT_EQ(read32(out, 0), 20u); // the names start at byte 20
            EXPECT_EQ(read32(out, 4), 0u);
            EXPECT_EQ(read32(out, 8), 0u);
            EXPECT_EQ(read32(out, 12), 1u);
            EXPECT_EQ(read32(out, 16), wide ? 1u : 0u);
            const auto names
                = os::drop_files_to_file_list(std::string_view(out.data(), size_t(out.length())));
            ASSERT_TRUE(names.has_value()) << wide;
            ASSERT_EQ(names->size(), 2u);
            EXPECT_EQ((*names)[0], u"/music/a.flac");
            EXPECT_EQ((*names)[1], u"/music/b c.mp3");
        }
    }

    // The decision depends on two things: Escape wins whatever is held, and otherwise the drag
    // goes on as long as a mouse button is down. Shift and Control alone do not keep it going, so
    // they end in a drop.
    TEST(DragDropSource, EscapeCancelsAndLettingGoDrops)
    {
        struct Case {
            bool escape;
            uint32_t keys;
            int32_t expected;
        };
        const Case cases[] = {
            { false, os::MK_LBUTTON, os::DRAG_CONTINUE },
            { false, os::MK_RBUTTON | os::MK_SHIFT, os::DRAG_CONTINUE },
            { false, 0, os::DRAGDROP_S_DROP },
            { false, os::MK_CONTROL | os::MK_SHIFT, os::DRAGDROP_S_DROP },
            { true, os::MK_LBUTTON, os::DRAGDROP_S_CANCEL },
            { true, 0, os::DRAGDROP_S_CANCEL },
        };
        for (const Case& c : cases) {
            DragDropSource source;
            // The permission outlives the source object, and a cancelled case takes it away, so
            // each case starts by granting it again.
            drag_permission_set(true);
            EXPECT_EQ(source.query_continue(c.escape, c.keys), c.expected) << c.escape << " " << c.keys;
            EXPECT_EQ(source.cancelled, c.escape);
            EXPECT_EQ(drag_permission_get(), !c.escape);
            EXPECT_EQ(source.give_feedback(os::DROPEFFECT_MOVE), DRAGDROP_S_USEDEFAULTCURSORS);
        }
        // The last case cancelled and left the permission off, which would stop drags in tests
        // that run later in this process.
        drag_permission_set(true);
    }

    // Two windows of ours; the second takes drops and, as the drag arrives, either lets go of the button
    // or presses Escape.
    class LocalDrag : public testing::Test, public os::DropTarget {
    protected:
        // The order matters: the window system must run before the class is registered, the class
        // must exist before a window is made from it, and the target needs its window's handle.
        void SetUp() override
        {
            drag_permission_set(true);
            ASSERT_TRUE(os::window_system_start(os::BackendKind::Headless));
            os::WindowClass c;
            c.name = u"Drag Window";
            c.procedure = os::default_window_procedure;
            ASSERT_TRUE(os::window_class_register(c));
            // The handle is not kept, since the gesture reaches this window by position. It covers
            // 0 to 200 across and the second one 300 to 500, so the points (50, 50) and (350, 60)
            // fall in one each.
            open({ 0, 0 });
            target_window = open({ 300, 0 });
            ASSERT_EQ(os::drop_target_register(target_window, this), os::DROP_S_OK);
        }
        void TearDown() override
        {
            os::window_system_stop();
            // The Escape test ends with the permission possibly changed, so it is put back for
            // whatever runs next.
            drag_permission_set(true);
        }
        os::WindowHandle open(os::Point at)
        {
            os::WindowCreate create;
            create.class_name = u"Drag Window";
            create.style = os::WS_POPUP | os::WS_VISIBLE;
            create.position = at;
            create.size = { 200, 200 };
            return os::window_create(create);
        }
        // The button goes down on the first window and the pointer moves onto the second.
        void gesture()
        {
            ASSERT_TRUE(os::input_mouse_move_send({ 50, 50 }));
            // The second argument tells whether the button goes up: false presses it, true in
            // drag_enter lets it go.
            ASSERT_TRUE(os::input_mouse_button_send(0, false));
            ASSERT_TRUE(os::input_mouse_move_send({ 350, 60 }));
            // Empties the queue, so that the gesture's own messages are handled before drag_run
            // starts.
            os::Message m;
            while (os::message_peek(m, {}, 0, 0, os::PM_REMOVE))
                os::message_dispatch(m);
        }

        void drag_enter(const os::DropData&, uint32_t, os::Point, uint32_t& effect) override
        {
            // The input that ends the drag is sent from here because the test itself is inside
            // drag_run at this point and cannot send any.
            ++entered;
            effect = os::DROPEFFECT_MOVE;
            if (escape) {
                os::input_key_send(os::VK_ESCAPE, false);
                os::input_key_send(os::VK_ESCAPE, true);
            } else {
                os::input_mouse_button_send(0, true);
            }
        }
        void drag_over(uint32_t, os::Point, uint32_t& effect) override { effect = os::DROPEFFECT_MOVE; }
        void drag_leave() override { ++left; }
        void drop(const os::DropData& data, uint32_t, os::Point, uint32_t& effect) override
        {
            ++dropped;
            // Keeps the raw UTF-16 bytes, zeros included, so that a test can check the terminator
            // as well.
            if (auto bytes = data.get(wnd::CLIPBOARD_UNICODETEXT))
                text = *bytes;
            // A block that does not decode gives an empty list, which the size check in the test
            // then catches.
            if (auto bytes = data.get(wnd::CLIPBOARD_HDROP))
                files = os::drop_files_to_file_list(*bytes).value_or(std::vector<std::u16string> {});
            effect = os::DROPEFFECT_MOVE;
        }

        os::WindowHandle target_window {};
        bool escape = false;
        int entered = 0, left = 0, dropped = 0;
        std::string text;
        std::vector<std::u16string> files;
    };

    TEST_F(LocalDrag, TextAndFilesArriveAndTheEffectTakenIsKept)
    {
        gesture();
        DragDataObject object;
        // Two effects are offered and the target takes the move; drag_run writes the one taken
        // back into this same field.
        object.allowed_effects = os::DROPEFFECT_COPY | os::DROPEFFECT_MOVE;
        object.format_add(wnd::CLIPBOARD_UNICODETEXT, String(u"Gr\u00fc\u00dfe"));
        object.format_add(
            wnd::CLIPBOARD_HDROP, file_names({ u"/music/a.flac", u"/music/\u00e9.mp3" }, true), true);
        // A second entry of a format already present: the receiver must still get the first text.
        object.format_add(wnd::CLIPBOARD_UNICODETEXT, String(u"ignored"));
        EXPECT_TRUE(drag_run(object));
        EXPECT_EQ(object.allowed_effects, os::DROPEFFECT_MOVE);
        EXPECT_EQ(dropped, 1);
        // Five characters and a zero make 6 units, 12 bytes. The length is given because the
        // literal holds zeros that would otherwise end it.
        EXPECT_EQ(text, std::string("G\0r\0\xfc\0\xdf\0e\0\0\0", 12));
        ASSERT_EQ(files.size(), 2u);
        EXPECT_EQ(files[0], u"/music/a.flac");
        EXPECT_EQ(files[1], u"/music/\u00e9.mp3");
        EXPECT_FALSE(drag_drop_source_get().cancelled);
    }

    TEST_F(LocalDrag, EscapeCancelsAndNoDragStartsBeforeTheNextPress)
    {
        // Must be set before drag_run, as drag_enter reads it to choose between Escape and letting
        // go.
        escape = true;
        gesture();
        DragDataObject object;
        object.format_add(wnd::CLIPBOARD_TEXT, String("abc"));
        EXPECT_FALSE(drag_run(object));
        EXPECT_EQ(entered, 1);
        EXPECT_EQ(left, 1);
        EXPECT_EQ(dropped, 0);
        EXPECT_EQ(object.allowed_effects, os::DROPEFFECT_NONE);
        EXPECT_TRUE(drag_drop_source_get().cancelled);
        EXPECT_FALSE(drag_permission_get());

        // The button still held must not start the drag again; a new press does.
        DragDataObject again;
        again.format_add(wnd::CLIPBOARD_TEXT, String("abc"));
        EXPECT_FALSE(drag_run(again));
        // The count has not moved: the second attempt was refused before the target heard of it.
        EXPECT_EQ(entered, 1);
        DragState state;
        // A press recorded by DragState is what grants the permission again after a cancelled
        // drag.
        state.press(0, Point { 10, 10 }, 0, 0);
        EXPECT_TRUE(drag_permission_get());
        escape = false;
        // The target answers with a move, while a new object allows only a copy, so the move has
        // to be allowed here.
        again.allowed_effects = os::DROPEFFECT_MOVE;
        EXPECT_TRUE(drag_run(again));
        EXPECT_EQ(dropped, 1);
        // The source object is shared between drags, so this also shows that a new drag clears the
        // earlier cancellation.
        EXPECT_FALSE(drag_drop_source_get().cancelled);
    }

    TEST_F(LocalDrag, NothingRunsWithoutAnEffectOrData)
    {
        gesture();
        DragDataObject no_effect;
        no_effect.format_add(wnd::CLIPBOARD_TEXT, String("abc"));
        no_effect.allowed_effects = 0x8; // no copy, move or link
        EXPECT_FALSE(drag_run(no_effect));
        // Here the effect is fine, as a new object allows a copy, but there is no format to offer.
        DragDataObject empty;
        EXPECT_FALSE(drag_run(empty));
        // Both calls failed before any target was entered, although the gesture had placed the
        // pointer over one.
        EXPECT_EQ(entered, 0);
    }

} // namespace

} // namespace drag_data_object_test
