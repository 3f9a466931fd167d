#pragma once

#include <string>
#include <string_view>

namespace NUtils
{

// The one copy of a text that many objects name themselves by: parameter names
// ("R", "NumPoints") and class identities repeat across thousands of objects,
// a trace's points among them, which then carry a pointer instead of a string
// of their own. Copies are never freed, so a pointer stays good for the
// process's life. Safe to use from any thread.
const std::string* InternText(std::string_view text);

} // namespace NUtils
