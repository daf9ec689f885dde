#include "game/settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ostream>

#include "game/menu_tree.h"
#include "qe6/qe6json.h"
#include "qe6/qe6path.h"

namespace qe6game {

using qe6::JsonEvent;
using qe6::JsonKeyMatches;

namespace {

constexpr char kSettingsFile[] = "settings.json";

// A JSON array of strings.
std::string NameList(const std::vector<std::string>& names) {
  std::string text = "[";
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) text += ',';
    text += qe6::JsonQuote(names[i]);
  }
  return text + "]";
}

// Reads the array of names that starts at ev[i]. A null element reads as an
// empty name, as does one of a wrong type, which also clears `*ok`.
std::vector<std::string> ReadNames(const std::vector<JsonEvent>& ev, size_t i, bool* ok) {
  std::vector<std::string> names;
  for (size_t k = i + 1; ev[k].kind != JsonEvent::kEndArray; k = qe6::JsonSkipValue(ev, k)) {
    if (ev[k].kind == JsonEvent::kString) {
      names.push_back(ev[k].text);
    } else {
      if (ev[k].kind != JsonEvent::kNull) *ok = false;
      names.emplace_back();
    }
  }
  return names;
}

}  // namespace

std::string settings_encode(const qe6::ApplicationSettingsT& s) {
  auto b = [](bool v) { return v ? "true" : "false"; };
  std::string text = std::string("{\"advanced\":") + b(s.Advanced) +
                     ",\"infini_practice\":" + b(s.InfiniPractice) +
                     ",\"weight_worst\":" + b(s.WeightWorst) +
                     ",\"ascii_art\":" + std::to_string(s.AsciiArt) +
                     ",\"enabled_sets\":" + (s.EnabledSets ? NameList(*s.EnabledSets) : "null");
  // Only when some family is off, so that every other file reads as before.
  if (!s.DisabledFamilies.empty())
    text += ",\"disabled_families\":" + NameList(s.DisabledFamilies);
  return text + "}";
}

bool settings_decode(std::string_view text, qe6::ApplicationSettingsT& settings) {
  auto parsed = qe6::JsonEvents(text);
  if (parsed.error) return false;
  const std::vector<JsonEvent>& ev = parsed.value;
  if (ev[0].kind == JsonEvent::kNull) return true;
  if (ev[0].kind != JsonEvent::kStartObject) return false;
  bool ok = true;
  size_t i = 1;
  // Reads a boolean at ev[i]; null keeps the field, another type spoils it.
  auto read_bool = [&](bool* field) {
    if (ev[i].kind == JsonEvent::kBool) {
      *field = ev[i].boolean;
    } else if (ev[i].kind != JsonEvent::kNull) {
      ok = false;
    }
  };
  while (ev[i].kind != JsonEvent::kEndObject) {
    const std::string& key = ev[i].text;
    ++i;
    const size_t next = qe6::JsonSkipValue(ev, i);
    if (JsonKeyMatches(key, "advanced")) {
      read_bool(&settings.Advanced);
    } else if (JsonKeyMatches(key, "infini_practice")) {
      read_bool(&settings.InfiniPractice);
    } else if (JsonKeyMatches(key, "weight_worst")) {
      read_bool(&settings.WeightWorst);
    } else if (JsonKeyMatches(key, "ascii_art")) {
      if (ev[i].kind == JsonEvent::kInteger) {
        settings.AsciiArt = ev[i].integer;
      } else if (ev[i].kind != JsonEvent::kNull) {
        ok = false;  // fractions, exponents and numbers beyond 64 bits too
      }
    } else if (JsonKeyMatches(key, "enabled_sets")) {
      if (ev[i].kind == JsonEvent::kNull) {
        settings.EnabledSets.reset();
      } else if (ev[i].kind == JsonEvent::kStartArray) {
        settings.EnabledSets = ReadNames(ev, i, &ok);
      } else {
        ok = false;
      }
    } else if (JsonKeyMatches(key, "disabled_families")) {
      if (ev[i].kind == JsonEvent::kNull) {
        settings.DisabledFamilies.clear();
      } else if (ev[i].kind == JsonEvent::kStartArray) {
        settings.DisabledFamilies = ReadNames(ev, i, &ok);
      } else {
        ok = false;
      }
    }
    i = next;
  }
  return ok;
}

