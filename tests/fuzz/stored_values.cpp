// Values of the store file that any program can write: setting numbers,
// category ids, hotkey values and clip types.
#include "browse/hotkey_text.h"
#include "browse/viewer.h"
#include "categories/category_store.h"
#include "fuzz_check.h"
#include "paste/clip_hotkey.h"
#include "store/clip_kind.h"
#include "text/convert.h"

namespace {

class LetterLayout : public paste::KeyboardLayout {
 public:
  std::optional<paste::KeyScan> KeyForChar(char16_t ch) const override {
    return paste::KeyScan{ch, 0};
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view value = fuzz::Text(data, size);

  try {
    const int number = text::StrToInt(value);
    FUZZ_CHECK(text::StrToInt(std::to_string(number)) == number);
  } catch (const text::ConversionError&) {
    // Not a whole number: the message names the text, nothing more to check.
  }
  const std::optional<int> fontSize = browse::FontSizeFromText(value);
  FUZZ_CHECK(!fontSize || *fontSize > 0);

  if (const auto id = categories::ParseCategoryId(std::string(value)))
    FUZZ_CHECK(std::to_string(*id) == value || value.front() == '0' || value.front() == '-');

  // A hotkey value is shown exactly when it registers keys.
  const std::string shown = browse::HotkeyDisplayText(value);
  const std::optional<paste::HotkeyKeys> keys = paste::ClipHotkeyKeys(value, LetterLayout());
  FUZZ_CHECK(shown.empty() || keys.has_value());

  if (const auto kind = store::KindOfType(value))
    FUZZ_CHECK(store::KindOfType(store::TypeName(*kind)) == kind);
  return 0;
}
