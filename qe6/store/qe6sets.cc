/*
 * Turns JSON set files into maps from set name to cards, lists the sets a directory offers, and
 * finds and reads a card's text drawing. JsonParse pushes events into a SetsBuilder, whose state
 * names the container being read; Finish then hands over the map or the first fault. Full loading
 * and discovery share LoadFile and Decode and differ in one flag, so both put a file through the
 * same checks. The art functions come after decoding, because they build and check paths from the
 * Id and Set it gave the card.
 */
#include "qe6/store/qe6sets.h"

#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "qe6/store/path.h"
#include "qe6/text/json.h"
#include "qe6/text/utf8.h"

namespace qe6 {
namespace {

Error TypeError(JsonEvent::Kind kind, const std::string& where) {
  return Error{std::string("cannot read a JSON ") + JsonKindName(kind) + " as " + where};
}

// Builds the sets as the reader streams the file past: only the cards made
// so far are held, never the file's events, whatever the file holds in keys
// that are not read. The first fault is kept and the rest of the text only
// read through, so that a syntax error further on is still the one told.
class SetsBuilder : public JsonHandler {
 public:
  // Without `keep_cards` every card is checked but none kept: the sets come
  // out empty, which is all that discovery needs.
  explicit SetsBuilder(bool keep_cards) : keep_cards_(keep_cards) {}

  // Hands each event to the method for the container it lies in. Once a fault is kept, or while a
  // value is being skipped, the state does not move.
  void Event(JsonEvent& e) override {
    if (error_) return;
    if (skip_ > 0) {
      // Inside a value nobody reads.
      if (e.kind == JsonEvent::kStartObject || e.kind == JsonEvent::kStartArray) ++skip_;
      // The end that brings the depth to 0 is the skipped value's own and is used up here, so the
      // state's method next sees a key or its own end. For {"a": [1]} the depth goes 1, 2, 1, 0.
      if (e.kind == JsonEvent::kEndObject || e.kind == JsonEvent::kEndArray) --skip_;
      return;
    }
    switch (state_) {
      case kRoot: return Root(e);
      case kSets: return Sets(e);
      case kCards: return Cards(e);
      case kCard: return CardField(e);
      case kValid: return Valid(e);
      case kDisplayArt: return DisplayArt(e);
      case kArt: return Art(e);
      case kDone: return;
    }
  }

  // Moves the map out, so it is called once, after the whole text has been parsed.
  Result<SetMap> Finish() {
    if (error_) return {.error = error_};
    return {.value = std::move(sets_)};
  }

 private:
  enum State { kRoot, kSets, kCards, kCard, kValid, kDisplayArt, kArt, kDone };

  void Root(const JsonEvent& e) {
    // A file holding just null is accepted and has no sets.
    if (e.kind == JsonEvent::kNull) {
      state_ = kDone;
    } else if (e.kind == JsonEvent::kStartObject) {
      state_ = kSets;
    } else {
      error_ = TypeError(e.kind, "a map of card sets");
    }
  }

  void Sets(JsonEvent& e) {
    if (e.kind == JsonEvent::kEndObject) {
      state_ = kDone;
    } else if (e.kind == JsonEvent::kKey) {
      name_ = std::move(e.text);
    } else if (e.kind == JsonEvent::kNull) {
      // The lookup also makes the entry when it is new, so a set given as null is still listed,
      // with no cards.
      sets_[name_].clear();  // a later set of the same name replaces it
    } else if (e.kind == JsonEvent::kStartArray) {
      cards_.clear();
      position_ = 0;
      state_ = kCards;
    } else {
      error_ = TypeError(e.kind, "the cards of set \"" + name_ + "\"");
    }
  }

