// Trees: adding by name and by path with the case rule and unique names, finding paths, deleting the
// current branch, selection with expansion, moving and alphabetizing, renaming in place with its
// refusals, the branch stream and the saved contents (cut-off and bad values), the layout's geometry
// and scrolling, painting on a memory canvas, keys, clicks, the context menu and statistics, and printing
// to a PDF file read back as text.

#include "framework/controls/balloon_request.h"
#include "framework/controls/dialog_hooks.h"
#include "framework/controls/editbox/editbox.h"
#include "framework/controls/editbox/tree_branch_editor.h"
#include "framework/controls/list/tree.h"
#include "framework/controls/message_window.h"
#include "framework/drawing/printing.h"
#include "framework/os/window/clock.h"
#include "framework/os/window/messages.h"
#include "framework/window/message_table.h"
#include "tests/controls/buttons_fixture.h"
#include "tests/os/pdf_text_support.h"

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <unistd.h>

namespace tree_test {

namespace {

    using Lines = std::vector<std::string>;

    // Short form for the UTF-16 literals that the tests pass as names and paths.
    String w(const char16_t* text)
    {
        return String(text);
    }

    // Keeps the low byte of each UTF-16 unit, so ASCII names come through unchanged. Other
    // characters fold together: U+0141 would come out as 'A' (0x41). Compare narrowed text with
    // narrowed text only, and keep the names used in these tests ASCII.
    std::string narrow(const String& wide)
    {
        std::string out;
        for (int32_t i = 0; i < wide.length_wide(); ++i)
            out += char(wide.data_wide()[i]);
        return out;
    }

    // Window that the tree reports to. It writes the tree's callbacks into the fixture's journal
    // as text lines, so a test can check both what was reported and in which order.
    class TreeHost : public HostWindow {
    public:
        // The base class and m_log share the one journal, and m_log is a reference, so the journal
        // must outlive this window.
        explicit TreeHost(Journal& journal)
            : HostWindow(journal)
            , m_log(journal)
        {
        }
        // The tree hands over the path with one leading backslash: deleting P\a logs "deleted
        // \P\a".
        void tree_branch_deleted(Control*, const String& path) override
        {
            m_log.add("deleted " + narrow(path));
        }
        bool tree_event_notify(Control*, int32_t event, void*, uint32_t) override
        {
            m_log.add("event " + std::to_string(event));
            return false;
        }
        // Empty on purpose: focus changes add no lines to the journal, so a log holds only
        // deletions, events and whatever the base window writes for its other callbacks.
        void control_focus_changing(Control*, bool) override { }
        void control_focus_changed(Control*, bool) override { }

    private:
        Journal& m_log;
    };

    // Fixed font metrics: a line of 16 pixels and labels 8 pixels per character.
    class FixedTree : public TreeControl {
    public:
        int32_t font_line_height_get(Canvas&) override { return 16; }
        // With 8 pixels a character a label's width can be worked out by hand: "short" takes 40
        // pixels. Tests that depend on a label being cut off rely on this and not on an installed
        // font.
        int32_t label_width_get(Canvas&, const TreeControlBranch& branch) override
        {
            return 8 * branch_label_get(&branch).length_wide();
        }
    };

    // Message windows shown so far, as "title: text". It is a global because message_answer is a
    // free function without access to the fixture; SetUp empties it for each test.
    std::vector<std::string> g_messages;

    // Returns a copy of the bytes with the one at index `at` replaced; the source stays as it was,
    // so calls can be nested to change several bytes. The copy is made by length, which keeps zero
    // bytes inside the stream. The index must lie within the bytes, since it is not checked.
    String patched(const String& bytes, int32_t at, char value)
    {
        std::string copy(bytes.data(), size_t(bytes.length()));
        copy[size_t(at)] = value;
        String out;
        out.assign_bytes(copy.data(), int32_t(copy.size()));
        return out;
    }

    // Hook that runs when a message window is shown. It records the title and text, then posts the
    // command of the first answer, so no test depends on someone pressing a button.
    void message_answer(MessageWindow& window)
    {
        g_messages.push_back(
            std::string(window.title_get().data()) + ": " + window.message_pane().text_get().data());
        window.command_post(COMMAND_MESSAGE_ANSWER_FIRST, 0);
    }

    class TreeTest : public FrameworkTest {
    protected:
        // The window must be open before the tree is put on it. The journal is emptied last, so
        // lines written while the window opened do not show up in a test's log.
        void SetUp() override
        {
            FrameworkTest::SetUp();
            window = std::make_unique<TreeHost>(journal);
            ASSERT_TRUE(window->open_visible());
            tree.window_set(window.get());
            tree.shown_set(true);
            // Rectangles include their right and bottom edges: 0 to 199 by 0 to 299 is 200 by 300
            // pixels, the size of the canvas in the painting test.
            tree.rect_set(Rect(0, 0, 199, 299));
            g_messages.clear();
            message_window_shown_hook_set(message_answer);
            journal.lines.clear();
        }
        void TearDown() override
        {
            // The hook is global, so it is taken off here; otherwise it would still answer message
            // windows in later tests of the same program.
            message_window_shown_hook_set(nullptr);
            window.reset();
            FrameworkTest::TearDown();
        }
        // Adds one branch per backslash-separated name and reuses the levels that exist already:
        // "A\B\C" followed by "A\D" leaves a single A with the children B and D.
        TreeControlBranch* add(const char* path)
        {
            return tree.branch_add_narrow(path, nullptr, tree_add::PATH);
        }
        // The names of the shown branches in display order, children indented by a dot per level.
        std::string shown()
        {
            // The chain of shown branches comes from the layout, so the layout is brought up to
            // date before the walk. NO_SCROLL lets a test call this without moving the view it is
            // checking.
            tree.layout_make_valid(nullptr, tree_select::NO_SCROLL);
            std::string out;
            // Depth counts from 0 for a main branch, so an opened A\B\C next to D reads
            // "A,.B,..C,D".
            for (TreeControlBranch* b = tree.shown_first_get(); b; b = b->next_shown)
                out += (out.empty() ? "" : ",") + std::string(size_t(b->depth), '.') + narrow(b->name);
            return out;
        }
        // Path of the current branch without a leading backslash, or "-" when no branch is
        // current.
        std::string current()
        {
            return tree.current_get() ? narrow(tree.branch_path_get(tree.current_get(), 0)) : "-";
        }
        // Hands over the lines and empties the journal, so the next call sees only what was logged
        // in between.
        Lines take()
        {
            Lines out = journal.lines;
            journal.lines.clear();
            return out;
        }

        // Declared before the window because the window keeps a reference to it; members are
        // destroyed in reverse order.
        Journal journal;
        std::unique_ptr<TreeHost> window;
        FixedTree tree;
    };

