// The statistics row decoders on rows cut from any bytes.

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "qe6/store/qe6stats.h"

// Cuts the input at its commas into one row, pads it, and hands the same view of it to the
// session, time-trial, after-image, result and mistake readers in turn. Only a session that was
// read is checked further, by a round trip through its written fields; the other readers just have
// to return.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  qe6::Row row;
  size_t start = 0;
  // Quotes get no special treatment: "a,,b" gives "a", "" and "b". The text after the last comma
  // is added below the loop, so even empty input makes one field.
  for (size_t comma; (comma = text.find(',', start)) != std::string::npos; start = comma + 1)
    row.push_back(text.substr(start, comma - start));
  row.push_back(text.substr(start));
  while (row.size() < 7) row.emplace_back();
  // Taken once the row has stopped growing, so the view covers at least seven fields.
  const qe6::RowView view = qe6::ViewOf(row);
  std::ostringstream out;
  qe6::SessionT session;
  if (qe6::statistics_session_from_row(session, view, out)) {
    // A session read whole writes back to fields that read the same.
    qe6::SessionT back;
    if (!qe6::statistics_session_from_row(back, qe6::ViewOf(qe6::statistics_session_to_row(session)), out))
      __builtin_trap();
    if (qe6::statistics_session_to_row(back) != qe6::statistics_session_to_row(session))
      __builtin_trap();
  }
  qe6::TimeTrialT game;
  (void)qe6::statistics_time_trial_from_row(game, view);
  qe6::AfterImageT after_image;
  (void)qe6::statistics_after_image_from_row(after_image, view);
  qe6::TimeTrialResultT result;
  (void)qe6::statistics_time_trial_result_from_row(result, view);
  int64_t session_id, game_code, card_id;
  (void)qe6::StatisticsReadMistake(view, &session_id, &game_code, &card_id);
  return 0;
}
