/*
 * Draws the command pictures from vector shapes laid out for a 32-unit square and hands them out
 * by number. Small helpers paint reusable parts, and one switch combines them into a picture,
 * later shapes covering earlier ones. That switch also decides which numbers exist: the list of
 * candidates is run through it once and the accepted ones are registered as bitmap resources. A
 * registered entry holds no bytes, just a callback that draws the picture on the first lookup and
 * keeps its bitmap. Callers get shared image objects bound to those resources, and asking for the
 * first one triggers the registration.
 */
#include "app/main_window/command_images.h"

#include "framework/drawing/command_image.h"
#include "framework/drawing/program_resources.h"
#include "framework/drawing/vector_picture.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace {

// The side of every kept bitmap. The coordinates below are literals laid out for it, and
// app_image_get reports it as the size without drawing, so a change here has to be carried through
// both.
constexpr int32_t SIDE = 32;
constexpr double PI = 3.14159265358979;

// Colours hold red in the high byte, then green, then blue: ORANGE 0xE8821E is red 232, green 130,
// blue 30.
constexpr uint32_t RED = 0xD0302A, BLUE = 0x2F6FD0, NAVY = 0x1F3F7A, YELLOW = 0xF2C31E, GREEN = 0x2A9A3A,
                   WHITE = 0xFFFFFF, BLACK = 0x202020, GREY = 0x7A7A7A, LIGHT = 0xE8E8E8, ORANGE = 0xE8821E,
                   PURPLE = 0x7A3FB0, TEAL = 0x1E8E8E, BROWN = 0x9A6A32;

using P = VectorPicture;

// ---- Parts the pictures are made of ----

void page(P& p, double left = 7, double top = 3, double right = 25, double bottom = 29)
{
    // The white sheet goes over the grey one, 1.3 smaller on each side, so a grey border remains.
    // With the defaults the white part runs from 8.3 to 23.7 across and 4.3 to 27.7 down.
    p.box(left, top, right, bottom, 1.5, GREY);
    p.box(left + 1.3, top + 1.3, right - 1.3, bottom - 1.3, 1, WHITE);
}

// Gives count horizontal lines, step apart, the first at top: 9, 5 lines and step 4 put them at 9,
// 13, 17, 21 and 25. With one line the step has no effect.
void lines(P& p, double left, double top, double right, int count, double step, uint32_t colour)
{
    std::vector<PictureSegment> segments;
    for (int i = 0; i < count; ++i)
        segments.push_back({ left, top + i * step, right, top + i * step });
    p.strokes(segments, 2, colour);
}

void folder(P& p, uint32_t colour = YELLOW)
{
    // The tab reaches down to 13 while the body starts at 10, so the two brown boxes merge into
    // one outline. The colour argument changes the inner fill alone.
    p.box(3, 7, 14, 13, 1.5, BROWN);
    p.box(3, 10, 29, 27, 2, BROWN);
    p.box(4.3, 11.3, 27.7, 25.7, 1.5, colour);
}

void floppy(P& p, uint32_t colour = BLUE)
{
    p.box(4, 4, 28, 28, 2.5, colour);
    p.box(9, 4, 23, 12, 1, LIGHT);
    // The slot takes the body's colour, so it looks like an opening in the light plate whatever
    // colour is passed.
    p.box(18, 5.5, 21, 10.5, 0.5, colour);
    p.box(8, 17, 24, 28, 1, WHITE);
}

// The point (x, y) is the centre of the head, and y grows downwards, so the stem is drawn by
// subtracting. For (12.5, 22) at scale 1 the stem climbs from (15.5, 22) to (15.5, 7) and the flag
// ends at (21, 11).
void note(P& p, double x, double y, double scale, uint32_t colour)
{
    p.disc(x, y, 3.6 * scale, colour);
    p.strokes({ { x + 3 * scale, y, x + 3 * scale, y - 15 * scale } }, 2.2 * scale, colour);
    p.strokes({ { x + 3 * scale, y - 15 * scale, x + 8.5 * scale, y - 11 * scale } }, 2.4 * scale, colour);
}

void magnifier(P& p, double cx = 13, double cy = 13, double r = 8)
{
    p.disc(cx, cy, r, 0xDCEBFA);
    p.ring(cx, cy, r, 3, NAVY);
    // On the 45 degree diagonal the rim lies at about 0.707 of the radius each way; 0.72 starts
    // the handle just past it. The handle then runs 8 units each way whatever the radius.
    const double d = r * 0.72;
    p.strokes({ { cx + d, cy + d, cx + d + 8, cy + d + 8 } }, 4.2, NAVY);
}

