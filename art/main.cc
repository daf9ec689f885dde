// qe6-art: renders the cards of a set file into the art files qe6 shows in
// its "ascii art" mode.
//
//   qe6-art --font FONT --set SET_FILE --sets SETS_DIR [--size N]

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "art/render.h"
#include "qe6/store/path.h"
#include "qe6/store/qe6sets.h"
#include "qe6/text/utf8.h"

namespace {

constexpr char kUsage[] =
    "usage: qe6-art --font FONT --set SET_FILE --sets SETS_DIR [--size N] [--face FACE]\n"
    "Renders every card of SET_FILE with FONT into\n"
    "SETS_DIR/<set name>/<N>/<id>-<first romaji>-<N>.txt (N from 8 to 128, default 32),\n"
    "or for a FACE other than gothic into SETS_DIR/<set name>/<FACE>/<N>/..., keeping\n"
    "thin strokes.\n";

int Fail(const std::string& message) {
  std::fprintf(stderr, "qe6-art: %s\n", message.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::string font, set_file, sets_dir;
  std::string size_text = "32", face = "gothic";
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // An unknown flag leaves the target null. A flag given twice keeps its last value, since each
    // one overwrites its string.
    std::string* target = arg == "--font"   ? &font
                          : arg == "--set"  ? &set_file
                          : arg == "--sets" ? &sets_dir
                          : arg == "--size" ? &size_text
                          : arg == "--face" ? &face
                                            : nullptr;
    // A flag in last place has no value after it, and this test also keeps argv[++i] below within
    // the arguments. The value is taken as it stands, so "--font --set" makes the font "--set".
    if (target == nullptr || i + 1 == argc) {
      std::fputs(kUsage, stderr);
      return 2;
    }
    *target = argv[++i];
  }
  if (font.empty() || set_file.empty() || sets_dir.empty()) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  int64_t size = 0;
  // The range is tested in 64 bits, so the cast to int at the Render call cannot lose anything.
  if (!qe6::ParseInt64(size_text, &size) || size < qe6art::kMinSize || size > qe6art::kMaxSize) {
    return Fail("size must be between " + std::to_string(qe6art::kMinSize) + " and " +
                std::to_string(qe6art::kMaxSize) + ", not " + size_text);
  }
  auto [renderer, font_err] = qe6art::Renderer::Open(font);
  if (font_err) return Fail(font_err->message);
  // Font and set file are both read before the first write, so a failure in either leaves SETS_DIR
  // as it was.
  auto [sets, set_err] = qe6::SetsLoadFromJSON(set_file);
  if (set_err) return Fail("cannot load the set file: " + set_err->message);

  int written = 0;
  for (const auto& [name, cards] : sets) {
    for (const qe6::CardRef& card : cards) {
      const auto path = qe6::SetsArtPath(*card, qe6::FaceArtDirectory(sets_dir, name, face), size);
      if (!path) {
        std::fprintf(stderr, "qe6-art: card %lld of set \"%s\" has no art file name; skipped\n",
                     static_cast<long long>(card->Id), name.c_str());
        continue;
      }
      auto [art, err] =
          renderer->Render(card->Character, static_cast<int>(size), /*keep_thin=*/face != "gothic");
      // A card that cannot be drawn ends the run, unlike one without a file name; files already
      // written stay.
      if (err) return Fail(err->message);
      std::error_code ec;
      // The error code goes unread: when the directory cannot be made, the open fails and the test
      // after close reports it.
      std::filesystem::create_directories(std::filesystem::path(*path).parent_path(), ec);
      std::ofstream out(*path, std::ios::binary | std::ios::trunc);
      out << art;
      out.close();
      // Tested after close, which flushes the buffer, so a write that fails only then is noticed
      // too.
      if (!out) return Fail("cannot write " + *path);
      ++written;
    }
  }
  std::printf("%d art files written\n", written);
  return 0;
}
