/*
 * Checks the CSV statistics files: making them with their headers, loading their last rows into
 * the state, and turning single rows into records and back. The file tests use the StatsTest
 * fixture, which owns the data directory, the state and two text streams; a test writes a file,
 * calls Load and looks at the state's maps, keyed by session id. Messages about a bad field go to
 * out_, those about a whole file to err_, and Load clears both first. The row tests call the
 * converters directly, without files.
 */
#include "qe6/store/qe6stats.h"
#include "qe6/store/stats_write.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>

#include "qe6/store/path.h"
#include "qe6/store/qe6sets.h"
#include "tests/file_size_limit.h"
#include "tests/qe6/store/stats_dir.h"
#include "tests/scratch_dir.h"

namespace qe6 {
namespace {

namespace fs = std::filesystem;

TEST(StatsFilesTest, HeadersMatchTheColumnNames) {
  // The column constants index rows by position, so a column added to a header but not to its
  // constants, or the other way round, shows up as a different count.
  EXPECT_EQ(FILE_HEADERS_SESSION.size(), size_t{kSessionColumns});
  EXPECT_EQ(FILE_HEADERS_TIME_TRIAL.size(), size_t{kTimeTrialColumns});
  EXPECT_EQ(FILE_HEADERS_AFTER_IMAGE.size(), size_t{kAfterImageColumns});
  EXPECT_EQ(FILE_HEADERS_TIME_TRIAL_RESULTS.size(), size_t{kResultColumns});
  // The loader reads the session id from the second field of every file.
  EXPECT_EQ(FILE_HEADERS_SESSION[kSessionId], "session_id");
  EXPECT_EQ(FILE_HEADERS_TIME_TRIAL[kTimeTrialSession], "session_id");
  EXPECT_EQ(FILE_HEADERS_AFTER_IMAGE[kAfterImageSession], "session_id");
  EXPECT_EQ(FILE_HEADERS_TIME_TRIAL_RESULTS[kResultSession], "session_id");
}

TEST_F(StatsTest, EnsureMakesMissingFilesOnly) {
  Write("sessions.csv", "");  // emptied by hand: left alone
  ASSERT_FALSE(StatisticsEnsureNeededFiles(state_));
  EXPECT_EQ(Read("sessions.csv"), "");
  EXPECT_EQ(Read("game_time_trial.csv"),
            "program_vers,session_id,game_success,game_failure,game_total\n");
  EXPECT_EQ(Read("game_after_image.csv"),
            "program_vers,session_id,game_score,game_max,game_delta\n");
  EXPECT_EQ(Read("results_time_trial.csv"),
            "program_vers,session_id,character_id,set,result,duration\n");
  EXPECT_EQ(Read("mistakes.csv"),
            "program_vers,session_id,session_game,set,character_id,typed\n");
  // The data directory itself is not created: without it the call fails.
  state_.DataDir = dir_ + "/missing";
  EXPECT_TRUE(StatisticsEnsureNeededFiles(state_));
}

TEST_F(StatsTest, LoadsTheLastRowsNewestFirst) {
  std::string text = kSessionsHeader;
  for (int i = 1; i <= 25; ++i) {
    // Row 20 has an id that is no number, rows 12 and 24 share id 3, and any other row i has id
    // 100 + i.
    const std::string id = i == 20 ? "x" : std::to_string(i % 12 == 0 ? 3 : 100 + i);
    text += "0.0." + std::to_string(i) + "," + id +
            ",0,0,0,2026-03-01 18:07:00 +0100 CET,2026-03-01 18:08:02.5 +0100 CET\n";
  }
  Write("sessions.csv", text);
  ASSERT_FALSE(Load(STATS_LOAD_SESSION));
  // Rows 16 to 25; row 20 is skipped but counts; rows 24 (id 3) remains.
  std::vector<int64_t> ids;
  for (const auto& [id, s] : state_.StatisticsSessions) ids.push_back(id);
  EXPECT_EQ(ids, (std::vector<int64_t>{3, 116, 117, 118, 119, 121, 122, 123, 125}));
  // Version 0.0.24 shows that id 3 came from row 24; row 12 lies outside the ten rows that Load
  // asks for by default.
  EXPECT_EQ(state_.StatisticsSessions[3].Vers, "0.0.24");
  EXPECT_EQ(DateTimeText(state_.StatisticsSessions[125].End),
            "2026-03-01 18:08:02.5 +0100 CET");
  // The row with the unreadable id is passed over without a message.
  EXPECT_EQ(out_.str() + err_.str(), "");
}

TEST_F(StatsTest, EarlierRowOfTheSameSessionWins) {
  Write("game_time_trial.csv",
        "program_vers,session_id,game_success,game_failure,game_total\n"
        "0.0.1,7,1,2,3\n0.0.1,7,4,5,9\n");
  ASSERT_FALSE(Load(STATS_LOAD_TIME_TRIAL));
  // The second row for session 7 is ignored as a whole, so the values stay 1, 2 and 3 and are not
  // added up.
  EXPECT_EQ(state_.StatisticsTimeTrial[7].Success, 1);
  EXPECT_EQ(state_.StatisticsTimeTrial[7].Total, 3);
}

TEST_F(StatsTest, SessionFieldMessages) {
  // In fields, S and E are short for a good start and end date. Reading stops at the first bad
  // field: those before it keep their values and those after it stay at zero, or at year 1 for a
  // date. A number out of range is reported too, but leaves the nearest int64_t limit in its
  // field.
  struct Case {
    const char* fields;
    const char* message;
    int64_t lang, type, game;
    const char* start;
  } cases[] = {
      {"x,0,0,S,E", "Error parsing session lang!", 0, 0, 0, "0001-01-01 00:00:00 +0000 UTC"},
      {"1,99999999999999999999,0,S,E", "Error parsing session type!", 1,
       INT64_MAX, 0, "0001-01-01 00:00:00 +0000 UTC"},
      {"1,1,-9999999999999999999,S,E", "Error parsing session game!", 1, 1,
       INT64_MIN, "0001-01-01 00:00:00 +0000 UTC"},
      {"1,1,1,bad,E", "Error parsing session start date!", 1, 1, 1,
       "0001-01-01 00:00:00 +0000 UTC"},
      {"1,1,1,S,bad", "Error parsing session end date!", 1, 1, 1,
       "2026-03-01 18:07:00 +0100 CET"},
      {"+1,01,1,S,E", "", 1, 1, 1, "2026-03-01 18:07:00 +0100 CET"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fields);
    std::string row = std::string("0.0.1,4,") + c.fields + "\n";
    const std::string start = "2026-03-01 18:07:00 +0100 CET";
    const std::string end = "2026-03-01 18:09:00 +0100 CET";
    row.replace(row.find(",S,") + 1, 1, start);
    row.replace(row.rfind(",E") + 1, 1, end);
    Write("sessions.csv", kSessionsHeader + row);
    // Every case uses session id 4, so the map is emptied to keep one case's result out of the
    // next.
    state_.StatisticsSessions.clear();
    // A bad field is no load error: the call succeeds and the session is kept, as the lookup by id
    // below shows.
    ASSERT_FALSE(Load(STATS_LOAD_SESSION));
    const SessionT& s = state_.StatisticsSessions.at(4);
    EXPECT_EQ(out_.str(), c.message);
    EXPECT_EQ(s.Lang, c.lang);
    EXPECT_EQ(s.Taip, c.type);
    EXPECT_EQ(s.Game, c.game);
    EXPECT_EQ(DateTimeText(s.Start), c.start);
  }
}

TEST_F(StatsTest, FaultsLoadNothing) {
  // A row as long as its header but not of session length is skipped in silence, while a row
  // shorter than its header is a parse error that loads nothing. In the last case the quote opened
  // at column 7 is still open when the 18 characters of the line end, hence column 19.
  struct Case {
    const char* text;
    const char* err;
  } cases[] = {
      {"a,b,c,d,e,f,g,h\n0.0.1,1,0,0,0,x,y,z\n", ""},  // 8 fields: skipped
      {"h1,h2,h3,h4,h5,h6,h7\n0.0.1,1,0,0,0\n",
       " - line 2: wrong number of fields\n"},
      {"h1,h2,h3,h4,h5,h6,h7\n0.0.1,\"1,0,0,0,a,b\n",
       " - line 2, column 19: extraneous or missing \" in quoted-field\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Write("sessions.csv", c.text);
    // Load returns an error or nothing, so the negation means success, expected just where the
    // table has no message.
    EXPECT_EQ(!Load(STATS_LOAD_SESSION), std::string(c.err).empty());
    EXPECT_TRUE(state_.StatisticsSessions.empty());
    if (*c.err) {
      EXPECT_EQ(err_.str(), "CSV parse error occured for " + dir_ + "/sessions.csv" + c.err);
    } else {
      EXPECT_EQ(err_.str(), "");
    }
  }
  fs::remove(dir_ + "/sessions.csv");
  EXPECT_TRUE(Load(STATS_LOAD_SESSION));
  EXPECT_EQ(err_.str(), "Session statistics file not found.\n");
  // A load code that stands for no file does nothing and is no error.
  EXPECT_FALSE(Load(99));
}

TEST(StatsRowTest, AnswerRows) {
  // Only the exact text "1" is a right answer; "01" and "true" count as wrong. An unreadable
  // character id or duration, such as "1 s" with its space, makes the whole row -1.
  struct Case {
    Row row;
    int64_t id;
    bool result;
    Duration duration;
  } cases[] = {
      {{"0.0.1", "1", "7", "kana", "1", "1.5s"}, 7, true, 1500 * kMillisecond},
      {{"0.0.1", "1", "7", "kana", "01", "850ms"}, 7, false, 850 * kMillisecond},
      {{"0.0.1", "1", "7", "kana", "true", "1m2.5s"}, 7, false, 62500 * kMillisecond},
      {{"0.0.1", "1", "7", "kana", "", "0s"}, 7, false, 0},
      {{"0.0.1", "1", "x", "kana", "1", "1s"}, -1, false, 0},
      {{"0.0.1", "1", "7", "kana", "1", "1 s"}, -1, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row[2] + " " + c.row[4] + " " + c.row[5]);
    TimeTrialResultT r;
    EXPECT_EQ(statistics_time_trial_result_from_row(r, ViewOf(c.row)), c.id);
    // After -1 the record may be half filled, so its fields are compared only for good rows.
    if (c.id >= 0) {
      EXPECT_EQ(r.Result, c.result);
      EXPECT_EQ(r.Duration, c.duration);
    }
  }
}

TEST(StatsRowTest, RecordsRoundTrip) {
  SessionT s;
  s.Vers = "0.0.1";
  s.Id = 12;
  s.Taip = 1;
  // These dates lie before 1970 and the end has a fraction of a second; both must survive the trip
  // through text.
  s.Start = ParseDateTime("1969-07-20 20:17:40 +0000 UTC").value;
  s.End = ParseDateTime("1969-07-20 20:18:40.25 +0000 UTC").value;
  Row row = statistics_session_to_row(s);
  EXPECT_EQ(row, (Row{"0.0.1", "12", "0", "1", "0", "1969-07-20 20:17:40 +0000 UTC",
                      "1969-07-20 20:18:40.25 +0000 UTC"}));
  SessionT back;
  std::ostringstream out;
  EXPECT_TRUE(statistics_session_from_row(back, ViewOf(row), out));
  EXPECT_EQ(statistics_session_to_row(back), row);

  TimeTrialT game{.Session = -3, .Success = 4, .Failure = 5, .Total = 9, .Results = {}};
  row = statistics_time_trial_to_row(game);
  EXPECT_EQ(row, (Row{"0.0.1", "-3", "4", "5", "9"}));
  TimeTrialT game_back;
  EXPECT_TRUE(statistics_time_trial_from_row(game_back, ViewOf(row)));
  EXPECT_EQ(statistics_time_trial_to_row(game_back), row);

  AfterImageT ai{.session = 1, .score = 2, .max = 3, .delta = -4, .Results = {}};
  row = statistics_after_image_to_row(ai);
  EXPECT_EQ(row, (Row{"0.0.1", "1", "2", "3", "-4"}));
  row[3] = "x";
  AfterImageT ai_back;
  // Field 3 is the maximum: the score before it has been read, while max stays 0 and the call
  // returns false.
  EXPECT_FALSE(statistics_after_image_from_row(ai_back, ViewOf(row)));
  EXPECT_EQ(ai_back.score, 2);
  EXPECT_EQ(ai_back.max, 0);
}

TEST_F(StatsTest, EnsureLeavesNothingWhenAHeaderCannotBeWritten) {
  {
    FileSizeLimit limit(20, /*ignore_signal=*/true);  // shorter than any header
    // Without the limit in force the headers could be written in full and the call below would
    // succeed.
    ASSERT_TRUE(limit.set());
    EXPECT_TRUE(StatisticsEnsureNeededFiles(state_));
  }
  // Neither a shortened header nor a temporary file may stay behind: the directory has no entries.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 0);
}

TEST_F(StatsTest, EnsureRefusesWhatItCannotKnowOrWouldFollow) {
  // A dangling link is not followed to make its target.
  fs::create_symlink(dir_ + "/elsewhere", dir_ + "/game_after_image.csv");
  EXPECT_TRUE(StatisticsEnsureNeededFiles(state_));
  EXPECT_FALSE(fs::exists(dir_ + "/elsewhere"));
  // A name whose state cannot be known (here a link loop) is an error, and
  // nothing is written through it.
  fs::remove(dir_ + "/game_after_image.csv");
  fs::create_symlink("sessions.csv", dir_ + "/loop");
  // The earlier call may have made this file, and a link cannot be created over an existing name.
  // Removing a name that is not there is no error.
  fs::remove(dir_ + "/sessions.csv");
  // Now sessions.csv leads to loop and loop back to sessions.csv, so looking the file up fails
  // with an error other than "not found".
  fs::create_symlink("loop", dir_ + "/sessions.csv");
  EXPECT_TRUE(StatisticsEnsureNeededFiles(state_));
  EXPECT_TRUE(fs::is_symlink(dir_ + "/sessions.csv"));
}

}  // namespace
}  // namespace qe6