void play(P& p, double left, double top, double size, uint32_t colour = GREEN)
{
    // The size is both the height of the left edge and the reach to the right: (8, 5) with 22
    // gives corners (8, 5), (30, 16) and (8, 27).
    p.polygon({ { left, top }, { left + size, top + size / 2 }, { left, top + size } }, colour);
}

void star(P& p, double cx, double cy, double r, uint32_t colour = YELLOW)
{
    // A five-pointed star as five convex kites around a pentagon.
    std::vector<std::array<double, 2>> inner, outer;
    for (int i = 0; i < 5; ++i) {
        // The first tip points straight up, since -PI/2 is upwards when y grows down. Tips follow
        // every 72 degrees, and each notch lies 36 degrees after its tip at 0.42 of the radius.
        const double a = -PI / 2 + i * 2 * PI / 5, b = a + PI / 5;
        outer.push_back({ cx + r * std::cos(a), cy + r * std::sin(a) });
        inner.push_back({ cx + r * 0.42 * std::cos(b), cy + r * 0.42 * std::sin(b) });
    }
    // The pentagon goes beneath the kites, so there is colour under the edges where they meet.
    p.polygon(inner, colour);
    // Tip i stands between notches i - 1 and i, and adding 4 modulo 5 steps back with wrapping:
    // tip 0 uses notches 4 and 0.
    for (int i = 0; i < 5; ++i)
        p.polygon({ inner[size_t((i + 4) % 5)], outer[size_t(i)], inner[size_t(i)], { cx, cy } }, colour);
}

void badge_plus(P& p, uint32_t colour = GREEN)
{
    // The white disc is one unit larger than the coloured one and leaves a rim that parts the
    // badge from the picture. A badge must therefore be drawn after what it marks; it covers 17 to
    // 31 both ways.
    p.disc(24, 24, 7, WHITE);
    p.disc(24, 24, 6, colour);
    p.strokes({ { 20.5, 24, 27.5, 24 }, { 24, 20.5, 24, 27.5 } }, 2.2, WHITE);
}

void badge_cross(P& p)
{
    p.disc(24, 24, 7, WHITE);
    p.disc(24, 24, 6, RED);
    p.strokes({ { 21.2, 21.2, 26.8, 26.8 }, { 26.8, 21.2, 21.2, 26.8 } }, 2.2, WHITE);
}

void badge_check(P& p)
{
    p.disc(24, 24, 7, WHITE);
    p.disc(24, 24, 6, GREEN);
    // Both strokes meet at (23, 27), which joins them into one tick.
    p.strokes({ { 20.5, 24.5, 23, 27 }, { 23, 27, 27.5, 21 } }, 2.2, WHITE);
}

void arrow_right(P& p, double x, double y, double length, uint32_t colour)
{
    // The length counts to the tip. The shaft stops 4 short of it and the head starts 6 short, so
    // they overlap by 2: from x 12 with length 14 the shaft ends at 22, and the head spans 20 to
    // 26.
    p.strokes({ { x, y, x + length - 4, y } }, 3, colour);
    p.polygon({ { x + length - 6, y - 5 }, { x + length, y }, { x + length - 6, y + 5 } }, colour);
}

// Here x is the tip, not the start of the shaft, so x is the left end for both horizontal arrows.
// With x 3 and length 15 the shaft runs from 7 to 18.
void arrow_left(P& p, double x, double y, double length, uint32_t colour)
{
    p.strokes({ { x + 4, y, x + length, y } }, 3, colour);
    p.polygon({ { x + 6, y + 5 }, { x, y }, { x + 6, y - 5 } }, colour);
}

// The point (x, y) is the top of the shaft and the tip lies at y + length: y 6 with length 14 puts
// the shaft at 6 to 16 and the tip at 20.
void arrow_down(P& p, double x, double y, double length, uint32_t colour)
{
    p.strokes({ { x, y, x, y + length - 4 } }, 3, colour);
    p.polygon({ { x + 5, y + length - 6 }, { x, y + length }, { x - 5, y + length - 6 } }, colour);
}

