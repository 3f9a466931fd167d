#pragma once

namespace NUtils
{
// The standard Base64 alphabet of RFC 4648; a plain constant so that code running
// before main can use it.
extern const char base64_chars[65];
} // namespace NUtils
