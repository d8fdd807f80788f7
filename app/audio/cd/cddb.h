#pragma once

#include "framework/containers/deque.h"
#include "framework/core/string.h"

#include <cstdint>

struct CDROM_TOC;

// An album as a CDDB server describes it. Texts are kept exactly as the server sent them (UTF-8 at
// protocol level 6): nothing here is fit to be used as a path before the caller checks it.
struct CddbAlbum {
    String disc_id;
    String artist;
    String album;
    int32_t year = 0; // 0 = none
    String genre;
    Deque<String> titles; // index 0 = track 1
    bool valid = false;

    void clear();
};

// Where the lookup sends its requests and how the client names itself in the "hello" field.
struct CddbSettings {
    String server = "gnudb.gnudb.org"; // host[:port] of a server answering under /~cddb/cddb.cgi
    String user; // empty: "guest"
    String host; // empty: a placeholder host name
    String client_name = "Tembrola";
    String client_version = "24.0";
};

// What the lookup needs of its surroundings: the download under a progress window, the error box
// (caption "CDDB") and the chooser among several albums. The base downloads with http_fetch and shows
// and chooses nothing.
class CddbSession {
public:
    virtual ~CddbSession() = default;
    // The HTTP status (200 = success) or an HTTP client error code (1006 = aborted by the user).
    virtual int32_t download(const String& url, const char* progress_text, String& body);
    virtual void error_show(const String& text) { }
    // The index of the chosen entry, or -1 when the user cancels.
    virtual int32_t album_choose(const char* caption, const char* text, const Deque<String>& entries)
    {
        return -1;
    }
    virtual void messages_pump() { }
};

// The CDDB disc id of a table of contents and, when query is given, the argument of the "query" command.
uint32_t cddb_disc_id_compute(const CDROM_TOC& toc, String* query);
// The URL of a CDDB command ("query" or "read") with its argument; empty user and host take their defaults.
void cddb_url_build(String& out, const String& argument, const char* command, const CddbSettings& settings);
// Splits a "query" reply into its matches: the rest of a "200 " reply, or the lines after the status line
// of a "210 " or "211 " reply without empty lines and the closing "."; none for any other reply.
void cddb_matches_split(const String& reply, Deque<String>& matches);
// Fills the album from an xmcd entry (the text of a "read" reply).
void cddb_entry_parse(const String& entry, CddbAlbum& album);
// Looks the disc up: query, choice among several matches, read. True when the album was filled. A silent
// lookup shows no errors until the user has chosen among several albums.
bool cddb_lookup(CddbSession& session, const CDROM_TOC& toc, CddbAlbum& album, bool silent,
    const CddbSettings& settings = CddbSettings());
