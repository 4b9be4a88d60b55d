// wx's base is initialised for the suite: DbDeals tells the GUI thread from
// the workers by it.
#include <gtest/gtest.h>
#include <wx/init.h>

namespace {
class WxBase : public ::testing::Environment {
public:
    void SetUp() override { wxInitialize(); }
    void TearDown() override { wxUninitialize(); }
};
[[maybe_unused]] ::testing::Environment* const g_env = ::testing::AddGlobalTestEnvironment(new WxBase);
}  // namespace
