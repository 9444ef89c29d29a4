#include "common/vulm/lib/HlpPdfHelp.h"

#include "common/addons/lib/Auxiliary.h"
#include "common/addons/lib/Logging.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

class Help : public ::testing::Test
{
protected:
    void SetUp() override
    {
        _home = fs::temp_directory_path() /
                ("xc-help-" +
                 std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(_home);
        fs::create_directories(_home / "Logs");
        fs::create_directories(_home / "Manuals");
        std::ofstream(_home / "Manuals" / "zrk.pdf") << "%PDF-1.4\n";
        InitLogPaths(_home.string(), true);
        _saved_folder = fs::current_path();
        _saved_home = _GameHomeDirectory;
        fs::current_path(_home);
        SetDocumentOpenerHook([this](const std::string &path) { _opened.push_back(path); });
    }
    void TearDown() override
    {
        SetDocumentOpenerHook(nullptr);
        fs::current_path(_saved_folder);
        _GameHomeDirectory = _saved_home;
        fs::remove_all(_home);
    }
    std::string EngineLog() const
    {
        std::ifstream in(_home / "Logs" / "engine.log");
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    fs::path _home;
    fs::path _saved_folder;
    std::string _saved_home;
    std::vector<std::string> _opened;
};

TEST_F(Help, OpensTheDocumentFromTheManualsFolderByItsFullPath)
{
    PdfHelp("zrk.pdf");
    ASSERT_EQ(_opened.size(), 1u);
    EXPECT_EQ(fs::path(_opened[0]), fs::canonical(_home / "Manuals" / "zrk.pdf"));
}

TEST_F(Help, FindsTheDocumentBelowTheHomeFolderFromElsewhere)
{
    _GameHomeDirectory = _home.string();
    fs::current_path(_home / "Logs");
    PdfHelp("zrk.pdf");
    ASSERT_EQ(_opened.size(), 1u);
    EXPECT_EQ(fs::path(_opened[0]), fs::canonical(_home / "Manuals" / "zrk.pdf"));
}

TEST_F(Help, MissingDocumentIsOnlyLogged)
{
    PdfHelp("user.pdf");
    EXPECT_TRUE(_opened.empty());
    const std::string log = EngineLog();
    EXPECT_NE(log.find("Manuals\\user.pdf not found"), std::string::npos);
    EXPECT_NE(log.find("WARNING"), std::string::npos);
}

} // namespace
