/*
 * Turns the player's settings into JSON and back, and keeps them in one file under the data
 * directory that several running windows may share. settings_from_file creates that file or loads
 * it; a later edit goes through settings_change, which re-reads the file under the lock, applies
 * the edit and writes the result with settings_to_file. SettingsFileDamaged links these steps: a
 * failed read sets it, and the next write then keeps the old file under another name before
 * replacing it. The helpers for sets and families edit only the values they are given, so their
 * effect reaches the disk only when a save follows.
 */
#include "game/settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ostream>
#include <unordered_set>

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

// An absent EnabledSets is written as null and an empty one as [], so that settings_decode can
// tell "never chosen" from "all switched off".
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

// Fields are overwritten one by one, and a key that is missing leaves its field as it was, so the
// caller's values serve as defaults. A wrong type gives false but does not stop the loop: the
// other keys are still taken, and a caller that must not see a partial result has to pass a copy.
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
    // The end of the value is found before the key is looked at, so an unknown key is passed over
    // with its whole value, nested or not, and does not count as an error.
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
      // Null has a meaning of its own for the two lists: it empties them, where for the booleans
      // and ascii_art it keeps the present value.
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
    // link never overwrites, so a .bad file left by earlier damage is removed first and the link
    // tried again; only the newest damaged file is kept. This has to come before ReplaceFile,
    // which puts new content at the path.
    if (link(path.c_str(), bad.c_str()) != 0 && errno == EEXIST) {
      (void)unlink(bad.c_str());
      (void)link(path.c_str(), bad.c_str());
    }
    state.SettingsFileDamaged = false;
  }
  // ReplaceFile yields an error when it fails, hence the negation: true means saved.
  return !qe6::ReplaceFile(path, settings_encode(state.Settings));
}

// The change is applied to the settings in memory even when the lock is not held or the write
// fails; false then means that it lasts for this run only.
bool settings_change(qe6::ApplicationStateT& state, const SettingsChange& change,
                     const qe6::LockWait& wait, std::ostream& err) {
  const std::string path = qe6::PathJoin({state.DataDir, kSettingsFile});
  qe6::StatisticsLock lock(state.DataDir, wait);
  if (lock.held()) {
    auto [text, read_err] = qe6::ReadWholeFile(path);
    if (!read_err) {
      // Decoding goes into a copy, so a damaged file leaves state.Settings untouched, while a good
      // one brings in what another window saved before the change is put on top.
      qe6::ApplicationSettingsT stored = state.Settings;
      if (settings_decode(text, stored)) {
        state.Settings = std::move(stored);
      } else {
        state.SettingsFileDamaged = true;  // kept as settings.json.bad below
      }
    }
  }
  change(state.Settings);
  if (lock.held() && settings_to_file(state)) return true;
  err << "Couldn't save the settings to " << path << "!\n";
  return false;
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

// Keeps a name from being added twice, and leaves an absent list absent when a set is switched
// off; only switching one on creates the list.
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

void settings_switch_families(const std::vector<std::string>& families, bool on,
                              std::vector<std::string>& off) {
  if (on) {
    const std::unordered_set<std::string> names(families.begin(), families.end());
    off.erase(std::remove_if(off.begin(), off.end(),
                             [&](const std::string& family) { return names.count(family) > 0; }),
              off.end());
    return;
  }
  // The set mirrors the list so that a family already off, or given twice, is added once: with "a"
  // off, switching off "b", "a", "b" leaves "a", "b" in that order.
  std::unordered_set<std::string> names(off.begin(), off.end());
  for (const std::string& family : families) {
    if (names.insert(family).second) off.push_back(family);
  }
}

bool is_option_id(int64_t id) {
  return id == OPTN_ID_USE_ADVANCED || id == OPTN_ID_ASCII_ART ||
         id == OPTN_ID_INFINI_PRACTICE || id == OPTN_ID_WEIGHT_WORST;
}

void option_toggle(int64_t id, orrel::OptionMenuHandler& handler,
                   qe6::ApplicationStateT& state, const qe6::LockWait& wait,
                   std::ostream& err) {
  // Any other id would take the lock and rewrite the file for no change.
  if (!is_option_id(id)) return;
  // The new value is the opposite of what this window shows, whatever
  // another window saved meanwhile.
  const auto& entries = *handler.MenuRegister;
  auto it = entries.find(id);
  // An entry that is not in the register counts as unmarked, so its option is switched on.
  const bool on = !(it != entries.end() && it->second->Marked);
  (void)settings_change(
      state,
      [&](qe6::ApplicationSettingsT& s) {
        switch (id) {
          case OPTN_ID_USE_ADVANCED: s.Advanced = on; break;
          // The menu stores only these two sizes, whatever the file held.
          case OPTN_ID_ASCII_ART: s.AsciiArt = on ? 32 : 0; break;
          case OPTN_ID_INFINI_PRACTICE: s.InfiniPractice = on; break;
          case OPTN_ID_WEIGHT_WORST: s.WeightWorst = on; break;
        }
      },
      wait, err);
}

// Any size but 0 shows as marked, so a file holding 16 appears as on, and the next toggle stores
// 0.
void restore_option_marks(orrel::OptionMenuHandler& handler,
                          const qe6::ApplicationSettingsT& s) {
  (void)handler.MarkMenu(OPTN_ID_ASCII_ART, s.AsciiArt != 0);
  (void)handler.MarkMenu(OPTN_ID_USE_ADVANCED, s.Advanced);
  (void)handler.MarkMenu(OPTN_ID_INFINI_PRACTICE, s.InfiniPractice);
  (void)handler.MarkMenu(OPTN_ID_WEIGHT_WORST, s.WeightWorst);
}

}  // namespace qe6game
