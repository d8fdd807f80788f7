// Registered messages in one process on the headless backend: string messages inline up to 253
// characters and through a private file above, the file deleted by the receiver; forged atoms and paths
// refused and left alone; nothing left behind when a message cannot be posted; peer broadcasts of our own
// process ignored; broadcast codes passed on to child windows.

#include "framework/os/window/global_atoms.h"
#include "framework/os/window/message_registry.h"
#include "framework/os/window/private_file.h"
#include "framework/window/message_table.h"
#include "framework/window/registered_messages.h"
#include "tests/window/string_message_files.h"
#include "tests/window/window_fixture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace registered_messages_test {

namespace {

    // Keeps the texts as they arrive, bytes and 16-bit units apart, so a test can compare contents
    // and order. The counters show how often a notification came, which a flag could not.
    class TextWindow : public RecordingWindow {
    public:
        os::LResult string_message(os::WParam wparam, const String& text) override
        {
            received.emplace_back(text.data(), size_t(text.length()));
            last_wparam = wparam;
            return 1;
        }
        os::LResult string_message_wide(os::WParam wparam, const String& text) override
        {
            received_wide.emplace_back(text.data_wide(), size_t(text.length_wide()));
            last_wparam = wparam;
            return 1;
        }
        void peer_message_received() override { ++peer_messages; }
        void broadcast(os::WParam code, os::LParam argument) override
        {
            // Calls the handling of WindowBase itself, past the override that only records,
            // because it is what leads to interface_changed and passes the code on to child
            // windows.
            WindowBase::broadcast(code, argument);
        }
        void interface_changed() override { ++interface_changes; }

        std::vector<std::string> received;
        std::vector<std::u16string> received_wide;
        os::WParam last_wparam = 0;
        int peer_messages = 0;
        int interface_changes = 0;
    };

    // Runs until the queue is empty, including messages posted by the ones being handled. Sent
    // texts wait in the queue until this is called, which lets the tests look at the files in
    // between.
    void pump()
    {
        os::Message message;
        while (os::message_peek(message, {}, 0, 0, os::PM_REMOVE)) {
            os::message_translate(message);
            os::message_dispatch(message);
        }
    }

    String wide_text(const std::u16string& text)
    {
        String out;
        // The length is passed explicitly, so the text does not depend on a terminating zero.
        out.assign_wide_exact(text.data(), int32_t(text.size()));
        return out;
    }

} // namespace

class RegisteredMessagesTest : public FrameworkTest {
protected:
    void SetUp() override
    {
        // Has to come before the base class's SetUp: the folder must be this process's own before
        // the framework registers a message. If it could not be made, the test stops here.
        ASSERT_FALSE(private_runtime_folder_of_process().empty());
        FrameworkTest::SetUp();
    }
};

// 253 and 254 characters stand on either side of the limit. The file count is read between sending
// and pumping, since a file exists only from the send until the receiver has read it.
TEST_F(RegisteredMessagesTest, TextsUpTo253TravelInlineLongerOnesThroughAFileThatIsDeleted)
{
    TextWindow window;
    ASSERT_TRUE(window.open());
    int files_before = string_files_count();
    std::string inline_text(253, 'a');
    inline_text[0] = char(0xE9); // a 1252 character that is not ASCII
    std::string file_text(254, 'b');
    ASSERT_TRUE(string_message_send(window.handle_get(), 11, String(inline_text.c_str())));
    EXPECT_EQ(string_files_count(), files_before);
    ASSERT_TRUE(string_message_send(window.handle_get(), 12, String(file_text.c_str())));
    EXPECT_EQ(string_files_count(), files_before + 1);
    ASSERT_TRUE(string_message_send(window.handle_get(), 13, String("")));
    pump();
    // The text that went through a file keeps its place between the inline ones, and an empty text
    // arrives as an empty text rather than being dropped.
    EXPECT_EQ(window.received, (std::vector<std::string> { inline_text, file_text, "" }));
    EXPECT_EQ(window.last_wparam, 13u);
    EXPECT_EQ(string_files_count(), files_before);
    // Builds the name the inline text had as an atom: "!", then U+00E9 for the byte 0xE9, then 252
    // times a, 254 units in all. It must be gone once the message has been read.
    EXPECT_EQ(os::global_atom_find(u"!" + std::u16string(252, u'a').insert(0, 1, u'\u00E9')), 0);
}

