/*
 * Lets tests compile and run help markup without real fonts, images or pages, and compare the
 * outcome as plain text. MarkupFixture connects a document to a fake canvas and a fake page,
 * compiles the markup and runs one topic. The canvas answers with fixed, computable measures and
 * tagged bytes, while the page only notes what it is asked to do. Tests then read the recorded
 * steps, elements, fonts and image paths, or print a compiled command stream with stream_describe.
 */
#pragma once

// Fakes of the drawing side of a help document: a canvas that knows a fixed set of fonts and turns
// images into tagged bytes, and a page builder that records what the commands ask of the layout.

#include "framework/core/memory_stream.h"
#include "framework/drawing/font_data.h"
#include "framework/drawing/font_spec.h"
#include "framework/help/yrf_canvas.h"
#include "framework/help/yrf_document.h"
#include "framework/help/yrf_stream.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

// Copies by length rather than up to a zero byte, so binary content is kept whole.
inline std::string std_string(const String& text)
{
    return std::string(text.data(), size_t(text.length()));
}

class FakeCanvas : public YRFCanvas {
public:
    // The faces that count as installed; a test can change the list before it compiles.
    std::vector<std::string> fonts = { "Arial", "Liberation Sans" };
    std::vector<std::string> image_paths; // every file asked for
    // When set, both conversions to PNG fail; image_to_dib is not affected.
    bool convert_fails = false;

    bool font_face_installed(const String& face) override
    {
        for (const std::string& font : fonts) {
            if (face.equals_cstr(font.c_str()))
                return true;
        }
        return false;
    }
    int32_t dpi_x_scaled() override { return 1440; }
    bool image_dib_to_png(const String& dib, String& png) override
    {
        if (convert_fails)
            return false;
        // Takes no bytes of the dib and the four of the tag, then appends the dib, so "abc"
        // becomes "PNG:abc".
        png.assign_concat(dib.data(), 0, "PNG:", 4);
        png.append(dib);
        return true;
    }
    YRFImageResult image_file_png(const String& path, bool reduce, String& png) override
    {
        // Noted before the checks below, so requests that fail are listed too.
        image_paths.emplace_back(path.data(), size_t(path.length()));
        String bytes;
        // A path with "missing" anywhere in it acts as an unreadable file. This is tested first,
        // so it wins over convert_fails.
        if (path.find("missing") >= 0)
            return YRF_IMAGE_UNREADABLE;
        if (convert_fails)
            return YRF_IMAGE_NOT_CONVERTED;
        // The bytes show which request made them: "a.bmp" gives "PNG:a.bmp", or
        // "PNG:a.bmp:reduced" when a reduced image was asked for.
        png.assign_format("PNG:%s%s", path.data(), reduce ? ":reduced" : "");
        return YRF_IMAGE_OK;
    }
    bool image_to_dib(const String& image, String& dib) override
    {
        // The image is handed back unchanged, so a test can recognise its own bytes.
        dib = image;
        return true;
    }
    // A fixed-pitch font: every character 10 units wide per point (100 at 10 points), the font 20 units
    // high per point, no external leading; the pairs in `kerning` kerned by their amounts.
    std::vector<std::pair<std::string, int32_t>> kerning;
    std::vector<std::string> measured; // every font asked for, as "face size flags"
    const FontData* font_measure(const FontSpec& spec) override
    {
        const std::string key
            = std_string(spec.face) + " " + std::to_string(int(spec.size)) + " " + std::to_string(spec.flags);
        // Noted on each call, also when the font is already in the map, so the list shows how
        // often fonts were asked for.
        measured.push_back(key);
        // A new key gets an empty pointer here. The reference lets the code below fill that same
        // slot.
        std::unique_ptr<FontData>& font = m_fonts[key];
        if (!font) {
            font = std::make_unique<FontData>();
            const int32_t width = int32_t(spec.size * 10);
            for (AbcWidth& abc : font->abc)
                abc = AbcWidth { 0, width, 0 };
            font->height = int32_t(spec.size * 20);
            font->ave_char_width = width;
            // The pairs are read only when a font is first made, so a test must fill `kerning`
            // before the font is measured. The casts by way of uint8_t keep bytes above 127 from
            // being sign-extended.
            for (const auto& [pair, amount] : kerning)
                font->kerning_add(char16_t(uint8_t(pair[0])), char16_t(uint8_t(pair[1])), amount);
            font->metrics_filled = true;
        }
        // The canvas keeps ownership. Entries are not removed, so the pointer stays valid as long
        // as the canvas lives.
        return font.get();
    }

private:
    std::map<std::string, std::unique_ptr<FontData>> m_fonts;
};

// Records each layout step as a line of text: "text:...", "para", "tab", "element:kind:l,t,r,b" and so on.
class FakePage : public YRFPageBuilder {
public:
    // Kept in the order of the calls, so a test can check the sequence as well as the content.
    std::vector<std::string> steps;
    std::vector<YRFElement> elements;