void monitor(P& p, uint32_t screen = 0x3A78C8)
{
    p.box(3, 4, 29, 22, 2, BLACK);
    p.box(5, 6, 27, 20, 1, screen);
    p.box(13, 22, 19, 26, 0, BLACK);
    p.box(9, 26, 23, 28.5, 1, BLACK);
}

void power(P& p, uint32_t colour)
{
    std::vector<PictureSegment> arc;
    for (int i = 0; i < 12; ++i) {
        // The arc leaves out 0.55 radians on each side of straight up, a gap of about 63 degrees
        // for the upright stroke. Each segment ends at the angle where the next begins, so the
        // twelve form one unbroken curve.
        const double a0 = -PI / 2 + 0.55 + i * (2 * PI - 1.1) / 12,
                     a1 = -PI / 2 + 0.55 + (i + 1) * (2 * PI - 1.1) / 12;
        arc.push_back({ 16 + 10 * std::cos(a0), 17 + 10 * std::sin(a0), 16 + 10 * std::cos(a1),
            17 + 10 * std::sin(a1) });
    }
    p.strokes(arc, 3.4, colour);
    p.strokes({ { 16, 4, 16, 16 } }, 3.4, colour);
}

void circular_arrow(P& p, uint32_t colour)
{
    std::vector<PictureSegment> ring;
    for (int i = 0; i < 10; ++i) {
        // Ten segments of 27 degrees run from 45 to 315 degrees. Because the sine is subtracted,
        // the angles turn anticlockwise on the screen and the gap faces right.
        const double a0 = PI * (0.25 + 1.5 * i / 10), a1 = PI * (0.25 + 1.5 * (i + 1) / 10);
        ring.push_back(
            { 16 + 9 * std::cos(a0), 16 - 9 * std::sin(a0), 16 + 9 * std::cos(a1), 16 - 9 * std::sin(a1) });
    }
    p.strokes(ring, 3.2, colour);
    // The head is placed by hand over the arc's first end, near (22.4, 9.6). A change to the
    // radius or the start angle has to move it too.
    p.polygon({ { 17, 5 }, { 27, 8 }, { 20, 15 } }, colour);
}

void compact_disc(P& p)
{
    // The discs go from the largest to the smallest, since each covers the middle of the one
    // before.
    p.disc(16, 16, 13, 0xB8C4D0);
    p.ring(16, 16, 13, 1.2, GREY);
    p.disc(16, 16, 9, 0xD8E4F0);
    p.disc(16, 16, 4, WHITE);
    p.ring(16, 16, 4, 1.2, GREY);
}

void bars(P& p)
{
    p.box(5, 18, 10, 28, 0.5, BLUE);
    p.box(13, 8, 18, 28, 0.5, GREEN);
    p.box(21, 13, 26, 28, 0.5, ORANGE);
    p.strokes({ { 3, 28.5, 29, 28.5 } }, 1.5, BLACK);
}

void person(P& p, double cx, double cy, double scale, uint32_t colour)
{
    // The point (cx, cy) lies between head and body. At scale 1 and cy 13 the head spans 2.5 to
    // 11.5 and the body 13.5 to 24.
    p.disc(cx, cy - 6 * scale, 4.5 * scale, colour);
    p.box(cx - 7.5 * scale, cy + 0.5 * scale, cx + 7.5 * scale, cy + 11 * scale, 4 * scale, colour);
}

void calendar(P& p)
{
    p.box(4, 6, 28, 28, 2, GREY);
    p.box(5.3, 12, 26.7, 26.7, 1, WHITE);
    p.box(5.3, 7.3, 26.7, 12, 1, RED);
    // Twelve squares of 2 by 2: columns start at 7.5, 12.5, 17.5 and 22.5, rows at 14, 18 and 22,
    // which keeps them inside the white area that ends at 26.7.
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 4; ++column)
            p.box(7.5 + column * 5, 14 + row * 4, 9.5 + column * 5, 16 + row * 4, 0, GREY);
}

void speaker(P& p)
{
    p.box(4, 12, 10, 20, 0.5, BLACK);
    p.polygon({ { 10, 12 }, { 18, 5 }, { 18, 27 }, { 10, 20 } }, BLACK);
}