bool settings_to_file(qe6::ApplicationStateT& state) {
  const std::string path = qe6::PathJoin({state.DataDir, kSettingsFile});
  if (state.SettingsFileDamaged) {
    // The damaged file may still hold what the player set: keep it.
    const std::string bad = path + ".bad";
    if (link(path.c_str(), bad.c_str()) != 0 && errno == EEXIST) {
      (void)unlink(bad.c_str());
      (void)link(path.c_str(), bad.c_str());
    }
    state.SettingsFileDamaged = false;
  }
  return !qe6::ReplaceFile(path, settings_encode(state.Settings));
}

void settings_save(qe6::ApplicationStateT& state, std::ostream& err) {
  if (!settings_to_file(state)) {
    err << "Couldn't save the settings to "
        << qe6::PathJoin({state.DataDir, kSettingsFile}) << "!\n";
  }
}

bool settings_from_file(qe6::ApplicationStateT& state) {
  const std::string path = qe6::PathJoin({state.DataDir, kSettingsFile});
  // A first run writes the defaults; an existing file is never touched here.
  if (qe6::CreateFileWithContent(path, settings_encode(state.Settings))) {
    state.SettingsFileDamaged = true;  // it may exist, unseen
    return false;
  }
  auto [text, err] = qe6::ReadWholeFile(path);
  state.SettingsFileDamaged = err || !settings_decode(text, state.Settings);
  return !state.SettingsFileDamaged;
}

void settings_mod_set(const std::string& set, bool state,
                      qe6::ApplicationSettingsT& settings) {
  if (settings.EnabledSets) {
    auto& names = *settings.EnabledSets;
    auto it = std::find(names.begin(), names.end(), set);
    if (it != names.end()) {
      if (!state) names.erase(it);
      return;
    }
  }
  if (!state) return;
  if (!settings.EnabledSets) settings.EnabledSets.emplace();
  settings.EnabledSets->push_back(set);
}

bool is_option_id(int64_t id) {
  return id == OPTN_ID_USE_ADVANCED || id == OPTN_ID_ASCII_ART ||
         id == OPTN_ID_INFINI_PRACTICE || id == OPTN_ID_WEIGHT_WORST;
}

void option_toggle(int64_t id, orrel::OptionMenuHandler& handler,
                   qe6::ApplicationStateT& state, std::ostream& err) {
  qe6::ApplicationSettingsT& s = state.Settings;
  (void)handler.ToggleMenu(id);  // the option entries are registered
  switch (id) {
    case OPTN_ID_USE_ADVANCED:
      s.Advanced = !s.Advanced;
      break;
    case OPTN_ID_ASCII_ART: {
      const auto& entries = *handler.MenuRegister;
      auto it = entries.find(OPTN_ID_ASCII_ART);
      const bool marked = it != entries.end() && it->second->Marked;
      // The menu stores only these two sizes, whatever the file held.
      s.AsciiArt = marked ? 32 : 0;
      break;
    }
    case OPTN_ID_INFINI_PRACTICE:
      s.InfiniPractice = !s.InfiniPractice;
      break;
    case OPTN_ID_WEIGHT_WORST:
      s.WeightWorst = !s.WeightWorst;
      break;
    default:
      return;
  }
  settings_save(state, err);  // a failed save is tried again next change
}

void restore_option_marks(orrel::OptionMenuHandler& handler,
                          const qe6::ApplicationSettingsT& s) {
  (void)handler.MarkMenu(OPTN_ID_ASCII_ART, s.AsciiArt != 0);
  (void)handler.MarkMenu(OPTN_ID_USE_ADVANCED, s.Advanced);
  (void)handler.MarkMenu(OPTN_ID_INFINI_PRACTICE, s.InfiniPractice);
  (void)handler.MarkMenu(OPTN_ID_WEIGHT_WORST, s.WeightWorst);
}

}  // namespace qe6game
