#pragma once
// The machine's git, offered to the Windows server under Wine as git.exe.
//
// git.exe is a small Windows program (helpers/git_forwarder_windows.cpp,
// built with the MinGW compiler): Wine gives a Windows program no handle of
// a Linux program that it starts, nor any of its pipes, so the server could
// neither wait for a Linux git nor read its output. The Windows program hands
// its arguments to a script beside it, which runs /usr/bin/git in the Unix
// form of the working folder and hands back git's outputs and exit code
// through files. The script changes one thing: the top folder that
// "rev-parse --show-toplevel" prints, "/tmp/proj" from the Linux git, is
// given as "Z:/tmp/proj", in the form of git for Windows (drive letter,
// forward slashes), so that the server reads it as it would on Windows.
//
// What only a real Windows machine with Git for Windows shows: that git.exe
// is found on the PATH its installer sets up; that Git for Windows reads the
// command line that the server writes into the same arguments (here
// CommandLineToArgvW reads it); that its path handling, its messages, its
// line ends (core.autocrlf on checkout) and its top folder with the drive
// letter written as it prints it agree with what is seen here; and that git
// starts without a console window flashing up.
#include <map>
#include <string>

#include "support/temp_dir.h"

namespace orindel::test {

class ForwardingGit {
public:
    // Whether the Windows program was built (it needs the MinGW compiler).
    static bool available();

    // Puts git.exe, the script and its link in a folder of their own.
    ForwardingGit();

    // The folder that holds git.exe, in Windows form ("Z:\tmp\...\bin").
    std::string windows_folder() const;

    // Variables for the server: WINEPATH names the folder (Wine adds it to
    // the Windows PATH), and git's settings are kept to the test's
    // (isolated_git_environment); Wine hands them on to the script.
    std::map<std::string, std::string> server_environment() const;

private:
    TempDir root_;
};

}  // namespace orindel::test
