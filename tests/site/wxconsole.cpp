// wx sockets need an application object: a console one for this suite.
#include <gtest/gtest.h>

#include <wx/init.h>

namespace {

class WxConsole : public ::testing::Environment {
public:
    void SetUp() override { wxInitialize(); }
    void TearDown() override { wxUninitialize(); }
};

[[maybe_unused]] ::testing::Environment* const kWxConsole = ::testing::AddGlobalTestEnvironment(new WxConsole);

}  // namespace
