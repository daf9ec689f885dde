// Card-set files: discovery of the sets in the sets directory, loading of
// one set file into cards, and loading of a card's ASCII-art drawing.
//
// A set file is one JSON object: set name to an array of cards, each card an
// object with the optional keys "character", "family", "advanced" and
// "valid". A card's Id is its position in its set's array.

#ifndef QE6_STORE_QE6SETS_H_
#define QE6_STORE_QE6SETS_H_

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qe6/store/qe6types.h"
#include "qe6/text/result.h"

namespace qe6 {

using SetMap = std::map<std::string, std::vector<CardRef>>;

// Every set of every ".json" entry of the directory, sorted by name. Fails
// as a whole when the directory cannot be listed or any such entry cannot
// be read or decoded.
Result<std::vector<std::unique_ptr<SetMetadata>>> SetsLoadAvailable(
    const std::string& sets_base_path);

// The sets of one file, each card newly made with Id and Set assigned. On
// failure the map is empty and the error is the reader's or decoder's.
Result<SetMap> SetsLoadFromJSON(const std::string& file_path);

// Decodes set-file text; `SetsLoadFromJSON` without the file.
Result<SetMap> SetsDecode(std::string_view text);

// The faces a card is drawn in, as the settings keep them: the gothic of
// the drawings beside every set, a mincho (a book face) and a pen hand
// beside them; mixed draws each card in one of the three at random.
inline constexpr int64_t kTypefaceGothic = 0;
inline constexpr int64_t kTypefaceMincho = 1;
inline constexpr int64_t kTypefacePen = 2;
inline constexpr int64_t kTypefaceMixed = 3;
inline constexpr const char* kTypefaceNames[] = {"gothic", "mincho", "pen", "mixed"};
// Whether `face` is one of the two drawn beside the gothic.
inline constexpr bool IsFaceBesideGothic(int64_t face) {
  return face == kTypefaceMincho || face == kTypefacePen;
}

// The face named `name`; gothic for any other name.
int64_t TypefaceNamed(std::string_view name);

// Where a set's drawings in face `face` (a name of kTypefaceNames) are:
// <sets_dir>/<set> for gothic, <sets_dir>/<set>/<face> for the others.
std::string FaceArtDirectory(const std::string& sets_dir, const std::string& set,
                             std::string_view face);

// The art file of a card at `size`:
// <set_path>/<size>/<%03d Id>-<first romaji>-<size>.txt; none for a card
// without romaji, or whose set name or first romaji could lead outside the
// set's art directory ("/" or NUL in either, a set named "." or "..").
std::optional<std::string> SetsArtPath(const FlashCardT& character,
                                       const std::string& set_path, int64_t size);

// Stores the card's drawing of `size` from
// <set_path>/<size>/<%03d Id>-<first romaji>-<size>.txt, or, when it cannot
// be read, the bare character; returns the read error in that case. A card
// without romaji, or whose set name or first romaji could lead outside the
// set's art directory, reads no file.
MaybeError SetsLoadArtFromString(FlashCardT& character,
                                 const std::string& set_path, int64_t size);

}  // namespace qe6

#endif  // QE6_STORE_QE6SETS_H_
