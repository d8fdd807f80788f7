// Drop targets on the headless backend: registration, which window a drag reaches, the order of the
// calls, refusal and cancelling; the DROPFILES block and text/uri-list conversions.

#include "framework/os/window/drop.h"
#include "framework/os/window/window_system.h"

#include <gtest/gtest.h>
#include <string>

namespace drop_test {

using namespace os;

namespace {

    // Passes each message on unhandled, since the windows of these tests are here only to give a
    // drag something to land on.
    LResult plain_procedure(WindowHandle window, std::uint32_t message, WParam wparam, LParam lparam)
    {
        return default_window_procedure(window, message, wparam, lparam);
    }

    // Records every call as a line of text; accepts with `accept` (DROPEFFECT_NONE refuses).
    class RecordingTarget final : public DropTarget {
    public:
        explicit RecordingTarget(std::string name, std::uint32_t accept = DROPEFFECT_COPY)
            : m_name(std::move(name))
            , m_accept(accept)
        {
        }

        // Overwrites whatever effect was passed in with m_accept, without checking what the source
        // allows, so a test can make the target answer with an effect the source never offered.
        // The format count goes into the line, so a drag without data still leaves a visible
        // "formats 0".
        void drag_enter(const DropData& data, std::uint32_t, Point screen, std::uint32_t& effect) override
        {
            calls.push_back(m_name + " enter " + point_text(screen) + " formats "
                + std::to_string(data.formats().size()));
            effect = m_accept;
        }
        // The key state is written as a decimal number: MK_LBUTTON | MK_SHIFT is 1 | 4, so the
        // line ends in "keys 5".
        void drag_over(std::uint32_t key_state, Point screen, std::uint32_t& effect) override
        {
            calls.push_back(m_name + " over " + point_text(screen) + " keys " + std::to_string(key_state));
            effect = m_accept;
        }
        void drag_leave() override { calls.push_back(m_name + " leave"); }
        void drop(const DropData& data, std::uint32_t, Point screen, std::uint32_t& effect) override
        {
            calls.push_back(m_name + " drop " + point_text(screen));
            // A block that can't be parsed becomes an empty list, which a comparison with the
            // expected files then shows. Without CF_HDROP in the data, files keeps its earlier
            // value.
            if (std::optional<std::string> block = data.get(CF_HDROP))
                files = drop_files_to_file_list(*block).value_or(std::vector<std::u16string> {});
            effect = m_accept;
        }

        static std::string point_text(Point p) { return std::to_string(p.x) + "," + std::to_string(p.y); }

        // Shared by all targets, so calls to two of them land in one list and their relative order
        // can be compared. Being static it outlives a test, hence the clear in SetUp.
        inline static std::vector<std::string> calls;
        std::vector<std::u16string> files;

    private:
        std::string m_name;
        std::uint32_t m_accept;
    };

    class DropTest : public ::testing::Test {
    protected:
        void SetUp() override
        {
            RecordingTarget::calls.clear();
            ASSERT_TRUE(window_system_start(BackendKind::Headless));
            WindowClass c;
            c.name = u"Drop Window";
            c.procedure = plain_procedure;
            ASSERT_TRUE(window_class_register(c));
            // left spans x from 0 to 200 and right from 300 to 500, both with y from 0 to 200. The
            // gap between them belongs to neither, and tests use x = 250 as a point over no window
            // of theirs.
            left = open({ 0, 0 }, { 200, 200 }, {});
            right = open({ 300, 0 }, { 200, 200 }, {});
            // Opened after left, whose handle it needs as parent. As left sits at the screen
            // origin, child covers 10 to 60 on both axes in screen coordinates too.
            child = open({ 10, 10 }, { 50, 50 }, left);
        }
        void TearDown() override { window_system_stop(); }

        WindowHandle open(Point position, Size size, WindowHandle parent)
        {
            WindowCreate create;
            create.class_name = u"Drop Window";
            create.style = (is_null(parent) ? WS_POPUP : WS_CHILD) | WS_VISIBLE;
            create.position = position;
            create.size = size;
            create.parent = parent;
            return window_create(create);
        }

        WindowHandle left {}, right {}, child {};
    };

    TEST_F(DropTest, RegistrationIsOncePerWindow)
    {
        RecordingTarget target("t");
        EXPECT_EQ(drop_target_register(left, &target), DROP_S_OK);
        // Even the same target is refused a second time, and the refusal keeps the first
        // registration, which the revoke below still finds.
        EXPECT_EQ(drop_target_register(left, &target), DRAGDROP_E_ALREADYREGISTERED);
        // No window has this handle, and that gets an error of its own, distinct from a real
        // window without a target.
        EXPECT_EQ(drop_target_register(WindowHandle(12345), &target), DRAGDROP_E_INVALIDHWND);
        EXPECT_EQ(drop_target_revoke(left), DROP_S_OK);
        EXPECT_EQ(drop_target_revoke(left), DRAGDROP_E_NOTREGISTERED);
        EXPECT_EQ(drop_target_revoke(WindowHandle(12345)), DRAGDROP_E_INVALIDHWND);
    }

