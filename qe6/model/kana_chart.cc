#include "qe6/model/kana_chart.h"

#include "qe6/model/memory.h"

namespace qe6 {
namespace {

// The consonants a romaji may begin with, longest first, and their row.
struct Onset {
  std::string_view text;
  int row;
  // sh, ch and j carry the y of the yoon themselves: sha is row sa, column
  // ya; their i is the plain column (shi).
  bool palatal;
};
constexpr Onset kOnsets[] = {
    {"sh", 2, true}, {"ch", 3, true}, {"ts", 3, false}, {"dz", 13, false},
    {"k", 1, false}, {"s", 2, false}, {"t", 3, false},  {"n", 4, false},
    {"h", 5, false}, {"f", 5, false}, {"m", 6, false},  {"y", 7, false},
    {"r", 8, false}, {"w", 9, false}, {"g", 11, false}, {"z", 12, false},
    {"j", 12, true}, {"d", 13, false}, {"b", 14, false}, {"p", 15, false},
};

constexpr int kRowA = 0, kRowYa = 7, kRowWa = 9, kRowN = 10;
constexpr int kColumnYa = 5;

int VowelColumn(char c) {
  switch (c) {
    case 'a': return 0;
    case 'i': return 1;
    case 'u': return 2;
    case 'e': return 3;
    case 'o': return 4;
    default: return -1;
  }
}

// The yoon column of a, u, o; -1 for the others.
int YoonColumn(int vowel) {
  switch (vowel) {
    case 0: return kColumnYa;
    case 2: return kColumnYa + 1;
    case 4: return kColumnYa + 2;
    default: return -1;
  }
}

}  // namespace

std::optional<KanaPlace> KanaPlaceOf(std::string_view romaji) {
  if (romaji == "n") return KanaPlace{kRowN, 0};
  if (romaji.size() == 1) {
    const int vowel = VowelColumn(romaji[0]);
    if (vowel < 0) return std::nullopt;
    return KanaPlace{kRowA, vowel};
  }
  for (const Onset& onset : kOnsets) {
    if (!romaji.starts_with(onset.text)) continue;
    std::string_view rest = romaji.substr(onset.text.size());
    const bool y = rest.size() == 2 && rest[0] == 'y';
    if (y) rest.remove_prefix(1);
    if (rest.size() != 1) return std::nullopt;
    const int vowel = VowelColumn(rest[0]);
    if (vowel < 0) return std::nullopt;
    const std::string_view o = onset.text;
    if (y || (onset.palatal && vowel != 1)) {
      // The yoon: a consonant of the i column with ya, yu or yo.
      if (o == "y" || o == "w" || o == "f" || o == "ts" || o == "dz") return std::nullopt;
      const int column = YoonColumn(vowel);
      if (column < 0) return std::nullopt;
      return KanaPlace{onset.row, column};
    }
    // The kana that the table holds: tsu, fu, dzu; ya, yu, yo; wa, wi, we,
    // wo; and every vowel after the others.
    if ((o == "ts" || o == "f" || o == "dz") && vowel != 2) return std::nullopt;
    if (onset.row == kRowYa && (vowel == 1 || vowel == 3)) return std::nullopt;
    if (onset.row == kRowWa && vowel == 2) return std::nullopt;
    return KanaPlace{onset.row, vowel};
  }
  return std::nullopt;
}

RecallBand RecallBandOf(double recall) {
  if (recall < 0) return RecallBand::kNever;
  const int percent = RecallPercent(recall);
  if (percent >= kSolidPercent) return RecallBand::kSolid;
  if (percent >= kFairPercent) return RecallBand::kFair;
  return RecallBand::kLow;
}

KanaChart StatisticsKanaChart(const Deck& deck, const Result<HistoryModel>& history,
                              const DateTime& now) {
  KanaChart chart;
  chart.answers_unread = history.error;
  chart.sessions_unread = history.value.sessions_unread;
  // What could not be read in full shows no recall at all.
  const std::vector<CardRecordT> unknown(history.error ? deck.size() : 0);
  const std::vector<CardRecordT>& records = history.error ? unknown : history.value.records;
  const std::vector<double> recall = RecallsNow(records, now);
  for (size_t i = 0; i < deck.size(); ++i) {
    chart.any_answers = chart.any_answers || records[i].answers > 0;
    chart.modelled = chart.modelled || records[i].memory.reviewed();
  }
  for (size_t i = 0; i < deck.size(); ++i) {
    const FlashCardT& card = *deck[i];
    KanaChart::Grid* grid = nullptr;
    for (KanaChart::Grid& g : chart.grids) {
      if (g.set == card.Set) grid = &g;
    }
    if (!grid) {
      chart.grids.emplace_back();
      grid = &chart.grids.back();
      grid->set = card.Set;
    }
    const bool missed = records[i].missed_last && recall[i] >= 0;
    const KanaChart::Cell cell{&card, recall[i], missed,
                               missed ? RecallBand::kLow : RecallBandOf(recall[i])};
    chart.any_missed = chart.any_missed || cell.missed;
    bool placed = false;
    for (const std::string& romaji : card.Valid) {
      const std::optional<KanaPlace> place = KanaPlaceOf(romaji);
      if (!place) continue;
      KanaChart::Cell& there = grid->cells[place->row][place->column];
      if (there.card) continue;
      there = cell;
      placed = true;
      break;
    }
    if (!placed) grid->unplaced.push_back(cell);
  }
  return chart;
}

}  // namespace qe6
