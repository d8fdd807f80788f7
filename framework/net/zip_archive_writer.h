#pragma once

#include "framework/core/string.h"

#include <cstdint>
#include <string>

// Flags of ZipArchiveWriter::open.
inline constexpr uint32_t ZIP_OPEN_APPEND = 0x2; // an existing file: the archive is written after its content
// Flags of ZipArchiveWriter::file_add.
inline constexpr uint32_t ZIP_ADD_BARE_NAME = 0x1; // the entry is named by the bare file name
inline constexpr uint32_t ZIP_ADD_WIDE = 0x8; // path and folder are UTF-16 text
// The result of a close whose final replacement of the target failed.
inline constexpr int32_t ZIP_ERROR_REPLACE = -104;

// Collects files and in-memory data into a zip archive on disk (minizip's writer): deflate at the
// writer's level, names in UTF-8 with general-purpose bit 11, no zip64, extras or comments. With a
// password, entries use the traditional zip encryption ("ZipCrypto"), which receivers expect but which is
// weak: it keeps out casual readers only. Failures are reported by the results alone. Entry names always
// stay inside an extractor's folder: no leading '/', drive, "." or ".." parts ('\\' separates too), and
// data entries keep only the file name they are given.
class ZipArchiveWriter {
public:
    ZipArchiveWriter() = default;
    ~ZipArchiveWriter();
    ZipArchiveWriter(const ZipArchiveWriter&) = delete;
    ZipArchiveWriter& operator=(const ZipArchiveWriter&) = delete;

    bool is_open() const { return m_handle != nullptr; }
    int32_t entry_count() const { return m_entry_count; }
    int32_t total_size() const { return m_total_size; }

    // A narrow path ('|' in front: UTF-8; otherwise the ANSI code page); folder may be null.
    [[nodiscard]] bool open(const String& path, const char* folder, uint32_t flags);
    // Writes through a temporary file in the archive's folder that replaces the target at closing.
    [[nodiscard]] bool open_wide(const String& path, const String& folder, uint32_t flags);
    [[nodiscard]] bool close();
    [[nodiscard]] bool file_add(const String& path, uint32_t flags, const String& folder);
    [[nodiscard]] bool data_add(const String& data, const char* name);
    [[nodiscard]] bool data_add_wide(const void* data, int32_t length, const String& name);

    int32_t compression_level = 9;
    String password; // of new entries; empty for none

private:
    // attributes are the DOS attribute bits, unix_mode the file's type and permission bits.
    bool entry_write(const String& name_wide, int64_t time_seconds, uint32_t attributes, uint32_t unix_mode,
        const void* data, int32_t length, int file_descriptor, int64_t file_size);
    void close_quietly();
    bool open_native(const std::string& native, const std::string& folder, uint32_t flags);

    void* m_handle = nullptr;
    String m_base_folder;
    String m_base_folder_wide;
    int32_t m_entry_count = 0;
    int32_t m_total_size = 0;
    String m_temporary_path; // narrow ('|' UTF-8)
    String m_target_path; // UTF-16
};

// CRC-32 of a whole file (read in blocks of 32,768 bytes); true when it could be read. The path is narrow.
bool zip_file_crc32(const String& path, uint32_t& crc);
uint32_t zip_data_crc32(const void* data, int32_t length);
