// The handlers of the markup commands that change formatting, move the cursor, manage variables and
// conditional blocks, and record keywords, sections and links. Drawing commands are in yrf_drawing.cpp.
//
// "Flush" lays out the pending text with the formatting in force before a change. Output is suppressed
// while hide is on or inside a conditional block that is not taken; suppression stops text, shapes,
// pictures, pens, brushes, keep marks, tab moves, paragraph marks and link records, while every other
// command takes effect.

#include "framework/core/memory_stream.h"
#include "framework/help/yrf_codec_internal.h"
#include "framework/help/yrf_document.h"
#include "framework/help/yrf_handlers_internal.h"

#include <cmath>

namespace {

YRFFormatVariable style_variable(uint8_t id)
{
    switch (id) {
    case YRF_CMD_B:
        return YRF_VAR_B;
    case YRF_CMD_IT:
        return YRF_VAR_IT;
    case YRF_CMD_UL:
        return YRF_VAR_UL;
    case YRF_CMD_STRIKE:
        return YRF_VAR_STRIKE;
    case YRF_CMD_HIDE:
        return YRF_VAR_HIDE;
    default:
        return YRF_VAR_CHARSET;
    }
}

// Sets an integer formatting variable, flushing first when its value changes.
void int_change(YRFDocument& document, YRFFormatVariable which, int32_t value)
{
    Var& variable = document.format_var(which);
    // The storage is compared as well as the number. A variable that holds another type is
    // rewritten as an integer even if its value reads the same.
    if (variable.storage() == VAR_STORAGE_INTEGER && variable.to_int() == value)
        return;
    document.flush();
    variable.set_int(value);
}

// Takes the size in twentieths. Zero selects the default size and other values are held between 40
// and 4000, so 10 becomes 40. The comparison uses the limited value, so a request that ends at the
// present size causes no flush.
void font_size_set(YRFDocument& document, double twentieths)
{
    if (twentieths == 0.0)
        twentieths = document.default_font().size * 20.0;
    else
        twentieths = twentieths < 40.0 ? 40.0 : (twentieths > 4000.0 ? 4000.0 : twentieths);
    Var& fs = document.format_var(YRF_VAR_FS);
    if (fs.to_double() == twentieths)
        return;
    document.flush();
    fs.set_double(twentieths);
}

void anchor_set(YRFDocument& document, const char* prefix, const String& name, int32_t y)
{
    YRFTopic* topic = document.topic_get(document.current_topic());
    if (!topic)
        return;
    // The prefix keeps keywords, TOC entries and sections apart in one table, and lowercasing
    // makes names match without regard to case: section "Intro" is stored as "s:intro".
    String key(prefix);
    key.append(name);
    key.lowercase_ascii();
    topic->layout_get().anchors.set(key, y);
}

// A link into this document: to an index keyword, a section, a TOC entry or a topic.
bool is_internal_target(const String& target)
{
    return target.starts_with("i:") || target.starts_with("s:") || target.starts_with("toc:")
        || target.starts_with("topic:") || target.equals_cstr("i");
}

// The innermost open conditional block is taken and its parent active.
bool block_active(YRFDocument& document)
{
    const std::vector<YRFConditional>& blocks = document.conditionals();
    // With no open block everything is active. Unlike is_suppressed, this ignores hide, so hidden
    // markup still opens and takes its conditional blocks normally.
    return blocks.empty() || (blocks.back().taken && blocks.back().parent);
}

} // namespace

bool yrf_handle_style(YRFDocument& document, YRFCommand& command)
{
    if (command.id == YRF_CMD_CHARSET) {
        int_change(document, YRF_VAR_CHARSET, command.int_get(0));
        return true;
    }
    Var& variable = document.format_var(style_variable(command.id));
    const bool on = command.bool_get(0);
    // Repeating the present state does nothing, which avoids splitting the pending text into more
    // pieces than needed.
    if (variable.kind() == VAR_BOOL && variable.to_bool() == on)
        return true;
    document.flush();
    variable.set_bool(on ? 1 : 0);
    return true;
}

