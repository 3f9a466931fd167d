#pragma once

#include <string>

// Names the component that writes a log line; the name is printed in every line.
class NLogSource
{
public:
    NLogSource(std::string name) : mName(std::move(name)) {}
    NLogSource(const char* name) : mName(name ? name : "") {}

    const std::string& GetName() const { return mName; }

private:
    std::string mName;
};
