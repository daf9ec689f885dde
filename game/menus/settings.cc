#include "game/menus/settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <ostream>
#include <unordered_set>

#include "game/menus/menu_tree.h"
#include "qe6/store/path.h"
#include "qe6/store/qe6sets.h"
#include "qe6/text/json.h"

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
  // Likewise only when the face is not gothic.
  if (s.Typeface != qe6::kTypefaceGothic)
    text += std::string(",\"typeface\":") + qe6::JsonQuote(qe6::kTypefaceNames[s.Typeface]);
  return text + "}";
}

namespace {

// Decodes the settings as the reader hands out the events, holding only the
// names it keeps: a settings file of any size is read in one pass.
class SettingsDecoder : public qe6::JsonHandler {
 public:
  explicit SettingsDecoder(qe6::ApplicationSettingsT* settings) : s_(settings) {}

  void Event(JsonEvent& e) override {
    const bool opens = e.kind == JsonEvent::kStartObject || e.kind == JsonEvent::kStartArray;
    const bool closes = e.kind == JsonEvent::kEndObject || e.kind == JsonEvent::kEndArray;
    if (depth_ == 0) {
      // The document: null changes nothing, anything but an object is wrong.
      if (e.kind != JsonEvent::kNull && e.kind != JsonEvent::kStartObject) ok_ = false;
    } else if (depth_ == 1 && e.kind == JsonEvent::kKey) {
      field_ = FieldOf(e.text);
    } else if (depth_ == 1 && !closes) {
      Value(e);
    } else if (depth_ == 2 && names_ && !closes) {
      // An element of a list of names: null, or a value of a wrong type,
      // reads as an empty name; the wrong type also spoils the file.
      if (e.kind == JsonEvent::kString) {
        names_->push_back(std::move(e.text));
      } else {
        if (e.kind != JsonEvent::kNull) ok_ = false;
        names_->emplace_back();
      }
    }
    if (opens) ++depth_;
    if (closes && --depth_ == 1) names_ = nullptr;
  }

  bool ok() const { return ok_; }

 private:
  enum Field { kOther, kAdvanced, kInfini, kWeight, kArt, kSets, kFamilies, kTypeface };

  static Field FieldOf(std::string_view key) {
    if (JsonKeyMatches(key, "advanced")) return kAdvanced;
    if (JsonKeyMatches(key, "infini_practice")) return kInfini;
    if (JsonKeyMatches(key, "weight_worst")) return kWeight;
    if (JsonKeyMatches(key, "ascii_art")) return kArt;
    if (JsonKeyMatches(key, "enabled_sets")) return kSets;
    if (JsonKeyMatches(key, "disabled_families")) return kFamilies;
    if (JsonKeyMatches(key, "typeface")) return kTypeface;
    return kOther;
  }

  // The value of the current key, or the event that opens it. Null keeps a
  // field (or empties a list); a value of the wrong type spoils only it.
  void Value(const JsonEvent& e) {
    const bool null = e.kind == JsonEvent::kNull;
    switch (field_) {
      case kAdvanced: Bool(e, &s_->Advanced); break;
      case kInfini: Bool(e, &s_->InfiniPractice); break;
      case kWeight: Bool(e, &s_->WeightWorst); break;
      case kArt:
        if (e.kind == JsonEvent::kInteger) {
          s_->AsciiArt = e.integer;
        } else if (!null) {
          ok_ = false;  // fractions, exponents and numbers beyond 64 bits too
        }
        break;
      case kSets:
        if (null) {
          s_->EnabledSets.reset();
        } else if (e.kind == JsonEvent::kStartArray) {
          names_ = &s_->EnabledSets.emplace();
        } else {
          ok_ = false;
        }
        break;
      case kFamilies:
        if (null) {
          s_->DisabledFamilies.clear();
        } else if (e.kind == JsonEvent::kStartArray) {
          s_->DisabledFamilies.clear();
          names_ = &s_->DisabledFamilies;
        } else {
          ok_ = false;
        }
        break;
      case kTypeface:
        // A newer qe6's face, or a mistyped one, is gothic; it spoils nothing.
        s_->Typeface = e.kind == JsonEvent::kString ? qe6::TypefaceNamed(e.text)
                                                    : qe6::kTypefaceGothic;
        break;
      case kOther:
        break;
    }
  }

  void Bool(const JsonEvent& e, bool* field) {
    if (e.kind == JsonEvent::kBool) {
      *field = e.boolean;
    } else if (e.kind != JsonEvent::kNull) {
      ok_ = false;
    }
  }

