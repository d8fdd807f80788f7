// The drag state of a window, the storage-medium conversions, and a file list dragged from one of our
// windows to another arriving as native paths.

#include "framework/desktop/clipboard.h"
#include "framework/desktop/drop_info.h"
#include "framework/desktop/window_services.h"
#include "framework/drawing/window_wrappers.h"
#include "framework/os/window/drop.h"
#include "framework/os/window/window_system.h"

#include <gtest/gtest.h>

namespace drop_info_test {

namespace {

    // Fills the state with a data object, a rectangle, an index, an effect pointer and a refusal,
    // then checks that one reset puts the position back to DROP_POSITION_UNKNOWN, index to -1 and
    // allowed to true.
    TEST(DropInfo, ResetForgetsTheDrag)
    {
        os::DropData data({ { wnd::CLIPBOARD_TEXT, "a" } });
        uint32_t effect = 0;
        DropInfo info;
        info.set(3, Rect(1, 2, 3, 4), &data);
        info.index = 7;
        info.effect = &effect;
        info.allowed = false;
        // effect_set writes through the effect pointer and also returns the value, so the local
        // variable becomes 2 as well.
        EXPECT_EQ(info.effect_set(2), 2u);
        EXPECT_EQ(effect, 2u);
        info.reset();
        EXPECT_EQ(info.position, (Point { DROP_POSITION_UNKNOWN, DROP_POSITION_UNKNOWN }));
        EXPECT_EQ(info.index, -1);
        EXPECT_TRUE(info.allowed);
        // The return value stays usable after a reset: effect_set still hands back what it was
        // given.
        EXPECT_EQ(info.effect_set(4), 4u);
        // The local data object still holds the text, so these lookups can only fail because the
        // state no longer refers to it.
        EXPECT_FALSE(info.format_available(wnd::CLIPBOARD_TEXT));
        String out;
        EXPECT_FALSE(info.data_get(wnd::CLIPBOARD_TEXT, out));
    }

    TEST(DropInfo, OnlyTheFirst100FormatsAreLookedAt)
    {
        std::vector<os::ClipboardItem> items;
        // The formats run from 0xC100 to 0xC100 + 149, and each carries one letter that repeats
        // after 26 items, so a lookup can be checked by its letter.
        for (uint32_t i = 0; i < 150; ++i)
            items.push_back({ 0xC100 + i, std::string(1, char('a' + i % 26)) });
        os::DropData data(items);
        DropInfo info;
        info.data_object = &data;
        EXPECT_TRUE(info.format_available(0xC100));
        // Index 99 is the hundredth format and the last one found. Index 100 is in the data object
        // too, but lies past the limit and counts as unavailable.
        EXPECT_TRUE(info.format_available(0xC100 + 99));
        EXPECT_FALSE(info.format_available(0xC100 + 100));
        EXPECT_FALSE(info.format_available(0));
        String out;
        // 0xC101 is the item with i = 1, and 'a' + 1 gives "b".
        ASSERT_TRUE(info.data_get(0xC101, out));
        EXPECT_STREQ(out.data(), "b");
    }

    TEST(StorageMedium, StreamsAndMemoryCarryTheBytes)
    {
        StorageMedium medium;
        // The kind is read as a request and written as the result: the caller sets the kinds it
        // accepts, and medium_from_string leaves the one it used.
        medium.kind = MEDIUM_STREAM;
        ASSERT_TRUE(medium_from_string(medium, String("payload")));
        EXPECT_EQ(medium.kind, MEDIUM_STREAM);
        String out;
        ASSERT_TRUE(medium_to_string(medium, out));
        EXPECT_STREQ(out.data(), "payload");
        // When both kinds are accepted, memory is chosen over the stream, and the kind is narrowed
        // to that single bit.
        medium.kind = MEDIUM_STREAM | MEDIUM_MEMORY;
        ASSERT_TRUE(medium_from_string(medium, String("x")));
        EXPECT_EQ(medium.kind, MEDIUM_MEMORY);
        // A kind that is neither stream nor memory makes the conversion fail and sets the kind to
        // MEDIUM_NONE, so reading the medium back fails as well.
        medium.kind = 0x40;
        EXPECT_FALSE(medium_from_string(medium, String("x")));
        EXPECT_EQ(medium.kind, MEDIUM_NONE);
        EXPECT_FALSE(medium_to_string(medium, out));
    }