bool yrf_handle_color(YRFDocument& document, YRFCommand& command)
{
    switch (command.id) {
    case YRF_CMD_COLORB:
        // The background and text colors go through int_change, since pending text has to be laid
        // out in the old color first.
        int_change(document, YRF_VAR_COLORB, yrf_color_from_var(command.value(0), -1));
        break;
    case YRF_CMD_COLORF:
        int_change(document, YRF_VAR_COLORF, yrf_color_from_var(command.value(0), 0));
        break;
    case YRF_CMD_LINKCOLOR:
        // No flush is needed. yrf_handle_link copies this color into colorf when a link opens, so
        // a change affects only links opened later.
        document.format_var(YRF_VAR_LINKCOLOR).set_int(yrf_color_from_var(command.value(0), 0x8000));
        break;
    default: // cellb applies to cells closed from now on; no flush
        document.format_var(YRF_VAR_CELLB).set_int(yrf_color_from_var(command.value(0), -1));
        break;
    }
    return true;
}

bool yrf_handle_face(YRFDocument& document, YRFCommand& command)
{
    String face = command.text_get(0);
    if (face.is_empty())
        face = "Arial";
    Var& variable = document.format_var(YRF_VAR_FACE);
    // Faces that differ only in case count as the same: asking for "ARIAL" while "Arial" is set
    // causes no flush and keeps the present spelling.
    if (variable.storage() == VAR_STORAGE_TEXT && variable.text_string().equals_nocase(face))
        return true;
    document.flush();
    variable.set_string(face);
    return true;
}

// The three commands give the size in different units and all end in font_size_set, which works in
// twentieths: one passes them directly, fsp is multiplied by 20 and the last is a percentage of
// the default size.
bool yrf_handle_font_size(YRFDocument& document, YRFCommand& command)
{
    const double value = command.double_get(0);
    if (command.id == YRF_CMD_FS) {
        font_size_set(document, value);
    } else if (command.id == YRF_CMD_FSP) {
        font_size_set(document, value * 20.0);
    } else {
        // The percentage is held between 0 and 2000. With a default size of 10, 150 percent gives
        // 200 * 150 / 100 = 300. A result of 0 selects the default size in font_size_set.
        const double percent = value < 0.0 ? 0.0 : (value > 2000.0 ? 2000.0 : value);
        font_size_set(document, document.default_font().size * 20.0 * percent / 100.0);
    }
    return true;
}

bool yrf_handle_cursor(YRFDocument& document, YRFCommand& command)
{
    // Pending text belongs at the old position, so it is laid out before the cursor is read or
    // moved.
    document.flush();
    Var& cx = document.format_var(YRF_VAR_CX);
    Var& cy = document.format_var(YRF_VAR_CY);
    switch (command.id) {
    case YRF_CMD_ADJX:
        cx.set_int(int32_t(int64_t(cx.to_int()) + command.int_get(0)));
        break;
    case YRF_CMD_ADJXY:
        cx.set_int(int32_t(int64_t(cx.to_int()) + command.int_get(0)));
        cy.set_int(int32_t(int64_t(cy.to_int()) + command.int_get(1)));
        break;
    case YRF_CMD_ADJY:
        cy.set_int(int32_t(int64_t(cy.to_int()) + command.int_get(0)));
        break;
    case YRF_CMD_SETX:
        cx.set_int(command.int_get(0));
        break;
    case YRF_CMD_SETXY:
        cx.set_int(command.int_get(0));
        cy.set_int(command.int_get(1));
        break;
    case YRF_CMD_SETY:
        cy.set_int(command.int_get(0));
        break;
    case YRF_CMD_PUSHXY:
        // The position is saved before the optional parameters move the cursor. At (100, 200), a
        // pushxy with only x = 50 saves (100, 200) and moves to (50, 200); the matching popxy
        // returns to (100, 200).
        document.saved_positions().emplace_back(cx.to_int(), cy.to_int());
        if (command.value(0))
            cx.set_int(command.int_get(0));
        if (command.value(1))
            cy.set_int(command.int_get(1));
        break;
    default: // popxy
        // A popxy without a saved position reports an error and leaves the cursor alone, and the
        // run goes on.
        if (document.saved_positions().empty()) {
            document.runtime_error(
                "The \"%s\" command was called more times than the \"%s\" command.", "popxy", "pushxy");
            break;
        }
        cx.set_int(document.saved_positions().back().first);
        cy.set_int(document.saved_positions().back().second);
        document.saved_positions().pop_back();
        break;
    }
    return true;
}