    TEST_F(TreeTest, AddingByNameFollowsTheCaseRule)
    {
        struct Case {
            bool case_sensitive;
            uint32_t flags;
            const char* result; // name of the answer, or "-" for none
            int32_t count;
        };
        // With names that ignore case, "Alpha" meets "alpha": no flag returns the existing branch,
        // UNIQUE adds a second one with a number appended, and NEW_ONLY returns null and adds
        // nothing. Once case counts, "Alpha" is simply another name, so the parent ends up with
        // two children.
        for (const Case& c :
            std::vector<Case> { { false, 0, "alpha", 1 }, { false, tree_add::UNIQUE, "Alpha1", 2 },
                { false, tree_add::NEW_ONLY, "-", 1 }, { true, 0, "Alpha", 2 } }) {
            tree.clear();
            tree.options_set(tree_option::CASE_SENSITIVE, c.case_sensitive);
            TreeControlBranch* parent = tree.branch_add(w(u"parent"), nullptr, 0);
            tree.branch_add(w(u"alpha"), parent, 0);
            TreeControlBranch* got = tree.branch_add(w(u"Alpha"), parent, c.flags);
            EXPECT_EQ(got ? narrow(got->name) : "-", c.result) << c.flags << " case " << c.case_sensitive;
            EXPECT_EQ(tree.children_count(parent), c.count);
            if (got) {
                EXPECT_EQ(got->parent, parent);
            }
        }
        // A raised number keeps its digits; control characters and illegal characters become spaces.
        TreeControlBranch* a = tree.branch_add(w(u"n09"), nullptr, 0);
        EXPECT_EQ(narrow(tree.branch_add(w(u"n09"), nullptr, tree_add::UNIQUE)->name), "n10");
        EXPECT_NE(a, nullptr);
        tree.illegal_chars_set("*");
        EXPECT_EQ(narrow(tree.branch_add(w(u"a\tb*c"), nullptr, 0)->name), "a b c");
    }

    TEST_F(TreeTest, PathsAreFoundFromTheMainBranchesOrTheCurrentOne)
    {
        add("A\\B\\C");
        add("A\\D");
        add("B");
        struct Case {
            const char* path;
            uint32_t flags;
            const char* found;
        };
        // A becomes the current branch so that the FROM_CURRENT rows have a starting point.
        tree.branch_select(tree.branch_find(w(u"A"), 0), 0, 0);
        // The name B exists twice, as a main branch and as a child of A, which shows where a
        // search starts. Plain "B" finds the main branch, and FROM_CURRENT finds A\B. A leading
        // backslash leads back to the main branches even with FROM_CURRENT. One or two leading
        // backslashes and a trailing one do not change the match, while an empty path or a lone
        // backslash finds nothing.
        for (const Case& c : std::vector<Case> { { "A\\B\\C", 0, "A\\B\\C" }, { "\\A\\B", 0, "A\\B" },
                 { "\\\\A\\B\\C", 0, "A\\B\\C" }, { "A\\B\\", 0, "A\\B" }, { "B", 0, "B" },
                 { "B", tree_select::FROM_CURRENT, "A\\B" }, { "\\B", tree_select::FROM_CURRENT, "B" },
                 { "a\\d", 0, "A\\D" }, { "A\\X", 0, "-" }, { "", 0, "-" }, { "\\", 0, "-" } }) {
            String wide;
            for (const char* p = c.path; *p; ++p)
                wide.append_wide_char(char16_t(*p));
            TreeControlBranch* found = tree.branch_find(wide, c.flags);
            EXPECT_EQ(found ? narrow(tree.branch_path_get(found, 0)) : "-", c.found) << c.path;
        }
        TreeControlBranch* c = tree.branch_find(w(u"A\\B\\C"), 0);
        // The second argument matches the number of leading backslashes: 0, 1 or 2. The form with
        // two must be accepted by branch_find again, which the round trip below checks.
        EXPECT_EQ(narrow(tree.branch_path_get(c, 1)), "\\A\\B\\C");
        EXPECT_EQ(narrow(tree.branch_path_get(c, 2)), "\\\\A\\B\\C");
        EXPECT_EQ(tree.branch_find(tree.branch_path_get(c, 2), 0), c);
        // Five branches: A, A\B, A\B\C, A\D and the main branch B.
        EXPECT_EQ(tree.descendants_count(nullptr), 5);
        EXPECT_TRUE(TreeControl::contains(tree.branch_find(w(u"A"), 0), c));
        EXPECT_EQ(TreeControl::top_ancestor(c), tree.branch_find(w(u"A"), 0));
    }

    TEST_F(TreeTest, DeletingTheCurrentBranchSelectsASiblingOrTheParent)
    {
        struct Case {
            const char* deleted;
            const char* current;
        };
        // The next sibling becomes current, or the previous one when the last is deleted (P\c
        // gives P\b), or the parent when no sibling is left (Q\only gives Q). Main branches follow
        // the same sibling rule: P gives Q, and Q gives P.
        for (const Case& c : std::vector<Case> {
                 { "P\\a", "P\\b" }, { "P\\c", "P\\b" }, { "Q\\only", "Q" }, { "P", "Q" }, { "Q", "P" } }) {
            tree.clear();
            add("P\\a");
            add("P\\b");
            add("P\\c");
            add("Q\\only");
            String wide;
            for (const char* p = c.deleted; *p; ++p)
                wide.append_wide_char(char16_t(*p));
            TreeControlBranch* branch = tree.branch_find(wide, 0);
            ASSERT_TRUE(tree.branch_select(branch, 0, 0));
            // Drops what the selection itself logged, so the log read below belongs to the
            // deletion alone.
            take();
            EXPECT_TRUE(tree.branch_delete(branch));
            EXPECT_EQ(current(), c.current) << "deleting " << c.deleted;
            const Lines log = take();
            ASSERT_FALSE(log.empty());
            // The window hears of the deletion last, after anything logged while the selection
            // moved. The path is still the full one, although the branch is going away.
            EXPECT_EQ(log.back(), "deleted \\" + std::string(c.deleted));
        }
        // Deleting a branch whose descendant is current moves the selection out of the subtree.
        tree.clear();
        add("R\\x\\y");
        add("S");
        tree.branch_select(tree.branch_find(w(u"R\\x\\y"), 0), 0, 0);
        // The current branch lies two levels below R. Its parent x goes away too, so the selection
        // has to leave the whole subtree and lands on S, the sibling of R.
        tree.branch_delete(tree.branch_find(w(u"R"), 0));
        EXPECT_EQ(current(), "S");
        EXPECT_EQ(tree.descendants_count(nullptr), 1);
    }

