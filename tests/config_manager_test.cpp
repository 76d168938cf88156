/*
 * Tests ConfigManager against INI files in temporary folders. The tests cover how hand-written
 * files are read with fallbacks, and that a switch is on only when its value is exactly True. They
 * cover how each set rewrites the whole file from the cache with mode 0600, and how unreadable
 * values and files fail without showing their text. They also check that readers running during
 * saves see only whole values. Each test builds a Store, which writes the file before loading it.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <set>
#include <thread>

#include "app/config_manager.h"
#include "support/temp_dir.h"

namespace orindel {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::TempDir;
using test::write_file;

// A store loaded from `content` written as config.ini in a fresh folder.
struct Store {
    TempDir dir;
    // This member is built after dir because members are initialised in declaration order, so it
    // must stay below dir.
    fs::path file = dir / "config.ini";
    ConfigManager config;

    // With nullopt no file is written, so load_config runs on a path that does not exist.
    explicit Store(std::optional<std::string> content) {
        if (content) write_file(file, *content);
        config.load_config(file);
    }
};

// Rows show the defaults, that key names match in any case but section names do not, and that an
// empty value replaces a default instead of falling back to it. In the last row, DEFAULT keys
// reach every section, %(base)s is replaced, %% becomes one %, and an indented line continues the
// value after a newline.
TEST(ConfigManager, HandWrittenFilesReadWithFallbacksAndTheSwitchRule) {
    struct Case {
        const char* what;
        std::string file;
        std::string provider, gemini_key, gemini_model;
        bool run_terminal, open_browser, docker;
    } cases[] = {
        {"empty sections", "[AI]\n[GEMINI]\n[OPENAI]\n[GENERAL]\n", "gemini", "", "fallback", true, true, false},
        {"no sections at all", "", "gemini", "", "fallback", true, true, false},
        {"upper-case keys, only True is on",
         "[AI]\nPROVIDER = openai\n[GEMINI]\nAPI_KEY = key\nMODEL = m\n[GENERAL]\n"
         "ALLOW_RUN_TERMINAL = True\nALLOW_OPEN_BROWSER = true\nALLOW_DOCKER_INTEGRATION = True\n",
         "openai", "key", "m", true, false, true},
        {"other spellings are off",
         "[GENERAL]\nallow_run_terminal = 1\nallow_open_browser = yes\nallow_docker_integration = TRUE\n",
         "gemini", "", "fallback", false, false, false},
        {"empty values are not absent", "[AI]\nprovider =\n[GEMINI]\nmodel =\n[GENERAL]\nallow_run_terminal =\n",
         "", "", "", false, true, false},
        {"blanks round a value are removed", "[GEMINI]\napi_key =   key with blanks  \n[GENERAL]\nallow_open_browser =  True \n",
         "gemini", "key with blanks", "fallback", true, true, false},
        {"section names keep their case", "[ai]\nprovider = openai\n[general]\nallow_run_terminal = False\n",
         "gemini", "", "fallback", true, true, false},
        {"DEFAULT, substitution and continuation",
         "[DEFAULT]\nallow_docker_integration = True\nbase = gem\n[AI]\nprovider = %(base)sini %%\n"
         "[GEMINI]\napi_key = part one\n  part two\n[GENERAL]\n",
         "gemini %", "part one\npart two", "fallback", true, true, true},
    };
    for (const Case& c : cases) {
        Store store(c.file);
        ConfigManager& config = store.config;
        EXPECT_EQ(config.get_api_provider(), c.provider) << c.what;
        EXPECT_EQ(config.get_api_key(), c.gemini_key) << c.what;
        EXPECT_EQ(config.get("GEMINI", "MODEL", "fallback"), c.gemini_model) << c.what;
        EXPECT_EQ(config.switch_on(ALLOW_RUN_TERMINAL), c.run_terminal) << c.what;
        EXPECT_EQ(config.switch_on(ALLOW_OPEN_BROWSER), c.open_browser) << c.what;
        EXPECT_EQ(config.switch_on(ALLOW_DOCKER_INTEGRATION), c.docker) << c.what;
    }
}

// The first set writes the cache with lower-cased keys, the four sections the cache started with,
// and a blank line after each section.
TEST(ConfigManager, WithoutAFileNothingIsWrittenUntilTheFirstSet) {
    Store store(std::nullopt);
    EXPECT_EQ(store.config.get("OPENAI", "MODEL", "gpt"), "gpt");
    EXPECT_FALSE(fs::exists(store.file));
    store.config.set("AI", "PROVIDER", "openai");
    EXPECT_EQ(read_file(store.file), "[AI]\nprovider = openai\n\n[GEMINI]\n\n[OPENAI]\n\n[GENERAL]\n\n");
    struct stat info {};
    ASSERT_EQ(::stat(store.file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
}

// A save writes the cache, not the file. Loaded sections keep their order and new ones go last,
// keys are lower-cased, %% stays escaped on disk while get returns one %, comments are dropped,
// and the 0644 mode becomes 0600.
TEST(ConfigManager, ASaveKeepsUnknownSectionsAndDropsComments) {
    Store store(
        "# my settings\n[GEMINI]\nAPI_KEY = old\nModel = 100%% m\n\n[EXTRA]\nBase_Url = http://127.0.0.1:9\n"
        "; note\n[AI]\nprovider = gemini\n");
    fs::permissions(store.file, fs::perms(0644));
    // A change made by hand while the program runs is not seen and is lost.
    write_file(store.file, "[HAND]\nk = v\n");
    store.config.set("GEMINI", "API_KEY", "new");
    store.config.set("OPENAI", "MODEL", "o");
    EXPECT_EQ(read_file(store.file),
              "[GEMINI]\napi_key = new\nmodel = 100%% m\n\n"
              "[EXTRA]\nbase_url = http://127.0.0.1:9\n\n"
              "[AI]\nprovider = gemini\n\n"
              "[OPENAI]\nmodel = o\n\n");
    EXPECT_EQ(store.config.get("GEMINI", "model"), "100% m");
    EXPECT_EQ(store.config.get("EXTRA", "BASE_URL"), "http://127.0.0.1:9");
    struct stat info {};
    ASSERT_EQ(::stat(store.file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
}

// set keeps the value exactly, but loading trims blanks round values, so a second manager reading
// the same file gets it trimmed.
TEST(ConfigManager, BlanksOfASavedValueStayUntilTheNextStart) {
    Store store(std::nullopt);
    store.config.set("GEMINI", "MODEL", "  spaced  ");
    EXPECT_EQ(store.config.get("GEMINI", "MODEL"), "  spaced  ");
    ConfigManager next_start;
    next_start.load_config(store.file);
    EXPECT_EQ(next_start.get("GEMINI", "MODEL"), "spaced");
}

// The exception's message must leave out the refused value, and neither the file nor the cache may
// hold it afterwards.
TEST(ConfigManager, ABarePercentIsRefusedWithoutStoringOrShowingIt) {
    Store store("[AI]\nprovider = p\n");
    const std::string before = read_file(store.file);
    try {
        store.config.set("NEW", "API_KEY", "sk-secret-50%");
        ADD_FAILURE() << "stored";
    } catch (const std::invalid_argument& failure) {
        EXPECT_EQ(std::string(failure.what()).find("sk-secret"), std::string::npos) << failure.what();
    }
    EXPECT_EQ(read_file(store.file), before);
    EXPECT_EQ(store.config.get("NEW", "API_KEY", "absent"), "absent");
    // The section made for it stays and is written with the next save.
    store.config.set("AI", "PROVIDER", "q");
    EXPECT_EQ(read_file(store.file), "[AI]\nprovider = q\n\n[NEW]\n\n");
}

// Loading succeeds with a lone % and a reference to an unknown name; only reads of those keys
// throw ini::ValueError.
TEST(ConfigManager, AHandWrittenValueThatCannotBeReadFailsOnlyItsOwnRead) {
    Store store("[GEMINI]\napi_key = sk-secret-%\nmodel = %(nothing)s\n[AI]\nprovider = p\n");
    EXPECT_THROW(store.config.get_api_key(), ini::ValueError);
    EXPECT_THROW(store.config.get("GEMINI", "MODEL"), ini::ValueError);
    EXPECT_EQ(store.config.get_api_provider(), "p");
}

// set puts the value in the cache before the save fails on the folder, so get still returns it.
TEST(ConfigManager, AFailedSaveKeepsTheValueInTheCache) {
    Store store(std::nullopt);
    fs::create_directory(store.file);  // a folder where the file should go
    EXPECT_THROW(store.config.set("AI", "PROVIDER", "openai"), std::system_error);
    EXPECT_EQ(store.config.get_api_provider(), "openai");
    EXPECT_TRUE(fs::is_directory(store.file));
}

// A folder at the path is unreadable, yet load_config does not throw: the cache starts empty and
// getters use their defaults.
TEST(ConfigManager, AFileThatCannotBeReadGivesAnEmptyCache) {
    Store store(std::nullopt);
    fs::create_directory(store.file);
    ConfigManager config;
    config.load_config(store.file);
    EXPECT_EQ(config.get_api_provider(), "gemini");
    EXPECT_TRUE(config.switch_on(ALLOW_OPEN_BROWSER));
    fs::remove(store.file);
    config.set("GENERAL", "ALLOW_OPEN_BROWSER", "False");
    // No section but the one that was set: the cache started without any.
    EXPECT_EQ(read_file(store.file), "[GENERAL]\nallow_open_browser = False\n\n");
}

TEST(ConfigManager, AFileThatCannotBeParsedNamesItselfTheLineAndTheReason) {
    TempDir dir;
    write_file(dir / "config.ini", "[AI]\nprovider = a\nsk-secret\n");
    ConfigManager config;
    try {
        config.load_config(dir / "config.ini");
        ADD_FAILURE() << "loaded";
    } catch (const SettingsFileError& failure) {
        std::string message = failure.what();
        EXPECT_NE(message.find((dir / "config.ini").string()), std::string::npos) << message;
        EXPECT_NE(message.find("line 3"), std::string::npos) << message;
        EXPECT_EQ(message.find("sk-secret"), std::string::npos) << message;
    }
}

// Two threads read the key through get and one reads the file while 199 saves of values over 64
// KiB run.
TEST(ConfigManager, ReadersDuringSavesSeeWholeValuesAndTheFileIsNeverPartial) {
    Store store(std::nullopt);
    const std::string long_key(64 * 1024, 'k');
    std::set<std::string> written;
    // This set is filled before any thread starts and only read afterwards, so readers can check
    // each value they get against it.
    for (int i = 0; i < 200; ++i) written.insert(long_key + std::to_string(i));
    // This is set before the readers start so that the file exists and get already returns a
    // member of written.
    store.config.set("GEMINI", "API_KEY", long_key + "0");

    std::atomic<bool> done{false};
    std::atomic<int> bad_values{0}, bad_files{0}, file_reads{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 2; ++r)
        readers.emplace_back([&] {
            while (!done)
                if (!written.count(store.config.get_api_key())) ++bad_values;
        });
    readers.emplace_back([&] {
        while (!done) {
            std::string bytes = read_file(store.file);
            ++file_reads;
            // The cache starts with empty AI, GEMINI, OPENAI and GENERAL sections, so every whole
            // file begins with an empty AI section and ends with GENERAL.
            if (!bytes.starts_with("[AI]\n\n[GEMINI]\napi_key = " + long_key) ||
                !bytes.ends_with("[GENERAL]\n\n"))
                ++bad_files;
        }
    });
    for (int i = 1; i < 200; ++i) store.config.set("GEMINI", "API_KEY", long_key + std::to_string(i));
    done = true;
    for (auto& reader : readers) reader.join();
    EXPECT_EQ(bad_values, 0);
    EXPECT_EQ(bad_files, 0);
    // This proves the file reader ran during the saves; without it, zero bad_files would show
    // nothing.
    EXPECT_GT(file_reads, 0);
    EXPECT_EQ(store.config.get_api_key(), long_key + "199");
}

}  // namespace
}  // namespace orindel
