/*
 * Checks how purge options are formatted, parsed and taken from the dialog, and that saving the
 * options is all or nothing. A purge option is a flag letter with a number, stored as text on a
 * category. The last test saves against a real store, once with a trigger that refuses part of the
 * change and once without.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "store/clip_repository.h"
#include "store/database.h"
#include "store/options.h"
#include "store_test_support.h"

namespace {

using store::PurgeOption;

TEST(PurgeOpts, StoredFormIsTheFlagAndExactlyFiveDigits) {
  // Short numbers are padded with zeros, long ones are cut at the end, so 900000 becomes 90000,
  // and a negative number is stored as zero.
  const struct {
    PurgeOption option;
    const char* stored;
  } cases[] = {
      {{'N', 0}, "N00000"},      {{'D', 7}, "D00007"},     {{'L', 12345}, "L12345"},
      {{'D', 123456}, "D12345"},  // a longer number keeps its first five digits
      {{'D', 900000}, "D90000"},  {{'D', -3}, "D00000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    EXPECT_EQ(store::FormatPurgeOpts(c.option), c.stored);
  }
}

TEST(PurgeOpts, ParseReadsFlagAndNumberAndFallsBackToNone) {
  // Padding is not required, so "D7" is read as 7. Without digits right after the flag the flag is
  // dropped too, and "D-1" gives N with 0.
  const struct {
    const char* stored;
    PurgeOption option;
  } cases[] = {
      {"D00030", {'D', 30}}, {"L00005", {'L', 5}}, {"N00000", {'N', 0}}, {"D7", {'D', 7}},
      {"", {'N', 0}},        {"Dxx", {'N', 0}},    {"D-1", {'N', 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    EXPECT_EQ(store::ParsePurgeOpts(c.stored), c.option);
  }
}

TEST(PurgeOpts, BoxOfTheDialogBecomesAnOptionOrIsRefused) {
  const struct {
    const char* what;
    PurgeOption loaded;
    bool checked;
    const char* days;
    std::optional<PurgeOption> result;
  } cases[] = {
      {"unticked", {'D', 30}, false, "30", PurgeOption{'N', 0}},
      {"unticked, empty days", {'N', 0}, false, "", PurgeOption{'N', 0}},
      {"ticked", {'N', 0}, true, "14", PurgeOption{'D', 14}},
      {"ticked, empty days", {'N', 0}, true, "", std::nullopt},
      {"ticked, zero days", {'D', 5}, true, "000", std::nullopt},
      {"latest n kept as it was", {'L', 20}, true, "20", PurgeOption{'L', 20}},
      {"latest n with a new number", {'L', 20}, true, "21", PurgeOption{'D', 21}},
      {"many digits", {'N', 0}, true, "1234567890", PurgeOption{'D', 12345}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(store::PurgeFromBox(c.loaded, c.checked, c.days), c.result);
  }
}

// The "p:" prefix shows in the store whether a value went through Protect. Unprotect throws on
// text shorter than two characters.
class NoProtector : public store::SecretProtector {
 public:
  std::string Protect(const std::string& clear) override { return "p:" + clear; }
  std::string Unprotect(const std::string& stored) override { return stored.substr(2); }
};

TEST(SaveOptions, SettingsAndPurgeOptionsAreOneChange) {
  storetest::TempDir dir;
  store::Database db;
  db.Open(dir.File("stashling.db3"));
  store::CreateTables(db);
  const std::int64_t def = store::InsertCategory(db, 0, "Default", "N00000");
  const std::int64_t trash = store::InsertCategory(db, 0, "Trash", "L00009");
  NoProtector protector;
  const store::Settings loaded = store::LoadSettingValues(db, protector, true);
  store::Settings edited = loaded;
  edited.numClips = 33;
  edited.smtpPass.clear = "pw";

  // The Trash row refuses the change: nothing of it is kept.
  db.ExecSQL("CREATE TRIGGER refuse BEFORE UPDATE ON CATEGORIES WHEN NEW.CATNAME = 'Trash' "
             "BEGIN SELECT RAISE(ABORT, 'refused'); END");
  EXPECT_THROW(store::SaveOptions(db, protector, loaded, edited, {def, {'D', 3}}, {trash, {'D', 4}}),
               store::StoreError);
  EXPECT_EQ(store::ReadSetting(db, "NumClips"), "10");
  EXPECT_EQ(store::ReadSetting(db, "smtppass"), "");
  EXPECT_EQ(store::FormatPurgeOpts(store::ReadPurgeOpts(db, def)), "N00000");

  db.ExecSQL("DROP TRIGGER refuse");
  // The same call succeeds once the trigger is gone, so the trigger alone caused the failure
  // above.
  store::SaveOptions(db, protector, loaded, edited, {def, {'D', 3}}, {trash, {'D', 4}});
  EXPECT_EQ(store::ReadSetting(db, "NumClips"), "33");
  EXPECT_EQ(store::ReadSetting(db, "smtppass"), "p:pw");
  EXPECT_EQ(store::ReadPurgeOpts(db, def), (PurgeOption{'D', 3}));
  EXPECT_EQ(store::ReadPurgeOpts(db, trash), (PurgeOption{'D', 4}));
}

}  // namespace