    TEST_F(TreeTest, SelectionExpandsTheAncestorsOfACollapsedTree)
    {
        tree.collapsable_set(true);
        add("A\\B\\C");
        add("D");
        EXPECT_EQ(shown(), "A,D");
        // Selecting a branch inside collapsed ones opens each ancestor, here A and then B, as a
        // current branch has to be visible.
        EXPECT_TRUE(tree.branch_select_path(w(u"A\\B\\C"), 0, 0));
        EXPECT_EQ(shown(), "A,.B,..C,D");
        EXPECT_EQ(current(), "A\\B\\C");
        // A path that is not found returns false, and CLEAR_ON_MISS also drops the earlier
        // selection instead of leaving A\B\C current.
        EXPECT_FALSE(tree.branch_select_path(w(u"A\\X"), tree_select::CLEAR_ON_MISS, 0));
        EXPECT_EQ(current(), "-");
        // Auto-collapse folds the branches left behind.
        tree.auto_collapse_set(true);
        // Selecting C opens A and B; moving on to D then leaves that part of the tree, and A is
        // folded again without any call to expand_toggle.
        tree.branch_select(tree.branch_find(w(u"A\\B\\C"), 0), 0, 0);
        tree.branch_select(tree.branch_find(w(u"D"), 0), 0, 0);
        EXPECT_EQ(shown(), "A,D");
        // A fixed branch cannot be expanded by the user.
        TreeControlBranch* a = tree.branch_find(w(u"A"), 0);
        a->flags |= tree_branch::FIXED;
        EXPECT_FALSE(tree.expand_toggle(a));
        EXPECT_FALSE(tree.expand_toggle(tree.branch_find(w(u"D"), 0))) << "no children";
    }

    TEST_F(TreeTest, MovingAndAlphabetizing)
    {
        add("c");
        add("A");
        add("b");
        tree.options_set(tree_option::USER_MOVES_MAIN, true);
        TreeControlBranch* b = tree.branch_find(w(u"b"), 0);
        // The stored order is c, A, b; moving b up swaps it with its neighbour A and gives c, b,
        // A.
        EXPECT_TRUE(tree.branch_move_up(b));
        EXPECT_EQ(shown(), "c,b,A");
        EXPECT_FALSE(tree.branch_move_down(tree.branch_find(w(u"A"), 0))) << "already last";
        tree.alphabetize_main_set(true);
        EXPECT_EQ(shown(), "A,b,c") << "only the display is sorted";
        // The table of main branches still starts with c, so switching the sorting on has not
        // disturbed the order that the user made.
        EXPECT_EQ(narrow(tree.main_branches_get().first_bucket()->value.name), "c");
        EXPECT_FALSE(tree.branch_move_up(tree.branch_find(w(u"b"), 0)))
            << "alphabetized siblings do not move";
    }

    TEST_F(TreeTest, RenamingRefusesClashesAndIllegalCharacters)
    {
        add("p\\one");
        add("p\\two");
        tree.options_set(tree_option::USER_RENAMES_DEEPER, true);
        tree.illegal_chars_set("/");
        TreeControlBranch* one = tree.branch_find(w(u"p\\one"), 0);
        struct Case {
            const char16_t* text;
            bool case_sensitive;
            bool ended;
            const char* message;
            const char* name_after;
        };
        // Each row starts from the branch named "one". Confirming the same text ends the rename
        // silently. While names ignore case, a change of case alone counts as a clash with the
        // branch's own name; with CASE_SENSITIVE it goes through. The number in the illegal
        // character message is the character's code, 47 for '/'.
        const std::vector<Case> cases = {
            { u"one", false, true, "", "one" },
            { u"One", false, false, "Already Exists: There is already a branch named 'One'.", "one" },
            { u"TWO", false, false, "Already Exists: There is already a branch named 'TWO'.", "one" },
            { u"a/b", false, false, "Illegal Character: A branch name cannot contain the character '/' (47).",
                "one" },
            { u"One", true, true, "", "One" },
        };
        for (const Case& c : cases) {
            tree.options_set(tree_option::CASE_SENSITIVE, c.case_sensitive);
            g_messages.clear();
            ASSERT_TRUE(tree.rename_begin(one, 0));
            ASSERT_NE(tree.editor_get(), nullptr);
            tree.editor_get()->text_set_wide(c.text);
            // false asks to keep the typed text and returns whether the rename ended; true gives
            // the rename up.
            EXPECT_EQ(tree.rename_end(false), c.ended) << narrow(w(c.text));
            EXPECT_EQ(g_messages.empty() ? "" : g_messages[0], c.message);
            EXPECT_EQ(tree.renaming_is(), !c.ended);
            // A refused name leaves the editor open, so the rename is given up here; otherwise the
            // next row would begin while this one is still running.
            if (tree.renaming_is())
                tree.rename_end(true);
            // The branch is fetched again from the tree because the test does not assume that the
            // old pointer is still the branch after a rename. The checks below and the next row
            // use the fresh one.
            one = tree.current_get();
            ASSERT_NE(one, nullptr);
            EXPECT_EQ(narrow(one->name), c.name_after);
            EXPECT_EQ(one->parent, tree.branch_find(w(u"p"), 0));
        }
        // A renamed branch with children keeps them, and they find it as their parent.
        tree.branch_add(w(u"kid"), one, 0);
        ASSERT_TRUE(tree.rename_begin(one, 0));
        tree.editor_get()->text_set_wide(u"three");
        EXPECT_TRUE(tree.rename_end(false));
        // Found by the new path, the child must also point to the branch that now bears the name.
        // A parent pointer left on the branch from before the rename would fail here.
        TreeControlBranch* kid = tree.branch_find(w(u"p\\three\\kid"), 0);
        ASSERT_NE(kid, nullptr);
        EXPECT_EQ(kid->parent, tree.branch_find(w(u"p\\three"), 0));
    }

    // The rename's editor is the branch editor: a drop-down without the editbox's tools; when the focus
    // goes to another control the rename ends with the typed name.
    TEST_F(TreeTest, BranchEditorHasNoToolsAndLosingTheFocusEndsTheRename)
    {
        add("p\\one");
        TreeControlBranch* one = tree.branch_find(w(u"p\\one"), 0);
        ASSERT_TRUE(tree.rename_begin(one, 0));
        // The tree hands out its editor as a more general type, so the cast shows which kind was
        // really made; null would mean another editor.
        auto* editor = dynamic_cast<TreeBranchEditor*>(tree.editor_get());
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->type_get(), CONTROL_TYPE_COMBOBOX);
        EXPECT_FALSE(editor->calculator_show());
        EXPECT_FALSE(editor->calendar_show());
        EXPECT_FALSE(editor->character_map_show());
        EXPECT_FALSE(editor->statistics_menu_show());
        EXPECT_TRUE(editor->edit_flags2 & editbox_flags2::NO_SEARCH);
        EXPECT_TRUE(editor->edit_flags2 & editbox_flags2::NO_SPELL_CHECK);
        EXPECT_FALSE(editor->edit_flags2 & editbox_flags2::CALENDAR_OFFER);
        editor->text_set_wide(u"fresh");
        // A second control on the same window, there only to take the focus away from the rename's
        // editor.
        EditboxControl other;
        other.window_set(window.get());
        other.shown_set(true);
        other.focus_set(true, true);
        EXPECT_FALSE(tree.renaming_is());
        EXPECT_NE(tree.branch_find(w(u"p\\fresh"), 0), nullptr);
        // The editbox is a local and is destroyed before the window, so it is taken off the window
        // first.
        other.window_set(nullptr);
    }

