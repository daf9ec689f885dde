/*
 * Checks that CsvReader and CsvAppendRow agree on quoting, line ends and faults, using tables of
 * texts with their expected rows or messages. ReadAll carries the reading: it puts a text in a
 * temporary file, drains a reader over its descriptor and hands back the rows, with the error as
 * text, empty if there is none. The quoting test sends each written line back through ReadAll, so
 * writer and reader are held to one format. ExpectSameInSmallBlocks takes a read with the default
 * block as its reference and repeats it under other block sizes and through Skip.
 */
#include "qe6/text/csv.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace qe6 {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// Reads every row of `text` through a temporary file, `block` bytes at a
// time, with Next (or with Skip, the fields then taken one by one with
// field()); and where each row starts, in `*offsets`.
Rows ReadAll(const std::string& text, std::string* error,
             size_t block = CsvReader::kDefaultBlock, std::vector<uint64_t>* offsets = nullptr,
             bool skip = false) {
  FILE* f = tmpfile();
  fwrite(text.data(), 1, text.size(), f);
  // Stdio may still hold the text in its own buffer, and a descriptor would not see it there. The
  // dup below shares the file offset, which by now stands at the end of the text, so these tests
  // need a reader that does not start from the current offset.
  fflush(f);
  int fd = dup(fileno(f));
  CsvReader reader(fd, block);
  Rows rows;
  // The loop ends in the same way at the end of the input and at a fault; error() tells the two
  // apart. Rows read before a fault stay in the result.
  while (skip ? reader.Skip() : reader.Next()) {
    if (skip) {
      rows.emplace_back();
      for (size_t i = 0; i < reader.fields_per_row(); ++i)
        rows.back().emplace_back(reader.field(i));
      // An index one past the last field must give an empty field.
      EXPECT_EQ(reader.field(reader.fields_per_row()), "");
    } else {
      rows.push_back(reader.Row());
    }
    if (offsets) offsets->push_back(reader.row_offset());
  }
  *error = reader.error() ? reader.error()->message : "";
  close(fd);
  fclose(f);
  return rows;
}

// A field is quoted for a comma, a quote, a CR or LF, leading white space (Unicode spaces too), or
// when it is exactly \. and nothing more. Trailing or inner spaces need no quotes. Quotes inside
// are doubled, so say "hi" becomes "say ""hi""".
TEST(CsvWriteTest, Quoting) {
  struct Case {
    std::vector<std::string> fields;
    const char* line;
  } cases[] = {
      {{"a", "b"}, "a,b\n"},
      {{"", ""}, ",\n"},
      {{"a,b"}, "\"a,b\"\n"},
      {{"say \"hi\""}, "\"say \"\"hi\"\"\"\n"},
      {{"line\nbreak", "cr\r"}, "\"line\nbreak\",\"cr\r\"\n"},
      {{" lead"}, "\" lead\"\n"},
      {{"\ttab"}, "\"\ttab\"\n"},
      {{"\u3000wide"}, "\"\u3000wide\"\n"},
      {{"\u00a0nbsp"}, "\"\u00a0nbsp\"\n"},
      {{"trail "}, "trail \n"},
      {{"\\."}, "\"\\.\"\n"},
      {{"\\.x"}, "\\.x\n"},
      {{"2026-03-01 18:07:03 +0100 CET"}, "2026-03-01 18:07:03 +0100 CET\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::string out;
    CsvAppendRow(c.fields, &out);
    EXPECT_EQ(out, c.line);
    std::string error;
    Rows back = ReadAll(out, &error);
    EXPECT_EQ(error, "");
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0], c.fields);
  }
}