    // A window that takes dropped files.
    class FileTarget : public os::DropTarget {
    public:
        // Answers copy only if the data offers a file list. It also queues the button release that
        // ends the drag: drag_run does not return to the test until the drag is over, so the
        // release has to come from inside a callback.
        void drag_enter(const os::DropData& data, uint32_t, os::Point, uint32_t& effect) override
        {
            info.reset();
            info.data_object = &data;
            effect = info.format_available(wnd::CLIPBOARD_HDROP) ? os::DROPEFFECT_COPY : os::DROPEFFECT_NONE;
            os::input_mouse_button_send(0, true); // the user lets go over this window
        }
        void drag_over(uint32_t, os::Point, uint32_t& effect) override { effect = os::DROPEFFECT_COPY; }
        void drag_leave() override { info.reset(); }
        // Reads the file list while the data object is at hand, splits it into files, and resets
        // info before returning so that no pointer to the data outlives the call. The effect
        // written here is the one the drag source gets back.
        void drop(const os::DropData& data, uint32_t, os::Point screen, uint32_t& effect) override
        {
            info.set(effect, Rect(screen.x, screen.y, screen.x, screen.y), &data);
            String block;
            if (info.data_get(wnd::CLIPBOARD_HDROP, block))
                wnd::drop_files_expand(block, files, 0);
            effect = os::DROPEFFECT_COPY;
            info.reset();
        }
        DropInfo info;
        // Filled by drop and read by the test after drag_run has returned. It lies outside info,
        // so the reset at the end of drop leaves the paths in place.
        Deque<String> files;
    };

    // Runs a whole drag on one thread: the input is synthetic, the button is already down when
    // drag_run starts, and FileTarget releases it on entry.
    TEST(FileDrop, FilesDraggedBetweenTwoWindowsArriveAsPaths)
    {
        ASSERT_TRUE(os::window_system_start(os::BackendKind::Headless));
        os::WindowClass c;
        c.name = u"Drop Window";
        c.procedure = os::default_window_procedure;
        ASSERT_TRUE(os::window_class_register(c));
        // Each window is a visible 200 by 200 popup. At x = 0 and x = 300 the two do not overlap,
        // so a point belongs to one window at most.
        auto open = [&](os::Point at) {
            os::WindowCreate create;
            create.class_name = c.name;
            create.style = os::WS_POPUP | os::WS_VISIBLE;
            create.position = at;
            create.size = { 200, 200 };
            return os::window_create(create);
        };
        open({ 0, 0 });
        const os::WindowHandle target_window = open({ 300, 0 });
        FileTarget target;
        // The target is registered by address, so it has to stay alive until the drag is over.
        ASSERT_EQ(os::drop_target_register(target_window, &target), os::DROP_S_OK);
        // The order matters: the press falls in the first window at (50, 50), and only then does
        // the pointer move to (350, 60), inside the target window. The drag therefore begins with
        // the button held over the target.
        ASSERT_TRUE(os::input_mouse_move_send({ 50, 50 }));
        ASSERT_TRUE(os::input_mouse_button_send(0, false));
        ASSERT_TRUE(os::input_mouse_move_send({ 350, 60 }));
        // Handles the messages queued so far, so that drag_run does not start with leftovers from
        // the setup.
        os::Message m;
        while (os::message_peek(m, {}, 0, 0, os::PM_REMOVE))
            os::message_dispatch(m);

        DragDataObject object;
        // Each path in the list ends with a zero and one more zero ends the list, which is why two
        // zeros follow the last path.
        String names(u"/music/a.flac");
        names.append_wide_char(0);
        // The length is given by hand and must match the text: "/music/b c.mp3" has 14 characters,
        // including the space.
        names.append_wide(u"/music/b c.mp3", 14);
        names.append_wide_char(0);
        names.append_wide_char(0);
        object.format_add(wnd::CLIPBOARD_HDROP, names, true);
        object.allowed_effects = os::DROPEFFECT_COPY | os::DROPEFFECT_MOVE;
        // A 2 by 1 image needs exactly two pixel values.
        object.image_size = Size { 2, 1 };
        object.image_pixels = { 0xFF0000, 0x00FF00 };
        EXPECT_TRUE(drag_run(object));
        // allowed_effects goes in as copy or move and comes back as the effect that was carried
        // out, here the copy written by drop.
        EXPECT_EQ(object.allowed_effects, os::DROPEFFECT_COPY);
        ASSERT_EQ(target.files.count(), 2);
        EXPECT_STREQ(target.files.at(0)->data(), "/music/a.flac");
        EXPECT_STREQ(target.files.at(1)->data(), "/music/b c.mp3");

        // An object that allows an effect but holds no format gives false.
        DragDataObject empty;
        empty.allowed_effects = os::DROPEFFECT_COPY;
        EXPECT_FALSE(drag_run(empty));
        os::window_system_stop();
    }

} // namespace

namespace {