    TEST_F(TreeTest, NewBranchesAreRenamedOrTakenAwayAgain)
    {
        tree.options_set(tree_option::USER_ADDS_MAIN | tree_option::USER_ADDS_CHILDREN, true);
        // Without a parent the new branch becomes a main branch, and its rename starts at once.
        // The tree's own key_down receives Escape and Enter while the editor is open.
        EXPECT_TRUE(tree.branch_new(nullptr, nullptr, 0));
        EXPECT_TRUE(tree.renaming_is());
        EXPECT_TRUE(tree.key_down(KEY_ESCAPE, 0));
        EXPECT_EQ(tree.descendants_count(nullptr), 0) << "a cancelled new branch goes away";
        EXPECT_TRUE(tree.branch_new(nullptr, nullptr, 0));
        tree.editor_get()->text_set_wide(u"made");
        EXPECT_TRUE(tree.key_down(KEY_ENTER, 0));
        EXPECT_EQ(shown(), "made");
        tree.options_set(tree_option::USER_ADDS_CHILDREN, false);
        EXPECT_FALSE(tree.branch_new(tree.current_get(), nullptr, 0)) << "adding children is not allowed";
    }

    TEST_F(TreeTest, BranchStreamsRoundTripAndStopAtDamage)
    {
        add("A\\B\\C");
        add("A\\D");
        TreeControlBranch* a = tree.branch_find(w(u"A"), 0);
        // Set directly on the branch, so the stream has a branch with data next to others without
        // any.
        tree.branch_find(w(u"A\\D"), 0)->data = String("payload");
        a->flags |= tree_branch::ALPHABETIZED;
        // The stream holds the branch and everything below it, here the four branches A, B, C and
        // D. It is plain bytes and does not depend on the tree it came from.
        const String stream = tree.branch_stream_get(a);
        FixedTree other;
        TreeControlBranch* out = nullptr;
        EXPECT_TRUE(other.stream_insert(nullptr, stream, 0, &out));
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(narrow(out->name), "A");
        EXPECT_EQ(other.descendants_count(nullptr), 4);
        EXPECT_STREQ(other.branch_find(w(u"A\\D"), 0)->data.data(), "payload");
        EXPECT_TRUE(other.branch_find(w(u"A"), 0)->flags & tree_branch::ALPHABETIZED);
        // A second paste of the same stream makes the name unique (paste flags 1).
        EXPECT_TRUE(other.stream_insert(nullptr, stream, TREE_INSERT_EMPTY, &out));
        EXPECT_EQ(narrow(out->name), "A1");
        // TREE_INSERT_EMPTY brings over the names and the nesting but not the data: A1\D exists,
        // and its "payload" is gone.
        EXPECT_EQ(other.branch_find(w(u"A1\\D"), 0)->data.length(), 0) << "an empty structure";
        // Enciphered names read back.
        tree.options_set(tree_option::ENCIPHERED_NAMES, true);
        const String enciphered = tree.branch_stream_get(a);
        EXPECT_EQ(
            std::string(enciphered.data(), size_t(enciphered.length())).find("B\0", 0), std::string::npos);
        FixedTree third;
        // The option is set on the writing tree only; the reading tree gets the names right
        // without it.
        EXPECT_TRUE(third.stream_insert(nullptr, enciphered, 0, nullptr));
        EXPECT_NE(third.branch_find(w(u"A\\B\\C"), 0), nullptr);
        // Cut-off streams keep the branches read before the cut; bad magic or counts read nothing.
        for (int32_t cut = 8; cut < stream.length(); ++cut) {
            FixedTree damaged;
            String part;
            part.assign_bytes(stream.data(), cut);
            EXPECT_FALSE(damaged.stream_insert(nullptr, part, 0, nullptr)) << cut;
            EXPECT_LE(damaged.descendants_count(nullptr), 4);
        }
        // Flipping the lowest bit changes the first byte whatever its value is, so the stream can
        // no longer begin as it should.
        const String bad = patched(stream, 0, char(stream.data()[0] ^ 1));
        FixedTree refused;
        EXPECT_FALSE(refused.stream_insert(nullptr, bad, 0, nullptr));
        EXPECT_EQ(refused.descendants_count(nullptr), 0);
        // Byte 4 becomes 0 and byte 6 becomes 0x10. Read as a 32-bit number with the low byte
        // first, that is 0x100000, or 1048576, well over the limit. The reader has to refuse
        // before it trusts such a count.
        const String many = patched(patched(stream, 4, 0), 6, 0x10);
        EXPECT_FALSE(refused.stream_insert(nullptr, many, 0, nullptr)) << "a count above 100000";
    }

    TEST_F(TreeTest, SavedContentsClearOrWarn)
    {
        add("A\\B");
        add("C");
        tree.alphabetize_main_set(true);
        Var saved;
        // The saved value carries the settings along with the branches: the copy below takes over
        // the alphabetical display without being told.
        tree.value_get(saved);
        const String bytes = saved.to_string();
        FixedTree copy;
        copy.window_set(window.get());
        EXPECT_TRUE(copy.value_set(saved));
        EXPECT_EQ(copy.descendants_count(nullptr), 3);
        EXPECT_TRUE(copy.alphabetize_main_get());
        // Eleven bytes: cleared, no message.
        String short_value;
        // A value too short to hold a header counts as empty and not as damaged: the tree is
        // cleared and the call succeeds.
        short_value.assign_bytes(bytes.data(), 11);
        EXPECT_TRUE(copy.contents_set(short_value, true));
        EXPECT_EQ(copy.descendants_count(nullptr), 0);
        EXPECT_TRUE(g_messages.empty());
        // A good header and a cut-off record: the warning, and the branches before the cut.
        String cut;
        // The six missing bytes belong to the last record, the one for C. The copy was emptied
        // just before, so the three branches counted below all come from this cut value.
        cut.assign_bytes(bytes.data(), bytes.length() - 6);
        EXPECT_FALSE(copy.contents_set(cut, true));
        // The second argument of contents_set allowed the message; the hook recorded it and
        // answered it.
        EXPECT_EQ(
            g_messages, Lines { "Warning: A corruption was detected.  The tree may have been cut off." });
        EXPECT_EQ(copy.descendants_count(nullptr), 3) << "C was added when its name was read";
        // A header size beyond the value clears.
        const String big = patched(bytes, 8, 0x7F);
        EXPECT_TRUE(copy.contents_set(big, true));
        EXPECT_EQ(copy.descendants_count(nullptr), 0);
    }

