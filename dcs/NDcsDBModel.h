#pragma once

#include <string>
#include <vector>

class NDcsDBEyeSize;
class NDcsDBMfr;

// One frame model of a manufacturer with its eye sizes.
class NDcsDBModel
{
public:
    NDcsDBModel(std::string name, NDcsDBMfr* manufacturer);
    virtual ~NDcsDBModel();

    NDcsDBModel(const NDcsDBModel&) = delete;
    NDcsDBModel& operator=(const NDcsDBModel&) = delete;

    // Case-blind match of the name; a new one is appended when create is set.
    NDcsDBEyeSize* GetEyeSize(std::string name, bool create, std::string file);
    // Eye sizes from the manufacturer's files whose path holds the model's name and
    // whose first FRAM value is that name, both ignoring letter case.
    void CreateEyeSizes();

    std::string mName;
    std::vector<NDcsDBEyeSize*> mEyeSizes;
    NDcsDBMfr* mManufacturer;
};