  void Cards(const JsonEvent& e) {
    if (e.kind == JsonEvent::kEndArray) {
      // The set is entered even when its cards were not kept: discovery needs the key. The clear
      // after the move gives the list a known state again.
      sets_[name_] = std::move(cards_);
      cards_.clear();
      state_ = kSets;
    } else if (e.kind == JsonEvent::kNull) {
      // After [null, {...}] the one card has Id 1 but lies at index 0 of the list, so an Id is not
      // an index into the set's vector.
      ++position_;  // no card here; the cards after it keep their positions
    } else if (e.kind == JsonEvent::kStartObject) {
      // A kept card was moved into the list and needs a new object; a card that is only checked
      // can reuse the same one, reset so that nothing carries over.
      if (keep_cards_ || !card_) {
        card_ = std::make_shared<FlashCardT>();
      } else {
        *card_ = FlashCardT();
      }
      field_.clear();
      state_ = kCard;
    } else {
      error_ = TypeError(e.kind, Card());
    }
  }

  // Reads a string field; null leaves it as it was.
  void ReadString(const JsonEvent& e, std::string* out, const char* where) {
    if (e.kind == JsonEvent::kString) {
      *out = e.text;
    } else if (e.kind != JsonEvent::kNull) {
      CardError(TypeError(e.kind, where));
    }
  }

  // Handles the events directly inside a card: a key is remembered in field_, and the next event
  // is its value or the start of it. A repeated string key takes the last string given.
  void CardField(JsonEvent& e) {
    if (e.kind == JsonEvent::kEndObject) {
      // Both are set at the end of the card, after its fields, so an "Id" or "Set" written in the
      // file cannot win. The position moves on only here, which lets Card() name the card while it
      // is being read.
      card_->Id = position_++;
      card_->Set = name_;
      if (keep_cards_) cards_.push_back(std::move(card_));
      state_ = kCards;
      return;
    }
    if (e.kind == JsonEvent::kKey) {
      field_ = std::move(e.text);
      return;
    }
    FlashCardT& card = *card_;
    if (JsonKeyMatches(field_, "character")) {
      ReadString(e, &card.Character, "character");
    } else if (JsonKeyMatches(field_, "family")) {
      ReadString(e, &card.Family, "family");
    } else if (JsonKeyMatches(field_, "Set")) {
      ReadString(e, &card.Set, "Set");
    } else if (JsonKeyMatches(field_, "advanced")) {
      if (e.kind == JsonEvent::kBool) {
        card.Advanced = e.boolean;
      } else if (e.kind != JsonEvent::kNull) {
        CardError(TypeError(e.kind, "advanced"));
      }
    } else if (JsonKeyMatches(field_, "Id")) {
      // Overwritten by the position; only its type can matter.
      if (e.kind == JsonEvent::kInteger) {
        card.Id = e.integer;
      } else if (e.kind != JsonEvent::kNull) {
        CardError(TypeError(e.kind, "Id"));
      }
    } else if (JsonKeyMatches(field_, "valid")) {
      // Cleared before the type is looked at, so a second "valid" replaces the first list and does
      // not add to it.
      card.Valid.clear();  // null empties the list
      if (e.kind == JsonEvent::kStartArray) {
        state_ = kValid;
      } else if (e.kind != JsonEvent::kNull) {
        CardError(TypeError(e.kind, "valid"));
      }
    } else if (JsonKeyMatches(field_, "DisplayArt")) {
      // The art store as a set file may spell it: {"AvailableArt": {"32": "..."}}.
      if (e.kind == JsonEvent::kStartObject) {
        state_ = kDisplayArt;
      } else if (e.kind != JsonEvent::kNull) {
        CardError(TypeError(e.kind, "DisplayArt"));
      }
    } else if (e.kind == JsonEvent::kStartObject || e.kind == JsonEvent::kStartArray) {
      // A plain value of an unknown key needs no action, but a container does: its keys would
      // otherwise be taken for the card's own.
      skip_ = 1;
    }
  }

  void Valid(const JsonEvent& e) {
    if (e.kind == JsonEvent::kEndArray) {
      state_ = kCard;
      return;
    }
    // A null element still adds an entry, an empty string, so ["a", null] gives two romaji and the
    // later ones keep their places.
    std::string romaji;
    ReadString(e, &romaji, "valid element");
    card_->Valid.push_back(std::move(romaji));
  }

