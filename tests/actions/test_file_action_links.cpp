// Replacing marked files by links to their group's kept copy, through the
// delete command's third way: the kept copy chosen now, the report with the
// space freed, and every file left alone that cannot be replaced.
#include "ActionFixture.h"
#include "actions/loops/FileActionCommands.h"

#include <sys/stat.h>
#include <unistd.h>

using namespace quorvel;
using namespace quorvel::test;

namespace {

struct LinkTest : ActionFixture {
    // The delete dialog answers "replace with links" of `kind`.
    int32_t Replace(uint8_t kind) {
        observer.dialogAnswer = [kind](TGlobalState& g) {
            g.DialogAccepted = 3;
            g.LinkKind = kind;
        };
        observer.boxes.clear();
        return DeleteSelected(state, globals, observer);
    }
    ino_t Inode(const std::string& path) const {
        struct stat st {};
        EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
        return st.st_ino;
    }
    std::string LinkText(const std::string& path) const {
        char text[512] = {};
        return ::readlink(path.c_str(), text, sizeof text - 1) > 0 ? text : "<no link>";
    }
};

} // namespace

TEST_F(LinkTest, HardLinksToTheFirstUnmarkedCopy) {
    const int32_t kept = Add(files + "a/", "report.odt", "content!", false);
    const int32_t b = Add(files + "b/", "report.odt", "content!");
    const int32_t c = Add(files + "c/", "copy.odt", "content!");
    EXPECT_EQ(Replace(1), 2);
    EXPECT_EQ(observer.boxes,
              (std::vector<TBox>{{TBox::Information, "2 of 2 files were replaced by links (16 B freed)."}}));
    EXPECT_TRUE(observer.lastCopyQuestions.empty()); // the content stays
    for (int32_t r : {b, c}) {
        EXPECT_EQ(Inode(state.FullPath(At(r))), Inode(state.FullPath(At(kept))));
        EXPECT_TRUE(At(r).Linked && At(r).Deleted && !At(r).Checked);
    }
    EXPECT_FALSE(At(kept).Linked || At(kept).Deleted);
}

// Relative where both lie under one chosen folder, so the tree can move as
// one; absolute across chosen folders.
TEST_F(LinkTest, SymbolicLinksPointRelativelyWithinAChosenFolder) {
    MakeDir(files + "x/");
    Add(files + "x/y/", "a.txt", "same", false);
    const int32_t near = Add(files + "z/", "b.txt", "same");
    const std::string other = root / "other/";
    const int32_t far = Add(other, "c.txt", "same"); // recorded with its own folder as chosen
    EXPECT_EQ(Replace(2), 2);
    EXPECT_EQ(LinkText(state.FullPath(At(near))), "../x/y/a.txt");
    EXPECT_EQ(LinkText(state.FullPath(At(far))), files + "x/y/a.txt");
    EXPECT_EQ(ReadWhole(state.FullPath(At(far))), "same");
}

// No kept copy: every file of the group marked, or the unmarked one changed
// since the search. Those files stay, marked, and the box says why.
TEST_F(LinkTest, WithoutAKeptCopyNothingIsReplaced) {
    const int32_t changed = Add(files, "one.txt", "same", false);
    const int32_t marked = Add(files, "two.txt", "same");
    WriteFile(state.FullPath(At(changed)), "new!");
    EXPECT_EQ(Replace(1), 0);
    ASSERT_EQ(observer.boxes.size(), 2u);
    EXPECT_EQ(observer.boxes[0],
              (TBox{TBox::Abortable, "Cannot replace file \"two.txt\"\n\rin folder \"" + files + "\"\n\r" +
                                         std::string(kNoCopyToLinkTo)}));
    EXPECT_EQ(observer.boxes[1].text, "0 of 1 files were replaced by links (0 B freed).");
    EXPECT_TRUE(At(marked).Checked && !At(marked).Linked);
    EXPECT_EQ(ReadWhole(state.FullPath(At(marked))), "same");
}

// A clone where the file system has none is an error for that file, never a
// quiet change of kind.
TEST_F(LinkTest, ACloneTheFileSystemCannotMakeIsRefused) {
    Add(files, "one.txt", "same", false);
    const int32_t marked = Add(files, "two.txt", "same");
    const ino_t before = Inode(state.FullPath(At(marked)));
    if (Replace(0) == 1) GTEST_SKIP() << "the temporary folder's file system clones";
    ASSERT_EQ(observer.boxes.size(), 2u);
    EXPECT_EQ(observer.boxes[0].text, "Cannot replace file \"two.txt\"\n\rin folder \"" + files + "\"\n\r" +
                                          std::string(kCannotClone));
    EXPECT_EQ(Inode(state.FullPath(At(marked))), before);
    EXPECT_TRUE(At(marked).Checked);
}