// Global atoms compare names without regard to case, so "PLAY LIST" added while "Play List" is
// waiting would yield the first atom and its spelling. All three are therefore sent before the
// first is read.
TEST_F(RegisteredMessagesTest, TextsThatDifferOnlyInCaseArriveAsSent)
{
    TextWindow window;
    ASSERT_TRUE(window.open());
    int files_before = string_files_count();
    ASSERT_TRUE(string_message_send(window.handle_get(), 1, String("Play List")));
    ASSERT_TRUE(string_message_send(window.handle_get(), 2, String("PLAY LIST")));
    ASSERT_TRUE(string_message_send(window.handle_get(), 3, String("Play List")));
    pump();
    EXPECT_EQ(window.received, (std::vector<std::string> { "Play List", "PLAY LIST", "Play List" }));
    EXPECT_EQ(string_files_count(), files_before);
    // The lookup ignores case as well, so this one check covers both spellings.
    EXPECT_EQ(os::global_atom_find(u"!Play List"), 0);
}

// The first text takes three bytes a character in UTF-8, 759 in all, and still travels inline,
// because 253 counts 16-bit units. The second is one unit too long and needs a file.
TEST_F(RegisteredMessagesTest, WideTextsUseUnitsForTheLimit)
{
    TextWindow window;
    ASSERT_TRUE(window.open());
    std::u16string inline_text(253, u'\u4E2D');
    std::u16string file_text(254, u'\u00FC');
    int files_before = string_files_count();
    ASSERT_TRUE(string_message_send_wide(window.handle_get(), 1, wide_text(inline_text)));
    EXPECT_EQ(string_files_count(), files_before);
    ASSERT_TRUE(string_message_send_wide(window.handle_get(), 2, wide_text(file_text)));
    pump();
    EXPECT_EQ(window.received_wide, (std::vector<std::u16string> { inline_text, file_text }));
    EXPECT_EQ(string_files_count(), files_before);
}

TEST_F(RegisteredMessagesTest, ForgedAtomsAndPathsAreRefusedAndTheirFilesLeftAlone)
{
    TextWindow window;
    ASSERT_TRUE(window.open());
    // Registers the message numbers now, as no text is sent here through the function that would
    // otherwise need them.
    string_messages_register();
    std::string victim = std::string(getenv("HOME") ? getenv("HOME") : "/tmp") + "/victim.txt";
    ::close(::open(victim.c_str(), O_CREAT | O_WRONLY, 0600));
    // Begins like a genuine file, with the right folder and prefix, but has another slash further
    // on. A check of the beginning alone would accept it.
    std::string lookalike = os::private_runtime_folder() + "/" + STRING_MESSAGE_FILE_PREFIX + "../victim";
    // The first character of an atom's name tells the form of the message: "!" is an inline text,
    // ":" a path, and "?" belongs to neither.
    std::u16string names[] = {
        u":" + std::u16string(victim.begin(), victim.end()),
        u":" + std::u16string(lookalike.begin(), lookalike.end()),
        u"?unknown form",
    };
    for (const std::u16string& name : names) {
        uint16_t atom = os::global_atom_add(name);
        ASSERT_NE(atom, 0);
        os::message_post(window.handle_get(), string_message_get(), 0, atom);
    }
    // Atoms have 16 bits. Cut down to that, this value would become 0x2345, so the receiver has to
    // look at the whole lparam.
    os::message_post(window.handle_get(), string_message_get(), 0, 0x12345); // not an atom at all
    os::message_post(window.handle_get(), string_message_wide_get(), 0, 0xC123); // an atom nobody made
    pump();
    EXPECT_TRUE(window.received.empty());
    EXPECT_TRUE(window.received_wide.empty());
    EXPECT_EQ(access(victim.c_str(), F_OK), 0);
    for (const std::u16string& name : names)
        EXPECT_EQ(os::global_atom_find(name), 0); // read once, then deleted
    ::unlink(victim.c_str());
}

