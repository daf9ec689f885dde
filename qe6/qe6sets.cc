/*
 * Turns JSON set files into maps from set name to cards, lists the sets found in a directory, and
 * loads a card's art from a text file. Decoding first flattens the text into a list of events,
 * then the Read functions walk it with one shared index. Each is entered with the index on its
 * value and leaves it just past that value on success; after an error the index is no longer used,
 * because the whole decode stops. Listing decodes every .json file in full and keeps just the
 * names and paths.
 */
#include "qe6/qe6sets.h"

#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "qe6/qe6json.h"
#include "qe6/qe6path.h"
#include "qe6/qe6text.h"

namespace qe6 {
namespace {

using Events = std::vector<JsonEvent>;

Error TypeError(const JsonEvent& e, const std::string& where) {
  return Error{std::string("cannot read a JSON ") + JsonKindName(e.kind) +
               " as " + where};
}

// Reads a string field; null leaves it as it was.
MaybeError ReadString(const Events& ev, size_t* i, std::string* out,
                      const std::string& where) {
  const JsonEvent& e = ev[*i];
  // For null the index still moves on, so a field keeps its earlier value, and a fresh string
  // passed in stays empty.
  if (e.kind == JsonEvent::kString) {
    *out = e.text;
  } else if (e.kind != JsonEvent::kNull) {
    return TypeError(e, where);
  }
  ++*i;
  return std::nullopt;
}

MaybeError ReadValid(const Events& ev, size_t* i, std::vector<std::string>* out,
                     const std::string& where) {
  const JsonEvent& e = ev[*i];
  if (e.kind == JsonEvent::kNull) {  // null empties a list
    out->clear();
    ++*i;
    return std::nullopt;
  }
  if (e.kind != JsonEvent::kStartArray) return TypeError(e, where);
  // A repeated key starts the list over instead of adding to it.
  out->clear();
  for (++*i; ev[*i].kind != JsonEvent::kEndArray;) {
    // Declared anew for each element, so a null element becomes an empty string and not a copy of
    // the one before.
    std::string romaji;
    if (auto err = ReadString(ev, i, &romaji, where + " element")) return err;
    out->push_back(std::move(romaji));
  }
  ++*i;
  return std::nullopt;
}

// The art store as a set file may spell it: {"AvailableArt": {"32": "..."}}.
MaybeError ReadDisplayArt(const Events& ev, size_t* i, DisplayCardT* out) {
  const JsonEvent& e = ev[*i];
  if (e.kind == JsonEvent::kNull) {
    ++*i;
    return std::nullopt;
  }
  if (e.kind != JsonEvent::kStartObject) return TypeError(e, "DisplayArt");
  for (++*i; ev[*i].kind != JsonEvent::kEndObject;) {
    const std::string& key = ev[*i].text;
    ++*i;
    // Unknown keys are skipped with their whole value, nested or not, which leaves the index on
    // the next key or the closing brace.
    if (!JsonKeyMatches(key, "AvailableArt")) {
      *i = JsonSkipValue(ev, *i);
      continue;
    }
    const JsonEvent& m = ev[*i];
    if (m.kind == JsonEvent::kNull) {
      out->AvailableArt.reset();
      ++*i;
      continue;
    }
    if (m.kind != JsonEvent::kStartObject) return TypeError(m, "AvailableArt");
    // A store that is already there is kept, so a second AvailableArt object adds to the first and
    // replaces just the sizes both name.
    if (!out->AvailableArt) out->AvailableArt.emplace();
    for (++*i; ev[*i].kind != JsonEvent::kEndObject;) {
      const std::string size_text = ev[*i].text;
      ++*i;
      int64_t size = 0;
      // JSON keys are text while the store is keyed by number: "32" becomes 32, and a key that
      // does not parse fails the whole file.
      if (!ParseInt64(size_text, &size))
        return Error{"cannot read the art size \"" + size_text + "\""};
      std::string art;
      if (auto err = ReadString(ev, i, &art, "art")) return err;
      (*out->AvailableArt)[size] = std::move(art);
    }
    ++*i;
  }
  ++*i;
  return std::nullopt;
}

// The caller has checked that the index is on the card's opening brace, which the loop steps over
// first. Keys may come in any order, and for a repeated scalar key the last value that is not null
// wins.
MaybeError ReadCard(const Events& ev, size_t* i, FlashCardT* card) {
  for (++*i; ev[*i].kind != JsonEvent::kEndObject;) {
    const std::string& key = ev[*i].text;
    ++*i;
    MaybeError err;
    if (JsonKeyMatches(key, "character")) {
      err = ReadString(ev, i, &card->Character, "character");
    } else if (JsonKeyMatches(key, "family")) {
      err = ReadString(ev, i, &card->Family, "family");
    } else if (JsonKeyMatches(key, "advanced")) {
      const JsonEvent& e = ev[*i];
      if (e.kind == JsonEvent::kBool) {
        card->Advanced = e.boolean;
      } else if (e.kind != JsonEvent::kNull) {
        return TypeError(e, "advanced");
      }
      ++*i;
    } else if (JsonKeyMatches(key, "valid")) {
      err = ReadValid(ev, i, &card->Valid, "valid");
    } else if (JsonKeyMatches(key, "Id")) {
      // Overwritten by the position below; only its type can matter.
      const JsonEvent& e = ev[*i];
      if (e.kind == JsonEvent::kInteger) {
        card->Id = e.integer;
      } else if (e.kind != JsonEvent::kNull) {
        return TypeError(e, "Id");
      }
      ++*i;
    } else if (JsonKeyMatches(key, "Set")) {
      err = ReadString(ev, i, &card->Set, "Set");
    } else if (JsonKeyMatches(key, "DisplayArt")) {
      err = ReadDisplayArt(ev, i, &card->DisplayArt);
    } else {
      *i = JsonSkipValue(ev, *i);
    }
    // The helpers' errors are gathered here; the branches that read a value themselves return at
    // once.
    if (err) return err;
  }
  ++*i;
  return std::nullopt;
}

}  // namespace

Result<SetMap> SetsDecode(std::string_view text) {
  auto [ev, err] = JsonEvents(text);
  if (err) return {.error = err};
  SetMap sets;
  // A bare null document is an empty map, not an error.
  if (ev[0].kind == JsonEvent::kNull) return {.value = std::move(sets)};
  if (ev[0].kind != JsonEvent::kStartObject)
    return {.error = TypeError(ev[0], "a map of card sets")};
  size_t i = 1;
  while (ev[i].kind != JsonEvent::kEndObject) {
    const std::string name = ev[i].text;
    ++i;
    std::vector<CardRef> cards;  // a later set of the same name replaces it
    const JsonEvent& value = ev[i];
    if (value.kind == JsonEvent::kNull) {
      ++i;
    } else if (value.kind == JsonEvent::kStartArray) {
      int64_t position = 0;
      // Position counts array slots, not cards: for [card, null, card] the ids are 0 and 2 while
      // the vector holds two cards, so an id must not be used as an index into it.
      for (++i; ev[i].kind != JsonEvent::kEndArray; ++position) {
        if (ev[i].kind == JsonEvent::kNull) {
          // No card here; the cards after it keep their positions as ids.
          ++i;
          continue;
        }
        if (ev[i].kind != JsonEvent::kStartObject) {
          return {.error = TypeError(ev[i], "card " + std::to_string(position) +
                                                " of set \"" + name + "\"")};
        }
        auto card = std::make_shared<FlashCardT>();
        // The reader knows just the field at fault, so the card's position and set are added to
        // its message here.
        if (auto card_err = ReadCard(ev, &i, card.get())) {
          card_err->message += " in card " + std::to_string(position) +
                               " of set \"" + name + "\"";
          return {.error = card_err};
        }
        // Done after ReadCard so that the file's own Id and Set cannot win over the card's place
        // in it.
        card->Id = position;
        card->Set = name;
        cards.push_back(std::move(card));
      }
      ++i;
    } else {
      return {.error = TypeError(value, "the cards of set \"" + name + "\"")};
    }
    // A set whose value is null is still entered, with no cards.
    sets[name] = std::move(cards);
  }
  return {.value = std::move(sets)};
}

Result<SetMap> SetsLoadFromJSON(const std::string& file_path) {
  auto [text, err] = ReadWholeFile(file_path);
  if (err) return {.error = err};
  auto decoded = SetsDecode(text);
  // ReadWholeFile's errors already name the path; the decoder's do not.
  if (decoded.error) decoded.error->message = file_path + ": " + decoded.error->message;
  return decoded;
}

Result<std::vector<std::unique_ptr<SetMetadata>>> SetsLoadAvailable(
    const std::string& sets_base_path) {
  DIR* dir = opendir(sets_base_path.c_str());
  if (dir == nullptr) return {.error = ErrnoError("open directory", sets_base_path)};
  std::vector<std::string> names;
  // readdir returns null both at the end and on failure, and leaves errno alone at the end, so
  // errno is cleared before each call to tell the two apart.
  errno = 0;
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(std::move(name));
    errno = 0;
  }
  // Saved because closedir may change errno, and put back below for ErrnoError to read.
  const int read_errno = errno;
  closedir(dir);
  if (read_errno != 0) {
    errno = read_errno;
    return {.error = ErrnoError("read directory", sets_base_path)};
  }
  // readdir gives no set order; sorting makes the files load in the same order each time, so the
  // same bad file is reported first.
  std::sort(names.begin(), names.end());