void waves(P& p, uint32_t colour)
{
    for (double r : { 5.0, 9.0 }) {
        std::vector<PictureSegment> arc;
        for (int i = 0; i < 6; ++i) {
            // Each arc covers -45 to 45 degrees in six steps of 15, opening to the right. The
            // centre (18, 16) is the middle of the speaker's wide edge, so the waves seem to leave
            // it.
            const double a0 = -PI / 4 + i * (PI / 2) / 6, a1 = -PI / 4 + (i + 1) * (PI / 2) / 6;
            arc.push_back({ 18 + r * std::cos(a0), 16 + r * std::sin(a0), 18 + r * std::cos(a1),
                16 + r * std::sin(a1) });
        }
        p.strokes(arc, 2.2, colour);
    }
}

void pencil(P& p)
{
    // Shaft and point share the edge from (14, 21) to (17, 24); moving one polygon means moving
    // the other.
    p.polygon({ { 26, 9 }, { 29, 12 }, { 17, 24 }, { 14, 21 } }, ORANGE);
    p.polygon({ { 14, 21 }, { 17, 24 }, { 12, 26 } }, BLACK);
}

void tag(P& p)
{
    p.polygon({ { 4, 16 }, { 13, 5 }, { 28, 5 }, { 28, 27 }, { 13, 27 } }, ORANGE);
    p.disc(11, 16, 2.2, WHITE);
}

void pie(P& p, uint32_t full, uint32_t free_part)
{
    p.disc(16, 16, 12, full);
    std::vector<std::array<double, 2>> wedge { { 16, 16 } };
    // Nine points bound the eight steps from straight up to the right, hence the inclusive limit.
    // The wedge is a fixed quarter and measures nothing.
    for (int i = 0; i <= 8; ++i) {
        const double a = -PI / 2 + i * (PI / 2) / 8;
        // The radius is 12.5 against the disc's 12 because the wedge has straight edges: their
        // middles lie about 12.44 from the centre, so no strip of the full colour shows outside
        // them.
        wedge.push_back({ 16 + 12.5 * std::cos(a), 16 + 12.5 * std::sin(a) });
    }
    p.polygon(wedge, free_part);
}

void checkboxes(P& p)
{
    for (int i = 0; i < 3; ++i) {
        const double y = 6 + i * 8;
        p.box(4, y, 10, y + 6, 0.5, GREY);
        p.box(5, y + 1, 9, y + 5, 0, WHITE);
        p.strokes({ { 13, y + 3, 28, y + 3 } }, 2, GREY);
    }
    // The ticks follow the rows at y 6 and 22 by literal coordinates; the middle row at 14 stays
    // empty.
    p.strokes({ { 5, 9, 7, 11 }, { 7, 11, 10.5, 6 } }, 1.8, GREEN);
    p.strokes({ { 5, 25, 7, 27 }, { 7, 27, 10.5, 22 } }, 1.8, GREEN);
}

void list_picture(P& p)
{
    page(p, 5, 3, 23, 29);
    lines(p, 8.5, 9, 19.5, 5, 4, NAVY);
}

void moon(P& p, uint32_t colour)
{
    p.disc(16, 16, 11, colour);
    // The crescent is what this white disc, set up and to the right, leaves of the coloured one.
    p.disc(21, 12, 9.5, WHITE);
}

void help_circle(P& p)
{
    p.disc(16, 16, 14.5, BLUE);
    // Each segment starts where the last one ended, so the seven make one curve; the dot below is
    // a separate disc.
    p.strokes({ { 11, 12, 12.5, 8.5 }, { 12.5, 8.5, 16, 7 }, { 16, 7, 19.5, 8.5 }, { 19.5, 8.5, 21, 11.5 },
                  { 21, 11.5, 19.5, 14.5 }, { 19.5, 14.5, 16, 16.5 }, { 16, 16.5, 16, 19.5 } },
        3, WHITE);
    p.disc(16, 24, 2, WHITE);
}