    TEST_F(DropTest, FilesDroppedOnAChildReachItsRegisteredParent)
    {
        RecordingTarget target("left");
        ASSERT_EQ(drop_target_register(left, &target), DROP_S_OK);
        std::vector<std::u16string> files { u"/music/A \u00e9t\u00e9.mp3", u"/music/\U0001F3B5.flac" };
        // All three points lie inside child, which has no target of its own, so the search has to
        // go up to left. The first point gives the enter, each later one an over, and the drop
        // comes at the last point.
        std::uint32_t effect = drop_simulate({ { 20, 20 }, { 30, 30 }, { 40, 45 } },
            { { CF_HDROP, file_list_to_drop_files(files) } }, MK_LBUTTON | MK_SHIFT,
            DROPEFFECT_COPY | DROPEFFECT_MOVE);
        EXPECT_EQ(effect, DROPEFFECT_COPY);
        std::vector<std::string> expected { "left enter 20,20 formats 1", "left over 30,30 keys 5",
            "left over 40,45 keys 5", "left drop 40,45" };
        EXPECT_EQ(RecordingTarget::calls, expected);
        EXPECT_EQ(target.files, files);
    }

    TEST_F(DropTest, MovingToAnotherWindowLeavesTheFirstAndEntersTheSecond)
    {
        RecordingTarget a("left"), b("right");
        ASSERT_EQ(drop_target_register(left, &a), DROP_S_OK);
        ASSERT_EQ(drop_target_register(right, &b), DROP_S_OK);
        // The length is given because the text holds zero bytes: "h" and the closing zero, two
        // bytes each. Without it the string would end after "h".
        std::uint32_t effect = drop_simulate({ { 100, 100 }, { 250, 100 }, { 350, 100 } },
            { { CF_UNICODETEXT, std::string("h\0\0\0", 4) } }, MK_LBUTTON, DROPEFFECT_COPY);
        EXPECT_EQ(effect, DROPEFFECT_COPY);
        // The leave comes at 250, in the gap, before anything else is entered. right is entered at
        // the last point and dropped on there with no over between.
        std::vector<std::string> expected { "left enter 100,100 formats 1", "left leave",
            "right enter 350,100 formats 1", "right drop 350,100" };
        EXPECT_EQ(RecordingTarget::calls, expected);
    }

    TEST_F(DropTest, ARefusingTargetIsLeftInsteadOfDroppedOn)
    {
        RecordingTarget target("left", DROPEFFECT_NONE);
        ASSERT_EQ(drop_target_register(left, &target), DROP_S_OK);
        // An empty item list still makes a drag: the target is entered and sees 0 formats.
        EXPECT_EQ(drop_simulate({ { 100, 100 } }, {}, MK_LBUTTON, DROPEFFECT_COPY), DROPEFFECT_NONE);
        std::vector<std::string> expected { "left enter 100,100 formats 0", "left leave" };
        EXPECT_EQ(RecordingTarget::calls, expected);
    }

    TEST_F(DropTest, AnEffectTheSourceDoesNotAllowCountsAsRefusal)
    {
        RecordingTarget target("left", DROPEFFECT_MOVE);
        ASSERT_EQ(drop_target_register(left, &target), DROP_S_OK);
        // The target answers MOVE (2) while the source allows only COPY (1). They share no bit, so
        // the result is NONE.
        EXPECT_EQ(drop_simulate({ { 100, 100 } }, {}, 0, DROPEFFECT_COPY), DROPEFFECT_NONE);
    }

    TEST_F(DropTest, ACancelledDragLeavesAndAWindowWithoutTargetGetsNothing)
    {
        RecordingTarget target("left");
        ASSERT_EQ(drop_target_register(left, &target), DROP_S_OK);
        // The final true cancels the drag. The target had accepted, so only the cancel turns the
        // drop into a leave.
        EXPECT_EQ(drop_simulate({ { 100, 100 } }, {}, 0, DROPEFFECT_COPY, true), DROPEFFECT_NONE);
        EXPECT_EQ(RecordingTarget::calls,
            (std::vector<std::string> { "left enter 100,100 formats 0", "left leave" }));
        // Emptied so that the check below sees the second drag alone.
        RecordingTarget::calls.clear();
        // This point is over right, which has no target here; left is registered but must not hear
        // of it.
        EXPECT_EQ(drop_simulate({ { 350, 100 } }, {}, 0, DROPEFFECT_COPY), DROPEFFECT_NONE);
        EXPECT_TRUE(RecordingTarget::calls.empty());
    }

