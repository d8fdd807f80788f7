// Command dispatch: WM_COMMAND through command_run, the framework's window commands as a table of
// ids and the operations they reach, the extra handlers and the interface command handler.

#include "framework/drawing/interface_settings.h"
#include "framework/persistence/settings_store.h"
#include "framework/window/command_dispatch.h"
#include "framework/window/keyboard.h"
#include "framework/window/message_table.h"
#include "tests/window/window_fixture.h"

#include <map>

namespace command_dispatch_test {

namespace {

    // The window stands in for a real one: its overrides do none of the work and only append a
    // phrase to log. A command sent as WM_COMMAND passes through command() to the framework's
    // table, and the operation it reaches shows up as text the tests compare in order. Phrases
    // with no override here, such as "close 0" or "end session", come from the base class.
    class CommandWindow : public RecordingWindow {
    public:
        // Every command goes down to the framework's table, as a derived window passes on what it does
        // not handle itself.
        bool command(int32_t id, os::LParam argument) override
        {
            // The result depends on the argument, so a test can follow a value both ways: 41 goes
            // in and 42 comes back as the message's result.
            if (id == 4711) {
                command_result_set(int32_t(argument) + 1);
                return true;
            }
            // Sets a result and then destroys the window, so this id may only be sent to a window
            // made with new. After the delete nothing touches a member; true is returned from the
            // stack alone.
            if (id == 4712) {
                command_result_set(9);
                delete this;
                return true;
            }
            return WindowBase::command(id, argument);
        }
        // Copies by length, so the text needs no terminating zero.
        void recent_item_open(const String& text) override
        {
            say("recent " + std::string(text.data(), size_t(text.length())));
        }
        void frame_repaint() override { say("frame repaint"); }
        void transparency_apply() override { say("transparency"); }
        void layout() override { say("layout"); }
        void layout_if_needed() override { say("layout if needed"); }
        void after_layout() override { say("after layout"); }
        void tray_minimize() override { say("tray"); }
        void image_print() override { say("print image"); }
        void above_all_apply() override { say("above all"); }
        bool focus_take() override { return say("focus take"); }
        void restore_and_activate() override { say("restore and activate"); }
        void client_size_refresh() override { say("client size refresh"); }
        void client_size_apply() override { say("client size apply"); }
        void position_restore_request() override { say("position restore"); }
        void activate_on_open() override { say("activate on open"); }
        void region_rebuild() override { say("region"); }
        void menu_bar_item_open(int32_t n) override { say("menu bar " + std::to_string(n)); }
        void fit_on_screen() override { say("fit"); }
        void refresh() override { say("refresh"); }
        void minimize(uint32_t flags) override { say("minimize " + std::to_string(flags)); }
        void maximize(uint32_t flags) override { say("maximize " + std::to_string(flags)); }
        void unmaximize(uint32_t flags) override { say("unmaximize " + std::to_string(flags)); }
        void unminimize(uint32_t flags) override { say("unminimize " + std::to_string(flags)); }
        // Only the sign of the step reaches the log, so the amount is not checked; a step of 0
        // would be logged as "shrink".
        void size_step(double fraction) override { say(fraction > 0 ? "enlarge" : "shrink"); }
        void image_to_clipboard(double) override { say("image"); }
        void capture_dialog_show() override { say("capture"); }
        void help_default_show() override { say("help"); }
        void peer_sync(bool, char) override { say("peers"); }
        int32_t cursor_update(os::Point) override
        {
            say("cursor");
            return 0;
        }
        bool nc_mouse_move(os::Point) override { return say("frame mouse"); }
        // Both numbers are logged apart, which lets a test check how a packed argument was split
        // into code and modifiers.
        bool function_key(int32_t code, uint32_t modifiers) override
        {
            return say("key " + std::to_string(code) + " " + std::to_string(modifiers));
        }

    private:
        // Returns true in every case, so that an override returning bool can log and report
        // success in one expression.
        bool say(std::string text)
        {
            log.push_back(std::move(text));
            return true;
        }
    };

    // The ids offered to extra_recorder, in order of arrival. It is global because the handler is
    // a plain function with no object to keep them in; tests clear it before the part they check.
    std::vector<int32_t> g_extra_ids;
    // Records the id before deciding, so refused ids are seen as well as the one it claims, 20001.
    bool extra_recorder(WindowBase*, int32_t id)
    {
        g_extra_ids.push_back(id);
        return id == 20001;
    }