// Draws the picture with the number; false for a number without one.
bool picture_draw(P& p, int32_t id)
{
    // The result also serves as the test for whether a number exists, so a case must return true
    // exactly when it has a picture. A number outside the ranges listed in picture_ids needs
    // adding there as well, or it is never registered.
    switch (id) {
    case app_image::ICON:
        p.disc(16, 16, 15, NAVY);
        note(p, 12.5, 22, 1.0, YELLOW);
        note(p, 20.5, 20, 0.8, WHITE);
        return true;
    case app_image::NEW:
        page(p);
        badge_plus(p);
        return true;
    case app_image::OPEN:
        folder(p);
        arrow_right(p, 12, 18, 14, NAVY);
        return true;
    case app_image::SAVE:
        floppy(p);
        return true;
    case app_image::SAVE_AS:
        floppy(p);
        pencil(p);
        return true;
    case app_image::CLOSE:
        page(p);
        badge_cross(p);
        return true;
    case app_image::COPY:
        page(p, 4, 3, 19, 23);
        page(p, 12, 9, 27, 29);
        return true;
    case app_image::DESELECT:
        // Dashes of 4 with gaps of 4 outline a rectangle from (4, 6) to (24, 26); the badge then
        // covers its lower right corner.
        p.strokes({ { 4, 6, 8, 6 }, { 12, 6, 16, 6 }, { 20, 6, 24, 6 }, { 4, 26, 8, 26 }, { 12, 26, 16, 26 },
                      { 20, 26, 24, 26 }, { 4, 10, 4, 14 }, { 4, 18, 4, 22 }, { 24, 10, 24, 14 },
                      { 24, 18, 24, 22 } },
            2, GREY);
        badge_cross(p);
        return true;
    case app_image::FOLDER:
        folder(p);
        return true;
    case app_image::FIND:
        magnifier(p);
        return true;
    case app_image::REPLACE:
        magnifier(p, 11, 11, 7);
        arrow_down(p, 25, 6, 14, GREEN);
        return true;
    case app_image::FIND_NEXT:
        magnifier(p, 11, 11, 7);
        arrow_right(p, 14, 26, 15, GREEN);
        return true;
    case app_image::FIND_PREVIOUS:
        // The lens sits further right than for FIND_NEXT, mirroring that picture along with its
        // arrow.
        magnifier(p, 19, 11, 7);
        arrow_left(p, 3, 26, 15, GREEN);
        return true;
    case app_image::PREVIEW:
        page(p);
        magnifier(p, 15, 15, 6);
        return true;
    case app_image::BROWSE:
        folder(p);
        magnifier(p, 17, 17, 5.5);
        return true;
    case app_image::PRINT:
        p.box(9, 3, 23, 12, 0.5, WHITE);
        p.box(3, 11, 29, 23, 2, GREY);
        // The lower sheet overlaps the printer's body from 19 to 23 and so must follow it; the
        // black slit goes on last.
        p.box(8, 19, 24, 29, 0.5, WHITE);
        p.box(8, 19, 24, 20.5, 0, BLACK);
        p.disc(25, 15, 1.5, GREEN);
        return true;
    case app_image::STATISTICS:
        bars(p);
        return true;
    case app_image::TEST:
        monitor(p);
        badge_check(p);
        return true;
    case app_image::HELP:
        help_circle(p);
        return true;
    case app_image::REFRESH:
        circular_arrow(p, GREEN);
        return true;
    case app_image::SETTINGS:
        p.disc(16, 16, 10, GREY);
        for (int i = 0; i < 8; ++i) {
            const double a = i * PI / 4;
            // The teeth start at radius 9, inside the disc of radius 10, so they grow out of it
            // without a gap.
            p.strokes({ { 16 + 9 * std::cos(a), 16 + 9 * std::sin(a), 16 + 13 * std::cos(a),
                          16 + 13 * std::sin(a) } },
                4.5, GREY);
        }
        p.disc(16, 16, 4.5, WHITE);
        return true;
    case app_image::ACCEPT:
        p.strokes({ { 6.5, 16.5, 13, 24 }, { 13, 24, 26, 8.5 } }, 3.6, GREEN);
        return true;

    case 1007:
        list_picture(p);
        star(p, 23, 22, 8);
        return true; // Generate
    case 1009:
        play(p, 8, 5, 22);
        return true; // Play
    case 1011:
        list_picture(p);
        arrow_right(p, 14, 24, 15, GREEN);
        return true; // Load Playlist
    case 1013:
        list_picture(p);
        arrow_down(p, 24, 12, 17, BLUE);
        return true; // Store Playlist
    case 1014:
        list_picture(p);
        badge_cross(p);
        return true; // Delete Stored Playlist
    case 1015:
        list_picture(p);
        badge_check(p);
        return true; // Check Song Table
    case 1017:
        magnifier(p, 12, 12, 8);
        note(p, 22, 26, 0.7, PURPLE);
        return true; // Find All Songs
    case 1019:
        folder(p);
        arrow_right(p, 9, 19, 17, NAVY);
        return true; // Rename/Move Folder
    case 1021:
        pie(p, BLUE, LIGHT);
        return true; // Free Space (local)
    case 1023:
        monitor(p);
        pie(p, BLUE, LIGHT);
        return true; // Free Space (server)
    case 1031:
        power(p, RED);
        return true; // Shutdown
    case 1033: // Wake
        p.disc(16, 16, 7, YELLOW);
        for (int i = 0; i < 8; ++i) {
            const double a = i * PI / 4;
            // The rays start at radius 10, clear of the disc of radius 7, which keeps them apart
            // from it, unlike the teeth in SETTINGS.
            p.strokes({ { 16 + 10 * std::cos(a), 16 + 10 * std::sin(a), 16 + 14 * std::cos(a),
                          16 + 14 * std::sin(a) } },
                2.4, ORANGE);
        }
        return true;
    case 1041: // Top 25
        p.box(3, 18, 11, 29, 0.5, GREY);
        p.box(12, 11, 20, 29, 0.5, YELLOW);
        p.box(21, 21, 29, 29, 0.5, BROWN);
        // The star's lowest tips end near y 10, just above the middle step at 11.
        star(p, 16, 6, 5);
        return true;
    case 1043:
        circular_arrow(p, BLUE);
        return true; // Reboot
    case 1045:
        monitor(p);
        badge_cross(p);
        return true; // Terminate Server
    case 1046:
        monitor(p);
        waves(p, WHITE);
        return true; // Server Mode
    case 1049:
        p.disc(16, 16, 15, NAVY);
        note(p, 12.5, 22, 1.0, YELLOW);
        return true; // About picture
    case 1050:
        star(p, 10, 11, 8);
        star(p, 22, 21, 8, ORANGE);
        return true; // Copy Ratings
    case 1051:
        page(p);
        lines(p, 10.5, 9, 21.5, 4, 4, LIGHT);
        badge_cross(p);
        return true; // Discard Nonexistent
    case 1052:
        page(p, 4, 3, 19, 23);
        page(p, 12, 9, 27, 29);
        note(p, 17, 25, 0.55, PURPLE);
        return true;
    case 1053:
        play(p, 3, 6, 14);
        floppy(p, NAVY);
        play(p, 3, 6, 14);
        badge_check(p);
        return true; // GPS
    case 1054:
        page(p);
        lines(p, 10.5, 9, 21.5, 5, 4, TEAL);
        return true; // Normalize
    case 1056:
        circular_arrow(p, RED);
        return true; // Reset Repetition
    case 1057:
        list_picture(p);
        p.disc(24, 24, 7, RED);
        p.strokes({ { 24, 19.5, 24, 24.5 } }, 2.4, WHITE);
        p.disc(24, 27.5, 1.3, WHITE);
        return true; // List Bad Songs
    case 1058: // Shuffle
        // Two paths of three segments swap heights, 9 to 23 and 23 to 9, and cross at (16, 16).
        // The heads start at 23, one unit before the shafts end.
        p.strokes({ { 4, 9, 12, 9 }, { 12, 9, 20, 23 }, { 20, 23, 24, 23 }, { 4, 23, 12, 23 },
                      { 12, 23, 20, 9 }, { 20, 9, 24, 9 } },
            2.6, BLUE);
        p.polygon({ { 23, 4 }, { 29, 9 }, { 23, 14 } }, BLUE);
        p.polygon({ { 23, 18 }, { 29, 23 }, { 23, 28 } }, BLUE);
        return true;
    case 1059:
        list_picture(p);
        badge_cross(p);
        return true; // Clear Playlist
    case 1061:
        note(p, 10, 25, 1.0, PURPLE);
        badge_cross(p);
        return true; // Delete File
    case 1062:
        page(p);
        arrow_right(p, 2, 16, 16, GREEN);
        return true; // Import From Project
    case 1063:
        list_picture(p);
        play(p, 15, 14, 14);
        return true; // Play Selections
    case 1064:
        list_picture(p);
        badge_plus(p);
        return true; // Append Selections
    case 1065:
        star(p, 14, 14, 12);
        return true; // Set Rating
    case 1067:
        p.box(3, 7, 29, 25, 3, GREY);
        p.box(5, 9, 27, 23, 2, LIGHT);
        lines(p, 9, 16, 23, 1, 0, BLACK);
        return true; // List windows
    case 1078:
        checkboxes(p);
        return true; // Select Certain
    case 1079:
        note(p, 9, 24, 0.9, PURPLE);
        note(p, 20, 24, 0.9, BLUE);
        return true; // Find Duplicates
    case 1080:
        star(p, 14, 14, 12, LIGHT);
        p.ring(14, 14, 6, 1, GREY);
        return true; // Set rating to 0
    case 1081:
        compact_disc(p);
        play(p, 14, 10, 12);
        return true; // Play Album
    case 1082:
        star(p, 12, 12, 10);
        p.strokes({ { 19, 19, 28, 28 }, { 28, 19, 19, 28 } }, 3, RED);
        return true;
    case 1083:
        monitor(p);
        p.disc(16, 13, 3, WHITE);
        return true; // Detect
    case 1084:
        play(p, 4, 5, 22);
        p.disc(24, 24, 7, WHITE);
        p.ring(24, 24, 5, 2, GREY);
        return true; // Unrated
    case 1085:
        list_picture(p);
        badge_plus(p, BLUE);
        return true; // Add To Stored
    case 1086:
        moon(p, ORANGE);
        return true; // Suspend
    case 1087:
        moon(p, NAVY);
        return true; // Hibernate
    case 1088:
        person(p, 12, 13, 1.0, TEAL);
        play(p, 18, 14, 12);
        return true; // Generate From Artist
    case 1089:
        list_picture(p);
        magnifier(p, 20, 20, 5);
        return true; // Locate song
    case 1090:
        speaker(p);
        waves(p, BLACK);
        return true; // Mute (sound on)
    case 1091:
        speaker(p);
        // The cross takes the place of the waves in 1090, so the two states share one speaker.
        p.strokes({ { 21, 11, 29, 21 }, { 29, 11, 21, 21 } }, 2.6, RED);
        return true; // muted
    case 1094:
        tag(p);
        return true; // Edit Tags
    case 1095:
        play(p, 4, 5, 22);
        p.polygon({ { 22, 16 }, { 29, 20 }, { 25, 29 }, { 18, 25 } }, GREEN);
        return true; // Fresh
    case 1096:
        list_picture(p);
        play(p, 16, 15, 12);
        return true; // Playlist tab
    case 1097:
        note(p, 12, 25, 1.1, PURPLE);
        return true; // Songs tab
    case 1098:
        circular_arrow(p, TEAL);
        return true; // Repetition tab
    case 1099:
        p.box(3, 8, 29, 24, 2, GREY);
        p.box(5, 10, 27, 22, 1, LIGHT);
        for (int i = 0; i < 5; ++i)
            p.box(7 + i * 4, 13, 9 + i * 4, 15, 0, BLACK);
        p.box(10, 18, 22, 20, 0, BLACK);
        return true; // Keystroke tab
    case 1100:
        monitor(p);
        waves(p, WHITE);
        return true; // Remote
    case 1101:
        speaker(p);
        p.strokes({ { 20, 9, 28, 5 }, { 20, 16, 29, 16 }, { 20, 23, 28, 27 } }, 2.4, ORANGE);
        return true; // Commercials tab
    case 1106:
        page(p);
        p.polygon({ { 11, 20 }, { 21, 20 }, { 16, 12 } }, GREEN);
        return true; // Shell integration
    case 1107:
        play(p, 6, 6, 20, NAVY);
        return true; // Auto-start project
    case 1108:
        bars(p);
        // At scale 0.6 the body ends at y 16.6, above the first bar, whose top is at 18.
        person(p, 9, 10, 0.6, TEAL);
        return true; // Artist Stats
    case 1109:
        note(p, 10, 25, 1.0, RED);
        arrow_right(p, 14, 10, 16, GREEN);
        return true; // Import iTunes
    case 1111:
        list_picture(p);
        pencil(p);
        return true; // Edit Stored Playlist
    case 1112:
        list_picture(p);
        magnifier(p, 20, 20, 5);
        return true; // View Repetition
    case 1114:
        list_picture(p);
        badge_check(p);
        return true; // Validate playlist
    case 1115:
        calendar(p);
        return true; // Decade / Year
    case 1116:
        play(p, 4, 5, 22);
        p.disc(24, 24, 7, WHITE);
        p.ring(24, 24, 5, 2, RED);
        return true; // Zero rated
    case 1117:
        note(p, 10, 25, 1.0, PURPLE);
        arrow_right(p, 14, 10, 16, ORANGE);
        return true; // Convert to MP3
    case 2800:
        compact_disc(p);
        arrow_down(p, 26, 16, 14, GREEN);
        return true; // Rip CD
    case 2923:
        // The bowl ends at 16 and the pipe starts at 15, so they join without a seam.
        p.polygon({ { 4, 5 }, { 28, 5 }, { 19, 16 }, { 13, 16 } }, GREY);
        p.box(13, 15, 19, 28, 0.5, GREY);
        return true; // Table filter
    // Nothing has been painted here: picture_make then fails without keeping an entry, and
    // picture_ids drops the number.
    default:
        return false;
    }
}

