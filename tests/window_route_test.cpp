/*
 * Checks the rules that choose how the program's window is opened. window_routes takes two facts,
 * a flag and an Edge executable path that may be empty, and turns them into an ordered list of
 * routes to try. edge_executable_candidates builds the Edge paths to look for from name/value
 * pairs shaped like environment variables. edge_app_argv builds the full argument vector that
 * starts Edge.
 */
#include <gtest/gtest.h>

#include "app/window_route.h"

namespace orindel {
namespace {

using Routes = std::vector<WindowRoute>;

// In every expected list DefaultBrowser is last, and WebView comes before EdgeApp. An empty Edge
// path drops EdgeApp, and a false flag drops WebView.
TEST(WindowRoute, WhatThereIsDecidesTheOrderAndTheBrowserAlwaysRemains) {
    struct Case {
        WindowRouteFacts facts;
        Routes routes;
    } cases[] = {
        {{true, "C:\\Edge\\msedge.exe"}, {WindowRoute::WebView, WindowRoute::EdgeApp, WindowRoute::DefaultBrowser}},
        {{true, ""}, {WindowRoute::WebView, WindowRoute::DefaultBrowser}},
        {{false, "C:\\Edge\\msedge.exe"}, {WindowRoute::EdgeApp, WindowRoute::DefaultBrowser}},
        {{false, ""}, {WindowRoute::DefaultBrowser}},  // Wine: neither
    };
    for (const Case& c : cases) EXPECT_EQ(window_routes(c.facts), c.routes) << c.facts.edge_executable;
}

TEST(WindowRoute, EdgeIsLookedForInTheUsualInstallFolders) {
    // The expected paths follow the order ProgramFiles(x86), ProgramFiles, LOCALAPPDATA. The
    // trailing backslash on ProgramFiles must not be doubled, PATH contributes nothing, and a
    // non-ASCII user folder passes through unchanged.
    EXPECT_EQ(edge_executable_candidates({{"ProgramFiles(x86)", "C:\\Program Files (x86)"},
                                          {"ProgramFiles", "C:\\Program Files\\"},
                                          {"LOCALAPPDATA", "C:\\Users\\民\\AppData\\Local"},
                                          {"PATH", "C:\\x"}}),
              (std::vector<std::string>{"C:\\Program Files (x86)\\Microsoft\\Edge\\Application\\msedge.exe",
                                        "C:\\Program Files\\Microsoft\\Edge\\Application\\msedge.exe",
                                        "C:\\Users\\民\\AppData\\Local\\Microsoft\\Edge\\Application\\msedge.exe"}));
    // An empty folder value yields no candidate at all, rather than a path built on an empty
    // prefix.
    EXPECT_TRUE(edge_executable_candidates({{"ProgramFiles", ""}}).empty());
}

TEST(WindowRoute, EdgeOpensOneAppWindowWithAProfileOfItsOwn) {
    // argv[0] is the executable itself. The profile folder keeps its space without quotes because
    // it is its own vector element, and width and height are joined by a comma.
    EXPECT_EQ(edge_app_argv("C:\\Edge\\msedge.exe", "http://127.0.0.1:5/?token=t", "D:\\tools\\edge profile", 1280, 800),
              (std::vector<std::string>{"C:\\Edge\\msedge.exe", "--app=http://127.0.0.1:5/?token=t",
                                        "--user-data-dir=D:\\tools\\edge profile", "--window-size=1280,800",
                                        "--no-first-run", "--no-default-browser-check"}));
}

}  // namespace
}  // namespace orindel