    TEST_F(TreeTest, LayoutGeometry)
    {
        tree.collapsable_set(true);
        add("A\\B");
        add("C");
        tree.layout_make_valid(nullptr, 0);
        // Text height 16: furler 16 less 1 (16 - line width 1 is odd), inset 2; level width 16 x 0.67.
        EXPECT_EQ(tree.text_height_get(), 16);
        EXPECT_EQ(tree.furler_size_get(), 15);
        EXPECT_EQ(tree.furler_inset_get(), 2);
        // 16 x 0.67 is 10.72, rounded to 11; the check on the indent of B below expects the same
        // 11 pixels.
        EXPECT_EQ(tree.level_width_get(), 11);
        TreeControlBranch* a = tree.branch_find(w(u"A"), 0);
        TreeControlBranch* c = tree.branch_find(w(u"C"), 0);
        EXPECT_EQ(a->box.top + a->row_height, c->box.top) << "B is collapsed";
        tree.expand_toggle(a);
        tree.layout_make_valid(nullptr, 0);
        TreeControlBranch* b = tree.branch_find(w(u"A\\B"), 0);
        EXPECT_EQ(b->box.left - a->box.left, 11);
        EXPECT_EQ(c->box.top, b->box.top + b->row_height);
        // B is the only row below A, so the height of A's offspring equals that one row. C starts
        // right after it.
        EXPECT_EQ(a->offspring_height, b->row_height);
        EXPECT_EQ(tree.shown_count_get(), 3);
        EXPECT_EQ(tree.shown_order_compare(a, c), -1);
        EXPECT_EQ(tree.shown_order_compare(c, a), 1);
        // A printed page leaves out a branch with flag 0x1000 and its subtree.
        a->flags |= tree_branch::NOT_PRINTED;
        // The flag was set directly on the branch, which the layout does not notice, so it is
        // marked stale by hand. Otherwise the check could pass on the old layout.
        tree.layout_invalidate();
        EXPECT_EQ(shown(), "A,.B,C") << "the screen still shows it";
    }

    TEST_F(TreeTest, ScrollingKeepsTheCurrentBranchInView)
    {
        // Forty rows with 16 pixels of text need at least 640 pixels, more than twice the 300 of
        // the tree, so the vertical scrollbar must appear. The three-digit names run from 100 to
        // 139.
        for (int32_t i = 0; i < 40; ++i)
            tree.branch_add_narrow(String(std::to_string(100 + i).c_str()), nullptr, 0);
        tree.layout_make_valid(nullptr, 0);
        ASSERT_TRUE(tree.scrollbar_y_get().visible_get());
        const Rect view = tree.tree_content_get();
        const int32_t height = view.bottom - view.top + 1;
        TreeControlBranch* last = tree.shown_last_get();
        tree.branch_select(last, 0, 0);
        // The last row's bottom edge lands on the last pixel of the view. With a bottom of 659 and
        // a view 300 high, the scroll position would be 360, showing pixels 360 to 659.
        EXPECT_EQ(tree.scroll_y_get(), last->box.bottom - height + 1);
        EXPECT_EQ(tree.scroll_y_get(),
            tree.total_height_get() - height - (tree.total_height_get() - 1 - last->box.bottom));
        tree.branch_select(tree.shown_first_get(), 0, 0);
        EXPECT_EQ(tree.scroll_y_get(), tree.shown_first_get()->box.top) << "as little scrolling as possible";
        // Paging moves by the view.
        EXPECT_TRUE(tree.key_down(KEY_PAGE_DOWN, 0));
        TreeControlBranch* paged = tree.current_get();
        EXPECT_LE(paged->box.bottom, tree.scroll_y_get() + height + tree.scroll_y_get());
        EXPECT_GT(paged->box.top, tree.shown_first_get()->box.top);
        EXPECT_TRUE(tree.key_down(KEY_END, INPUT_CTRL));
        EXPECT_EQ(tree.current_get(), last);
        EXPECT_TRUE(tree.key_down(KEY_HOME, INPUT_CTRL));
        EXPECT_EQ(tree.current_get(), tree.shown_first_get());
    }

    TEST_F(TreeTest, KeysNavigateExpandAndPlayTheErrorSound)
    {
        tree.collapsable_set(true);
        add("A\\a1");
        add("A\\a2");
        add("Banana");
        add("Berry");
        tree.branch_select(tree.branch_find(w(u"A"), 0), 0, 0);
        EXPECT_TRUE(tree.key_down('+', 0));
        EXPECT_EQ(shown(), "A,.a1,.a2,Banana,Berry");
        // The key still counts as handled although nothing opens; the return value alone does not
        // tell whether the tree changed.
        EXPECT_TRUE(tree.key_down('+', 0)) << "already expanded: the error sound";
        EXPECT_EQ(shown(), "A,.a1,.a2,Banana,Berry");
        EXPECT_TRUE(tree.key_down(KEY_DOWN, 0));
        EXPECT_EQ(current(), "A\\a1");
        EXPECT_TRUE(tree.key_down(KEY_LEFT, 0));
        EXPECT_EQ(current(), "A") << "left goes to the parent";
        EXPECT_TRUE(tree.key_down('-', 0));
        EXPECT_EQ(shown(), "A,Banana,Berry");
        // The search for a first letter ignores case and starts after the current branch: from A
        // it reaches Banana, then Berry, then wraps round to Banana. A letter that no name starts
        // with is not handled.
        EXPECT_TRUE(tree.key_down('B', 0));
        EXPECT_EQ(current(), "Banana");
        EXPECT_TRUE(tree.key_down('b', 0));
        EXPECT_EQ(current(), "Berry");
        EXPECT_TRUE(tree.key_down('B', 0));
        EXPECT_EQ(current(), "Banana") << "wraps to the first";
        EXPECT_FALSE(tree.key_down('Z', 0));
        // A hidden tree has no shown order: deleting and navigating there touches no deleted branch.
        tree.shown_set(false);
        // Hiding the tree first means that Berry is deleted while no shown order is in use. The
        // Down key is then still handled but leaves Banana current, and showing the tree again
        // makes Up work.
        tree.branch_delete(tree.branch_find(w(u"Berry"), 0));
        EXPECT_TRUE(tree.key_down(KEY_DOWN, 0));
        EXPECT_EQ(current(), "Banana");
        tree.shown_set(true);
        EXPECT_TRUE(tree.key_down(KEY_UP, 0));
        EXPECT_EQ(current(), "A");
    }

    TEST_F(TreeTest, ClicksSelectAndTheFurlerToggles)
    {
        tree.collapsable_set(true);
        add("A\\a1");
        add("B");
        tree.layout_make_valid(nullptr, 0);
        TreeControlBranch* a = tree.branch_find(w(u"A"), 0);
        const Rect view = tree.tree_content_get();
        // Boxes are measured from the top of the tree's content, so the view's corner is added to
        // get window positions. Nothing is scrolled here, so no scroll offset is taken away.
        const int32_t y = view.top + (a->box.top + a->box.bottom) / 2;
        // Four pixels beyond the furler is inside the label, while two pixels from the box's left
        // edge is inside the furler.
        const int32_t label_x = view.left + a->box.left + tree.furler_size_get() + 4;
        const int32_t furler_x = view.left + a->box.left + 2;
        tree.mouse_left_down(label_x, y, 0);
        EXPECT_TRUE(tree.mouse_left_click(label_x, y, 0));
        EXPECT_EQ(current(), "A");
        EXPECT_EQ(shown(), "A,B");
        tree.mouse_left_down(furler_x, y, 0);
        tree.mouse_left_click(furler_x, y, 0);
        EXPECT_EQ(shown(), "A,.a1,B");
        // A double click on the label toggles as well; clicks with a modifier are ignored.
        tree.mouse_left_down(label_x, y, 0);
        tree.mouse_left_click(label_x, y, 0);
        // A stands open from the furler click before, so the toggle closes it and a1 disappears.
        EXPECT_TRUE(tree.mouse_left_double_click(label_x, y, 0));
        EXPECT_EQ(shown(), "A,B");
        EXPECT_FALSE(tree.mouse_left_click(label_x, y, INPUT_SHIFT));
    }

