// wx's base is initialised for the suite: DbDeals tells the GUI thread from
// the workers by it. The loader keeps frame indexes in the learner's cache
// folder: the suite's is a scratch folder, not the home folder's.
#include <gtest/gtest.h>
#include <wx/init.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {
class WxBase : public ::testing::Environment {
public:
    void SetUp() override {
        wxInitialize();
        std::string tmpl = (std::filesystem::temp_directory_path() / "lx-sound-cache-XXXXXX").string();
        if (::mkdtemp(tmpl.data())) {
            m_cache = tmpl;
            ::setenv("XDG_CACHE_HOME", m_cache.c_str(), 1);
        }
    }
    void TearDown() override {
        if (!m_cache.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(m_cache, ec);
        }
        wxUninitialize();
    }

private:
    std::string m_cache;
};
[[maybe_unused]] ::testing::Environment* const g_env = ::testing::AddGlobalTestEnvironment(new WxBase);
}  // namespace
