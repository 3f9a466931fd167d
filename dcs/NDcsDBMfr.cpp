#include "NDcsDBMfr.h"

#include <algorithm>
#include <cctype>

#include "NDcsDBEyeSize.h"
#include "NDcsDBModel.h"
#include "NFileReader.h"

namespace
{
bool SameLetter(char x, char y)
{
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
}

template <class T, class Make>
T* FindBlind(std::vector<T*>& list, const std::string& name, bool create, Make make)
{
    for (T* entry : list)
    {
        if (NDcsDBMfr::SameName(entry->mName, name))
            return entry;
    }
    if (!create)
        return nullptr;
    list.push_back(make());
    return list.back();
}
} // namespace

bool NDcsDBMfr::SameName(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), SameLetter);
}

bool NDcsDBMfr::HoldsName(const std::string& text, const std::string& name)
{
    return std::search(text.begin(), text.end(), name.begin(), name.end(), SameLetter) != text.end();
}

NDcsDBMfr::NDcsDBMfr(std::string name, std::string path) : NFolder(std::move(path)), mName(std::move(name)) {}

NDcsDBMfr::~NDcsDBMfr()
{
    DeleteModels();
}

void NDcsDBMfr::DeleteModels()
{
    for (auto model = mModels.rbegin(); model != mModels.rend(); ++model)
        delete *model;
    mModels.clear();
}

NDcsDBModel* NDcsDBMfr::GetModel(std::string name, bool create)
{
    return FindBlind(mModels, name, create, [&] { return new NDcsDBModel(name, this); });
}

std::string NDcsDBMfr::FirstValue(const std::string& file, const std::string& label)
{
    NFileReader reader(file, NFileReader::MODE_TEXT);
    if (!reader.Open())
        return "";
    const std::string key = label + "=";
    for (;;)
    {
        const std::string line = reader.GetLine();
        if (line.find(key) != std::string::npos)
            return line.substr(line.find('=') + 1);
        if (reader.IsEndOfFile())
            return "";
    }
}

void NDcsDBMfr::CreateModels()
{
    ScanForFiles();
    for (const std::string& file : GetScannedFiles())
        GetModel(FirstValue(file, "FRAM"), true);
}

NDcsDBModel::NDcsDBModel(std::string name, NDcsDBMfr* manufacturer)
    : mName(std::move(name)), mManufacturer(manufacturer)
{
}

NDcsDBModel::~NDcsDBModel()
{
    for (auto size = mEyeSizes.rbegin(); size != mEyeSizes.rend(); ++size)
        delete *size;
}

NDcsDBEyeSize* NDcsDBModel::GetEyeSize(std::string name, bool create, std::string file)
{
    return FindBlind(mEyeSizes, name, create, [&] { return new NDcsDBEyeSize(name, file, this); });
}

void NDcsDBModel::CreateEyeSizes()
{
    mManufacturer->ScanForFiles();
    for (const std::string& file : mManufacturer->GetScannedFiles())
    {
        // A lab names its files as it likes to spell the model: a job that names the
        // model finds it whatever the letter case, as it finds the manufacturer.
        if (!NDcsDBMfr::HoldsName(file, mName))
            continue;
        if (NDcsDBMfr::SameName(NDcsDBMfr::FirstValue(file, "FRAM"), mName))
            GetEyeSize(NDcsDBMfr::FirstValue(file, "EYESIZ"), true, file);
    }
}
