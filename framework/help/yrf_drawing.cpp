// The handlers of the drawing commands: shapes, pens and brushes, pictures and keep-together marks. All
// of them are suppressed with output. A shape or picture placed at the cursor counts as one character.

#include "framework/help/yrf_codec_internal.h"
#include "framework/help/yrf_document.h"
#include "framework/help/yrf_handlers_internal.h"
#include "framework/platform/codecs/transfer_encoding.h"

#include <cmath>

namespace {

// Layout coordinates are 32-bit: sums of markup values saturate instead of overflowing.
int32_t saturate(int64_t value)
{
    return value < INT32_MIN ? INT32_MIN : (value > INT32_MAX ? INT32_MAX : int32_t(value));
}

// The fraction is cut off, so 33 * 7.8 = 257.4 becomes 257. The range is tested before the cast
// because converting a double outside the int32_t range is undefined in C++.
int32_t saturate(double value)
{
    return value < double(INT32_MIN) ? INT32_MIN : (value > double(INT32_MAX) ? INT32_MAX : int32_t(value));
}

// Disk and oval share one kind, circle and ellipse the other. A round shape needs no kind of its
// own because yrf_handle_shape turns its radius into a bounding box.
YRFElementKind shape_kind(uint8_t id)
{
    switch (id) {
    case YRF_CMD_LINE:
        return YRF_ELEMENT_LINE;
    case YRF_CMD_RECT:
        return YRF_ELEMENT_RECTANGLE;
    case YRF_CMD_BLOCK:
        return YRF_ELEMENT_BLOCK;
    case YRF_CMD_DISK:
    case YRF_CMD_OVAL:
        return YRF_ELEMENT_OVAL;
    default: // circle, ellipse
        return YRF_ELEMENT_ELLIPSE;
    }
}

// Without a page builder the element is dropped. Callers therefore need no check of their own, and
// element_place still moves the cursor and counts the character.
void element_add(YRFDocument& document, const YRFElement& element)
{
    if (YRFPageBuilder* page = document.page_builder())
        page->element_add(element);
}

// Raises the document, topic, paragraph and line counters together, so that they stay in step. A
// counter at the 32-bit limit stays there instead of wrapping.
void characters_count(YRFDocument& document, int32_t n)
{
    for (YRFFormatVariable which :
        { YRF_VAR_DOCCHAR, YRF_VAR_TOPICCHAR, YRF_VAR_PARACHAR, YRF_VAR_LINECHAR }) {
        Var& counter = document.format_var(which);
        counter.set_int(saturate(int64_t(counter.to_int()) + n));
    }
}

// Adds an element of the given size at the cursor and moves the cursor behind it.
void element_place(YRFDocument& document, YRFElement& element, int32_t width, int32_t height)
{
    // The pending text comes before the element, so it is laid out and the line started before cx
    // and cy are read. Reading the cursor earlier would place the element at a stale position.
    document.flush();
    if (YRFPageBuilder* page = document.page_builder())
        page->line_start();
    Var& cx = document.format_var(YRF_VAR_CX);
    const int32_t x = cx.to_int();
    const int32_t y = document.format_var(YRF_VAR_CY).to_int();
    element.left = x;
    element.top = y;
    // Right and bottom are inclusive. A width of 100 at x = 200 covers 200 to 299, and the cursor
    // then moves to 300. The vertical cursor is not changed here.
    element.right = saturate(int64_t(x) + width - 1);
    element.bottom = saturate(int64_t(y) + height - 1);
    element_add(document, element);
    cx.set_int(saturate(int64_t(x) + width));
    characters_count(document, 1);
}

// Decodes picture data by its mode into bitmap bytes; false when the mode draws nothing.
bool picture_decode(YRFDocument& document, int32_t mode, String& data)
{
    // Mode 0 takes the bytes as they are, 1 is base64, 2 is compressed and 3 is compressed data
    // wrapped in base64. Mode 6 is an image that the canvas converts to a bitmap.
    switch (mode) {
    case 0:
        return true;
    case 1:
        base64_decode_in_place(data);
        return true;
    case 2:
        return yrf_inflate(data);
    case 3:
        // The base64 layer is the outer one and has to come off before the data can be inflated.
        base64_decode_in_place(data);
        return yrf_inflate(data);
    case 6: {
        // The result is built in a second string because data is still the input of the
        // conversion. Without a canvas this mode draws nothing.
        String bitmap;
        if (!document.canvas() || !document.canvas()->image_to_dib(data, bitmap))
            return false;
        data.take(bitmap);
        return true;
    }
    default:
        return false;
    }
}

} // namespace