    TEST_F(TreeTest, DropsOntoTheOwnSubtreeOrParentAreRefused)
    {
        add("P\\X\\child");
        add("Q");
        tree.drag_mode_set(1);
        TreeControlBranch* x = tree.branch_find(w(u"P\\X"), 0);
        // Taken once before the loop: the bytes stay valid although each row clears the tree and
        // builds it again.
        const String stream = tree.branch_stream_get(x);
        struct Case {
            const char* target; // "" for empty space
            bool accepted;
            const char* tree_after;
        };
        // X may not go into its own child, onto itself, or onto P, where it is already. Dropped on
        // Q it leaves P and becomes a child of Q with its own child still attached; dropped on
        // empty space it becomes a main branch.
        for (const Case& c : std::vector<Case> { { "P\\X\\child", false, "P,.X,..child,Q" },
                 { "P\\X", false, "P,.X,..child,Q" }, { "P", false, "P,.X,..child,Q" },
                 { "Q", true, "P,Q,.X,..child" }, { "", true, "P,Q,X,.child" } }) {
            tree.clear();
            add("P\\X\\child");
            add("Q");
            // The drag in progress: the dragged branch's path as drag_start records it.
            tree.dragging_set(tree.branch_find(w(u"P\\X"), 0));
            String target;
            for (const char* p = c.target; *p; ++p)
                target.append_wide_char(char16_t(*p));
            TreeControlBranch* onto = *c.target ? tree.branch_find(target, 0) : nullptr;
            EXPECT_EQ(tree.branch_drop_stream(stream, onto, true, onto == nullptr), c.accepted) << c.target;
            tree.dragging_set(nullptr);
            EXPECT_EQ(shown(), c.tree_after) << c.target;
        }
        // A main branch dropped onto empty space is refused.
        tree.clear();
        add("M");
        tree.dragging_set(tree.branch_find(w(u"M"), 0));
        // M is already a main branch, so moving it to the top level would change nothing.
        EXPECT_FALSE(tree.branch_drop_stream(
            tree.branch_stream_get(tree.branch_find(w(u"M"), 0)), nullptr, true, true));
        tree.dragging_set(nullptr);
    }

    TEST_F(TreeTest, ContextMenuAndStatistics)
    {
        tree.collapsable_set(true);
        add("A\\B\\C");
        add("A\\D");
        add("E");
        tree.options_set(
            tree_option::USER_DELETES_DEEPER | tree_option::USER_RENAMES_DEEPER | tree_option::CLIPBOARD,
            true);
        // The selected branch is not a main branch, so the options for deeper branches decide
        // which entries the menu offers.
        tree.branch_select(tree.branch_find(w(u"A\\B"), 0), 0, 0);
        Menu menu;
        tree.context_menu_fill(menu);
        std::vector<std::string> texts;
        for (int32_t i = 0; i < menu.count(); ++i)
            if (!menu.option_get(i)->is_separator())
                texts.push_back(menu.option_get(i)->text.data());
        // Separators were skipped, so this lists the texts in menu order, each with its shortcut
        // after a tab.
        EXPECT_EQ(texts,
            (std::vector<std::string> { "Copy branch to clipboard\tCtrl+C", "Cut branch to clipboard\tCtrl+X",
                "Delete branch\tAlt+Del", "Rename branch\tCtrl+R", "Branch tools", "Tree options",
                "Tree tools" }))
            << "an empty Branch options submenu is left out";
        TreeStatistics s;
        // The five branches are A, B, C, D and E; A\B\C is three deep, and C, D and E have no
        // children. Selecting B opened A but not B itself, so C stays hidden: four are visible,
        // and the current branch has one child.
        tree.statistics_fill(s);
        EXPECT_EQ(s.branches, 5);
        EXPECT_EQ(s.depth, 3);
        EXPECT_EQ(s.childless, 3);
        EXPECT_EQ(s.current_children, 1);
        EXPECT_STREQ(tree.statistics_text_get(s).data(),
            "Number of branches:\t5\r\n"
            "Number of visible branches:\t4\r\n"
            "Greatest depth:\t3\r\n"
            "Childless branches:\t3\r\n"
            "Focus branch's children:\t1\r\n");
        EXPECT_TRUE(tree.command_execute(11187));
        EXPECT_EQ(current(), "-") << "collapsing all clears the current branch";
        EXPECT_EQ(shown(), "A,E");
    }

    TEST_F(TreeTest, PaintingShowsTheCurrentBranchHighlighted)
    {
        tree.collapsable_set(true);
        add("A\\B");
        add("C");
        tree.branch_select(tree.branch_find(w(u"C"), 0), 0, 0);
        // As large as the tree's rectangle, so window positions can be used directly as pixel
        // positions.
        PaintCanvas painted(Size { 200, 300 });
        tree.paint(painted.canvas);
        TreeControlBranch* c = tree.branch_find(w(u"C"), 0);
        // Read after painting and used as it is, without the view's offset that the boxes need.
        const Rect label = c->label_rect;
        // An empty label would make the pixel check below look outside it, so the test stops here
        // in that case.
        ASSERT_GT(label.right, label.left);
        // Inside the current label the highlight replaced the canvas's magenta; the furler of A was drawn.
        EXPECT_NE(painted.at(label.right - 2, (label.top + label.bottom) / 2), 0xFF00FFu);
        TreeControlBranch* a = tree.branch_find(w(u"A"), 0);
        const Rect view = tree.tree_content_get();
        // The middle of the furler. Its colour is compared with a pixel in the view's lower right
        // corner, which is far from the three rows and shows plain background.
        const int32_t fx = view.left + a->box.left + tree.furler_size_get() / 2;
        const int32_t fy = view.top + (a->box.top + a->box.bottom) / 2;
        EXPECT_NE(painted.at(fx, fy), painted.at(view.right - 1, view.bottom - 1)) << "the furler's bar";
        // With the fade state hidden no furler is drawn, but a click on its place still toggles.
        tree.fade_mode_set(0);
        EXPECT_FALSE(tree.linkage_drawn());
        PaintCanvas hidden(Size { 200, 300 });
        tree.paint(hidden.canvas);
        EXPECT_EQ(hidden.at(fx, fy), hidden.at(view.right - 1, view.bottom - 1));
        tree.mouse_left_down(view.left + a->box.left + 2, fy, 0);
        tree.mouse_left_click(view.left + a->box.left + 2, fy, 0);
        EXPECT_EQ(shown(), "A,.B,C");
    }

