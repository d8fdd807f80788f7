/*
 * Turns a command's rule into a yes or no by reading the matching condition flags; a value outside
 * the listed rules counts as enabled.
 */
#include "app/commands/command_states.h"

bool command_rule_holds(CommandRule rule, const CommandConditions& c)
{
    switch (rule) {
    case CommandRule::ALWAYS:
        return true;
    case CommandRule::OPEN:
        return c.open;
    case CommandRule::SONGS:
        return c.songs;
    case CommandRule::PLAYLIST:
        return c.playlist;
    case CommandRule::STORED:
        return c.stored;
    case CommandRule::SONGS_AND_QUICK_SEARCH:
        return c.songs && c.quick_search;
    }
    return true;
}
