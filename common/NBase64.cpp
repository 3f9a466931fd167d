/*
 * Defines the 64-character alphabet; the 65th element is the terminating zero.
 */
#include "NBase64.h"

namespace NUtils
{
const char base64_chars[65] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
} // namespace NUtils