// Every case read again with tiny blocks, so that rows fall across block
// boundaries and take the reader's slower path, and passed over with Skip:
// the rows, where they start and the fault must agree.
void ExpectSameInSmallBlocks(const std::string& text) {
  std::string error;
  std::vector<uint64_t> offsets;
  const Rows rows = ReadAll(text, &error, CsvReader::kDefaultBlock, &offsets);
  // With a block of 1 no row fits in a single read; the larger sizes move the boundaries to other
  // places in the text. Texts with a fault come through here too, so the rows before the fault are
  // compared as well.
  for (size_t block : {1, 2, 3, 7, 16, 17, 4096}) {
    SCOPED_TRACE(block);
    std::string small_error, skip_error;
    std::vector<uint64_t> small_offsets, skip_offsets;
    EXPECT_EQ(ReadAll(text, &small_error, block, &small_offsets), rows);
    EXPECT_EQ(small_error, error);
    EXPECT_EQ(small_offsets, offsets);
    EXPECT_EQ(ReadAll(text, &skip_error, block, &skip_offsets, true), rows);
    EXPECT_EQ(skip_error, error);
    EXPECT_EQ(skip_offsets, offsets);
  }
}

// CRLF counts as LF, even inside quotes, where "c\r\nd" reads as c, LF, d. A lone CR is kept
// within a line but dropped at the very end of the input. Lines with nothing on them give no row,
// while a lone comma gives two empty fields.
TEST(CsvReadTest, Rows) {
  struct Case {
    const char* name;
    std::string text;
    Rows rows;
  } cases[] = {
      {"crlf and lf", "a,b\r\nc,d\n", {{"a", "b"}, {"c", "d"}}},
      {"no final line end", "a,b\nc,d", {{"a", "b"}, {"c", "d"}}},
      {"final cr dropped", "a,b\nc,d\r", {{"a", "b"}, {"c", "d"}}},
      {"empty lines skipped", "\n\na,b\n\r\n\nc,d\n\n", {{"a", "b"}, {"c", "d"}}},
      {"quoted breaks", "\"a\nb\",\"c\r\nd\"\ne,f\n", {{"a\nb", "c\nd"}, {"e", "f"}}},
      {"doubled quotes", "\"\"\"\",x\n", {{"\"", "x"}}},
      {"spaces kept", " a , b \n", {{" a ", " b "}}},
      {"empty fields", ",\n\"\",\"\"\n", {{"", ""}, {"", ""}}},
      {"lone cr inside", "a\rb,c\n", {{"a\rb", "c"}}},
      {"nothing", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    EXPECT_EQ(ReadAll(c.text, &error), c.rows);
    EXPECT_EQ(error, "");
    ExpectSameInSmallBlocks(c.text);
  }
}

TEST(CsvReadTest, Faults) {
  struct Case {
    std::string text;
    const char* error;
  } cases[] = {
      {"a,b\nc,d\"x\n", "line 2, column 4: bare \" in non-quoted field"},
      {"a,b\nc,d\nef,g\"\n", "line 3, column 5: bare \" in non-quoted field"},
      {"\"a\"b,c\n", "line 1, column 3: extraneous or missing \" in quoted-field"},
      {"x,y\n\"abc", "line 2, column 5: extraneous or missing \" in quoted-field"},
      {"x,y\n\"a\nb\n", "line 3, column 2: extraneous or missing \" in quoted-field"},
      {"a,b\nc\n", "line 2: wrong number of fields"},
      {"a,b\n\n\"c\nd\",e,f\n", "line 3: wrong number of fields"},
      {"a\nb,c\n", "line 2: wrong number of fields"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string error;
    ReadAll(c.text, &error);
    EXPECT_EQ(error, c.error);
    ExpectSameInSmallBlocks(c.text);
  }
}

TEST(CsvReadTest, ALineBeyondTheLimitIsAFault) {
  std::string error;
  // The long line has no line end, so the fault must come from its length alone, not from a
  // completed row.
  ReadAll("a,b\n" + std::string(CsvReader::kMaxLine + 1, '\0'), &error);
  EXPECT_EQ(error, "line 2: longer than 16777216 bytes");
}

TEST(CsvReadTest, RowsLongerThanOneBlock) {
  // Three pieces of 3 MiB make a second row of about 9 MiB, still under the limit of 16777216
  // bytes.
  const std::string big(3 << 20, 'x');
  std::string text = "a,b\n" + big + ",\"" + big + "\n" + big + "\"\n";
  std::string error;
  Rows rows = ReadAll(text, &error);
  EXPECT_EQ(error, "");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1][0], big);
  EXPECT_EQ(rows[1][1], big + "\n" + big);
}

}  // namespace
}  // namespace qe6
