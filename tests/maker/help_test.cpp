// `lx-makemodule --help` lists every option the command takes, one line each,
// and the manual page lists the same ones.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>

#include "common/testutil.h"
#include "fixtures/audio.h"

namespace {

const std::set<std::string> kOptions = {"--audio", "--lines",   "--running", "--min-score",    "--force",
                                        "--subs",  "--trans",   "--shift",   "--bitrate",      "--quiet",
                                        "--voice", "--rate",    "--pause",   "--lead",         "--translations",
                                        "--help"};

// The options named where a line of `text` starts (after blanks and "-h, ").
std::set<std::string> optionsAtLineStarts(const std::string& text, const std::regex& start) {
    std::set<std::string> out;
    std::istringstream lines(text);
    std::smatch m;
    for (std::string line; std::getline(lines, line);)
        if (std::regex_search(line, m, start)) out.insert(m[1]);
    return out;
}

TEST(MakeModuleCommand, HelpListsEveryOptionOnALineOfItsOwnAsTheManualPageDoes) {
    const std::string tool = fx::shellQuote(std::string(LX_BINARY_DIR) + "/tools/lx-makemodule");
    for (const char* args : {"--help", "-h", "--audio a.mp3 a.txt out --help"}) {
        SCOPED_TRACE(args);
        std::string help;
        ASSERT_TRUE(fx::run(tool + " " + args + " 2>/dev/null", &help)) << "ends with status 0";
        EXPECT_EQ(optionsAtLineStarts(help, std::regex(R"(^  (?:-h, )?(--[a-z-]+))")), kOptions) << help;
        std::istringstream lines(help);
        for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << line;
        EXPECT_EQ(help.find("comment at the top"), std::string::npos);
    }

    // The page's option paragraphs: ".B \-\-force", ".BI \-\-pause " s"", ".BR \-h ", " \-\-help".
    const std::string page = readFile(std::string(LX_SOURCE_DIR) + "/man/lx-makemodule.1");
    std::set<std::string> documented;
    const std::regex tagged(R"(\.TP\n\.B[IR]? (?:\\-h ", " )?\\-\\-([a-z\\-]+))");
    for (std::sregex_iterator it(page.begin(), page.end(), tagged), end; it != end; ++it)
        documented.insert("--" + std::regex_replace((*it)[1].str(), std::regex(R"(\\-)"), "-"));
    // --audio and --subs are forms, shown in the synopsis and the section titles.
    documented.insert({"--audio", "--subs"});
    EXPECT_EQ(documented, kOptions);
    for (const char* form : {R"(.B lx\-makemodule \-\-audio)", R"(.B lx\-makemodule \-\-subs)"})
        EXPECT_NE(page.find(form), std::string::npos) << form;
}

}  // namespace