bool yrf_handle_line(YRFDocument& document, YRFCommand& command)
{
    YRFPageBuilder* page = document.page_builder();
    switch (command.id) {
    case YRF_CMD_TAB:
        // Tab and paragraph marks are dropped while output is suppressed. The line commands
        // handled after the switch are not tested for it and still act on the page.
        if (document.is_suppressed())
            return true;
        document.flush();
        if (page)
            page->tab_next();
        return true;
    case YRF_CMD_PARA:
        if (document.is_suppressed())
            return true;
        document.flush();
        if (page)
            page->paragraph_end();
        return true;
    default:
        break;
    }
    // The text collected so far belongs to the line being ended or restarted, so it goes out
    // first.
    document.flush();
    if (!page)
        return true;
    if (command.id == YRF_CMD_CR)
        page->line_restart();
    else if (command.id == YRF_CMD_FF)
        page->line_feed();
    else if (command.id == YRF_CMD_LB)
        page->line_end();
    return true;
}

bool yrf_handle_indent(YRFDocument& document, YRFCommand& command)
{
    switch (command.id) {
    case YRF_CMD_J:
        // This and aligny are set without a flush, so text still pending is laid out after the new
        // value is in place. The commands below flush first.
        document.format_var(YRF_VAR_J).set_int(command.int_get(0));
        return true;
    case YRF_CMD_ALIGNY:
        document.format_var(YRF_VAR_ALIGNY).set_int(command.int_get(0));
        return true;
    default:
        break;
    }
    document.flush();
    switch (command.id) {
    case YRF_CMD_IH:
        document.format_var(YRF_VAR_IH).set_int(command.int_get(0));
        break;
    case YRF_CMD_IL:
        // Without a parameter the indent returns to the document's default, which differs from
        // giving 0. The right indent works the same way.
        document.format_var(YRF_VAR_IL)
            .set_int(command.value(0) ? command.int_get(0) : document.default_indent_left());
        break;
    case YRF_CMD_IR:
        document.format_var(YRF_VAR_IR)
            .set_int(command.value(0) ? command.int_get(0) : document.default_indent_right());
        break;
    default: { // ls
        const double spacing = command.double_get(0);
        // Zero or negative spacing falls back to single spacing.
        document.format_var(YRF_VAR_LS).set_double(spacing <= 0.0 ? 1.0 : spacing);
        break;
    }
    }
    return true;
}

bool yrf_handle_keyword(YRFDocument& document, YRFCommand& command)
{
    // Tests hide alone, not is_suppressed, so a keyword inside a conditional block that is not
    // taken is still recorded.
    if (document.format_var(YRF_VAR_HIDE).to_bool())
        return true;
    // Laying out the pending text can move the cursor, so this has to come before cy is read as
    // the keyword's position.
    document.flush();
    const String keyword = command.text_get(0);
    const int32_t y = document.format_var(YRF_VAR_CY).to_int();
    String key(keyword);
    key.lowercase_ascii();
    if (command.id == YRF_CMD_INDEX) {
        // Entries are found by the lowercase keyword, so "Print" and "print" share one. If a
        // keyword occurs again, the later position replaces the earlier one.
        if (auto* bucket = document.index_keywords().find_or_add(key))
            bucket->value.y = y;
        anchor_set(document, "i:", keyword, y);
    } else {
        if (auto* bucket = document.toc_keywords().find_or_add(key))
            bucket->value.y = y;
        anchor_set(document, "toc:", keyword, y);
    }
    return true;
}

