#include "PageBackupRestore.h"

#include <algorithm>

namespace
{
std::string FileNameOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool EndsWith(const std::string& text, const std::string& suffix)
{
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}
} // namespace

void PageBackupRestore::FilterListForValidFiles(std::vector<std::string>& list, const std::string& text,
                                                const std::string& suffix)
{
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const std::string& path) {
                                  const std::string name = FileNameOf(path);
                                  return name.find(text) == std::string::npos || !EndsWith(name, suffix);
                              }),
               list.end());
}
