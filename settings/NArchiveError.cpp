/*
 * Turns archive error codes and reasons into message text.
 */
#include "NArchiveError.h"

#include <zip.h>

std::string NZipErrorText(int code)
{
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    // Copied into a string because zip_error_fini may free the text.
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
}

std::string NArchiveOpenFailure(const std::string& path, const std::string& reason)
{
    return "Failed to open output file" + path + ": " + reason;
}