    std::string joined() const
    {
        std::string out;
        for (const std::string& step : steps)
            out += step + "\n";
        return out;
    }
    void text_lay_out(const String& text) override
    {
        steps.push_back("text:" + std::string(text.data(), size_t(text.length())));
    }
    void line_start() override { steps.push_back("line_start"); }
    void break_forget() override { steps.push_back("break_forget"); }
    void line_restart() override { steps.push_back("cr"); }
    void line_feed() override { steps.push_back("ff"); }
    void line_end() override { steps.push_back("lb"); }
    void paragraph_end() override { steps.push_back("para"); }
    void tab_next() override { steps.push_back("tab"); }
    int32_t element_add(const YRFElement& element) override
    {
        elements.push_back(element);
        steps.push_back("element:" + std::to_string(element.kind) + ":" + std::to_string(element.left) + ","
            + std::to_string(element.top) + "," + std::to_string(element.right) + ","
            + std::to_string(element.bottom));
        // Returns the index of the new element, 0 for the first, which matches its place in
        // `elements`.
        return int32_t(elements.size()) - 1;
    }
    int32_t element_count() override { return int32_t(elements.size()); }
    bool list_run(YRFCommand& command) override
    {
        // Notes only the command's first parameter; no list is laid out here.
        steps.push_back("list:" + std::to_string(command.int_get(0)));
        return true;
    }
    void list_item() override { steps.push_back("li"); }
    bool table_run(YRFCommand& command) override
    {
        // Records that a table was met and leaves its cells alone.
        steps.push_back("table");
        return true;
    }
    void error_show(const String& message) override
    {
        steps.push_back("error:" + std::string(message.data(), size_t(message.length())));
    }
};

// A document with the fakes attached, compiling and running markup in one go.
struct MarkupFixture {
    // The document holds pointers to the canvas and the page. Members are destroyed in reverse
    // order, so declaring it last makes it go first, while both still exist.
    FakeCanvas canvas;
    FakePage page;
    YRFDocument document;

    MarkupFixture()
    {
        document.set_canvas(&canvas);
        document.set_page_builder(&page);
        // A round default width that a test can replace before it lays out a topic.
        document.set_layout_width(1000);
    }
    bool compile(const std::string& text)
    {
        MemoryStream source;
        source.buffer().assign_bytes(text.data(), int32_t(text.size()));
        document.set_source(&source);
        return document.compile();
    }
    // Compiles the markup and runs topic n; true when the whole topic ran.
    bool run(const std::string& text, int32_t topic = 0)
    {
        if (!compile(text))
            return false;
        document.format_begin(topic, false);
        // Null when there is no such topic, in which case run() reports false.
        MemoryStream* body = document.topic_body_get(topic);
        if (!body)
            return false;
        // The body is read from its start, wherever an earlier reader left it.
        body->seek(0);
        // The result is kept while flush() is called, which happens whether or not the topic ran
        // to its end.
        const bool ran = document.commands_run(*body);
        document.flush();
        return ran;
    }
    Var* variable(const char* name) { return document.variable_find(String(name)); }
    std::string last_warning() const
    {
        // Gives an empty text without warnings, as back() must not be called on an empty list.
        if (document.warnings().empty())
            return "";
        const String& message = document.warnings().back().message;
        return std::string(message.data(), size_t(message.length()));
    }
    int32_t last_code() const { return document.warnings().empty() ? 0 : document.warnings().back().code; }
};

// A command stream in readable form: "name(parameter,...)" per command, blank-separated; text values
// in single quotes, references as @name, Booleans as + or -.
inline std::string stream_describe(MemoryStream& stream)
{
    std::string out;
    // The position is put back at the end, so a test can describe a stream in the middle of
    // reading it.
    const int32_t saved = stream.position();
    stream.seek(0);
    YRFCommand command;
    while (stream.position() < stream.size()) {
        // After a command that cannot be read, the start of the next one is unknown, so the
        // description ends with this mark.
        if (!yrf_command_read(stream, command)) {
            out += "<broken>";
            break;
        }
        const YRFCommandInfo* info = yrf_command_by_id(command.id);
        if (!out.empty())
            out += " ";
        // A command whose id has no entry is shown as "?", but its parameters are still listed.
        out += info ? info->name : "?";
        if (command.count() > 0) {
            out += "(";
            for (int32_t i = 0; i < command.count(); ++i) {
                const YRFParameter& parameter = *command.parameter(i);
                if (i > 0)
                    out += ",";
                // References are tested first because they are shown by symbol, not by value. A
                // reference to x, a true Boolean, the text ab and the number 5 give
                // "(@x,+,'ab',5)".
                if (parameter.is_reference())
                    out += "@" + std_string(parameter.symbol);
                else if (parameter.value.kind() == VAR_BOOL)
                    out += parameter.value.to_bool() ? "+" : "-";
                else if (parameter.value.storage() == VAR_STORAGE_TEXT)
                    out += "'" + std_string(parameter.value.text_string()) + "'";
                else
                    out += std_string(parameter.value.text_string());
            }
            out += ")";
        }
    }
    stream.seek(saved);
    return out;
}
