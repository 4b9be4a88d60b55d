// The "Add module" path of the Setting page: the lists follow the import.
#include "ui/main_window_support.h"

namespace {

TEST_F(MainWindowTest, AddingAModuleGrowsTheListsOnce) {
    auto* w = openWindow();
    const int modules = w->grdMdlsList->GetNumberRows();
    ASSERT_EQ(w->addModuleFrom("Data/Everyday.txt"), 0);
    EXPECT_EQ(w->grdMdlsList->GetNumberRows(), modules + 1);
    EXPECT_EQ(iItemN, dbDeals.getInt("SELECT count(*) FROM items2;", "count(*)"));
    EXPECT_GT(iItemN, 0);
    EXPECT_EQ(w->grdList->GetNumberRows(), iItemN);
    EXPECT_TRUE(messages.entries.empty());

    // The same module again, and a file that is no module: told, lists unchanged.
    EXPECT_EQ(w->addModuleFrom("Data/Everyday.txt"), 1);
    EXPECT_EQ(w->addModuleFrom("/tmp/notes.doc"), -1);
    ASSERT_EQ(messages.entries.size(), 2u);
    EXPECT_EQ(messages.entries[0].text, "This item had already been added!");
    EXPECT_EQ(messages.entries[1].text, "/tmp/notes.doc - what is this ?");
    EXPECT_EQ(w->grdMdlsList->GetNumberRows(), modules + 1);
    EXPECT_EQ(w->grdList->GetNumberRows(), iItemN);
}

}  // namespace
