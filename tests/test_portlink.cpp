// Where dosdevices/comN leads: not linked, linked, broken, chained, no link.
#include "TempWorkDir.h"
#include "platform/PortLink.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// One row of the table: which comN to ask for and what QueryPortLink should report about it.
struct LinkCase {
    const char* name;
    unsigned number;
    bool exists;
    bool isLink;
    const char* target;   // as written; a leading "@" stands for the test folder
    const char* resolved; // below the test folder, or "" for nowhere
};

class PortLinkTest : public ::testing::TestWithParam<LinkCase> {
protected:
    // The entries are made with relative paths while the expected values place them under
    // dir.path(), so the test relies on that folder being the working directory.
    void SetUp() override {
        // adapter: a stand-in for /dev/ttyUSB0; by-id/usb-adapter leads to it
        // relatively, as the entries of /dev/serial/by-id do.
        fs::create_directories("dev/by-id");
        std::ofstream("dev/adapter").put('\n');
        // A relative target is resolved from dev/by-id, so "../adapter" reaches dev/adapter.
        fs::create_symlink("../adapter", "dev/by-id/usb-adapter");
        fs::create_directories("dosdevices");
        // com1 and com2 get absolute targets; com2 passes through a second link before it reaches
        // the file.
        fs::create_symlink(dir.path() + "/dev/adapter", "dosdevices/com1");
        fs::create_symlink(dir.path() + "/dev/by-id/usb-adapter", "dosdevices/com2");
        // A link whose target does not exist.
        fs::create_symlink("/nonexistent/ttyUSB9", "dosdevices/com3");
        // A plain file standing where a link would be.
        std::ofstream("dosdevices/com5").put('\n');
        // com4 is not there.
    }

    TempWorkDir dir;
};

TEST_P(PortLinkTest, SaysWhereThePortLeads) {
    const LinkCase& c = GetParam();
    const platform::PortLink link = platform::QueryPortLink(c.number);
    EXPECT_EQ(link.path, "dosdevices/com" + std::to_string(c.number));
    EXPECT_EQ(link.exists, c.exists);
    EXPECT_EQ(link.isLink, c.isLink);
    // Resolution follows every link, including any inside dir.path() itself, so resolved is
    // compared against the canonical folder while target stays as written.
    const std::string base = fs::canonical(dir.path()).string();
    std::string target = c.target;
    // Prefix test: "@/dev/adapter" becomes dir.path() + "/dev/adapter"; targets without the
    // marker, like the broken link's, are compared unchanged.
    if (target.rfind("@/", 0) == 0)
        target = dir.path() + target.substr(1);
    EXPECT_EQ(link.target, target);
    // An empty resolved in the table means no path is expected, as for the broken link and the
    // missing com4.
    EXPECT_EQ(link.resolved, *c.resolved ? base + c.resolved : std::string());
}

// Each instance is named after its case's name field, so those names must be unique.
INSTANTIATE_TEST_SUITE_P(
    Ports, PortLinkTest,
    ::testing::Values(LinkCase{"linkedToADevice", 1, true, true, "@/dev/adapter", "/dev/adapter"},
                      LinkCase{"chainOfLinks", 2, true, true, "@/dev/by-id/usb-adapter",
                               "/dev/adapter"},
                      LinkCase{"brokenLink", 3, true, true, "/nonexistent/ttyUSB9", ""},
                      LinkCase{"notLinked", 4, false, false, "", ""},
                      LinkCase{"plainFileNotALink", 5, true, false, "", "/dosdevices/com5"}),
    [](const ::testing::TestParamInfo<LinkCase>& info) { return std::string(info.param.name); });

// A fresh folder with no dosdevices: the query still reports the path, but no entry and nothing
// resolved.
TEST(PortLinkNoFolder, NothingLinkedWithoutDosdevices) {
    TempWorkDir dir;
    const platform::PortLink link = platform::QueryPortLink(1);
    EXPECT_EQ(link.path, "dosdevices/com1");
    EXPECT_FALSE(link.exists);
    EXPECT_TRUE(link.resolved.empty());
}

} // namespace
