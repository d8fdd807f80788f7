// The global atom table: texts shared between processes under a number, counted uses, deletion.

#include "framework/os/window/global_atoms.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace global_atoms_test {

using namespace os;

namespace {

    class GlobalAtomsTest : public ::testing::Test {
    protected:
        void SetUp() override
        {
            char folder[] = "/tmp/atoms-test.XXXXXX";
            ASSERT_NE(mkdtemp(folder), nullptr);
            m_folder = folder;
            global_atoms_path_set(m_folder + "/atoms");
        }
        void TearDown() override
        {
            global_atoms_path_set("");
            std::system(("rm -rf '" + m_folder + "'").c_str());
        }
        std::string m_folder;
    };

    TEST_F(GlobalAtomsTest, AnAtomMadeInOneProcessIsReadAndDeletedInAnother)
    {
        std::u16string const text = u"!line one\nline two \u00e9\U0001F600";
        std::uint16_t atom = global_atom_add(text);
        ASSERT_GE(atom, 0xC000);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            std::optional<std::u16string> name = global_atom_name_get(atom);
            bool ok = name && *name == text && global_atom_delete(atom);
            _exit(ok ? 0 : 1);
        }
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_EQ(status, 0);
        EXPECT_FALSE(global_atom_name_get(atom));
        EXPECT_FALSE(global_atom_delete(atom));
    }

    // A name that carries a file name's bytes that are not UTF-8 (lone surrogates U+DC80..U+DCFF) reaches
    // the other process unchanged, so that a path handed over keeps its bytes; any other lone surrogate has
    // no byte to stand for and arrives as U+FFFD.
    TEST_F(GlobalAtomsTest, ANameKeepsTheBytesOfAFileNameThatAreNotUtf8)
    {
        const std::u16string bytes = u"!/home/Caf\xDCE9 \xDCFF.qvp\n-ps/m/\u00e9.mp3";
        const std::uint16_t atom = global_atom_add(bytes);
        ASSERT_NE(atom, 0);
        std::u16string lone = u"!a";
        lone += char16_t(0xD800);
        lone += u'b';
        const std::uint16_t stray = global_atom_add(lone);
        ASSERT_NE(stray, 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const std::optional<std::u16string> name = global_atom_name_get(atom);
            const std::optional<std::u16string> other = global_atom_name_get(stray);
            _exit(name && *name == bytes && other && *other == u"!a\uFFFDb" ? 0 : 1);
        }
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(global_atom_find(bytes), atom);
    }

    TEST_F(GlobalAtomsTest, EqualNamesShareAnAtomUntilTheLastDelete)
    {
        std::uint16_t first = global_atom_add(u"Corvane Text");
        std::uint16_t second = global_atom_add(u"corvane text");
        EXPECT_EQ(first, second);
        EXPECT_EQ(global_atom_find(u"CORVANE TEXT"), first);
        EXPECT_TRUE(global_atom_delete(first));
        EXPECT_EQ(global_atom_name_get(first), std::u16string(u"Corvane Text"));
        EXPECT_TRUE(global_atom_delete(first));
        EXPECT_FALSE(global_atom_name_get(first));
        // A freed slot is used again.
        EXPECT_EQ(global_atom_add(u"Another"), first);
    }

    // A sender whose text must arrive exactly as written adds its atom only when no name differing in case
    // holds it, in the same locked step as the look-up, and the other name keeps its count.
    TEST_F(GlobalAtomsTest, AnExactAddRefusesANameThatDiffersOnlyInCase)
    {
        std::uint16_t held = global_atom_add(u"!PLAY LIST");
        ASSERT_NE(held, 0);
        EXPECT_EQ(global_atom_add_exact(u"!Play List"), 0);
        EXPECT_EQ(global_atom_add_exact(u"!PLAY LIST"), held);
        EXPECT_TRUE(global_atom_delete(held));
        EXPECT_TRUE(global_atom_delete(held));
        EXPECT_FALSE(global_atom_name_get(held)); // the refused add counted no use
        std::uint16_t mine = global_atom_add_exact(u"!Play List");
        ASSERT_NE(mine, 0);
        EXPECT_EQ(global_atom_name_get(mine), std::u16string(u"!Play List"));
        EXPECT_EQ(global_atom_add_exact(u""), 0);
    }

    TEST_F(GlobalAtomsTest, NamesOutsideTheLimitsAreRefused)
    {
        EXPECT_EQ(global_atom_add(u""), 0);
        EXPECT_EQ(global_atom_add(std::u16string(256, u'x')), 0);
        EXPECT_NE(global_atom_add(std::u16string(255, u'x')), 0);
        EXPECT_FALSE(global_atom_name_get(0x1234));
    }

} // namespace

} // namespace global_atoms_test