bool yrf_handle_section(YRFDocument& document, YRFCommand& command)
{
    const int32_t y = document.format_var(YRF_VAR_CY).to_int();
    const String name = command.text_get(0);
    // A name starts a section at the present cursor height; an empty name ends one. The anchor is
    // set even if section_add returns no section.
    if (!name.is_empty()) {
        if (YRFSection* section = document.section_add(name)) {
            section->name = name;
            section->start_y = y;
        }
        anchor_set(document, "s:", name, y);
        return true;
    }
    // Only the last section can be ended, and only while its last_topic is still unset; otherwise
    // its end is left as it is.
    YRFSection* last = document.sections().last();
    if (last && last->last_topic == YRF_TOPIC_NONE)
        last->end_y = y;
    return true;
}

// With a parameter this opens a link, without one it closes the innermost. Links are kept on a
// stack, so nested links put back the formatting they found in reverse order.
bool yrf_handle_link(YRFDocument& document, YRFCommand& command)
{
    YRFPageBuilder* page = document.page_builder();
    const bool printing = document.format_var(YRF_VAR_PRINTING).to_bool();
    if (command.value(0)) {
        // Text before the link is laid out while the old formatting is still in force. The line is
        // started before the elements are counted, so whatever that adds does not become part of
        // the link.
        document.flush();
        if (page) {
            page->line_start();
            page->break_forget();
        }
        YRFOpenLink link;
        link.first_element = page ? page->element_count() : 0;
        link.target = command.text_get(0);
        // On screen the link is underlined and takes the link color, and the former values are
        // kept in the stack entry. When printing, the look of the text is left alone.
        if (!printing) {
            Var& ul = document.format_var(YRF_VAR_UL);
            Var& colorf = document.format_var(YRF_VAR_COLORF);
            link.saved_ul = ul.to_bool();
            link.saved_colorf = colorf.to_int();
            ul.set_bool(1);
            colorf.set_int(document.format_var(YRF_VAR_LINKCOLOR).to_int());
        }
        document.open_links().push_back(std::move(link));
        return true;
    }
    if (document.open_links().empty()) {
        document.runtime_error("Unexpected closing \\link command encountered.");
        return true;
    }
    // The link's last text has to be laid out before its elements are counted and before the saved
    // formatting returns.
    document.flush();
    YRFOpenLink& open = document.open_links().back();
    if (!document.is_suppressed()) {
        if (std::vector<YRFLink>* links = document.topic_links_get(document.current_topic())) {
            YRFLink link;
            link.target = open.target;
            link.text = open.text;
            link.first_element = open.first_element;
            // The range is inclusive. If the link began at element 4 and the page now has 7, it
            // covers 4 to 6. A link that added nothing has a last element below its first.
            link.last_element = (page ? page->element_count() : 0) - 1;
            links->push_back(std::move(link));
            if (printing && page && is_internal_target(open.target)
                && !document.link_target_text().is_empty()) {
                // The page number of the target follows the link on paper; printing fills it in later.
                const int32_t before = page->element_count();
                // The placeholder goes through the pending text like other text, but after
                // last_element and the link text were stored, so it belongs to neither.
                document.pending_text().append(" ");
                document.pending_text().append(document.link_target_text());
                document.flush();
                // The list is looked up again after the flush instead of relying on the earlier
                // pointer. Its last entry is taken to be the link just added.
                links = document.topic_links_get(document.current_topic());
                // This is the index of the last element the flush produced, or -1 if it produced
                // none.
                links->back().target_element
                    = page->element_count() > before ? page->element_count() - 1 : -1;
            }
        }
    }
    // Runs for suppressed links too, because the opening command changed these variables without
    // testing for suppression.
    if (!printing) {
        document.format_var(YRF_VAR_UL).set_bool(open.saved_ul ? 1 : 0);
        document.format_var(YRF_VAR_COLORF).set_int(open.saved_colorf);
    }
    // The variable open refers into this stack, so the entry may be removed only after its last
    // use.
    document.open_links().pop_back();
    return true;
}

bool yrf_handle_table(YRFDocument& document, YRFCommand& command)
{
    YRFPageBuilder* page = document.page_builder();
    // The page's answer is passed on, so a table command that it rejects ends the run. Without a
    // page, table commands are accepted and ignored.
    return page ? page->table_run(command) : true;
}

