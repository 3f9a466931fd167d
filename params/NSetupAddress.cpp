#include "NSetupAddress.h"

NSetupAddress::NSetupAddress(std::string address) : mAddress(std::move(address)) {}

NSetupAddress::~NSetupAddress() = default;

std::string NSetupAddress::GetFileName() const
{
    return mAddress.substr(0, mAddress.find(":/"));
}

uint32_t NSetupAddress::GetNumberOfFolder()
{
    const std::size_t separator = mAddress.find(":/");
    if (separator == std::string::npos)
        return 0;
    uint32_t count = 0;
    for (std::size_t i = separator + 1; i + 1 < mAddress.size(); ++i)
        count += mAddress[i] == '/' ? 1 : 0;
    return count;
}

std::string NSetupAddress::GetFolder(unsigned int i)
{
    std::size_t slash = 0;
    for (unsigned int n = 0; n <= i; ++n)
    {
        slash = mAddress.find('/', slash + 1);
        if (slash == std::string::npos)
            return "(none)";
    }
    const std::size_t next = mAddress.find('/', slash + 1);
    return mAddress.substr(slash + 1, next == std::string::npos ? std::string::npos : next - slash - 1);
}