    TEST_F(TreeTest, ASlowSecondClickRenamesAfterItsDelay)
    {
        add("A");
        add("B");
        tree.options_set(tree_option::USER_RENAMES_MAIN | tree_option::SLOW_CLICK_RENAMES, true);
        tree.layout_make_valid(nullptr, 0);
        os::VirtualClock clock(5000);
        os::Clock& previous = os::clock_get();
        // The clock is shared by the whole program; the virtual one moves only when advance is
        // called, so the delays below are exact and cost no waiting.
        os::clock_install(&clock);
        TreeControlBranch* a = tree.branch_find(w(u"A"), 0);
        const Rect view = tree.tree_content_get();
        const int32_t x = view.left + a->box.left + 4, y = view.top + (a->box.top + a->box.bottom) / 2;
        struct Case {
            const char* name;
            uint32_t wait;
            bool moved;
            bool renaming;
        };
        // The limit lies just above 1500 ms: 1500 is too early and 1501 is enough. The last row
        // waits 1600 ms, long enough, so only the mouse movement can be what stops the rename.
        for (const Case& c : std::vector<Case> { { "too early", 1500, false, false },
                 { "after 1501 ms", 1501, false, true }, { "the mouse moved", 1600, true, false } }) {
            // B is made current first, so each row starts with A not selected.
            tree.branch_select(tree.branch_find(w(u"B"), 0), 0, 0);
            // The first click only selects A; the second falls on the branch that is already
            // current and starts the wait.
            for (int round = 0; round < 2; ++round) {
                tree.mouse_left_down(x, y, 0);
                tree.mouse_left_click(x, y, 0);
            }
            EXPECT_EQ(current(), "A");
            if (c.moved)
                tree.mouse_move(x + 1, y, 0);
            clock.advance(c.wait);
            // The rename does not start from the click itself but from this tick, once enough time
            // has passed.
            tree.tick();
            EXPECT_EQ(tree.renaming_is(), c.renaming) << c.name;
            tree.rename_end(true);
        }
        // The virtual clock is a local, so the earlier clock must be back in place before it is
        // destroyed.
        os::clock_install(&previous);
    }

    TEST_F(TreeTest, ACutOffLabelShowsWholeInABalloon)
    {
        // The tree is now 80 pixels wide. At 8 pixels a character "short" needs 40 and fits, while
        // the other name has 25 characters and needs 200.
        tree.rect_set(Rect(0, 0, 79, 299));
        add("short");
        add("a rather long branch name");
        PaintCanvas painted(Size { 80, 300 });
        tree.paint(painted.canvas);
        struct Case {
            const char16_t* path;
            const char16_t* balloon; // null: the tree adds nothing
        };
        for (const Case& c : std::vector<Case> { { u"short", nullptr },
                 { u"a rather long branch name", u"\uFEFFa rather long branch name" } }) {
            // Sets the branch under the mouse directly, so no mouse movement has to be played.
            tree.hot_set(tree.branch_find(w(c.path), 0));
            BalloonHelpRequest request;
            request.control = &tree;
            // The call returns false in both rows, even when it has filled in a text, so the text
            // is what has to be checked.
            EXPECT_FALSE(tree.balloon_request_fill(request));
            EXPECT_EQ(narrow(request.text), c.balloon ? narrow(w(c.balloon)) : std::string())
                << narrow(w(c.path));
        }
    }

    TEST_F(TreeTest, DraggingOverTheEdgeRowsScrollsOneRowAtATime)
    {
        for (int32_t i = 0; i < 40; ++i)
            tree.branch_add_narrow(String(std::to_string(100 + i).c_str()), nullptr, 0);
        tree.layout_make_valid(nullptr, 0);
        os::VirtualClock clock(5000);
        os::Clock& previous = os::clock_get();
        os::clock_install(&clock);
        const Rect view = tree.tree_content_get();
        const int32_t row = tree.shown_first_get()->row_height;
        // Five rows down leaves room to scroll both ways; at the very top the step back up could
        // not be seen.
        tree.scroll_y_set(5 * row);
        const int32_t start = tree.scroll_y_get();
        // The rows wholly inside the view: the first and the last of them are the edges.
        const int32_t height = view.bottom - view.top + 1;
        int32_t first_y = -1, last_y = -1;
        for (TreeControlBranch* b = tree.shown_first_get(); b; b = b->next_shown)
            if (b->box.top >= start && b->box.bottom < start + height) {
                const int32_t y = view.top + (b->box.top + b->box.bottom) / 2 - start;
                if (first_y < 0)
                    first_y = y;
                last_y = y;
            }
        ASSERT_GT(last_y, first_y);
        EXPECT_FALSE(tree.drag_scroll_at(last_y)) << "no drag from this tree";
        tree.dragging_set(tree.shown_first_get());
        // The first call scrolls at once; the delay counts only between one scroll and the next.
        EXPECT_TRUE(tree.drag_scroll_at(last_y));
        EXPECT_EQ(tree.scroll_y_get(), start + row);
        EXPECT_FALSE(tree.drag_scroll_at(last_y)) << "within 250 ms";
        clock.advance(250);
        // A position in the middle does not scroll, and it does not start a new delay either: the
        // next call scrolls at the same clock time.
        EXPECT_FALSE(tree.drag_scroll_at((first_y + last_y) / 2)) << "the middle of the view";
        EXPECT_TRUE(tree.drag_scroll_at(first_y)) << "the first whole row after the scroll";
        EXPECT_EQ(tree.scroll_y_get(), start);
        tree.dragging_set(nullptr);
        os::clock_install(&previous);
    }

} // namespace

namespace {

    // A tree with the real font on the test window, printed into a PDF file of the test's own.
    class TreePrintTest : public TreeTest {
    protected:
        // The base's SetUp comes first because it makes the window that this second tree is put
        // on.
        void SetUp() override
        {
            TreeTest::SetUp();
            printed.window_set(window.get());
            printed.shown_set(true);
            printed.rect_set(Rect(0, 0, 199, 299));
            printed.collapsable_set(true);
            // The process number in the name keeps test programs running at the same time out of
            // each other's folder.
            folder
                = std::filesystem::temp_directory_path() / ("tree_print_test_" + std::to_string(::getpid()));
            std::filesystem::create_directories(folder);
        }
        void TearDown() override
        {
            std::filesystem::remove_all(folder);
            TreeTest::TearDown();
        }
        // Hides the fixture's add, so the tests below fill the tree that is printed. EXPANDED
        // opens the branches as they are added, since this tree can collapse them.
        TreeControlBranch* add(const char* path)
        {
            return printed.branch_add_narrow(path, nullptr, tree_add::PATH | tree_add::EXPANDED);
        }
        // The lines of the printed pages (pdftotext's layout keeps the indentation); each page ends with
        // a form feed.
        std::vector<std::string> print(const std::string& name, int32_t* pages = nullptr)
        {
            TextPrintJob job;
            job.output_path = String((folder / name).string().c_str());
            job.font_size = 12;
            // Printing fills in the job's page count, so the count is read only afterwards.
            EXPECT_TRUE(printed.print(job));
            if (pages)
                *pages = job.page_count;
            std::istringstream text(pdf_test::pdf_text(folder / name));
            std::vector<std::string> lines;
            // getline drops the line ends but not the form feeds, so the first line after a page
            // break may begin with one, which shifts its columns by one.
            for (std::string line; std::getline(text, line);)
                lines.push_back(line);
            return lines;
        }