bool yrf_handle_list(YRFDocument& document, YRFCommand& command)
{
    YRFPageBuilder* page = document.page_builder();
    if (!page)
        return true;
    if (command.id == YRF_CMD_LI) {
        page->list_item();
        return true;
    }
    // As with tables, a false result from the page ends the run; a list item cannot fail.
    return page->list_run(command);
}

bool yrf_handle_variable(YRFDocument& document, YRFCommand& command)
{
    // The name comes from the parameter's symbol, since command_run has already replaced the
    // parameter's value with that of the variable.
    const String name = command.symbol_get(0);
    if (command.id == YRF_CMD_VAR) {
        // Creating a variable without a value ends the run. An empty name is only ignored.
        const Var* value = command.value(1);
        if (!value)
            return false;
        if (!name.is_empty())
            document.variable_set(name, *value);
        return true;
    }
    // References were resolved before the handler ran: only existing variables arrive here.
    Var* variable = name.is_empty() ? nullptr : document.variable_find(name);
    if (!variable)
        return true;
    const Var* value = command.value(1);
    // These three need no operand, so they are handled before the test for a missing value. The
    // arithmetic and logical commands after it leave the variable unchanged when the operand is
    // missing.
    switch (command.id) {
    case YRF_CMD_NEG:
        variable->negate();
        return true;
    case YRF_CMD_STR:
        variable->convert_to(VAR_STRING);
        return true;
    case YRF_CMD_NUM:
        variable->convert_to(VAR_DOUBLE);
        return true;
    default:
        break;
    }
    if (!value)
        return true;
    switch (command.id) {
    case YRF_CMD_ADD:
        variable->add(*value);
        break;
    case YRF_CMD_SUB:
        variable->subtract(*value);
        break;
    case YRF_CMD_MUL:
        variable->multiply(*value);
        break;
    case YRF_CMD_DIV:
        variable->divide(*value);
        break;
    case YRF_CMD_AND:
        variable->logical_and(*value);
        break;
    case YRF_CMD_OR:
        variable->logical_or(*value);
        break;
    case YRF_CMD_XOR:
        variable->logical_xor(*value);
        break;
    default: // set
        // Assignment never changes the kind of a variable: a mismatch is reported and the old
        // value stays. Markup has to convert with str or num first. The value is written into the
        // existing Var, so the references format_begin stored for the formatting variables stay
        // valid.
        if (value->kind() != variable->kind()) {
            document.runtime_error("Only %s values can be assigned to the variable \"%s\", not %s values.",
                var_kind_name(variable->kind()), name.data(), var_kind_name(value->kind()));
            break;
        }
        *variable = *value;
        break;
    }
    return true;
}

bool yrf_handle_get(YRFDocument& document, YRFCommand& command)
{
    const Var* value = command.value(0);
    if (!value)
        return false;
    // Appends to the pending text without a flush, so the value joins the text on both sides and
    // is laid out together with it, just as commands_run does for plain text.
    if (!document.is_suppressed())
        document.pending_text().append(value->text_string());
    return true;
}

bool yrf_handle_kill(YRFDocument& document, YRFCommand& command)
{
    const String name = command.symbol_get(0);
    if (name.is_empty()) {
        document.runtime_error("Unable to kill nonexistent variable \"%s\"", "");
        return true;
    }
    // The formatting variables stay: the layout keeps references to them.
    (void)document.variable_kill(name);
    return true;
}

