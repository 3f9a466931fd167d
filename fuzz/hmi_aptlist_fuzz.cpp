// The package manager's list of versions ("apt list -a"), as the update page reads
// it: every record's version is ranked by the application's version rule and
// compared both ways, as the new-versions-only filter does.
#include <cstddef>
#include <cstdint>
#include <string>

#include "AppPackageVersionInfo.h"
#include "AptPackage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string output(reinterpret_cast<const char*>(data), size);
    const AppPackageVersionInfo running("1.7.0~alpha.1");
    for (const AptPackage& record : AptPackage::ParseList(output))
    {
        const AppPackageVersionInfo version(record.version);
        (void)(version < running);
        (void)(running < version);
    }
    return 0;
}
