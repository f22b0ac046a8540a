// Reference folders (searched and listed, never marked; a group of nothing
// else is left out) and excluded folders and names (never entered), through
// the whole search.

#include "SearchHarness.h"
#include "engine/SearchDriver.h"
#include "support/TestTree.h"

#include <gtest/gtest.h>
#include <set>
#include <unistd.h>

using namespace quorvel;
using quorvel::test::MakeDir;
using quorvel::test::TempDir;
using quorvel::test::WriteFileSize;

namespace {

// The search with its files as full paths, and those of reference folders.
struct ReferenceSearch : test::Search {
    ReferenceSearch() : Search(0) {}
    std::set<std::string> Listed() const {
        std::set<std::string> paths;
        for (const TFileInfoType& f : state.DupList)
            paths.insert(state.FullPath(f));
        return paths;
    }
    std::set<std::string> References() const {
        std::set<std::string> paths;
        for (const TFileInfoType& f : state.DupList)
            if (state.IsReference(f)) paths.insert(state.FullPath(f));
        return paths;
    }
};

} // namespace

// A reference folder is known by identity: chosen itself, below a chosen
// folder, or named through a link. Everything below it is reference too.
TEST(ReferenceFolders, FilesBelowAReferenceFolderAreMarkedAsSuch) {
    TempDir dir;
    for (const char* folder : {"docs", "originals", "originals/deep", "other"})
        MakeDir(dir / folder);
    WriteFileSize(dir / "docs/a.txt", 100, 'a');
    WriteFileSize(dir / "originals/a.txt", 100, 'a');
    WriteFileSize(dir / "originals/deep/a.txt", 100, 'a');
    WriteFileSize(dir / "other/b.txt", 200, 'b');
    WriteFileSize(dir / "docs/b.txt", 200, 'b');
    ASSERT_EQ(::symlink((dir / "originals").c_str(), (dir / "link-to-originals").c_str()), 0);

    for (const std::string& reference : {dir / "originals", dir / "originals/", dir / "link-to-originals"}) {
        SCOPED_TRACE(reference);
        ReferenceSearch s;
        s.request.Folders = {dir.path()};
        s.request.Walk.ReferenceFolders = {reference};
        s.Run();
        EXPECT_EQ(s.References(),
                  (std::set<std::string>{dir / "originals/a.txt", dir / "originals/deep/a.txt"}));
        EXPECT_EQ(s.Listed().size(), 5u);
        EXPECT_EQ(s.state.ReferenceGroupsLeftOut, 0);
    }
}

// Nothing in a group of reference files only could be acted on: it is not
// listed, its sizes leave the totals, the other groups are numbered again,
// and the outcome says how many went.
TEST(ReferenceFolders, GroupsOfReferenceFilesOnlyAreLeftOut) {
    TempDir dir;
    MakeDir(dir / "ref");
    MakeDir(dir / "work");
    WriteFileSize(dir / "ref/big1", 3000, 'x'); // reference only: left out
    WriteFileSize(dir / "ref/big2", 3000, 'x');
    WriteFileSize(dir / "ref/mid", 2000, 'y'); // with a working copy: listed
    WriteFileSize(dir / "work/mid", 2000, 'y');
    WriteFileSize(dir / "work/small1", 1000, 'z'); // no reference at all
    WriteFileSize(dir / "work/small2", 1000, 'z');
    ReferenceSearch s;
    s.request.Folders = {dir / "ref", dir / "work"};
    s.request.Walk.ReferenceFolders = {dir / "ref"};
    s.Run();
    EXPECT_EQ(s.Listed(), (std::set<std::string>{dir / "ref/mid", dir / "work/mid", dir / "work/small1",
                                                 dir / "work/small2"}));
    ASSERT_EQ(s.state.DupList.size(), 4u);
    EXPECT_EQ(s.state.DupList[0].Group, 1);
    EXPECT_EQ(s.state.DupList[3].Group, 2);
    EXPECT_EQ(s.state.ReferenceGroupsLeftOut, 1);
    EXPECT_EQ(s.state.OriginalsSize, 3000);
    EXPECT_EQ(s.state.DuplicatesSize, 3000);
    EXPECT_EQ(s.observer.duplicates, "2 + 2");
    EXPECT_NE(s.observer.outcome.find("\n\rGroups of reference files only, not listed: 1"),
              std::string::npos);

    // Without reference folders the outcome says nothing of them.
    ReferenceSearch plain;
    plain.request.Folders = {dir.path()};
    plain.Run();
    EXPECT_EQ(plain.state.DupList.size(), 6u);
    EXPECT_EQ(plain.observer.outcome.find("reference"), std::string::npos);
}

// Excluded folders are never entered, by name at any depth (the masks'
// wildcards, case-folded) or by path; a chosen folder is searched even when
// excluded, and one below an excluded folder is searched on its own.
TEST(ExcludedFolders, ByNameAndByPathAtAnyDepth) {
    TempDir dir;
    for (const char* folder : {"a", "a/node_modules", "a/b", "a/b/Node_Modules", "a/b/x.cache", "a/b/keep",
                               "skipme", "skipme/inner", "c"})
        MakeDir(dir / folder);
    for (const char* file : {"a/one", "a/node_modules/one", "a/b/Node_Modules/one", "a/b/x.cache/one",
                             "a/b/keep/one", "skipme/one", "skipme/inner/one", "c/one"})
        WriteFileSize(dir / file, 500, 'q');
    const auto run = [&](std::vector<std::string> folders) {
        ReferenceSearch s;
        s.request.Folders = std::move(folders);
        s.request.Walk.ExcludedNames = {"node_modules", "*.cache"};
        s.request.Walk.ExcludedFolders = {dir / "skipme"};
        s.Run();
        return s.Listed();
    };
    EXPECT_EQ(run({dir.path()}), (std::set<std::string>{dir / "a/one", dir / "a/b/keep/one", dir / "c/one"}));
    // Chosen itself, or below an excluded folder: searched, as asked.
    EXPECT_EQ(run({dir.path(), dir / "skipme/inner"}),
              (std::set<std::string>{dir / "a/one", dir / "a/b/keep/one", dir / "c/one",
                                     dir / "skipme/inner/one"}));
    EXPECT_EQ(run({dir / "a/node_modules", dir / "c"}),
              (std::set<std::string>{dir / "a/node_modules/one", dir / "c/one"}));
}
