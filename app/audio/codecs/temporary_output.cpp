#include "app/audio/codecs/temporary_output.h"

#include "framework/platform/file_operations.h"
#include "framework/platform/path.h"

String temporary_output_create(const String& destination)
{
    // Beside the destination, never in the shared temporary folder, so the rename stays on one file
    // system; named after the destination, so a later output to it removes what a killed one left.
    return temp_file_beside_get_wide(destination, String(u".part"));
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