  void DisplayArt(JsonEvent& e) {
    if (e.kind == JsonEvent::kEndObject) {
      state_ = kCard;
    } else if (e.kind == JsonEvent::kKey) {
      field_ = std::move(e.text);
    } else if (!JsonKeyMatches(field_, "AvailableArt")) {
      if (e.kind == JsonEvent::kStartObject || e.kind == JsonEvent::kStartArray) skip_ = 1;
    } else if (e.kind == JsonEvent::kNull) {
      card_->DisplayArt.AvailableArt.reset();
    } else if (e.kind == JsonEvent::kStartObject) {
      // An "AvailableArt" given twice is merged, a later drawing replacing an earlier one of the
      // same size; null before it drops what was gathered.
      if (!card_->DisplayArt.AvailableArt) card_->DisplayArt.AvailableArt.emplace();
      state_ = kArt;
    } else {
      CardError(TypeError(e.kind, "AvailableArt"));
    }
  }

  void Art(JsonEvent& e) {
    if (e.kind == JsonEvent::kEndObject) {
      field_ = "AvailableArt";
      state_ = kDisplayArt;
    } else if (e.kind == JsonEvent::kKey) {
      // JSON keys are strings, so the size is parsed here and held until its drawing arrives as
      // the next event.
      if (!ParseInt64(e.text, &art_size_))
        CardError(Error{"cannot read the art size \"" + e.text + "\""});
    } else {
      // A null drawing is stored as an empty string under its size.
      std::string art;
      ReadString(e, &art, "art");
      (*card_->DisplayArt.AvailableArt)[art_size_] = std::move(art);
    }
  }

  // Counts from 0 and includes null elements, as Ids do: the third element is "card 2".
  std::string Card() const {
    return "card " + std::to_string(position_) + " of set \"" + name_ + "\"";
  }
  void CardError(Error error) {
    if (error_) return;
    error.message += " in " + Card();
    error_ = std::move(error);
  }

  const bool keep_cards_;
  State state_ = kRoot;
  // How many containers of an unread value are open; 0 when events go to the state's method.
  int skip_ = 0;
  SetMap sets_;
  std::string name_;
  std::vector<CardRef> cards_;
  int64_t position_ = 0;
  // The card being read. When cards are kept it is null between cards, having been moved into
  // cards_.
  CardRef card_;
  // The last key seen in the card or in its "DisplayArt" object, which share it: after either one
  // ends, a new key comes before the next value.
  std::string field_;
  int64_t art_size_ = 0;
  MaybeError error_;
};

Result<SetMap> Decode(std::string_view text, bool keep_cards) {
  SetsBuilder builder(keep_cards);
  if (MaybeError err = JsonParse(text, &builder)) return {.error = err};
  return builder.Finish();
}

// Decode sees only text, so the path is put in front of its errors here; a read error is passed on
// as it came.
Result<SetMap> LoadFile(const std::string& file_path, bool keep_cards) {
  auto [text, err] = ReadWholeFile(file_path);
  if (err) return {.error = err};
  auto decoded = Decode(text, keep_cards);
  if (decoded.error) decoded.error->message = file_path + ": " + decoded.error->message;
  return decoded;
}

}  // namespace

Result<SetMap> SetsDecode(std::string_view text) { return Decode(text, true); }

Result<SetMap> SetsLoadFromJSON(const std::string& file_path) {
  return LoadFile(file_path, true);
}

Result<std::vector<std::unique_ptr<SetMetadata>>> SetsLoadAvailable(
    const std::string& sets_base_path) {
  DIR* dir = opendir(sets_base_path.c_str());
  if (dir == nullptr) return {.error = ErrnoError("open directory", sets_base_path)};
  std::vector<std::string> names;
  // readdir returns null both at the end and on failure, and only errno tells them apart. It is
  // cleared again before each call, since the string work in between may set it.
  errno = 0;
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(std::move(name));
    errno = 0;
  }
  // Saved first because closedir may change errno, then put back for ErrnoError to read.
  const int read_errno = errno;
  closedir(dir);
  if (read_errno != 0) {
    errno = read_errno;
    return {.error = ErrnoError("read directory", sets_base_path)};
  }
  // The system lists entries in no fixed order; sorting makes the first failing file the same on
  // each run.
  std::sort(names.begin(), names.end());

