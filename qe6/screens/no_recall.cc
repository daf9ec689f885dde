/*
 * Returns the first reason that applies: unread answers, then unread sessions, then nothing
 * modelled. An empty string therefore means that both errors are unset and `modelled` is true.
 */
#include "qe6/screens/no_recall.h"

#include "qe6/store/qe6stats.h"
#include "qe6/text/utf8.h"

namespace qe6 {

std::string NoRecallReason(const std::optional<Error>& answers_unread,
                           const std::optional<Error>& sessions_unread, bool modelled) {
  if (answers_unread)
    return "Couldn't read your answers (" + Printable(answers_unread->message) + ")";
  if (sessions_unread) {
    return std::string("Couldn't read ") + kSessionsFile + " (" +
           Printable(sessions_unread->message) + ")";
  }
  if (!modelled) return std::string("None of your answers' sessions is in ") + kSessionsFile;
  return "";
}

}  // namespace qe6
