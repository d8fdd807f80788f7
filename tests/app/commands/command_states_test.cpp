// The rules that enable the main window's commands, for what the data holds.

#include "app/commands/command_states.h"

#include <gtest/gtest.h>

namespace command_states_test {

namespace {

    // Each rule is asked in each case, so a rule that holds where it should not fails the test as
    // surely as one that is missing.
    TEST(CommandStates, EachRuleAsksForItsCondition)
    {
        using R = CommandRule;
        struct Case {
            const char* name;
            // Filled by position in the table, so reordering the flags of CommandConditions would
            // change what each row means without a compile error.
            CommandConditions conditions;
            // The complete list for the case: a rule left out is expected not to hold, as
            // SONGS_AND_QUICK_SEARCH is for "songs", whose last flag is false.
            std::vector<R> holding;
        };
        const std::vector<Case> cases = {
            { "no project", {}, { R::ALWAYS } },
            { "an empty project", { true, false, false, false, false }, { R::ALWAYS, R::OPEN } },
            { "songs", { true, true, false, false, false }, { R::ALWAYS, R::OPEN, R::SONGS } },
            { "songs and a quick-search text", { true, true, false, false, true },
                { R::ALWAYS, R::OPEN, R::SONGS, R::SONGS_AND_QUICK_SEARCH } },
            // A quick-search text alone does not make songs.
            { "a quick-search text alone", { true, false, false, false, true }, { R::ALWAYS, R::OPEN } },
            { "a playlist and a stored one", { true, false, true, true, false },
                { R::ALWAYS, R::OPEN, R::PLAYLIST, R::STORED } },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // Written out by hand: a rule added to CommandRule goes unchecked until it is listed
            // here.
            for (R rule :
                { R::ALWAYS, R::OPEN, R::SONGS, R::PLAYLIST, R::STORED, R::SONGS_AND_QUICK_SEARCH }) {
                const bool expected = std::find(c.holding.begin(), c.holding.end(), rule) != c.holding.end();
                EXPECT_EQ(command_rule_holds(rule, c.conditions), expected) << int(rule);
            }
        }
    }

} // namespace

} // namespace command_states_test