// Owns the bitmap whose bytes picture_make hands out by pointer, so an entry has to stay as long
// as those pointers are in use.
struct Drawn {
    DibBitmap bitmap;
};

std::map<int32_t, Drawn>& drawn()
{
    // Map entries keep their address when others are added, so pointers given out earlier stay
    // valid as more pictures are drawn.
    static std::map<int32_t, Drawn> pictures;
    return pictures;
}

// The packed bitmap of a picture, drawn at its first use and kept for the run.
bool picture_make(int32_t id, const uint8_t** bytes, size_t* length)
{
    auto found = drawn().find(id);
    if (found == drawn().end()) {
        P picture(SIDE);
        // The picture is drawn before anything is put in the map. On failure the map and both
        // output arguments are left as they were.
        if (!picture_draw(picture, id))
            return false;
        // The pair that emplace returns holds the position of the new entry, so new and kept
        // pictures go through the same lines below.
        found = drawn().emplace(id, Drawn { picture.bitmap() }).first;
    }
    *bytes = reinterpret_cast<const uint8_t*>(found->second.bitmap.dib().data());
    *length = size_t(found->second.bitmap.dib().length());
    return true;
}

// Every number the pictures are drawn for.
const std::vector<int32_t>& picture_ids()
{
    // The lambda runs once, at the first call, and later calls return the same list.
    static const std::vector<int32_t> ids = [] {
        std::vector<int32_t> out;
        // These are candidates, both ends included: 117 here, 21 in the next range and two single
        // numbers, 140 in all. Numbers without a case, such as 1002, are dropped below.
        for (int32_t id = 1001; id <= 1117; ++id)
            out.push_back(id);
        for (int32_t id = 3001; id <= 3021; ++id)
            out.push_back(id);
        out.push_back(2800);
        out.push_back(2923);
        std::vector<int32_t> kept;
        for (int32_t id : out) {
            // Just the result matters here, so each number is tried on a throwaway picture of side
            // 1, and no full-size bitmap is made or kept.
            P probe(1);
            if (picture_draw(probe, id))
                kept.push_back(id);
        }
        return kept;
    }();
    return ids;
}

} // namespace

