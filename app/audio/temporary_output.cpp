#include "app/audio/temporary_output.h"

#include "framework/platform/file_operations.h"
#include "framework/platform/path.h"

String temporary_output_create(const String& destination)
{
    String folder = path_directory_get_wide(destination);
    if (folder.is_empty())
        folder = u".";
    // Bit 0: only this folder, never the shared temporary folder, so the rename stays on one file system.
    return temp_file_name_get_wide(folder, String(u".part"), 1);
}

bool temporary_output_commit(const String& temporary, const String& destination, String& messages)
{
    if (file_replace_wide(destination, temporary, &messages, FILE_REPLACE_KEEP_SECURITY))
        return true;
    temporary_output_discard(temporary);
    return false;
}

void temporary_output_discard(const String& temporary)
{
    if (!temporary.is_empty())
        (void)file_delete_wide(temporary, FILE_DELETE_MISSING_IS_DELETED);
}
