#include "browse/win/hunspell_speller.h"

#include <hunspell/hunspell.hxx>

#include <cctype>
#include <optional>

#include "platform/win/file_system.h"

namespace browse::win {
namespace {

class HunspellSpeller : public text::Speller {
 public:
  HunspellSpeller(const std::string& aff, const std::string& dic)
      : hunspell_(aff.c_str(), dic.c_str()) {}
  bool Check(const std::string& word) override { return hunspell_.spell(word); }
  std::vector<std::string> Suggest(const std::string& word) override {
    return hunspell_.suggest(word);
  }

 private:
  Hunspell hunspell_;
};

// Hunspell reports nothing when a file is missing or broken, and then
// calls every word wrong: the files are looked at first. A .dic starts
// with its word count; our dictionaries are UTF-8.
bool LooksLikeDictionary(const std::string& aff, const std::string& dic) {
  platform::win::WinFileSystem files;
  const std::optional<std::string> affix = files.ReadFile(aff);
  const std::optional<std::string> words = files.ReadFile(dic);
  if (!affix || !words || affix->find("SET UTF-8") == std::string::npos) return false;
  return !words->empty() && std::isdigit(static_cast<unsigned char>((*words)[0]));
}

}  // namespace

std::unique_ptr<text::Speller> OpenHunspell(const std::string& folder, const std::string& name) {
  const std::string base = folder + "\\" + name;
  if (!LooksLikeDictionary(base + ".aff", base + ".dic")) return nullptr;
  // A UTF-8 path with the long-path prefix is opened through its wide form
  // (see scripts/build-win-deps.sh), so the folder may hold any letters.
  const std::string wide = "\\\\?\\" + base;
  return std::make_unique<HunspellSpeller>(wide + ".aff", wide + ".dic");
}

}  // namespace browse::win
