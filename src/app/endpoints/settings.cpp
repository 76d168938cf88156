/*
 * Serves the settings page through the shared config_manager. load_settings answers with the eight
 * values as JSON, using the fallback model names where none is stored. save_settings parses a
 * SettingsPayload from the body, stores each of its fields and answers success. The three
 * permission switches are read with switch_on and written back as the texts that as_switch_text
 * gives.
 */
#include "app/endpoints/settings.h"

#include "app/config_manager.h"
#include "app/http/json_answer.h"
#include "app/http/request_input.h"
#include "app/models.h"
#include "app/schemas.h"

namespace orindel {

namespace {

// This is the form the three GENERAL switch entries are written in by save_settings.
const char* as_switch_text(bool on) { return on ? "True" : "False"; }

}  // namespace

void load_settings(const ProgramState& state, const httplib::Request&, httplib::Response& res) {
    // ordered_json keeps the keys in the order written here, so the answer lists them in this
    // order and not sorted.
    send_json(res, nlohmann::ordered_json{
                       {"ai_provider", config_manager.get_api_provider()},
                       {"api_key", config_manager.get_api_key()},
                       {"gemini_model", config_manager.get("GEMINI", "MODEL", GEMINI_FALLBACK_MODEL)},
                       {"openai_api_key", config_manager.get_openai_api_key()},
                       {"openai_model", config_manager.get("OPENAI", "MODEL", OPENAI_FALLBACK_MODEL)},
                       {"allow_run_terminal", config_manager.switch_on(ALLOW_RUN_TERMINAL)},
                       {"allow_open_browser", config_manager.switch_on(ALLOW_OPEN_BROWSER)},
                       {"allow_docker_integration", config_manager.switch_on(ALLOW_DOCKER_INTEGRATION)},
                   });
}

void save_settings(const ProgramState& state, const httplib::Request& req, httplib::Response& res) {
    auto settings = body_as<SettingsPayload>(req);
    // Every field is written unconditionally, empty ones too, so a save replaces the stored values
    // of all eight keys.
    config_manager.set("AI", "PROVIDER", settings.ai_provider);
    config_manager.set("GEMINI", "API_KEY", settings.api_key);
    config_manager.set("GEMINI", "MODEL", settings.gemini_model);
    config_manager.set("OPENAI", "API_KEY", settings.openai_api_key);
    config_manager.set("OPENAI", "MODEL", settings.openai_model);
    // The switch keys come from the same Switch constants that load_settings reads through
    // switch_on, so both name the same entries.
    config_manager.set("GENERAL", ALLOW_RUN_TERMINAL.key, as_switch_text(settings.allow_run_terminal));
    config_manager.set("GENERAL", ALLOW_OPEN_BROWSER.key, as_switch_text(settings.allow_open_browser));
    config_manager.set("GENERAL", ALLOW_DOCKER_INTEGRATION.key, as_switch_text(settings.allow_docker_integration));
    send_success(res);
}

}  // namespace orindel