  qe6::ApplicationSettingsT* s_;
  size_t depth_ = 0;
  Field field_ = kOther;
  std::vector<std::string>* names_ = nullptr;  // the list being read
  bool ok_ = true;
};

}  // namespace

bool settings_decode(std::string_view text, qe6::ApplicationSettingsT& settings) {
  // Text that is not one JSON value changes nothing: the decoder works on
  // a copy.
  qe6::ApplicationSettingsT decoded = settings;
  SettingsDecoder decoder(&decoded);
  if (qe6::JsonParse(text, &decoder)) return false;
  settings = std::move(decoded);
  return decoder.ok();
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

bool settings_change(qe6::ApplicationStateT& state, const SettingsChange& change,
                     const qe6::LockWait& wait, std::ostream& err) {
  const std::string path = qe6::PathJoin({state.DataDir, kSettingsFile});
  qe6::StatisticsLock lock(state.DataDir, wait);
  if (lock.held()) {
    auto [text, read_err] = qe6::ReadWholeFile(path);
    if (!read_err) {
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
  std::unordered_set<std::string> names(off.begin(), off.end());
  for (const std::string& family : families) {
    if (names.insert(family).second) off.push_back(family);
  }
}

namespace {

// The option entries, each with the setting it switches.
struct Option {
  int64_t id;
  bool (*on)(const qe6::ApplicationSettingsT&);
  void (*set)(qe6::ApplicationSettingsT&, bool on);
};
constexpr Option kOptions[] = {
    {OPTN_ID_USE_ADVANCED, [](const qe6::ApplicationSettingsT& s) { return s.Advanced; },
     [](qe6::ApplicationSettingsT& s, bool on) { s.Advanced = on; }},
    // The menu stores only these two sizes, whatever the file held.
    {OPTN_ID_ASCII_ART, [](const qe6::ApplicationSettingsT& s) { return s.AsciiArt != 0; },
     [](qe6::ApplicationSettingsT& s, bool on) { s.AsciiArt = on ? 32 : 0; }},
    {OPTN_ID_INFINI_PRACTICE, [](const qe6::ApplicationSettingsT& s) { return s.InfiniPractice; },
     [](qe6::ApplicationSettingsT& s, bool on) { s.InfiniPractice = on; }},
    {OPTN_ID_WEIGHT_WORST, [](const qe6::ApplicationSettingsT& s) { return s.WeightWorst; },
     [](qe6::ApplicationSettingsT& s, bool on) { s.WeightWorst = on; }},
};

const Option* OptionOf(int64_t id) {
  for (const Option& option : kOptions) {
    if (option.id == id) return &option;
  }
  return nullptr;
}

}  // namespace

bool is_option_id(int64_t id) { return OptionOf(id) != nullptr || id == OPTN_ID_TYPEFACE; }

std::string typeface_title(const qe6::ApplicationSettingsT& settings) {
  return std::string("typeface: ") + qe6::kTypefaceNames[settings.Typeface];
}

void option_toggle(int64_t id, qe6::ApplicationStateT& state, const qe6::LockWait& wait,
                   std::ostream& err) {
  if (id == OPTN_ID_TYPEFACE) {
    // The face after the one this window shows.
    const int64_t next = (state.Settings.Typeface + 1) % std::size(qe6::kTypefaceNames);
    (void)settings_change(
        state, [&](qe6::ApplicationSettingsT& s) { s.Typeface = next; }, wait, err);
    return;
  }
  const Option* option = OptionOf(id);
  if (option == nullptr) return;
  // The new value is the opposite of what this window shows (its marks are
  // its settings), whatever another window saved meanwhile.
  const bool on = !option->on(state.Settings);
  (void)settings_change(
      state, [&](qe6::ApplicationSettingsT& s) { option->set(s, on); }, wait, err);
}

void restore_option_marks(orrel::OptionMenuHandler& handler,
                          const qe6::ApplicationSettingsT& s) {
  for (const Option& option : kOptions) (void)handler.MarkMenu(option.id, option.on(s));
  // The face's entry names the face, and is marked when it is not gothic.
  if (handler.MenuRegister) {
    auto entry = handler.MenuRegister->find(OPTN_ID_TYPEFACE);
    if (entry != handler.MenuRegister->end()) entry->second->Title = typeface_title(s);
  }
  (void)handler.MarkMenu(OPTN_ID_TYPEFACE, s.Typeface != qe6::kTypefaceGothic);
}

}  // namespace qe6game