// Has two forms. With full coordinates the shape goes where they say, with no flush and no cursor
// movement. With a size only, it is placed at the cursor by element_place, like a character.
bool yrf_handle_shape(YRFDocument& document, YRFCommand& command)
{
    if (document.is_suppressed())
        return true;
    YRFElement element;
    element.kind = shape_kind(command.id);
    const bool round = command.id == YRF_CMD_CIRCLE || command.id == YRF_CMD_DISK;
    if (round && command.count() > 1) {
        const int32_t radius = command.int_get(0);
        // The box reaches one radius from the centre on each side: radius 50 at (300, 200) gives
        // 250, 150, 350, 250. The sums are made in 64 bits and then saturated.
        const int32_t x = command.int_get(1);
        const int32_t y = command.int_get(2);
        element.left = saturate(int64_t(x) - radius);
        element.top = saturate(int64_t(y) - radius);
        element.right = saturate(int64_t(x) + radius);
        element.bottom = saturate(int64_t(y) + radius);
        element_add(document, element);
        return true;
    }
    if (!round && command.count() > 2) {
        element.left = command.int_get(0);
        element.top = command.int_get(1);
        element.right = command.int_get(2);
        element.bottom = command.int_get(3);
        element_add(document, element);
        return true;
    }
    // A round shape has only a radius here, so both sides become twice that: 50 gives a square of
    // 100. The other shapes give width and height separately.
    int32_t width = round ? saturate(2 * int64_t(command.int_get(0))) : command.int_get(0);
    const int32_t height = round ? width : command.int_get(1);
    if (height <= 0)
        return true;
    // A width from -1 to -100 is a percentage of the room between the indents. With a layout width
    // of 10000 and indents of 500 each, -50 gives 9000 * 50 / 100 = 4500. Anything below -100
    // stays negative and draws nothing. Round shapes never get here with a negative width, as
    // their height equals it and was rejected above.
    if (width < 0 && width >= -100) {
        const int64_t room = int64_t(document.layout_width()) - document.format_var(YRF_VAR_IL).to_int()
            - document.format_var(YRF_VAR_IR).to_int();
        width = saturate(room * -width / 100);
    }
    if (width <= 0)
        return true;
    element_place(document, element, width, height);
    return true;
}

// Pens and brushes are not formatting variables. They are added to the page as elements among the
// shapes, so their position in that sequence matters.
bool yrf_handle_pen_brush(YRFDocument& document, YRFCommand& command)
{
    if (document.is_suppressed())
        return true;
    YRFElement element;
    if (command.id == YRF_CMD_PEN) {
        element.kind = YRF_ELEMENT_PEN;
        element.width = command.int_get(0);
        element.color = yrf_color_from_var(command.value(1), 0);
        element.style = command.int_get(2);
    } else {
        element.kind = YRF_ELEMENT_BRUSH;
        // There are three forms: no parameters give style 1 with color 0, style 2 carries base64
        // data in place of a color, and other styles take a color.
        if (command.count() == 0) {
            element.style = 1;
            element.color = 0;
        } else if (command.int_get(0) == 2) {
            element.style = 2;
            element.data = command.text_get(1);
            base64_decode_in_place(element.data);
        } else {
            element.style = command.int_get(0);
            element.color = yrf_color_from_var(command.value(1), 0);
        }
    }
    element_add(document, element);
    return true;
}

// Adds an on or off mark to the page's elements and keeps no state of its own, so nothing here
// checks that the marks are paired.
bool yrf_handle_keep(YRFDocument& document, YRFCommand& command)
{
    if (document.is_suppressed())
        return true;
    YRFElement element;
    element.kind = command.bool_get(0) ? YRF_ELEMENT_KEEP_ON : YRF_ELEMENT_KEEP_OFF;
    element_add(document, element);
    return true;
}

bool yrf_handle_bitmap(YRFDocument& document, YRFCommand& command)
{
    // This comes before the suppression test, so a command with too few parameters ends the run
    // even where output is suppressed.
    if (command.count() < 4)
        return false;
    if (document.is_suppressed())
        return true;
    YRFElement element;
    element.kind = YRF_ELEMENT_PICTURE;
    element.data = command.text_get(3);
    // Data that cannot be decoded skips the picture but returns true, so the rest of the topic
    // still runs.
    if (!picture_decode(document, command.int_get(2), element.data))
        return true;
    int32_t pixels_wide = 0;
    int32_t pixels_high = 0;
    // Both pixel sizes must be above zero, because the proportional sizes below divide by them.
    if (!yrf_dib_size(element.data, pixels_wide, pixels_high) || pixels_wide <= 0 || pixels_high <= 0)
        return true;
    int32_t width = command.int_get(0);
    int32_t height = command.int_get(1);
    // A negative size means "work it out". If both are negative, each pixel counts 7.8 layout
    // units, so 100 pixels give 780. If one is, it follows the other in proportion: a picture of
    // 200 by 100 pixels with height 300 becomes 600 wide. The products are made in 64 bits, as
    // they can exceed 32.
    if (width < 0 && height < 0) {
        width = saturate(pixels_wide * 7.8);
        height = saturate(pixels_high * 7.8);
    } else if (width < 0) {
        width = saturate(int64_t(pixels_wide) * height / pixels_high);
    } else if (height < 0) {
        height = saturate(int64_t(pixels_high) * width / pixels_wide);
    }
    if (width < 0 || height <= 0)
        return true;
    element_place(document, element, width, height);
    return true;
}
