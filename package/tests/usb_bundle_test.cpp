// A USB bundle made from the built package as the update page takes it: a zip file
// whose name holds "velquo-app", with the package in its folder "velquo-app", and a
// detached signature beside it made with a key of the machine's update keyring. The
// page's own check runs the real gpgv on it.

#include <gtest/gtest.h>

#include <string>

#include "PackageTestSupport.h"
#include "PageSoftwareUpdate.h"

using namespace packagetest;

namespace
{
// gpg in a private home, without a passphrase prompt.
Result Gpg(const fs::path& home, std::vector<std::string> arguments)
{
    std::vector<std::string> argv = {
        "gpg", "--homedir", home.string(), "--batch", "--yes", "--pinentry-mode", "loopback", "--passphrase", ""};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return Exec(argv);
}
} // namespace

TEST(UsbBundle, TheBuiltPackageSignedForTheMachinePassesTheUpdatePagesCheck)
{
    TempFolder temp;
    const fs::path gnupg = temp.Path() / "gnupg";
    fs::create_directories(gnupg);
    fs::permissions(gnupg, fs::perms::owner_all, fs::perm_options::replace);
    const fs::path keyring = temp.Path() / "keyring.gpg";
    ASSERT_EQ(
        Gpg(gnupg, {"--quick-generate-key", "Velquo updates <updates@kestova.invalid>", "ed25519", "sign", "never"})
            .status,
        0);
    ASSERT_EQ(Gpg(gnupg, {"--output", keyring.string(), "--export", "updates@kestova.invalid"}).status, 0);

    const fs::path stick = temp.Path() / "stick";
    fs::create_directories(stick / "velquo-app");
    fs::copy_file(kDeb, stick / "velquo-app" / fs::path(kDeb).filename());
    const std::string bundle = (stick / ("velquo-app_" + std::string(VQX_VERSION) + ".zip")).string();
    const fs::path previous = fs::current_path();
    fs::current_path(stick);
    const Result zipped = Exec({"zip", "-q", "-r", bundle, "velquo-app"});
    fs::current_path(previous);
    ASSERT_EQ(zipped.status, 0);
    ASSERT_EQ(Gpg(gnupg, {"--output", bundle + ".sig", "--detach-sign", bundle}).status, 0);

    EXPECT_EQ(PageSoftwareUpdate::CheckBundleSignature(bundle, keyring.string()),
              PageSoftwareUpdate::BundleCheck::Good);
    // The bundle's package folder holds the package as built.
    const std::string listing = Exec({"unzip", "-l", bundle}).out;
    EXPECT_NE(listing.find("velquo-app/" + fs::path(kDeb).filename().string()), std::string::npos) << listing;

    // One byte changed after signing is refused.
    const std::string changed = (stick / "velquo-app_changed.zip").string();
    fs::copy_file(bundle, changed);
    fs::copy_file(bundle + ".sig", changed + ".sig");
    std::ofstream(changed, std::ios::binary | std::ios::app) << '\0';
    EXPECT_EQ(PageSoftwareUpdate::CheckBundleSignature(changed, keyring.string()),
              PageSoftwareUpdate::BundleCheck::BadSignature);

    Exec({"gpgconf", "--homedir", gnupg.string(), "--kill", "gpg-agent"});
}