// The receiver normally deletes the atom or file. When posting fails there is none, so the sender
// has to clean up; the short text covers the atom and the 300 characters cover the file.
TEST_F(RegisteredMessagesTest, AMessageToAClosedWindowLeavesNothingBehind)
{
    os::WindowHandle gone {};
    {
        TextWindow window;
        ASSERT_TRUE(window.open());
        // Keeps the bare handle, which stays as a number after the block has destroyed its window.
        gone = window.handle_get();
    }
    int files_before = string_files_count();
    EXPECT_FALSE(string_message_send(gone, 0, String("short text")));
    EXPECT_FALSE(string_message_send(gone, 0, String(std::string(300, 'x').c_str())));
    EXPECT_FALSE(string_message_send({}, 0, String("to nobody")));
    EXPECT_EQ(os::global_atom_find(u"!short text"), 0);
    EXPECT_EQ(string_files_count(), files_before);
}

TEST_F(RegisteredMessagesTest, AWindowIgnoresThePeerBroadcastOfItsOwnProcess)
{
    TextWindow window;
    ASSERT_TRUE(window.open());
    uint32_t peer = window.own_message_register("Corvane Test Peer Kind");
    // Registered window messages are numbered from 0xC000 upwards, so a smaller value would mean
    // that registration failed.
    ASSERT_GE(peer, 0xC000u);
    window.peer_instances_notify();
    pump();
    EXPECT_EQ(window.peer_messages, 0);
    // The wparam names the sending process. The next number stands for a foreign sender, and no
    // process with it needs to exist.
    os::message_post(window.handle_get(), peer, os::WParam(getpid() + 1), 0);
    pump();
    EXPECT_EQ(window.peer_messages, 1);
}

// The receiver is a plain function without state of its own, so the codes it hears are collected
// here.
std::vector<uint32_t> g_received_codes;

bool record_code(uint32_t code, int64_t)
{
    g_received_codes.push_back(code);
    return true;
}

// The process's receiver sees each broadcast before the window that gets it.
TEST_F(RegisteredMessagesTest, BroadcastCodesReachTheWindowAndItsChildren)
{
    TextWindow parent;
    ASSERT_TRUE(parent.open());
    TextWindow child;
    WindowCreateOptions options;
    options.style = os::WS_CHILD | os::WS_VISIBLE;
    options.size = { 20, 20 };
    options.parent = parent.handle_get();
    ASSERT_TRUE(child.create(options));
    g_received_codes.clear();
    broadcast_receiver_set(record_code);
    // One post leads to two codes: the parent gets the replaced skin and hands its child an
    // interface refresh. The receiver hears both, in that order.
    ASSERT_TRUE(broadcast_post(BROADCAST_SKIN_REPLACED, 0));
    pump();
    // Removed before the checks, so that broadcasts of later tests do not reach it.
    broadcast_receiver_set(nullptr);
    EXPECT_EQ(parent.interface_changes, 1);
    EXPECT_EQ(child.interface_changes, 1); // passed on as an interface refresh
    EXPECT_EQ(
        g_received_codes, (std::vector<uint32_t> { BROADCAST_SKIN_REPLACED, BROADCAST_INTERFACE_REFRESH }));
}

TEST_F(RegisteredMessagesTest, EndIdleIsPostedToTheThread)
{
    // The message goes to the thread and has no window, so it is peeked and inspected here;
    // dispatching it would lead nowhere.
    idle_resume_post();
    os::Message message;
    ASSERT_TRUE(os::message_peek(message, {}, 0, 0, os::PM_REMOVE));
    EXPECT_EQ(message.message, end_idle_message_get());
    EXPECT_TRUE(os::is_null(message.window));
}

} // namespace registered_messages_test