    TEST_F(DropTest, RevokingDuringADragLeavesTheTarget)
    {
        // The target revokes itself when entered; the drop then reaches nobody.
        class Revoking final : public DropTarget {
        public:
            explicit Revoking(WindowHandle w)
                : window(w)
            {
            }
            void drag_enter(const DropData&, std::uint32_t, Point, std::uint32_t& effect) override
            {
                // Accepts before revoking, so a missing drop can't be put down to a refusal.
                effect = DROPEFFECT_COPY;
                drop_target_revoke(window);
            }
            void drag_over(std::uint32_t, Point, std::uint32_t&) override { ++calls; }
            void drag_leave() override { ++leaves; }
            void drop(const DropData&, std::uint32_t, Point, std::uint32_t&) override { ++calls; }
            WindowHandle window;
            // Counts overs and drops together, as neither may arrive once the target is revoked.
            int calls = 0;
            int leaves = 0;
        } target(left);
        ASSERT_EQ(drop_target_register(left, &target), DROP_S_OK);
        // The second point is still inside left and would bring an over if the registration had
        // lasted.
        EXPECT_EQ(drop_simulate({ { 100, 100 }, { 110, 100 } }, {}, 0, DROPEFFECT_COPY), DROPEFFECT_NONE);
        EXPECT_EQ(target.calls, 0);
        // Exactly one leave: the end of the drag must not send another.
        EXPECT_EQ(target.leaves, 1);
    }

    TEST(DropFiles, BlocksRoundTripAndBadBlocksAreRefused)
    {
        std::vector<std::u16string> files { u"/a", u"/b c/\u00fc" };
        std::string block = file_list_to_drop_files(files);
        // Fatal, because the lines below index into the block and cut it at 20 and 23 bytes.
        ASSERT_GT(block.size(), 20u);
        EXPECT_EQ(block[0], 20); // the names start at byte 20
        EXPECT_EQ(drop_files_to_file_list(block), files);

        // The header's last four bytes are zero, which marks names of one byte per character, so
        // byte E9 is read as U+00E9. The length is explicit because of the zeros inside.
        std::string narrow("\x14\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0/x\xe9\0/y\0\0", 27);
        EXPECT_EQ(drop_files_to_file_list(narrow), (std::vector<std::u16string> { u"/x\u00e9", u"/y" }));

        struct Row {
            const char* what;
            std::string block;
        };
        std::string bad_offset = block;
        // Only the low byte of the offset changes, from 20 to 240, far past the end of two short
        // names.
        bad_offset[0] = char(0xF0);
        std::string low_offset = block;
        // Offset 4 is within the block but would read header bytes as names.
        low_offset[0] = 4;
        const Row rows[] = {
            { "header only", block.substr(0, 20) },
            { "offset past the end", bad_offset },
            { "offset inside the header", low_offset },
            { "name without its zero", block.substr(0, 23) },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.what);
            EXPECT_FALSE(drop_files_to_file_list(row.block));
        }
    }

    TEST(UriList, LocalFilesAreDecodedAndEverythingElseIsLeftOut)
    {
        // Kept are an empty host, localhost, and the short form with an upper-case scheme and a
        // bare line feed. Left out are another host, another scheme, an escape that isn't hex, an
        // encoded zero byte, and %C3 alone, the first half of a two-byte UTF-8 character. The last
        // line has no line end and must still count.
        std::string list = "# a comment\r\n"
                           "file:///music/a%20b.mp3\r\n"
                           "file://localhost/music/%C3%A9.mp3\r\n"
                           "FILE:/short/form\n"
                           "file://otherhost/music/remote.mp3\r\n"
                           "http://example.org/x.mp3\r\n"
                           "file:///bad/%zz\r\n"
                           "file:///zero/%00byte\r\n"
                           "file:///broken/%C3\r\n"
                           "\r\n"
                           "file:///last/no-newline";
        // A bad line drops only itself: the path after the broken ones is still found, and the
        // order is that of the list.
        std::vector<std::u16string> expected { u"/music/a b.mp3", u"/music/\u00e9.mp3", u"/short/form",
            u"/last/no-newline" };
        EXPECT_EQ(uri_list_to_file_list(list), expected);
    }

    TEST(UriList, PathsRoundTripWithReservedBytesEncoded)
    {
        // The percent sign must itself be encoded, or decoding would take it for the start of an
        // escape; a bare # or ? would end the path of a URI.
        std::vector<std::u16string> files { u"/music/50% off #1?.mp3", u"/m\u00fcsic/\U0001F3B5 a\tb" };
        std::string list = file_list_to_uri_list(files);
        // Compares only the first line, up to its CR LF. The second path, with its non-ASCII
        // characters and tab, is covered by the round trip.
        EXPECT_EQ(list.substr(0, list.find("\r\n")), "file:///music/50%25%20off%20%231%3F.mp3");
        EXPECT_EQ(uri_list_to_file_list(list), files);
    }

} // namespace

} // namespace drop_test
