#pragma once
// Files the program writes whole, exactly as it writes them on Linux (the
// Windows tests expect the same text with CR LF line ends).
#include <string>

namespace orindel::test {

// config.ini after the first save of the default settings.
inline const std::string FIRST_SAVE_OF_DEFAULTS =
    "[AI]\n"
    "provider = gemini\n"
    "\n"
    "[GEMINI]\n"
    "api_key = \n"
    "model = gemini-3.5-flash-lite\n"
    "\n"
    "[OPENAI]\n"
    "api_key = \n"
    "model = gpt-5.4-mini\n"
    "\n"
    "[GENERAL]\n"
    "allow_run_terminal = True\n"
    "allow_open_browser = True\n"
    "allow_docker_integration = False\n"
    "\n";

// The model lists written from the built-in lists.
inline const std::string GEMINI_MODELS_FILE =
    "[\n"
    "    {\n"
    "        \"value\": \"gemini-3.5-flash-lite\",\n"
    "        \"label\": \"Gemini 3.5 Flash Lite (\u63a8\u5968\u30fb500\u56de/\u65e5)\"\n"
    "    },\n"
    "    {\n"
    "        \"value\": \"gemini-3.1-flash-lite\",\n"
    "        \"label\": \"Gemini 3.1 Flash Lite (500\u56de/\u65e5)\"\n"
    "    },\n"
    "    {\n"
    "        \"value\": \"gemini-3.8-flash\",\n"
    "        \"label\": \"Gemini 3.8 Flash (\u6700\u65b0\u9ad8\u7cbe\u5ea6\u30fb20\u56de/\u65e5)\"\n"
    "    },\n"
    "    {\n"
    "        \"value\": \"gemini-3.7-flash\",\n"
    "        \"label\": \"Gemini 3.7 Flash (\u9ad8\u7cbe\u5ea6\u30fb20\u56de/\u65e5)\"\n"
    "    },\n"
    "    {\n"
    "        \"value\": \"gemini-3.6-flash\",\n"
    "        \"label\": \"Gemini 3.6 Flash (\u9ad8\u7cbe\u5ea6\u30fb20\u56de/\u65e5)\"\n"
    "    },\n"
    "    {\n"
    "        \"value\": \"gemini-3.5-flash\",\n"
    "        \"label\": \"Gemini 3.5 Flash (\u6a19\u6e96\u30fb20\u56de/\u65e5)\"\n"
    "    }\n"
    "]";

inline const std::string OPENAI_MODELS_FILE =
    "[\n"
    "    {\n"
    "        \"value\": \"gpt-5.4-mini\",\n"
    "        \"label\": \"gpt-5.4-mini (\u63a8\u5968\u30fb\u6a19\u6e96\u30fb\u9ad8\u901f)\"\n"
    "    },\n"
    "    {\n"
    "        \"value\": \"gpt-5-mini\",\n"
    "        \"label\": \"gpt-5-mini (\u8efd\u91cf\u30fb\u5927\u91cf\u751f\u6210)\"\n"
    "    },\n"
    "    {\n"
    "        \"value\": \"gpt-5.4\",\n"
    "        \"label\": \"gpt-5.4 (\u9ad8\u7cbe\u5ea6\u30fb\u8907\u96d1\u306a\u89e3\u6790)\"\n"
    "    }\n"
    "]";

}  // namespace orindel::test