void app_images_load()
{
    static bool loaded = false;
    if (loaded)
        return;
    loaded = true;
    // Each picture is drawn when it is first looked up: a run that shows none draws none.
    static std::vector<ProgramResource> table;
    // Each row carries a null pointer and length 0 with picture_make as the source of its bytes.
    // The rows are all added before registration, because a growing vector may move them and the
    // pointer passed on would be stale.
    for (int32_t id : picture_ids())
        table.push_back(ProgramResource { RESOURCE_TYPE_BITMAP, id, nullptr, 0, picture_make });
    program_resources_register(table.data(), table.size());
}

bool app_image_exists(int32_t id)
{
    const std::vector<int32_t>& ids = picture_ids();
    // The numbers are not in ascending order, as 2800 and 2923 come after 3021, so this is a plain
    // search from the front.
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

std::shared_ptr<CommandImage> app_image_get(int32_t id)
{
    static std::map<int32_t, std::shared_ptr<CommandImage>> images;
    // Looking up a new number inserts a null pointer, and the reference fills that same slot.
    // Numbers without a picture are kept too, so asking again returns the same empty image.
    std::shared_ptr<CommandImage>& image = images[id];
    if (!image) {
        // Registers the resources before an image bound to one can leave this function, so callers
        // need not load them first.
        app_images_load();
        image = std::make_shared<CommandImage>();
        // For an unknown number the resource fields keep their initial values, and the caller
        // still gets an object rather than null.
        if (app_image_exists(id)) {
            image->resource_kind = CommandImage::KIND_BITMAP;
            image->resource_id = id;
            // Every picture is drawn square at one side: a toolbar lays it out without drawing it.
            image->resource_size = Size { SIDE, SIDE };
        }
    }
    // The map keeps its own reference, so the image outlives the callers' copies and a raw pointer
    // taken from the result stays valid.
    return image;
}
