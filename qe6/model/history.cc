#include "qe6/model/history.h"

#include <future>
#include <sstream>
#include <system_error>

#include "qe6/model/fold.h"
#include "qe6/store/path.h"
#include "qe6/store/qe6stats.h"
#include "qe6/store/session_starts.h"
#include "qe6/text/datetime.h"

namespace qe6 {

int64_t MonthOfDay(int64_t day) {
  DateTime t;
  t.Unix = day * 86400;
  int64_t year;
  int month, day_of_month;
  LocalDate(t, &year, &month, &day_of_month);
  return year * 12 + month - 1;
}

namespace {

// Takes each session's tally into the month of its start.
class SessionMonths : public SessionSink {
 public:
  SessionMonths(const SessionStarts& starts, std::map<int64_t, MonthTally>* months)
      : starts_(&starts), months_(months) {}

  void Restart() override { months_->clear(); }
  void Session(int64_t session, const SessionTallyT& tally) override {
    const std::optional<SessionStart> start = starts_->Find(session);
    if (!start) return;
    MonthTally& month = (*months_)[MonthOfDay(start->day)];
    ++month.games;
    month.totals.Add(tally.answers, tally.right, tally.right_sum);
  }

 private:
  const SessionStarts* starts_;
  std::map<int64_t, MonthTally>* months_;
};

}  // namespace

Result<HistoryModel> LoadHistory(const std::string& data_dir, const Deck& deck,
                                 const HistoryWants& wants, std::ostream& err) {
  Result<HistoryModel> history;
  HistoryModel& model = history.value;
  // The mistakes file is counted on a thread of its own while the answers
  // are folded; its messages wait their turn, after those of the others.
  std::ostringstream confusion_messages;
  std::future<Result<std::vector<Confusion>>> counting;
  if (wants.confusions) {
    auto count = [&] { return StatisticsConfusions(data_dir, confusion_messages); };
    try {
      counting = std::async(std::launch::async, count);
    } catch (const std::system_error&) {
      // No thread to be had (a process limit, a tight address space): the
      // count waits for the fold, on this thread.
      counting = std::async(std::launch::deferred, count);
    }
  }
  // The sessions file's own messages belong to start-up.
  std::ostringstream session_messages;
  SessionStarts starts;
  if (MaybeError unread = starts.Load(PathJoin({data_dir, kSessionsFile}), session_messages))
    model.sessions_unread = *unread;
  if (model.sessions_unread && wants.only_with_memory) return history;
  SessionMonths months(starts, &model.months);
  auto folded =
      StatisticsFoldAnswers(PathJoin({data_dir, kTimeTrialResultsFile}), deck, err,
                            wants.months ? &months : nullptr, FoldPlan(),
                            model.sessions_unread ? nullptr : &starts);
  if (folded.error) {
    history.error = folded.error;  // the future waits for the count as it goes
    return history;
  }
  model.records = std::move(folded.value);
  if (wants.confusions) {
    auto confusions = counting.get();
    err << confusion_messages.str();
    if (confusions.error) {
      history.error = confusions.error;
      model.confusions_unread = confusions.error;
      return history;
    }
    model.confusions = std::move(confusions.value);
  }
  return history;
}

}  // namespace qe6
