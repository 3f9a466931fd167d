#pragma once

#include <string>

class NDcsDBModel;

// One eye size of a frame model: the stored job file that describes it.
class NDcsDBEyeSize
{
public:
    NDcsDBEyeSize(std::string name, std::string file, NDcsDBModel* model)
        : mName(std::move(name)), mFile(std::move(file)), mModel(model)
    {
    }
    virtual ~NDcsDBEyeSize() = default;

    std::string mName;
    std::string mFile;
    NDcsDBModel* mModel;
};