  std::vector<std::unique_ptr<SetMetadata>> sets;
  for (const std::string& name : names) {
    const size_t dot = name.rfind('.');
    // Compares from the last dot and minds case: "a.json" is taken, "a.json.bak" and "a.JSON" are
    // not.
    if (dot == std::string::npos || name.compare(dot, std::string::npos, ".json") != 0)
      continue;
    const std::string path = PathJoin({sets_base_path, name});
    auto [loaded, err] = SetsLoadFromJSON(path);
    // One file that cannot be read or decoded fails the whole listing.
    if (err) return {.error = err};
    // A file holding several sets gives one entry for each, all with the same path.
    for (const auto& [set_name, cards] : loaded) {
      sets.push_back(std::make_unique<SetMetadata>(
          SetMetadata{.Name = set_name, .File = path, .Enabled = false}));
    }
  }
  std::sort(sets.begin(), sets.end(),
            [](const auto& a, const auto& b) { return a->Name < b->Name; });
  return {.value = std::move(sets)};
}

// Builds the name from the id, padded to at least three digits, the first valid romaji and the
// size: id 7, "ka" and size 32 under "sets/kana" give "sets/kana/32/007-ka-32.txt". Returns
// nullopt when the card has no romaji.
std::optional<std::string> SetsArtPath(const FlashCardT& character,
                                       const std::string& set_path, int64_t size) {
  // Set names and romaji come from files a player may have downloaded: one
  // that could climb out of the set's art directory names no file.
  const auto unsafe = [](const std::string& part) {
    // A slash would add path elements, and a zero byte would end the name early once it is passed
    // to open as a C string.
    return part.find('/') != std::string::npos || part.find('\0') != std::string::npos;
  };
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

// Whatever the outcome, the store has an entry for this size afterwards: the file's text, or the
// card's plain character when there is no path or the read fails. A caller can therefore draw the
// card even when an error is returned.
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

}  // namespace qe6
