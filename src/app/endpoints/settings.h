#pragma once
#include "app/endpoints/endpoint.h"

namespace orindel {

// GET /api/settings: the eight settings, with fallbacks and the switch rule.
void load_settings(const ProgramState& state, const httplib::Request& req, httplib::Response& res);

// POST /api/settings: stores the eight settings of a SettingsPayload, one set()
// after another, each of which rewrites config.ini.
void save_settings(const ProgramState& state, const httplib::Request& req, httplib::Response& res);

}  // namespace orindel
