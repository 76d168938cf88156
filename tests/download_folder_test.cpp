/*
 * Feeds download_dir_from_user_dirs the text of a user-dirs file and checks which download folder,
 * if any, it yields for the home /home/u. The table covers quoting, escapes, $HOME and ${HOME},
 * comments, repeated keys and settings that must be passed over.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/platform/download_folder.h"

namespace orindel {
namespace {

TEST(DownloadFolder, TheUserDirsLineNamesTheFolder) {
    // folder stays empty when no line gives a usable absolute folder; name is printed beside a
    // failing case.
    struct Case {
        std::string name;
        std::string text;
        std::optional<std::string> folder;
    } cases[] = {
        {"as xdg-user-dirs writes it",
         "# This file is written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/デスクトップ\"\n"
         "XDG_DOWNLOAD_DIR=\"$HOME/ダウンロード\"\n",
         "/home/u/ダウンロード"},
        {"absolute", "XDG_DOWNLOAD_DIR=\"/data/dl\"\n", "/data/dl"},
        {"braced variable and trailing slash", "XDG_DOWNLOAD_DIR=\"${HOME}/My Files/\"", "/home/u/My Files"},
        {"the home folder itself", "XDG_DOWNLOAD_DIR=\"$HOME/\"\n", "/home/u"},
        {"unquoted, blanks round the sign", "  XDG_DOWNLOAD_DIR = $HOME/dl  \r\n", "/home/u/dl"},
        {"escapes inside quotes", "XDG_DOWNLOAD_DIR=\"$HOME/say \\\"hi\\\"\"\n", "/home/u/say \"hi\""},
        {"a comment is no setting", "# XDG_DOWNLOAD_DIR=\"/nope\"\n", std::nullopt},
        {"the last line counts", "XDG_DOWNLOAD_DIR=\"/first\"\nXDG_DOWNLOAD_DIR=\"/second\"\n", "/second"},
        {"missing key", "XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n", std::nullopt},
        {"a longer key is another key", "XDG_DOWNLOAD_DIRS=\"/nope\"\n", std::nullopt},
        {"relative is ignored", "XDG_DOWNLOAD_DIR=\"Downloads\"\n", std::nullopt},
        {"relative after a good line keeps it", "XDG_DOWNLOAD_DIR=\"/good\"\nXDG_DOWNLOAD_DIR=\"dl\"\n", "/good"},
        {"another variable is ignored", "XDG_DOWNLOAD_DIR=\"$HOMEWORK/x\"\n", std::nullopt},
        {"an unclosed quote is ignored", "XDG_DOWNLOAD_DIR=\"$HOME/dl\n", std::nullopt},
        {"empty file", "", std::nullopt},
    };
    // Traced: "$HOME/" expands to /home/u/ and loses its trailing slash, while a relative later
    // line leaves the earlier /good in place.
    for (const Case& c : cases) EXPECT_EQ(download_dir_from_user_dirs(c.text, "/home/u"), c.folder) << c.name;
}

}  // namespace
}  // namespace orindel