    // A folder chooser stand-in: it records the selection it is asked for.
    struct ChooserLog {
        // Zero means that no selection has arrived yet. The check before the dialog is ready
        // depends on it.
        uint32_t message = 0;
        std::u16string wide;
        std::string narrow;
    } g_chooser;

    // Records a selection message and answers 1, and leaves everything else to the default
    // procedure. The text is copied at once, so the log does not depend on the sender's buffer.
    os::LResult chooser_procedure(
        os::WindowHandle window, uint32_t message, os::WParam wparam, os::LParam lparam)
    {
        if (message == FOLDER_BROWSE_SELECT || message == FOLDER_BROWSE_SELECT_WIDE) {
            g_chooser.message = message;
            // The message number alone tells whether lparam points to 16-bit or 8-bit text, so the
            // cast must follow it.
            if (message == FOLDER_BROWSE_SELECT_WIDE)
                g_chooser.wide = reinterpret_cast<const char16_t*>(lparam);
            else
                g_chooser.narrow = reinterpret_cast<const char*>(lparam);
            return 1;
        }
        return os::default_window_procedure(window, message, wparam, lparam);
    }

    TEST(FolderBrowse, TheReadyDialogShowsItsInstructionLosesItsHelpButtonAndSelectsTheFolder)
    {
        ASSERT_TRUE(os::window_system_start(os::BackendKind::Headless));
        os::WindowClass c;
        c.name = u"Chooser";
        c.procedure = chooser_procedure;
        ASSERT_TRUE(os::window_class_register(c));
        os::WindowCreate create;
        create.class_name = c.name;
        // The bits 0x2000 here and 0x400 in the extended style are set on purpose, so that their
        // removal can be seen once the dialog is ready.
        create.style = os::WS_POPUP | os::WS_CAPTION | 0x2000;
        create.ex_style = 0x400;
        create.size = { 300, 300 };
        const os::WindowHandle dialog = os::window_create(create);
        // The same record is reused for the child, so the extended style is cleared first. Class
        // and size carry over from the dialog.
        create.style = os::WS_CHILD;
        create.ex_style = 0;
        create.parent = dialog;
        create.child_id = 77;
        create.title = u"Choose a folder";
        const os::WindowHandle label = os::window_create(create);

        // Not ready yet: nothing happens.
        FolderBrowseRequest request;
        request.code_page = 1252;
        request.instruction = String("Choose a folder");
        request.initial_folder = String("/music/caf\xE9");
        EXPECT_EQ(folder_browse_callback(dialog, 2, 0, &request), 0);
        EXPECT_EQ(g_chooser.message, 0u);

        // Narrow texts: the instruction's own child gets it again in its code page; the narrow path goes.
        request.instruction = String("Choose a folder");
        EXPECT_EQ(folder_browse_callback(dialog, FOLDER_BROWSE_INITIALIZED, 0, &request), 0);
        EXPECT_EQ(g_chooser.message, FOLDER_BROWSE_SELECT);
        // The byte 0xE9 arrives unchanged: the narrow path is not converted on its way to the
        // dialog.
        EXPECT_EQ(g_chooser.narrow, "/music/caf\xE9");
        EXPECT_EQ(wnd::window_style_get(dialog) & 0x2000, 0u);
        EXPECT_EQ(wnd::window_exstyle_get(dialog) & 0x400, 0u);
        String shown;
        wnd::window_text_get(shown, label);
        EXPECT_STREQ(shown.data(), "Choose a folder");

        // UTF-16 texts: the wide selection, and the instruction is left alone.
        FolderBrowseRequest wide;
        wide.flags = FOLDER_BROWSE_WIDE;
        wide.code_page = 1252;
        wide.initial_folder = String(u"/music/\u00E9t\u00E9");
        EXPECT_EQ(folder_browse_callback(dialog, FOLDER_BROWSE_INITIALIZED, 0, &wide), 0);
        // The log is not cleared between the two calls, but the message number differs from the
        // narrow one, so a stale entry could not pass.
        EXPECT_EQ(g_chooser.message, FOLDER_BROWSE_SELECT_WIDE);
        EXPECT_EQ(g_chooser.wide, u"/music/\u00E9t\u00E9");
        os::window_system_stop();
    }

} // namespace

} // namespace drop_info_test
