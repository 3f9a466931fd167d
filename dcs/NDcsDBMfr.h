#pragma once

#include <string>
#include <vector>

#include "NFolder.h"

class NDcsDBModel;

// A frame manufacturer: one folder of the store, one job file per model and eye size.
class NDcsDBMfr : public NFolder
{
public:
    NDcsDBMfr(std::string name, std::string path);
    ~NDcsDBMfr() override;

    NDcsDBMfr(const NDcsDBMfr&) = delete;
    NDcsDBMfr& operator=(const NDcsDBMfr&) = delete;

    // Case-blind match of the name; a new one is appended when create is set.
    NDcsDBModel* GetModel(std::string name, bool create);
    // The store's names (manufacturers, models, eye sizes) match ignoring letter case.
    static bool SameName(const std::string& a, const std::string& b);
    static bool HoldsName(const std::string& text, const std::string& name);
    // One model per file, named by the file's first FRAM value.
    void CreateModels();
    void DeleteModels();

    // The value after the first "=" of the first line holding the label and "=".
    static std::string FirstValue(const std::string& file, const std::string& label);

    std::string mName;
    std::vector<NDcsDBModel*> mModels;
};
