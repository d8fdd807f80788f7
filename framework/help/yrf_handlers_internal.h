#pragma once

// The command handlers, one per family of commands; each tells its commands apart by id. The command
// table (yrf_command.cpp) points at them.

class YRFDocument;
struct YRFCommand;

bool yrf_handle_style(YRFDocument& document, YRFCommand& command); // b it ul strike hide charset
bool yrf_handle_color(YRFDocument& document, YRFCommand& command); // colorb colorf linkcolor cellb
bool yrf_handle_face(YRFDocument& document, YRFCommand& command);
bool yrf_handle_font_size(YRFDocument& document, YRFCommand& command); // fs fsp fsr
bool yrf_handle_cursor(YRFDocument& document, YRFCommand& command); // adj*, set*, pushxy, popxy
bool yrf_handle_line(YRFDocument& document, YRFCommand& command); // cr ff lb tab para flush
bool yrf_handle_indent(YRFDocument& document, YRFCommand& command); // ih il ir j ls aligny
bool yrf_handle_keyword(YRFDocument& document, YRFCommand& command); // index toc
bool yrf_handle_section(YRFDocument& document, YRFCommand& command);
bool yrf_handle_link(YRFDocument& document, YRFCommand& command);
bool yrf_handle_table(YRFDocument& document, YRFCommand& command);
bool yrf_handle_variable(YRFDocument& document, YRFCommand& command); // add .. var, num
bool yrf_handle_get(YRFDocument& document, YRFCommand& command);
bool yrf_handle_kill(YRFDocument& document, YRFCommand& command);
bool yrf_handle_conditional(YRFDocument& document, YRFCommand& command); // if .. endif
bool yrf_handle_parse(YRFDocument& document, YRFCommand& command);
bool yrf_handle_bitmap(YRFDocument& document, YRFCommand& command);
bool yrf_handle_pen_brush(YRFDocument& document, YRFCommand& command);
bool yrf_handle_shape(YRFDocument& document, YRFCommand& command); // block circle .. rect
bool yrf_handle_list(YRFDocument& document, YRFCommand& command); // list li
bool yrf_handle_keep(YRFDocument& document, YRFCommand& command);
bool yrf_handle_nothing(YRFDocument& document, YRFCommand& command);
bool yrf_handle_fontsel(YRFDocument& document, YRFCommand& command);