        TreeControl printed;
        std::filesystem::path folder;
    };

    // The column where the name starts on its line, or -1 when no line holds it.
    int column_of(const std::vector<std::string>& lines, const std::string& name)
    {
        for (const std::string& line : lines) {
            const size_t at = line.find(name);
            if (at != std::string::npos)
                return int(at);
        }
        return -1;
    }

} // namespace

TEST_F(TreePrintTest, TheShownBranchesPrintIndentedByLevelAndAllOfThemWhenAsked)
{
    add("Jazz\\Coltrane\\Giant Steps");
    add("Jazz\\Coltrane\\Blue Train");
    add("Jazz\\Davis\\Kind of Blue");
    add("Rock\\Queen");
    add("Folk");
    // The branches were added open, so one toggle closes Davis.
    printed.expand_toggle(printed.branch_find(w(u"Jazz\\Davis"), 0)); // collapsed
    printed.branch_find(w(u"Rock"), 0)->flags |= tree_branch::NOT_PRINTED;
    TreeControlBranch* current = printed.branch_find(w(u"Jazz\\Coltrane"), 0);
    printed.branch_select(current, 0, 0);

    int32_t pages = 0;
    const std::vector<std::string> lines = print("shown.pdf", &pages);
    EXPECT_EQ(pages, 1);
    const int jazz = column_of(lines, "Jazz");
    const int coltrane = column_of(lines, "Coltrane");
    const int giant = column_of(lines, "Giant Steps");
    // A missing name gives -1, which would let the comparisons below pass or fail for the wrong
    // reason; the printed lines go into the failure text.
    ASSERT_GE(jazz, 0) << ::testing::PrintToString(lines);
    EXPECT_GT(coltrane, jazz);
    EXPECT_GT(giant, coltrane);
    EXPECT_EQ(column_of(lines, "Blue Train"), giant);
    EXPECT_EQ(column_of(lines, "Davis"), coltrane);
    EXPECT_EQ(column_of(lines, "Folk"), jazz);
    EXPECT_EQ(column_of(lines, "Kind of Blue"), -1) << "inside a collapsed branch";
    EXPECT_EQ(column_of(lines, "Rock"), -1) << "not printed";
    EXPECT_EQ(column_of(lines, "Queen"), -1) << "inside a branch not printed";
    // In the tree's order, one branch a line.
    const auto line_of = [&](const std::string& name) {
        return std::find_if(lines.begin(), lines.end(), [&](const std::string& line) {
            return line.find(name) != std::string::npos;
        }) - lines.begin();
    };
    EXPECT_LT(line_of("Jazz"), line_of("Coltrane"));
    EXPECT_LT(line_of("Giant Steps"), line_of("Davis"));
    EXPECT_LT(line_of("Davis"), line_of("Folk"));

    // Every branch, the collapsed ones opened; the tree itself stays as it was.
    printed.print_all_set(true);
    const std::vector<std::string> all = print("all.pdf");
    EXPECT_GT(column_of(all, "Kind of Blue"), column_of(all, "Davis"));
    // Printing everything opens collapsed branches but does not override NOT_PRINTED: Rock's child
    // stays out.
    EXPECT_EQ(column_of(all, "Queen"), -1);
    EXPECT_EQ(printed.current_get(), current);
    EXPECT_FALSE(printed.branch_find(w(u"Jazz\\Davis"), 0)->expanded());
    printed.layout_make_valid(nullptr, tree_select::NO_SCROLL);
    // Eight rows are open on the screen: Jazz, Coltrane, its two albums, Davis, Rock, Queen and
    // Folk. They stay below 300 pixels as long as a row is under 38 pixels high.
    EXPECT_LT(printed.total_height_get(), 300) << "laid out for the screen again";
}

TEST_F(TreePrintTest, PagesAreCutAtWholeRows)
{
    for (int i = 1; i <= 150; ++i) {
        char name[32];
        // Three digits for every number, so that no name is contained in another, as "Song 1"
        // would be in "Song 10".
        std::snprintf(name, sizeof name, "Song %03d", i);
        add(name);
    }
    int32_t pages = 0;
    const std::vector<std::string> lines = print("long.pdf", &pages);
    EXPECT_GE(pages, 2);
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    // One form feed per page ties the pages in the file to the count that the job reported.
    EXPECT_EQ(int32_t(std::count(text.begin(), text.end(), '\f')), pages);
    // Each branch once, whole, and in order across the pages.
    size_t from = 0;
    for (int i = 1; i <= 150; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "Song %03d", i);
        // Each search starts at the previous match, so a name printed out of order is not found.
        // The check after it looks for a second copy further on.
        const size_t at = text.find(name, from);
        ASSERT_NE(at, std::string::npos) << name;
        EXPECT_EQ(text.find(name, at + 1), std::string::npos) << name;
        from = at;
    }
}

namespace {

    // Globals because the dialog hook is a free function. They hold how often it was asked and the
    // document name of the last job.
    int g_print_asked = 0;
    std::string g_print_document;

    // Takes the place of the print dialogs: it records the request and prints at once with the job
    // as given.
    bool print_recorded(TreeControl& tree, TextPrintJob& job)
    {
        ++g_print_asked;
        g_print_document = narrow(job.document_name);
        return tree.print(job);
    }

} // namespace

TEST_F(TreePrintTest, ThePrintTreeCommandAsksTheDialogsAndPrints)
{
    // A copy of the hooks, which are shared by the whole program; it is put back right after the
    // second command, before the checks.
    const ControlDialogHooks saved = control_dialog_hooks();
    ControlDialogHooks hooks = saved;
    hooks.tree_print = print_recorded;
    control_dialog_hooks_set(hooks);
    const std::string pdf = (folder / "command.pdf").string();
    // The path is set on the tree, because the command makes its own print job and the test has no
    // other way to choose the file.
    printed.print_output_path = String(pdf.c_str());
    g_print_asked = 0;
    // The command counts as handled even for an empty tree, but it stops before the dialogs.
    EXPECT_TRUE(printed.command_execute(11309));
    EXPECT_EQ(g_print_asked, 0) << "nothing to print without branches";
    add("Jazz\\Coltrane");
    EXPECT_TRUE(printed.command_execute(11309));
    control_dialog_hooks_set(saved);
    EXPECT_EQ(g_print_asked, 1);
    // The ending is 13 characters long, and whatever stands before it is left open. A name shorter
    // than that would make substr throw, which also fails the test.
    EXPECT_EQ(g_print_document.substr(g_print_document.size() - 13), " - Print Tree");
    EXPECT_NE(pdf_test::pdf_text(pdf).find("Coltrane"), std::string::npos);
}

} // namespace tree_test
