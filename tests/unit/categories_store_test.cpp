/*
 * Runs a CategoryStore against a real SQLite file and checks that four things stay in step: the
 * tree in memory, the CATEGORIES rows, the two settings naming Trash and the default, and the tree
 * blob in CATS. Tests prepare the tables by plain inserts or through the store, call Load, which
 * takes the blob or rebuilds the tree from the rows, and then change the tree. Results are read
 * back by direct queries as well as through the store, so an error in its own view cannot hide.
 * Tests that need no database cover the delete question and the welcome document's RTF.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "categories/category_store.h"
#include "categories/category_tree.h"
#include "categories_test_support.h"
#include "store/clip_repository.h"
#include "store/database.h"
#include "store_test_support.h"

namespace {

using categories::CategoryStore;
using categories::DeleteCheck;
using categories::MakeNode;
using categories::NodeIcon;
using categories::NodeList;
using categories::TreeNode;
using storetest::Rows;
using Table = std::vector<std::vector<std::string>>;

// Gives each test an empty database of its own. The helpers write and read the tables without
// going through CategoryStore, so a test can set up states the store would not produce itself and
// can check what really reached the tables.
class CategoriesStoreTest : public ::testing::Test {
 protected:
  // Creates the tables but no category and no CategoryStore, so the first Load in a test meets
  // whatever rows, settings and blob that test has written.
  void SetUp() override {
    db.Open(dir.File("stashling.db3"));
    store::CreateTables(db);
  }

  // Inserts a category behind the store's back: no tree node, blob or setting follows. In the
  // empty table the returned ids run 1, 2, 3 in the order of the calls, which some tests rely on.
  std::int64_t AddRow(std::int64_t parent, const std::string& name) {
    store::Statement insert = db.Prepare(
        "INSERT INTO CATEGORIES (ParentID, CatName, PurgeOpts) VALUES (?, ?, 'N00000')");
    insert.BindInt64(1, parent);
    insert.BindText(2, name);
    insert.Step();
    return db.LastInsertRowId();
  }

  // A clip with a payload of its own, filed in the category.
  std::int64_t AddClip(std::int64_t category, const std::string& name) {
    store::Statement insert = db.Prepare("INSERT INTO CLIPDATA (CatID, Name) VALUES (?, ?)");
    insert.BindInt64(1, category);
    insert.BindText(2, name);
    insert.Step();
    // Has to be read before the payload goes in, because another insert on the same connection
    // would replace the last row id.
    const std::int64_t id = db.LastInsertRowId();
    // The payload is the clip's name again, byte for byte, so ClipNames and PayloadTexts can be
    // compared with the same expected list.
    store::InsertPayload(db, store::Bytes(name.begin(), name.end()), id);
    return id;
  }

  // Sorted by ROWID, which is the order of creation here and not the order of the tree. Numbers
  // come back as text, hence the quoted ids in the expected tables.
  Table CategoryRows() {
    return Rows(db, "SELECT ROWID, ParentID, CatName, PurgeOpts FROM CATEGORIES ORDER BY ROWID");
  }
  Table ClipNames() { return Rows(db, "SELECT Name FROM CLIPDATA ORDER BY ROWID"); }
  Table PayloadTexts() { return Rows(db, "SELECT CAST(ITEM AS TEXT) FROM BLOBS ORDER BY ROWID"); }
  std::string Setting(const std::string& name) { return store::ReadSetting(db, name); }

  // The tree CATS holds now.
  std::optional<NodeList> SavedTree() {
    // Without a blob the result is nullopt, which compares unequal to any tree, so a test that
    // expects a saved tree fails instead of passing by accident.
    const auto blob = store::ReadTreeBlob(db);
    if (!blob) return std::nullopt;
    return categories::DeserializeTree(*blob);
  }

  // Declared before db and therefore destroyed after it: the database object is gone before the
  // directory that holds its file.
  storetest::TempDir dir;
  store::Database db;
};

// Builds the expected top node. It has id 0 and no row in CATEGORIES; the default category made on
// first start bears the same name, so tell the two apart by id and icon.
TreeNode Root(std::vector<TreeNode> children) {
  TreeNode root = MakeNode("Stashling", 0, 0, NodeIcon::Root);
  root.expanded = true;
  root.children = std::move(children);
  return root;
}

// Hangs children below a node so that an expected tree can be written as one nested expression. It
// does not set the children's parent ids; the caller passes those to MakeNode.
TreeNode With(TreeNode node, std::vector<TreeNode> children) {
  node.children = std::move(children);
  return node;
}

// ---- Loading ----------------------------------------------------------------

TEST_F(CategoriesStoreTest, FirstStartMakesTrashAndTheDefaultCategory) {
  CategoryStore cats(db);
  cats.Load();

  // With neither a blob nor a valid default there is nothing to read back, so the first start
  // counts as a rebuild too.
  EXPECT_TRUE(cats.Rebuilt());
  // Trash is inserted first and gets row 1, the default gets row 2. Other tests use these two
  // numbers as literals after a Load on empty tables.
  EXPECT_EQ(CategoryRows(),
            (Table{{"1", "0", "Trash", "N00000"}, {"2", "0", "Stashling", "N00000"}}));
  EXPECT_EQ(Setting("TrashCat40"), "1");
  EXPECT_EQ(Setting("DefCat40"), "2");
  EXPECT_EQ(cats.TrashId(), 1);
  EXPECT_EQ(cats.DefaultId(), 2);

  // The tree's order differs from that of the rows: Trash has the lowest ROWID but is shown last.
  const NodeList expected = {Root({MakeNode("Stashling", 2, 0, NodeIcon::Default),
                                   MakeNode("Trash", 1, 0, NodeIcon::Trash)})};
  EXPECT_EQ(cats.Tree(), expected);
  EXPECT_EQ(SavedTree(), expected);
  EXPECT_EQ(Rows(db, "SELECT COUNT(*) FROM CATS"), Table{{"1"}});
}

TEST_F(CategoriesStoreTest, SecondStartReadsTheBlobWithItsExpandedStates) {
  {
    // The inner scope ends the first store before the second one loads, so whatever the second
    // knows must have come from the database.
    CategoryStore cats(db);
    cats.Load();
    cats.NewCategory(2, "Work");
    // A copy: the changed flags reach the store through ReplaceTree and the database through
    // SaveTreeBlob.
    NodeList tree = cats.Tree();
    categories::FindNode(tree, 2)->expanded = true;
    // The root is collapsed while node 2 is expanded, so a load that gave both nodes the same
    // state would fail one of the two checks below.
    tree[0].expanded = false;
    cats.ReplaceTree(tree);
    cats.SaveTreeBlob();
  }
  CategoryStore cats(db);
  cats.Load();
  EXPECT_FALSE(cats.Rebuilt());
  EXPECT_EQ(cats.DefaultId(), 2);
  EXPECT_EQ(cats.TrashId(), 1);
  EXPECT_FALSE(cats.Tree()[0].expanded);
  EXPECT_TRUE(categories::FindNode(cats.Tree(), 2)->expanded);
  // Work has id 3, the next after Trash 1 and the default 2.
  EXPECT_EQ(categories::FindNode(cats.Tree(), 3)->name, "Work");
  EXPECT_EQ(CategoryRows().size(), 3u);  // nothing created a second time
}

TEST_F(CategoriesStoreTest, DefaultNamingADeletedRowRebuildsFromTheRows) {
  const auto trash = AddRow(0, "Trash");
  const auto work = AddRow(0, "Work");
  const auto home = AddRow(0, "Home");
  store::WriteSetting(db, "TrashCat40", std::to_string(trash));
  // No row has the id 99, although the blob below does contain a node 99. The setting must be
  // checked against the rows; a match in the blob alone is not enough.
  store::WriteSetting(db, "DefCat40", "99");
  // A blob that would show something else entirely.
  store::WriteTreeBlob(
      db, categories::SerializeTree({Root({MakeNode("Stale", 99, 0, NodeIcon::Default)})}));

  CategoryStore cats(db);
  cats.Load();
  EXPECT_TRUE(cats.Rebuilt());
  // The rows are 1 Trash, 2 Work, 3 Home. The first one that is not Trash becomes the new default,
  // and Trash moves to the end although its row comes first.
  const NodeList expected = {Root({MakeNode("Work", work, 0, NodeIcon::Default),
                                   MakeNode("Home", home, 0, NodeIcon::Normal),
                                   MakeNode("Trash", trash, 0, NodeIcon::Trash)})};
  EXPECT_EQ(cats.Tree(), expected);
  EXPECT_EQ(Setting("DefCat40"), std::to_string(work));
  // Still three rows: an existing category takes over as the default, and none is created for the
  // purpose.
  EXPECT_EQ(CategoryRows().size(), 3u);
  EXPECT_EQ(SavedTree(), expected);
}

TEST_F(CategoriesStoreTest, RebuildPutsAChildWhoseParentComesLaterUnderTheRoot) {
  const auto trash = AddRow(0, "Trash");
  const auto child = AddRow(3, "Child");   // its parent is the next row
  const auto parent = AddRow(0, "Parent");
  const auto grand = AddRow(child, "Grand");
  // Guards the literal 3 given to Child above; with another id the test would no longer describe a
  // parent that comes later.
  ASSERT_EQ(parent, 3);
  store::WriteSetting(db, "TrashCat40", std::to_string(trash));

  CategoryStore cats(db);
  cats.Load();
  // Rows are placed in ROWID order. Child (2) names parent 3, which is not in the tree yet, so it
  // lands under the root but its node keeps 3 as parent id. Grand (4) names 2, already placed, and
  // goes below it. DefCat40 is not set, so Child, the first row besides Trash, becomes the
  // default.
  const NodeList expected = {
      Root({With(MakeNode("Child", child, parent, NodeIcon::Default),
                 {MakeNode("Grand", grand, child, NodeIcon::Normal)}),
            MakeNode("Parent", parent, 0, NodeIcon::Normal),
            MakeNode("Trash", trash, 0, NodeIcon::Trash)})};
  EXPECT_EQ(cats.Tree(), expected);
}

TEST_F(CategoriesStoreTest, TrashRowWithoutItsSettingIsFoundAgain) {
  // The ids are 1 Work, 2 the nested Trash, 3 and 4 the two at the top. Row 3 must win: the nested
  // one does not qualify, and of the two at the top the earlier counts.
  const auto work = AddRow(0, "Work");
  const auto notTrash = AddRow(work, "Trash");  // named so, but not at the top
  const auto trash = AddRow(0, "Trash");
  const auto secondTrash = AddRow(0, "Trash");

  // The order of the passes matters. The first has no default and rebuilds, which also leaves a
  // blob behind; the second has a valid default and can read that blob.
  for (bool withDefault : {false, true}) {
    SCOPED_TRACE(withDefault ? "tree blob path" : "rebuild path");
    // Cleared in both passes, because Load writes the found id back and the second pass would
    // otherwise have nothing to find.
    store::WriteSetting(db, "TrashCat40", "");
    store::WriteSetting(db, "DefCat40", withDefault ? std::to_string(work) : "");
    CategoryStore cats(db);
    cats.Load();
    EXPECT_EQ(cats.TrashId(), trash);
    EXPECT_EQ(Setting("TrashCat40"), std::to_string(trash));
    EXPECT_EQ(CategoryRows().size(), 4u);  // no second Trash made
    const TreeNode* node = categories::FindNode(cats.Tree(), trash);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->icon, NodeIcon::Trash);
    // Compares addresses, not contents: the parent must be the root node of this very tree.
    EXPECT_EQ(categories::ParentOf(cats.Tree(), node), &cats.Tree()[0]);
    EXPECT_EQ(cats.Tree()[0].children.back().id, trash);  // Trash comes last
    EXPECT_EQ(categories::FindNode(cats.Tree(), notTrash)->icon, NodeIcon::Normal);
    EXPECT_EQ(categories::FindNode(cats.Tree(), secondTrash)->icon, NodeIcon::Normal);
  }
}

TEST_F(CategoriesStoreTest, BlobThatDoesNotReadBackRebuildsAndLosesNoClip) {
  CategoryStore first(db);
  first.Load();
  const auto work = *first.NewCategory(2, "Work");
  const auto deep = *first.NewCategory(work, "Deep");
  AddClip(2, "in default");
  AddClip(work, "in work");
  AddClip(deep, "in deep");
  const NodeList good = first.Tree();
  const auto goodBlob = categories::SerializeTree(good);

  auto truncated = goodBlob;
  // Half of a good blob: it starts correctly and ends too early, unlike the garbage case, which is
  // wrong from its first byte.
  truncated.resize(goodBlob.size() / 2);
  auto unknownVersion = goodBlob;
  unknownVersion[4] = 9;
  const store::Bytes garbage = {'n', 'o', 't', ' ', 'a', ' ', 't', 'r', 'e', 'e'};
  const store::Bytes emptyTree = categories::SerializeTree({});
  // This blob reads back without trouble but has no node for category 2, the default. A readable
  // blob is therefore not enough; it must also show the default category.
  const store::Bytes withoutDefault =
      categories::SerializeTree({Root({MakeNode("Trash", 1, 0, NodeIcon::Trash)})});

  const struct {
    const char* what;
    std::optional<store::Bytes> blob;  // nullopt: no CATS row at all
  } cases[] = {
      {"truncated", truncated},     {"unknown version", unknownVersion},
      {"garbage", garbage},         {"empty blob", store::Bytes{}},
      {"no CATS row", std::nullopt}, {"tree without nodes", emptyTree},
      {"default not shown", withoutDefault},
  };
  // Each pass damages the blob and expects Load to repair it, so the next case starts again from a
  // sound store and the cases do not depend on one another.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // An empty Bytes value still counts as a value here and is written as a blob of length zero;
    // only nullopt takes the other branch and removes the row.
    if (c.blob) {
      store::WriteTreeBlob(db, *c.blob);
    } else {
      db.ExecSQL("DELETE FROM CATS");
    }
    CategoryStore cats(db);
    cats.Load();
    EXPECT_TRUE(cats.Rebuilt());
    EXPECT_EQ(cats.DefaultId(), 2);  // DefCat40 was valid and stays
    EXPECT_EQ(Setting("DefCat40"), "2");
    // The rebuilt tree shows every category, so every clip can be reached.
    // Work's parent (2) is in the tree by the time Work is read.
    const NodeList shape = {Root({With(MakeNode("Stashling", 2, 0, NodeIcon::Default),
                        {With(MakeNode("Work", work, 2, NodeIcon::Normal),
                              {MakeNode("Deep", deep, work, NodeIcon::Normal)})}),
                   MakeNode("Trash", 1, 0, NodeIcon::Trash)})};
    EXPECT_EQ(cats.Tree(), shape);
    // The rebuild may replace the tree, but the clips in the default category, in Work and in Deep
    // must still be there.
    EXPECT_EQ(ClipNames(), (Table{{"in default"}, {"in work"}, {"in deep"}}));
    // Trash, Stashling, Work and Deep: repairing the tree seven times must not add a row.
    EXPECT_EQ(CategoryRows().size(), 4u);
    EXPECT_EQ(SavedTree(), shape);  // and a good blob is back
  }
}

TEST_F(CategoriesStoreTest, BlobIconsFollowTheDefaultSetting) {
  CategoryStore first(db);
  first.Load();
  const auto work = *first.NewCategory(0, "Work");
  // Another program state wrote DefCat40 without the blob following.
  store::WriteSetting(db, "DefCat40", std::to_string(work));
  CategoryStore cats(db);
  cats.Load();
  // The blob still contains the new default, so it stays in use. The icons are set from the
  // settings after reading: Work gets the default icon and category 2 falls back to the normal
  // one.
  EXPECT_FALSE(cats.Rebuilt());
  EXPECT_EQ(categories::FindNode(cats.Tree(), work)->icon, NodeIcon::Default);
  EXPECT_EQ(categories::FindNode(cats.Tree(), 2)->icon, NodeIcon::Normal);
  EXPECT_EQ(categories::FindNode(cats.Tree(), 1)->icon, NodeIcon::Trash);
  EXPECT_EQ(cats.Tree()[0].icon, NodeIcon::Root);
}

TEST_F(CategoriesStoreTest, ParseCategoryIdTakesOnlyWholeNumbers) {
  const struct {
    std::string text;
    std::optional<std::int64_t> id;
  } cases[] = {
      {"", std::nullopt},      {"12", 12},          {"0", 0},
      {"12abc", std::nullopt}, {" 12", std::nullopt}, {"1;DROP TABLE X", std::nullopt},
      {"99999999999999999999", std::nullopt},
  };
  // The whole text must be a number: a leading blank or trailing letters give nullopt rather than
  // a partial 12, and twenty nines do not fit into 64 bits. 0 is accepted even though it is the
  // root's id, so callers must judge the meaning themselves.
  for (const auto& c : cases) EXPECT_EQ(categories::ParseCategoryId(c.text), c.id) << c.text;
}

// ---- New, rename ------------------------------------------------------------

TEST_F(CategoriesStoreTest, NamesAreStoredAsTyped) {
  CategoryStore cats(db);
  cats.Load();
  // Both kinds of quotes, text that would end a statement, a full query, and UTF-8 characters of
  // two, three and four bytes. Names must be bound as values; pasted into the SQL text, the first
  // one would already break the insert.
  const std::string names[] = {
      "O'Brien's \"notes\"",
      "x'); DROP TABLE CLIPDATA; --",
      "SELECT * FROM CATEGORIES",
      "Caf\xC3\xA9 \xE2\x80\x94 \xF0\x9F\x93\x8E",
  };
  for (const std::string& name : names) {
    const std::optional<std::int64_t> id = cats.NewCategory(2, name);
    ASSERT_TRUE(id) << name;
    // Looks the row up by id, so the test's own query never contains the name it is checking.
    EXPECT_EQ(Rows(db, "SELECT CatName, ParentID, PurgeOpts FROM CATEGORIES WHERE ROWID=" +
                           std::to_string(*id)),
              (Table{{name, "2", "N00000"}}));
    EXPECT_EQ(categories::FindNode(cats.Tree(), *id)->name, name);
  }
  // Renaming goes through the same binding.
  const auto id = *cats.NewCategory(2, "plain");
  ASSERT_TRUE(cats.Rename(id, names[1]));
  EXPECT_EQ(Rows(db, "SELECT CatName FROM CATEGORIES WHERE ROWID=" + std::to_string(id)),
            (Table{{names[1]}}));
  // The name holding a DROP TABLE statement has been used for an insert and for a rename by now;
  // the table it mentions must still exist.
  EXPECT_EQ(Rows(db, "SELECT COUNT(*) FROM sqlite_master WHERE name='CLIPDATA'"), Table{{"1"}});
  // The found node lies in a temporary tree that lives until the end of this statement, so do not
  // keep the pointer in a variable.
  EXPECT_EQ(categories::FindNode(*SavedTree(), id)->name, names[1]);
}

TEST_F(CategoriesStoreTest, NewCategoryGoesBelowItsParent) {
  CategoryStore cats(db);
  cats.Load();
  const struct {
    const char* what;
    std::int64_t parent;
    // The parent that is really used, which differs from the requested one just for 77: the
    // category goes to the root and its row stores 0, so no row points to a missing parent.
    std::int64_t expectedParent;
  } cases[] = {
      {"under the default", 2, 2},
      {"under Trash", 1, 1},
      {"under the root", 0, 0},
      {"no such parent: the root", 77, 0},
  };
  for (const auto& c : cases) {
    const auto id = cats.NewCategory(c.parent, c.what);
    ASSERT_TRUE(id) << c.what;
    // Looked up after the insert and again in each pass, since adding a child can move the nodes
    // of a vector and leave older pointers dangling.
    const TreeNode* node = categories::FindNode(cats.Tree(), *id);
    EXPECT_EQ(categories::ParentOf(cats.Tree(), node)->id, c.expectedParent) << c.what;
    EXPECT_EQ(*node, MakeNode(c.what, *id, c.expectedParent, NodeIcon::Normal)) << c.what;
    // Holds for the root as well: a new top-level category comes after Trash, which is last only
    // when the tree has just been built or rebuilt.
    EXPECT_EQ(categories::ParentOf(cats.Tree(), node)->children.back().id, *id) << "last child";
    EXPECT_EQ(Rows(db, "SELECT ParentID FROM CATEGORIES WHERE ROWID=" + std::to_string(*id)),
              (Table{{std::to_string(c.expectedParent)}}));
    EXPECT_EQ(SavedTree(), cats.Tree()) << c.what;
  }
  EXPECT_FALSE(cats.NewCategory(2, ""));
}

TEST_F(CategoriesStoreTest, RenameRefusesRootAndTrashAndTouchesOnlyItsRow) {
  CategoryStore cats(db);
  cats.Load();
  const auto work = *cats.NewCategory(2, "Work");
  // Taken before the four refused calls: the root, Trash, an id without a node, and an empty name.
  // A refusal must return false and leave the rows as they were.
  const Table before = CategoryRows();
  EXPECT_FALSE(cats.Rename(0, "New root"));
  EXPECT_FALSE(cats.Rename(1, "Bin"));
  EXPECT_FALSE(cats.Rename(77, "Nobody"));
  EXPECT_FALSE(cats.Rename(work, ""));
  EXPECT_EQ(CategoryRows(), before);
  EXPECT_EQ(cats.Tree()[0].name, "Stashling");
  EXPECT_EQ(categories::FindNode(cats.Tree(), 1)->name, "Trash");

  ASSERT_TRUE(cats.Rename(work, "Office"));
  EXPECT_EQ(CategoryRows(), (Table{{"1", "0", "Trash", "N00000"},
                                   {"2", "0", "Stashling", "N00000"},
                                   {std::to_string(work), "2", "Office", "N00000"}}));

  // A node whose row is gone is renamed in the tree only.
  db.ExecSQL("DELETE FROM CATEGORIES WHERE ROWID=" + std::to_string(work));
  // Success depends on the node, not on the row: the UPDATE matches nothing, yet Rename returns
  // true and creates no row to replace the missing one.
  ASSERT_TRUE(cats.Rename(work, "Ghost"));
  EXPECT_EQ(categories::FindNode(cats.Tree(), work)->name, "Ghost");
  EXPECT_EQ(CategoryRows().size(), 2u);
}

// ---- Delete -------------------------------------------------------------------

// A store with a branch three levels deep, a sibling, and clips with
// payloads at every level, in the default category and in Trash.
class CategoriesFilledStoreTest : public CategoriesStoreTest {
 protected:
  void SetUp() override {
    // The base must run first. The cats member is constructed before any SetUp, when db is not
    // open yet, so Load has to wait until the file is open and the tables exist.
    CategoriesStoreTest::SetUp();
    cats.Load();  // Trash 1, default 2
    // On the fresh store the ids become 3 for a, 4 for a1, 5 for a11 and 6 for b. The tests use
    // the members, so they do not depend on these numbers.
    a = *cats.NewCategory(0, "A");
    a1 = *cats.NewCategory(a, "A1");
    a11 = *cats.NewCategory(a1, "A11");
    b = *cats.NewCategory(0, "B");
    AddClip(a, "a-1");
    AddClip(a, "a-2");
    AddClip(a1, "a1-1");
    AddClip(a11, "a11-1");
    AddClip(b, "b-1");
    AddClip(2, "default-1");
    AddClip(1, "trash-1");
  }
  // Refers to the db of the base class, which is constructed before this member and destroyed
  // after it.
  CategoryStore cats{db};
  std::int64_t a = 0, a1 = 0, a11 = 0, b = 0;
};

TEST_F(CategoriesFilledStoreTest, DeletingASubtreeRemovesItsRowsClipsAndPayloads) {
  // The count covers the category and everything below it: a has 2 clips of its own, plus 1 in a1
  // and 1 in a11, which makes 4. From a1 down there are 2.
  EXPECT_EQ(cats.CountClipsInSubtree(a), 4);
  EXPECT_EQ(cats.CountClipsInSubtree(a1), 2);
  EXPECT_EQ(cats.CountClipsInSubtree(b), 1);
  ASSERT_EQ(cats.CheckDelete(a), DeleteCheck::Allowed);
  ASSERT_TRUE(cats.Delete(a));

  EXPECT_EQ(Rows(db, "SELECT CatName FROM CATEGORIES ORDER BY ROWID"),
            (Table{{"Trash"}, {"Stashling"}, {"B"}}));
  EXPECT_EQ(ClipNames(), (Table{{"b-1"}, {"default-1"}, {"trash-1"}}));
  // Payloads are in a table of their own, so they are checked separately: a delete that took just
  // the clip rows would pass the check above and leave the payloads behind.
  EXPECT_EQ(PayloadTexts(), (Table{{"b-1"}, {"default-1"}, {"trash-1"}}));
  EXPECT_EQ(categories::FindNode(cats.Tree(), a), nullptr);
  EXPECT_EQ(categories::FindNode(cats.Tree(), a11), nullptr);
  EXPECT_EQ(SavedTree(), cats.Tree());
  EXPECT_EQ(cats.Tree()[0].children.size(), 3u);  // Stashling, Trash, B
}

// The question keeps its old text as its first lines, then names the
// category and counts what goes for good.
TEST(CategoriesDeleteWarning, NamesTheCategoryAndCountsItsClips) {
  // The expected text is built from the constant, so the wording of the question can change
  // without touching this test, while the added line is fixed here word by word.
  const std::string question = categories::kDeleteWarningMessage;
  const struct {
    std::string name;
    std::int64_t clips;
    bool subcategories;
    // Exactly one clip takes the singular. Quotes inside a name are neither escaped nor doubled,
    // and 1234 is written without a thousands separator.
    std::string added;
  } cases[] = {
      {"Work", 1, false, "\"Work\": 1 clip will be deleted for good."},
      {"Work", 2, false, "\"Work\": 2 clips will be deleted for good."},
      {"It's \"odd\"", 1234, true,
       "\"It's \"odd\"\" and its sub-categories: 1234 clips will be deleted for good."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(categories::DeleteWarningText(c.name, c.clips, c.subcategories),
              question + "\r\n\r\n" + c.added)
        << c.name;
  }
}

TEST_F(CategoriesFilledStoreTest, DeletingALeafWithoutClipsTakesOnlyTheNodeAndRow) {
  const auto empty = *cats.NewCategory(b, "Empty");
  // The parent b holds a clip of its own, so this comparison would reveal a delete that reaches
  // upwards from the empty leaf.
  const Table clips = ClipNames();
  EXPECT_EQ(cats.CountClipsInSubtree(empty), 0);
  ASSERT_TRUE(cats.Delete(empty));
  EXPECT_EQ(ClipNames(), clips);
  EXPECT_EQ(PayloadTexts().size(), clips.size());
  EXPECT_EQ(Rows(db, "SELECT COUNT(*) FROM CATEGORIES WHERE ROWID=" + std::to_string(empty)),
            Table{{"0"}});
  EXPECT_EQ(categories::FindNode(cats.Tree(), empty), nullptr);
  EXPECT_NE(categories::FindNode(cats.Tree(), b), nullptr);
}

TEST_F(CategoriesFilledStoreTest, RefusedDeletesChangeNothing) {
  // Trash lies below B after a drag; the default below A1 after another.
  ASSERT_TRUE(cats.Move(1, b));
  const auto holder = *cats.NewCategory(0, "Holder");
  // Holder now has the default category as its child, and b has Trash. Neither is protected
  // itself; each is refused because of what lies below it.
  ASSERT_TRUE(cats.Move(2, holder));
  const struct {
    const char* what;
    std::int64_t id;
    // Silent and NothingFocused both come without a message but are distinct results, so the enum
    // value is compared as well as the text.
    DeleteCheck check;
    const char* message;
  } cases[] = {
      {"the default", 2, DeleteCheck::DefaultInside, categories::kDefaultCategoryDeleteMessage},
      {"default below", holder, DeleteCheck::DefaultInside,
       categories::kDefaultCategoryDeleteMessage},
      {"Trash below", b, DeleteCheck::TrashInside, categories::kTrashInsideDeleteMessage},
      {"Trash", 1, DeleteCheck::Silent, nullptr},
      {"the root", 0, DeleteCheck::Silent, nullptr},
      {"no such node", 77, DeleteCheck::NothingFocused, nullptr},
  };
  const Table rows = CategoryRows();
  const Table clips = ClipNames();
  const NodeList tree = cats.Tree();
  for (const auto& c : cases) {
    EXPECT_EQ(cats.CheckDelete(c.id), c.check) << c.what;
    const char* message = categories::DeleteRefusalMessage(c.check);
    // A missing message is turned into an empty string on both sides, because a std::string must
    // not be built from a null pointer.
    EXPECT_EQ(message ? std::string(message) : "", c.message ? std::string(c.message) : "")
        << c.what;
    // Delete is called although the check has already said no: it must refuse by itself and not
    // rely on the caller having asked first.
    EXPECT_FALSE(cats.Delete(c.id)) << c.what;
  }
  EXPECT_EQ(CategoryRows(), rows);
  EXPECT_EQ(ClipNames(), clips);
  EXPECT_EQ(cats.Tree(), tree);
}

// ---- Move ---------------------------------------------------------------------

TEST_F(CategoriesFilledStoreTest, MoveUpdatesOnlyTheDraggedRow) {
  const struct {
    const char* what;
    std::int64_t dragged, target;
  } refused[] = {
      {"onto itself", a, a}, {"onto its child", a, a1}, {"onto a deeper descendant", a, a11},
      {"onto its parent", a1, a}, {"onto Trash", b, 1}, {"the root", 0, b},
  };
  const Table rows = CategoryRows();
  const NodeList tree = cats.Tree();
  for (const auto& c : refused) {
    EXPECT_FALSE(cats.Move(c.dragged, c.target)) << c.what;
    EXPECT_EQ(CategoryRows(), rows) << c.what;
    EXPECT_EQ(cats.Tree(), tree) << c.what;
  }

  // A1 with its child moves under B, then to the top level.
  ASSERT_TRUE(cats.Move(a1, b));
  // Only a1 gets a new ParentID. Its child a11 still points to a1 and travels along without any
  // change to its row.
  EXPECT_EQ(
      Rows(db, "SELECT ROWID, ParentID FROM CATEGORIES WHERE ROWID IN (" + std::to_string(a1) +
                   "," + std::to_string(a11) + ") ORDER BY ROWID"),
      (Table{{std::to_string(a1), std::to_string(b)}, {std::to_string(a11), std::to_string(a1)}}));
  const TreeNode* moved = categories::FindNode(cats.Tree(), a1);
  EXPECT_EQ(categories::ParentOf(cats.Tree(), moved)->id, b);
  // The node also carries its parent's id as text, which must follow the move just as the column
  // does.
  EXPECT_EQ(moved->parentText, std::to_string(b));
  EXPECT_EQ(moved->children.size(), 1u);
  EXPECT_EQ(SavedTree(), cats.Tree());

  ASSERT_TRUE(cats.Move(a1, 0));
  EXPECT_EQ(Rows(db, "SELECT ParentID FROM CATEGORIES WHERE ROWID=" + std::to_string(a1)),
            Table{{"0"}});
  // A moved category becomes the last child of its target, here even behind Trash.
  EXPECT_EQ(cats.Tree()[0].children.back().id, a1);

  // The default and Trash keep their icons wherever they go.
  ASSERT_TRUE(cats.Move(2, b));
  ASSERT_TRUE(cats.Move(1, a));
  EXPECT_EQ(categories::FindNode(cats.Tree(), 2)->icon, NodeIcon::Default);
  EXPECT_EQ(categories::FindNode(cats.Tree(), 1)->icon, NodeIcon::Trash);
}

// ---- Default ------------------------------------------------------------------

TEST_F(CategoriesFilledStoreTest, SetDefaultMovesTheOpenBook) {
  // A snapshot of the whole table, so a refused call that wrote some other setting would be
  // noticed as well.
  const Table settingsBefore = Rows(db, "SELECT NAME, VALUE FROM SETTINGS ORDER BY ROWID");
  EXPECT_EQ(cats.SetDefault(std::nullopt), categories::SetDefaultOutcome::NothingFocused);
  EXPECT_EQ(cats.SetDefault(77), categories::SetDefaultOutcome::NothingFocused);
  EXPECT_EQ(cats.SetDefault(0), categories::SetDefaultOutcome::RootOrTrash);
  EXPECT_EQ(cats.SetDefault(1), categories::SetDefaultOutcome::RootOrTrash);
  EXPECT_EQ(Rows(db, "SELECT NAME, VALUE FROM SETTINGS ORDER BY ROWID"), settingsBefore);
  EXPECT_EQ(cats.DefaultId(), 2);

  ASSERT_EQ(cats.SetDefault(a11), categories::SetDefaultOutcome::Done);
  EXPECT_EQ(Setting("DefCat40"), std::to_string(a11));
  EXPECT_EQ(cats.DefaultId(), a11);
  int books = 0;
  // Walks the tree with an explicit stack and counts the default icons, because checking the old
  // and the new default alone would miss a third node bearing the icon. The pointers stay valid as
  // nothing changes the tree during the walk.
  std::vector<const TreeNode*> stack = {&cats.Tree()[0]};
  while (!stack.empty()) {
    const TreeNode* node = stack.back();
    stack.pop_back();
    if (node->icon == NodeIcon::Default) ++books;
    for (const auto& child : node->children) stack.push_back(&child);
  }
  EXPECT_EQ(books, 1);
  EXPECT_EQ(categories::FindNode(cats.Tree(), a11)->icon, NodeIcon::Default);
  EXPECT_EQ(categories::FindNode(cats.Tree(), 2)->icon, NodeIcon::Normal);
  EXPECT_EQ(categories::FindNode(*SavedTree(), a11)->icon, NodeIcon::Default);
  // The new default cannot go now, nor anything above it.
  EXPECT_EQ(cats.CheckDelete(a), DeleteCheck::DefaultInside);
  // Category 2 has lost its special role with the setting; without the default or Trash in it, it
  // can be deleted like any other.
  EXPECT_EQ(cats.CheckDelete(2), DeleteCheck::Allowed);
}

// ---- The welcome document -----------------------------------------------------

TEST(CategoriesWelcome, DocumentIsPlainAsciiRtfCoveringTheTour) {
  const std::string rtf = categories::WelcomeDocumentRtf();
  // Searching backwards from position 0 can match only at the very start, so this tests for a
  // prefix.
  ASSERT_EQ(rtf.rfind("{\\rtf1", 0), 0u);
  int depth = 0;
  for (std::size_t i = 0; i < rtf.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(rtf[i]);
    ASSERT_LT(c, 0x80) << "non-ASCII byte at " << i;
    if (c == '\\') {
      ++i;  // an escaped brace does not count
    } else if (c == '{') {
      ++depth;
    } else if (c == '}') {
      --depth;
      // Stops at the first surplus closing brace; a mere balance at the end would also accept
      // braces in the wrong order.
      ASSERT_GE(depth, 0) << "at " << i;
      if (depth == 0) {
        // Once the outermost group is closed, only line breaks may follow.
        EXPECT_EQ(rtf.find_first_not_of("\r\n", i + 1), std::string::npos) << "text after the end";
      }
    }
  }
  EXPECT_EQ(depth, 0);

  // These control words would put details about a person or a company into the document.
  for (const char* word : {"\\author", "\\company", "\\operator", "\\manager"}) {
    EXPECT_EQ(rtf.find(word), std::string::npos) << word;
  }
  // The topics come in the order of the tour.
  const char* const tour[] = {"Welcome to Stashling", "Overview", "clip", "Every copy is recorded",
                              "web browser", "address", "open book", "Categories menu",
                              "column header", "toolbar", "Save button",
                              "\\u8220?Clip\\u8221?", "\\u8220?Comments\\u8221?",
                              "\\u8220?Web Browser\\u8221?", "Rules", "Help", "Tools",
                              "Options"};
  // Each search starts where the previous topic was found, so a topic that occurs only earlier in
  // the text counts as missing. The assertion has to end the test then, since npos is no usable
  // start for the next search.
  std::size_t at = 0;
  for (const char* topic : tour) {
    const std::size_t found = rtf.find(topic, at);
    ASSERT_NE(found, std::string::npos) << topic << " after " << at;
    at = found;
  }
  // The heading is large and bold, above the body text.
  EXPECT_NE(rtf.find("\\b\\f0\\fs44 Welcome to Stashling"), std::string::npos);
}

TEST(CategoriesWelcome, RtfEscapeKeepsTextLiteral) {
  // RTF writes a character as a signed 16-bit number followed by a substitute for older readers,
  // here a question mark. U+FFFD is 65533, and 65533 - 65536 = -3. U+1F4CE becomes the units 55357
  // and 56526, written as -10179 and -9010. The blank after line and tab ends the control word and
  // is not part of the text.
  const struct {
    std::string in, out;
  } cases[] = {
      {"plain", "plain"},
      {"a\\b{c}", "a\\\\b\\{c\\}"},
      {"one\r\ntwo\nthree", "one\\line two\\line three"},
      {"tab\there", "tab\\tab here"},
      {"caf\xC3\xA9", "caf\\u233?"},
      {"\xE2\x80\x94", "\\u8212?"},
      {"\xEF\xBF\xBD", "\\u-3?"},                        // U+FFFD: above 32767, negative
      {"\xF0\x9F\x93\x8E", "\\u-10179?\\u-9010?"},       // a surrogate pair, unit by unit
      {std::string("bell\x07", 5), "bell"},
  };
  // A CR LF pair gives one line break, not two, and the bell character is dropped without a
  // substitute.
  for (const auto& c : cases) EXPECT_EQ(categories::RtfEscape(c.in), c.out) << c.in;
}

}  // namespace