// Each open block keeps four flags: parent, whether the surroundings were active; taken, whether
// the present branch runs; pending, whether no branch has been taken yet; and plain, whether no
// elseif has been seen. For "if 0, elseif 1, else", taken goes false, true, false, and pending
// turns false at the elseif, which keeps later branches out.
bool yrf_handle_conditional(YRFDocument& document, YRFCommand& command)
{
    std::vector<YRFConditional>& blocks = document.conditionals();
    if (command.id == YRF_CMD_ELSE || command.id == YRF_CMD_ELSEIF || command.id == YRF_CMD_ENDIF) {
        if (blocks.empty()) {
            const YRFCommandInfo* info = yrf_command_by_id(command.id);
            document.runtime_error(
                "Unexpected \\%s tag encountered.  No matching \\%s statement was found.", info->name, "if");
            return true;
        }
        YRFConditional& block = blocks.back();
        if (command.id == YRF_CMD_ENDIF) {
            blocks.pop_back();
        } else if (command.id == YRF_CMD_ELSEIF) {
            block.plain = false;
            // A branch runs only if the surroundings are active, no earlier branch was taken and
            // its own condition holds. Testing taken also closes the branch that has just ended.
            block.taken = block.parent && !block.taken && block.pending && command.bool_get(0);
            if (block.taken)
                block.pending = false;
        } else if (block.plain) {
            // With no elseif in between, the else is the opposite of the if. Inside an inactive
            // block this can set taken, but is_suppressed and block_active also require parent, so
            // nothing becomes active.
            block.taken = !block.taken;
        } else {
            block.taken = block.parent && !block.taken && block.pending;
            if (block.taken)
                block.pending = false;
        }
        return true;
    }
    bool condition = false;
    if (command.id == YRF_CMD_IF) {
        condition = command.bool_get(0);
    } else {
        const Var* left = command.value(0);
        const Var* right = command.value(1);
        if (!left || !right)
            return true;
        // Indexed by the distance from YRF_CMD_IFEQ. The ids of the comparison commands must
        // therefore be consecutive and in this order: equal, greater or equal, greater, less or
        // equal, less, not equal.
        static const int32_t operators[] = { COMPARE_EQUAL, COMPARE_GREATER_EQUAL, COMPARE_GREATER,
            COMPARE_LESS_EQUAL, COMPARE_LESS, COMPARE_NOT_EQUAL };
        condition = left->compare_op(operators[command.id - YRF_CMD_IFEQ], *right);
    }
    YRFConditional block;
    // Asked before the new block is pushed, so it describes the surroundings. Calling it
    // afterwards would test the new block itself.
    block.parent = block_active(document);
    block.taken = block.parent && condition;
    block.plain = true;
    // Pending stays set when the condition held but the surroundings are inactive; parent still
    // keeps every later elseif branch from being taken.
    block.pending = !block.taken;
    blocks.push_back(block);
    return true;
}

// Compiles the text into a stream of its own and runs that at once with the current formatting. A
// false result also ends the run that called it.
bool yrf_handle_parse(YRFDocument& document, YRFCommand& command)
{
    if (document.nesting_exceeded("parse", true))
        return false;
    MemoryStream source;
    source.buffer() = command.text_get(0);
    MemoryStream compiled;
    // The compiler's output is redirected to the local stream and restored before the result is
    // looked at, so a failed compilation cannot leave the document pointing at a stream that no
    // longer exists.
    MemoryStream* saved_output = document.output();
    document.set_output(&compiled);
    const bool compiled_ok = document.compile_nested(source, "parse");
    document.set_output(saved_output);
    if (!compiled_ok)
        return false;
    compiled.seek(0);
    // The depth is raised only while the compiled commands run, so that parse commands inside them
    // are counted against the nesting limit tested at the top.
    ++document.nesting_depth();
    const bool ran = document.commands_run(compiled);
    --document.nesting_depth();
    return ran;
}

bool yrf_handle_nothing(YRFDocument& document, YRFCommand& command)
{
    return true;
}

// Stores in a variable the first listed face that is installed. The last parameter is the fallback
// and is taken without a test: with faces A, B and C of which only B is installed, the result is
// B, and with neither A nor B installed it is C.
bool yrf_handle_fontsel(YRFDocument& document, YRFCommand& command)
{
    const String name = command.symbol_get(0);
    if (command.count() < 2 || name.is_empty())
        return true;
    String face;
    const int32_t last = command.count() - 1;
    for (int32_t i = 1; i < last && face.is_empty(); ++i) {
        const String candidate = command.text_get(i);
        // Without a canvas no face can be tested, so the loop finds nothing and the fallback is
        // used.
        if (document.canvas() && document.canvas()->font_face_installed(candidate))
            face = candidate;
    }
    if (face.is_empty())
        face = command.text_get(last);
    Var value;
    value.set_string(face);
    document.variable_set(name, value);
    return true;
}