    // A setting's value in this process only (neither stored nor announced).
    void setting_number_set(int32_t setting, double number)
    {
        Var value;
        value.set_double(number);
        setting_write(setting, value, SETTING_WRITE_NO_STORE | SETTING_WRITE_NO_ANNOUNCE);
    }

} // namespace

class CommandDispatch : public WindowLayerTest {
protected:
    void SetUp() override
    {
        WindowLayerTest::SetUp();
        // SetUp runs before each test, but the handler is added once for the whole process. The
        // tests expect lists that hold each id a single time.
        static bool added = false;
        if (!added)
            command_handler_add(extra_recorder);
        added = true;
        g_extra_ids.clear();
    }
    // Sends the command as a message instead of calling command(), so the dispatch around it is
    // tested too, and returns what the sender of a WM_COMMAND would get.
    static os::LResult send(CommandWindow& window, int32_t id, os::LParam argument = 0)
    {
        return os::message_send(window.handle_get(), os::WM_COMMAND, os::WParam(id), argument);
    }
};

TEST_F(CommandDispatch, TheFrameworkCommandsReachTheirOperations)
{
    // Each row holds the complete log expected for an id, in order: 11531 must tell the peers
    // before it lays out. An empty list still means the framework took the command, which the
    // check on g_extra_ids confirms. Related ids may differ in flags alone, as with maximize 32,
    // 34 and 36.
    struct Case {
        int32_t id;
        std::vector<std::string> heard;
    } const cases[] = {
        { 11000, {} },
        { 11508, {} },
        { 11011, { "frame repaint" } },
        { 11021, { "close 0" } },
        { 11022, { "close 0" } },
        { 11140, { "close 0" } },
        { 11079, { "peers" } },
        { 11085, { "transparency" } },
        { 11088, { "layout" } },
        { 11112, { "layout if needed" } },
        { 11113, {} },
        { 11133, { "maximize 32" } },
        { 11134, { "minimize 32" } },
        { 11135, { "tray" } },
        { 11136, { "unmaximize 32" } },
        { 11137, { "refresh" } },
        { 11139, { "print image" } },
        { 11177, { "above all", "peers" } },
        { 11188, { "unminimize 32" } },
        { 11199, { "enlarge" } },
        { 11201, { "shrink" } },
        { 11225, { "peers" } }, // not minimised: only the other copies hear of it
        { 11316, { "transients close" } },
        { 11371, { "capture" } },
        { 11377, { "help" } },
        { 11401, { "maximize 34" } },
        { 11402, { "maximize 36" } },
        { 11413, { "unminimize 1" } },
        { 11457, { "focus take" } },
        { 11458, { "restore and activate" } },
        { 11501, { "end session query", "end session" } },
        { 11512, { "cursor" } },
        { 11517, { "client size refresh" } },
        { 11523, { "position restore" } },
        { 11529, { "client size refresh", "peers" } },
        { 11531, { "peers", "layout" } },
        { 11532, { "after layout" } },
        { 11534, { "activate on open" } },
        { 11536, { "image" } },
        { 11540, { "client size apply" } },
        { 11542, { "frame mouse" } },
        { 11549, { "fit" } },
        { 11552, { "region" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        // A fresh window for each row keeps the state one command leaves behind out of the next
        // row.
        CommandWindow window;
        window.closes = false;
        ASSERT_TRUE(window.open());
        window.own_message_register("Command Dispatch Peers");
        // The whole log is compared below, so anything opening or registering put there has to go
        // first.
        window.log.clear();
        g_extra_ids.clear();
        EXPECT_EQ(send(window, c.id), 0);
        EXPECT_EQ(window.log, c.heard);
        EXPECT_TRUE(g_extra_ids.empty()); // none of these reaches the extra handlers
    }
}

TEST_F(CommandDispatch, ResultsArgumentsAndResultCodes)
{
    CommandWindow window;
    window.closes = false;
    ASSERT_TRUE(window.open());
    EXPECT_EQ(send(window, 4711, 41), 42);
    // The argument can still be read from the window after the command has returned.
    EXPECT_EQ(window.command_argument_get(), 41);
    EXPECT_EQ(send(window, 11021), 0);
    // The three closing commands all log "close 0"; the result code is what tells them apart.
    // 11021 leaves 1 and 11022 leaves 0.
    EXPECT_EQ(window.result_code_get(), 1);
    EXPECT_EQ(send(window, 11022), 0);
    EXPECT_EQ(window.result_code_get(), 0);
    // 5 is neither of the codes set above, so finding it again shows that 11140 leaves the code as
    // it was.
    window.result_code_set(5);
    EXPECT_EQ(send(window, 11140), 0);
    EXPECT_EQ(window.result_code_get(), 5);
    // The message's argument is handed on as the number of the menu bar item.
    EXPECT_EQ(send(window, 11419, 3), 0);
    EXPECT_EQ(window.log.back(), "menu bar 3");
    // A typed key: the code in the low 29 bits, the modifiers in the top 3.
    EXPECT_EQ(send(window, 11223, os::LParam((uint64_t(INPUT_SHIFT) << 29) | uint64_t(key_function(9)))), 0);
    // Modifiers of 1 were packed as 1 << 29, or 536870912, with the key code in the bits below;
    // both must come out unchanged.
    EXPECT_EQ(window.log.back(), "key " + std::to_string(key_function(9)) + " 1");
}

TEST_F(CommandDispatch, AHandlerThatDestroysItsWindowGivesZero)
{
    // Made with new because command 4712 deletes it. The pointer is dangling once send returns,
    // and deleting it here would be a second delete.
    auto* window = new CommandWindow;
    ASSERT_TRUE(window->open());
    // The handler set 9 before the delete, yet the sender gets 0: no result is taken from a window
    // that is gone.
    EXPECT_EQ(send(*window, 4712), 0);
}

TEST_F(CommandDispatch, RecentItemsAndIdsNoHandlerTakes)
{
    CommandWindow window;
    window.closes = false;
    ASSERT_TRUE(window.open());
    // Without recent items 11023 is a command like any other.
    EXPECT_EQ(send(window, 11023), 0);
    EXPECT_EQ(g_extra_ids, std::vector<int32_t> { 11023 });
    // Ids count up from 11023 as the position in this list: 11024 is position 1, b.qvp, while
    // 11025 would be position 2 of a list of two and so goes on to the extra handlers.
    window.recent_items_get() = { String("/music/a.qvp"), String("/music/b.qvp") };
    window.log.clear();
    g_extra_ids.clear();
    EXPECT_EQ(send(window, 11024), 0);
    EXPECT_EQ(window.log, (std::vector<std::string> { "recent /music/b.qvp" }));
    EXPECT_EQ(send(window, 11025), 0); // past the list
    EXPECT_EQ(g_extra_ids, std::vector<int32_t> { 11025 });
    // All four give 0 and log nothing, although extra_recorder claims 20001. The message's result
    // therefore does not say whether a handler took the id.
    for (int32_t id : { 1, 20001, 65535, 11559 }) {
        window.log.clear();
        EXPECT_EQ(send(window, id), 0);
        EXPECT_TRUE(window.log.empty());
    }
    // Calling the handlers directly shows the answer the message hides: true for 20001, which
    // extra_recorder claims, and false for 20002, which no handler takes.
    EXPECT_TRUE(extra_command_handlers_run(&window, 20001));
    EXPECT_FALSE(extra_command_handlers_run(&window, 20002));
}

TEST_F(CommandDispatch, InterfaceCommands)
{
    CommandWindow window;
    ASSERT_TRUE(window.open());
    // Without a window even an id from the range of setting toggles is refused.
    EXPECT_FALSE(interface_command_handle(nullptr, 14000));

    // 14000 + n toggles framework setting n.
    setting_number_set(25, 0);
    EXPECT_TRUE(interface_command_handle(&window, 14025));
    EXPECT_EQ(setting_get_double(25), 1);
    // The second call brings 1 back to 0, which shows a toggle and not a command that sets 1.
    EXPECT_TRUE(interface_command_handle(&window, 14025));
    EXPECT_EQ(setting_get_double(25), 0);
    // The range ends at setting 124: 14124 is taken and 14125 is not.
    EXPECT_TRUE(interface_command_handle(&window, 14124));
    EXPECT_FALSE(interface_command_handle(&window, 14125));

    // The interface size steps by half a point.
    setting_number_set(SETTING_CONTROL_FONT_SIZE, 10);
    EXPECT_TRUE(interface_command_handle(&window, 11121));
    // Halves are exact in a double, so 10 to 10.5 and back can be compared for equality.
    EXPECT_EQ(setting_get_double(SETTING_CONTROL_FONT_SIZE), 10.5);
    EXPECT_TRUE(interface_command_handle(&window, 11122));
    EXPECT_EQ(setting_get_double(SETTING_CONTROL_FONT_SIZE), 10);

    // A tool is opened by the layer that registered it; without one the id is not handled.
    static std::vector<int32_t> opened;
    EXPECT_FALSE(interface_command_handle(&window, 11155));
    interface_tool_opener_set(11155, [](WindowBase&) { opened.push_back(11155); });
    EXPECT_TRUE(interface_command_handle(&window, 11155));
    EXPECT_EQ(opened, std::vector<int32_t> { 11155 });
    // A null opener takes the registration out again, so later tests in the process do not find
    // it.
    interface_tool_opener_set(11155, nullptr);
    EXPECT_FALSE(interface_command_handle(&window, 11155));
    EXPECT_FALSE(interface_command_handle(&window, 13000)); // no stock skin
    EXPECT_FALSE(interface_command_handle(&window, 11500));

    // Through the window: the interface handler was added at start-up.
    window.log.clear();
    setting_number_set(3, 0);
    EXPECT_EQ(send(window, 14003), 0);
    // The message gives 0 either way, so the changed setting is the proof that the interface
    // handler ran.
    EXPECT_EQ(setting_get_double(3), 1);
}

TEST_F(CommandDispatch, TheFirstInstalledFont)
{
    // With none of the named faces installed, or no names at all, the answer is Arial.
    EXPECT_EQ(installed_font_first("No Such Face, Another Missing"), String("Arial"));
    EXPECT_EQ(installed_font_first(""), String("Arial"));
    // Names are tried from left to right with the spaces around them dropped. The expected answer
    // relies on DejaVu Sans being installed.
    EXPECT_EQ(installed_font_first(" No Such Face ,  DejaVu Sans  ,Liberation Sans"), String("DejaVu Sans"));
}

namespace {

    // Counts paints instead of drawing. Its command() goes straight to WindowBase, so the special
    // ids 4711 and 4712 of CommandWindow do not apply here.
    class PaintCountingWindow : public CommandWindow {
    public:
        int paints = 0;
        void paint(Canvas&, const Rect&) override { ++paints; }
        bool command(int32_t id, os::LParam argument) override { return WindowBase::command(id, argument); }
    };

    // Filled by the display callback, which captures nothing and so needs them outside the test.
    // Both start empty, so the caption check fails if the callback never ran.
    String g_shown_caption;
    String g_shown_text;

} // namespace

// The render-speed test paints the window a hundred times at once and reports the time and frame rate.
TEST_F(CommandDispatch, TheRenderSpeedTestPaintsAHundredTimesAndReportsTheRate)
{
    // Takes the place of the message box, so that no one has to answer it; 1 is handed back as the
    // answer.
    WindowBase::message_show_display_set([](WindowBase&, WindowBase::MessageKind kind, const String& caption,
                                             const String& text, uint32_t, uint32_t, bool wide) {
        EXPECT_EQ(kind, WindowBase::MESSAGE_OK);
        EXPECT_FALSE(wide);
        g_shown_caption = caption;
        g_shown_text = text;
        return 1;
    });
    PaintCountingWindow window;
    ASSERT_TRUE(window.open());
    send(window, COMMAND_RENDER_SPEED_TEST);
    // A lower bound, since the window may also be painted for other reasons, such as being opened.
    EXPECT_GE(window.paints, 100);
    EXPECT_STREQ(g_shown_caption.data(), "Render Speed");
    const std::string text(g_shown_text.data(), size_t(g_shown_text.length()));
    // rfind from position 0 matches at the start of the text only. The measured numbers differ
    // from run to run, so just the fixed wording is compared.
    EXPECT_EQ(text.rfind("Time to render window 100 times: ", 0), 0u) << text;
    EXPECT_NE(text.find("\r\n\r\nFrame rate: "), std::string::npos) << text;
    // The callback holds expectations of this test and must not stay in place for messages shown
    // by later ones.
    WindowBase::message_show_display_set(nullptr);
}

} // namespace command_dispatch_test