  std::vector<std::unique_ptr<SetMetadata>> sets;
  for (const std::string& name : names) {
    // Only the last extension counts, and case matters: "a.b.json" is read, "a.json.bak" and
    // "a.JSON" are not.
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || name.compare(dot, std::string::npos, ".json") != 0)
      continue;
    const std::string path = PathJoin({sets_base_path, name});
    auto [loaded, err] = LoadFile(path, /*keep_cards=*/false);  // the names only
    if (err) return {.error = err};
    for (const auto& [set_name, cards] : loaded) {
      sets.push_back(std::make_unique<SetMetadata>(
          SetMetadata{.Name = set_name, .File = path, .Enabled = false}));
    }
  }
  // Sets of the same name from different files all stay in the list, told apart by File.
  std::sort(sets.begin(), sets.end(),
            [](const auto& a, const auto& b) { return a->Name < b->Name; });
  return {.value = std::move(sets)};
}

// Builds the path from the Id, the first romaji and the size: Id 7, "ka" and size 32 give
// <set_path>/32/007-ka-32.txt. An Id above 999 is written in full.
std::optional<std::string> SetsArtPath(const FlashCardT& character,
                                       const std::string& set_path, int64_t size) {
  // Set names and romaji come from files a player may have downloaded: one
  // that could climb out of the set's art directory names no file.
  const auto unsafe = [](const std::string& part) {
    // A slash would start another path part, and a NUL would end the path early where it is passed
    // as a C string.
    return part.find('/') != std::string::npos || part.find('\0') != std::string::npos;
  };
  // The set name is not part of the path built here, but FaceArtDirectory makes a directory of it.
  // Only the set is compared with the dot names, since the romaji stands between the Id and the
  // size and is never a whole path part.
  const std::string& set = character.Set;
  if (character.Valid.empty() || unsafe(character.Valid[0]) || unsafe(set) || set == "." ||
      set == "..")
    return std::nullopt;
  char id[32];
  std::snprintf(id, sizeof id, "%03lld", static_cast<long long>(character.Id));
  const std::string size_text = std::to_string(size);
  return PathJoin({set_path, size_text,
                   std::string(id) + "-" + character.Valid[0] + "-" + size_text + ".txt"});
}

// Whichever way it returns, the store has an entry for `size`, so the card can be drawn even after
// an error.
MaybeError SetsLoadArtFromString(FlashCardT& character, const std::string& set_path,
                                 int64_t size) {
  if (!character.DisplayArt.AvailableArt) character.DisplayArt.AvailableArt.emplace();
  auto& store = *character.DisplayArt.AvailableArt;
  const std::optional<std::string> path = SetsArtPath(character, set_path, size);
  if (!path) {
    store[size] = character.Character;
    return Error{"no art file for card " + std::to_string(character.Id) + " of set \"" +
                 character.Set + "\""};
  }
  auto [art, err] = ReadWholeFile(*path);
  if (err) {
    store[size] = character.Character;
    return err;
  }
  store[size] = std::move(art);
  return std::nullopt;
}

// The values index kTypefaceNames, so the two must keep the same order. Gothic is not searched
// for, being the answer when nothing matches.
int64_t TypefaceNamed(std::string_view name) {
  for (int64_t face = kTypefaceMincho; face <= kTypefaceMixed; ++face) {
    if (name == kTypefaceNames[face]) return face;
  }
  return kTypefaceGothic;
}

std::string FaceArtDirectory(const std::string& sets_dir, const std::string& set,
                             std::string_view face) {
  if (face == kTypefaceNames[kTypefaceGothic]) return PathJoin({sets_dir, set});
  return PathJoin({sets_dir, set, face});
}

}  // namespace qe6
