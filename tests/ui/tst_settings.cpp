// The settings file, its INI class and private-profile layer, the folder list
// encoding, the settings location and the settings dialog.
#include "UiTestSupport.h"
#include "engine/DuplicateTypes.h"
#include "settings/FolderListEncoding.h"
#include "settings/PrivateProfile.h"
#include "settings/ProgramSettings.h"
#include "settings/SettingsLocation.h"
#include "settings/SettingsUnit.h"
#include "settings/UnicodeIniFiles.h"
#include "support/FaultySystemCalls.h"

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <fstream>
#include <sstream>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace quorvel;

namespace {

// Reads in binary mode so that CR, LF and byte-order marks come back byte for byte, which the
// exact layout comparisons below rely on.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Binary mode again, so the test controls every byte of a file: "\r\n", "\r" and UTF-16 files
// reach the reader unchanged. An existing file is truncated first.
void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// Joins the temporary folder, in its local file-name bytes, with a name that may itself hold a
// subfolder, such as "sub/Quorvel.ini", which is not created here.
std::string PathIn(const QTemporaryDir& dir, const char* name) {
    return QFile::encodeName(dir.path()).toStdString() + "/" + name;
}

// Gives 0 when stat fails. A changed inode after a write shows that a new file was renamed over
// the old one rather than rewritten in place.
ino_t InodeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// QDir::System is included so that a leftover temporary file of any kind shows up; the save tests
// expect exactly the settings file and nothing else.
QStringList FolderEntries(const QTemporaryDir& dir) {
    return QDir(dir.path()).entryList(QDir::Files | QDir::System);
}

// Every key changed from its default, folders in every shape a name can take.
TProgramSettings Unusual() {
    // Each field is set away from what a default TProgramSettings holds, so a round trip that
    // drops or swaps any key makes the comparison fail.
    TProgramSettings s;
    s.FileTypes = "*.jpg|*.png|照片*.*";
    s.Language = TLanguage::English;
    s.CompareMode = true;
    s.SkipZero = false;
    s.SkipSysFolders = false;
    s.SkipSysFiles = false;
    s.MinSizeEnable = true;
    s.MinSize = "1.5";
    s.MinSizeUnit = 0;
    s.MaxSizeEnable = true;
    s.MaxSize = "1234567890";
    s.MaxSizeUnit = 2;
    // Folder names cover the root, non-ASCII text, bytes that are not valid UTF-8, line-break
    // characters inside a name and an empty name. The round trip requires that the folder list
    // keeps them all, and keeps them apart.
    s.Directories = {"/",
                     "/home/用户/照片/",
                     std::string("/tmp/\xFF\xFE\x80名/"),
                     "/a\nb\rc\xE2\x80\xA8"
                     "d/",
                     "/emoji 😀/",
                     ""};
    // Both reference folders are also in Directories, as they would be in use.
    s.ReferenceFolders = {"/home/用户/照片/", std::string("/tmp/\xFF\xFE\x80名/")};
    s.ExcludedFolders = {"/home/用户/build/"};
    // The third name holds '|', the character that separates the masks in FileTypes, so it must
    // not be split in the exclusion list.
    s.ExcludedNames = {"node_modules", "*.cache", "照片|旧"};
    s.RememberChecksums = true;
    s.ChecksumCacheMiB = 64;
    return s;
}

} // namespace

// Each private slot runs as one Qt Test case. Most tests make their own QTemporaryDir, so each
// starts from an empty folder.
class TestSettings : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();

    // private-profile layer
    void profileKeepsWhatItDoesNotKnow();
    void profileReadRules();
    void profileReplacesAtomically();
    void profileRejectsLineBreaks();

    // INI class
    void getIntReadsOddTexts_data();
    void getIntReadsOddTexts();
    void numbersInGeneralFormat();
    void iniClassOperations();
    void getTextCutsAt2047Units();

    // folder list
    void folderListExactHex();
    void folderListReadsEveryForm();
    void folderListKeepsEveryByte();

    // settings file
    void defaultsWithoutFile();
    void roundTripOfEveryKey();
    void writtenFileLayout();
    void saveStateZeroRestoresNothing();
    void oddValuesInTheFile_data();
    void oddValuesInTheFile();
    void longFolderListIsReadWhole();
    void fileIsOpenedOnceForAllKeys();
    void otherEncodingsReadAndRewrittenWhole_data();
    void otherEncodingsReadAndRewrittenWhole();
    void sizeTextThatIsNoNumberSavesZero();
    void unwritableFolderRaises();
    void failedSaveLeavesTheFileWhole();
    void faultsInASaveLeaveTheFileWhole();
    void readOnlyFolderKeepsTheFile();
    void settingsLocation();

    // dialog
    void dialogLayoutAndCaptions();
    void dialogOkWritesCancelKeeps();
    void dialogChecksumCache();
    void exclusionOfTypedText_data();
    void exclusionOfTypedText();
    void exclusionListAddAndRemove();
    void exclusionListBrowseAddsAFolder();

  private:
    QTemporaryDir dir_;
};

void TestSettings::initTestCase() {
    QVERIFY(dir_.isValid());
    // Any formatting that goes through the default QLocale gives the same text on every machine.
    QLocale::setDefault(QLocale::c());
}

void TestSettings::profileKeepsWhatItDoesNotKnow() {
    QTemporaryDir dir;
    const std::string path = PathIn(dir, "keep.ini");
    // A hand-written file with comments, an unknown section, padded spacing and CR LF line ends.
    // The writer must leave every part it does not change untouched.
    WriteFile(path, "; written by hand\r\n"
                    "[Other]\r\n"
                    "Unknown=kept as it is\r\n"
                    "\r\n"
                    "[Main]\r\n"
                    "SaveState=1\r\n"
                    "; a note inside\r\n"
                    "Extra = value \r\n"
                    "\r\n"
                    "; about the last section\r\n"
                    "[Last]\r\n"
                    "x=1\r\n");
    // Success is 0; failures come back as errno values such as EINVAL, EFBIG or EISDIR, as the
    // later tests show.
    QCOMPARE(profile::WritePrivateProfileString("Main", "SaveState", "0", path), 0);
    // "main" finds "[Main]": section names match without regard to case, so no second Main section
    // is made.
    QCOMPARE(profile::WritePrivateProfileString("main", "NewKey", "new", path), 0);
    QCOMPARE(profile::WritePrivateProfileString("Added", "k", "v", path), 0);
    // Expected: the changed value replaces its own line. The new key goes after the section's last
    // key line, before the blank line and the comment that lead into "[Last]". The new section is
    // appended after one blank line, and every added line uses the file's CR LF.
    QCOMPARE(ReadFile(path), std::string("; written by hand\r\n"
                                         "[Other]\r\n"
                                         "Unknown=kept as it is\r\n"
                                         "\r\n"
                                         "[Main]\r\n"
                                         "SaveState=0\r\n"
                                         "; a note inside\r\n"
                                         "Extra = value \r\n"
                                         "NewKey=new\r\n"
                                         "\r\n"
                                         "; about the last section\r\n"
                                         "[Last]\r\n"
                                         "x=1\r\n"
                                         "\r\n"
                                         "[Added]\r\n"
                                         "k=v\r\n"));

    // Deleting a section removes its header, its keys and the blank line after them, so the file
    // then opens with the leading comment followed directly by "[Main]".
    QCOMPARE(profile::DeletePrivateProfileKey("Main", "Extra", path), 0);
    QCOMPARE(profile::DeletePrivateProfileSection("Other", path), 0);
    const std::string after = ReadFile(path);
    QVERIFY(after.find("Extra") == std::string::npos);
    QVERIFY(after.find("Unknown") == std::string::npos);
    // rfind at position 0 is a starts-with test.
    QVERIFY(after.rfind("; written by hand\r\n[Main]\r\nSaveState=0\r\n", 0) == 0);
}

void TestSettings::profileReadRules() {
    QTemporaryDir dir;
    const std::string path = PathIn(dir, "read.ini");
    // After the UTF-8 byte-order mark come a key before any section, a header with blanks inside
    // its brackets, padded keys and values, quoted values, an empty value, a repeated key and a
    // repeated section.
    WriteFile(path, "\xEF\xBB\xBFtop=outside\n[ Sec ]\n  Key  =  spaced value  \nQuoted=\"a b\"\nSingle='x'\n"
                    "Empty=\nKey=second\n[Sec]\nLater=ignored\n");
    // Every lookup passes "dflt", so a result of "dflt" shows that the key was not found.
    auto get = [&](const char* s, const char* k) {
        return profile::GetPrivateProfileString(s, k, "dflt", profile::ValueBufferChars, path);
    };
    // Section and key match without regard to case and with their blanks trimmed. The first "Key"
    // wins, so "second" is never returned.
    QCOMPARE(get("sec", "KEY"), std::string("spaced value"));
    // One pair of surrounding quotes, double or single, is removed from a value.
    QCOMPARE(get("Sec", "Quoted"), std::string("a b"));
    QCOMPARE(get("Sec", "Single"), std::string("x"));
    QCOMPARE(get("Sec", "Empty"), std::string());
    QCOMPARE(get("Sec", "Later"), std::string("dflt")); // only the first section of a name counts
    // "top" comes before any section header, so it belongs to none.
    QCOMPARE(get("Sec", "top"), std::string("dflt"));
    QCOMPARE(get("None", "Key"), std::string("dflt"));
    // Section names are listed trimmed and with repeats, but the line before the first header adds
    // none. Key names come from the first "Sec" only, in file order, with the repeated "Key"
    // listed twice.
    QCOMPARE(profile::GetPrivateProfileSectionNames(path), (std::vector<std::string>{"Sec", "Sec"}));
    QCOMPARE(profile::GetPrivateProfileKeyNames("SEC", path),
             (std::vector<std::string>{"Key", "Quoted", "Single", "Empty", "Key"}));

    // Set to -1 first, so the check below proves the call wrote 0 into it.
    int error = -1;
    QCOMPARE(profile::GetPrivateProfileString("a", "b", "d", 10, PathIn(dir, "missing.ini"), &error),
             std::string("d"));
    QCOMPARE(error, 0); // a missing file is no error
    // A folder given as the file path also yields the default, but it reports EISDIR instead of 0.
    QCOMPARE(profile::GetPrivateProfileString("a", "b", "d", 10, QFile::encodeName(dir.path()).toStdString(),
                                              &error),
             std::string("d"));
    QCOMPARE(error, EISDIR);

    // The mark stays, and the file's line ends with it.
    QCOMPARE(profile::WritePrivateProfileString("Sec", "Empty", "filled", path), 0);
    const std::string text = ReadFile(path);
    QVERIFY(text.rfind("\xEF\xBB\xBFtop=outside\n[ Sec ]\n", 0) == 0);
    QVERIFY(text.find("Empty=filled\nKey=second\n") != std::string::npos);
}

void TestSettings::profileReplacesAtomically() {
    QTemporaryDir dir;
    const std::string path = PathIn(dir, "atomic.ini");
    WriteFile(path, "[A]\nk=old\n");
    ::chmod(path.c_str(), 0640);
    const ino_t before = InodeOf(path);
    QCOMPARE(profile::WritePrivateProfileString("A", "k", "new", path), 0);
    QVERIFY(InodeOf(path) != before); // a new file renamed over the old, not rewritten in place
    struct stat st {};
    QCOMPARE(::stat(path.c_str(), &st), 0);
    QCOMPARE(st.st_mode & 07777, 0640u);
    QCOMPARE(FolderEntries(dir), QStringList{"atomic.ini"});

    // A write that fails half-way (here: the file size limit, as a full disk
    // would) leaves the old file whole and no temporary file behind.
    const std::string original = ReadFile(path);
    // With SIGXFSZ ignored, a write beyond RLIMIT_FSIZE fails with EFBIG instead of ending the
    // test process.
    auto* oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    // The limit is 64 bytes, so a 500-byte value cannot be written in full.
    small.rlim_cur = 64;
    ::setrlimit(RLIMIT_FSIZE, &small);
    const int error = profile::WritePrivateProfileString("A", "k", std::string(500, 'x'), path);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    QCOMPARE(error, EFBIG);
    QCOMPARE(ReadFile(path), original);
    QCOMPARE(FolderEntries(dir), QStringList{"atomic.ini"});

    // A link to the settings file stays a link.
    const std::string link = PathIn(dir, "link.ini");
    // The write goes through the link. The link must still be a link afterwards, and the file it
    // points to holds the new value.
    QCOMPARE(::symlink(path.c_str(), link.c_str()), 0);
    QCOMPARE(profile::WritePrivateProfileString("A", "k", "through link", link), 0);
    QVERIFY(QFileInfo(QString::fromStdString(link)).isSymLink());
    // A size of 0 reads the value without a length cap; the long-list test depends on the same
    // thing.
    QCOMPARE(profile::GetPrivateProfileString("A", "k", "", 0, path), std::string("through link"));

    // A file that exists but cannot be read is never overwritten.
    QCOMPARE(profile::WritePrivateProfileString("A", "k", "v", QFile::encodeName(dir.path()).toStdString()),
             EISDIR);
}

void TestSettings::profileRejectsLineBreaks() {
    QTemporaryDir dir;
    const std::string path = PathIn(dir, "inject.ini");
    // A line break in a value, a ']' in a section name and a '=' in a key would each change the
    // file's structure, so each is refused with EINVAL.
    QCOMPARE(profile::WritePrivateProfileString("A", "k", "x\n[Main]\nSaveState=0", path), EINVAL);
    QCOMPARE(profile::WritePrivateProfileString("A]", "k", "x", path), EINVAL);
    QCOMPARE(profile::WritePrivateProfileString("A", "k=", "x", path), EINVAL);
    // Every refusal happens before the file is created.
    QVERIFY(!QFile::exists(QString::fromStdString(path)));
    TIniFile ini(path);
    // The INI class reports the same refusal as an exception, not as a return value.
    QVERIFY_THROWS_EXCEPTION(EIniFileException, ini.PutText("A", "k", "two\nlines"));
}

void TestSettings::getIntReadsOddTexts_data() {
    QTest::addColumn<QString>("text");
    // 77 is the default passed to GetInt, so it marks a text that was not accepted.
    QTest::addColumn<int>("expected"); // 77 = the default came back
    QTest::newRow("decimal") << "12" << 12;
    QTest::newRow("negative") << "-1" << -1;
    QTest::newRow("plus") << "+3" << 3;
    QTest::newRow("0x1") << "0x1" << 1;
    QTest::newRow("0X1F") << "0X1F" << 31;
    QTest::newRow("dollar") << "$1" << 1;
    // Hex takes up to 32 bits as a bit pattern: $FFFFFFFF becomes -1.
    QTest::newRow("dollar all bits") << "$FFFFFFFF" << -1;
    // A sign may come before the '$', so "-$10" is -16.
    QTest::newRow("negative hex") << "-$10" << -16;
    QTest::newRow("0x alone") << "0x" << 77;
    QTest::newRow("dollar alone") << "$" << 77;
    QTest::newRow("yes") << "yes" << 77;
    QTest::newRow("empty") << "" << 77;
    // The whole text must be a number; a numeric prefix followed by letters is rejected.
    QTest::newRow("trailing letters") << "12a" << 77;
    QTest::newRow("fraction") << "1.0" << 77;
    QTest::newRow("max") << "2147483647" << 2147483647;
    QTest::newRow("min") << "-2147483648" << int(INT32_MIN);
    // Decimal does not wrap the way hex does: INT32_MAX + 1 falls back to the default.
    QTest::newRow("too big") << "2147483648" << 77;
    // Nine hex digits need 33 bits, so the default comes back.
    QTest::newRow("hex too big") << "$100000000" << 77;
}

void TestSettings::getIntReadsOddTexts() {
    QFETCH(QString, text);
    QFETCH(int, expected);
    QTemporaryDir dir;
    const std::string path = PathIn(dir, "int.ini");
    WriteFile(path, "[S]\nk=" + text.toStdString() + "\n");
    TIniFile ini(path);
    QCOMPARE(ini.GetInt("S", "k", 77), expected);
    // GetFlag is true for any accepted nonzero number. For a rejected text it returns its default,
    // true, which is again expected != 0 because expected is 77. "0x" thus gives true, and "-1"
    // gives true as well.
    QCOMPARE(ini.GetFlag("S", "k", true), expected != 0);
}

void TestSettings::numbersInGeneralFormat() {
    struct Case {
        double value;
        const char* dot;
    };
    // Plain notation runs from 0.0001 up to 15-digit integers; smaller or longer values switch to
    // an upper-case E with no '+' and no padded exponent. 0.1 + 0.2 prints as "0.3" because the
    // binary rounding noise is dropped.
    const Case cases[] = {{0, "0"},
                          {10, "10"},
                          {1.5, "1.5"},
                          {-2.25, "-2.25"},
                          {0.0001, "0.0001"},
                          {0.00001, "1E-5"},
                          {1e20, "1E20"},
                          {1.5e15, "1.5E15"},
                          {123456789012345, "123456789012345"},
                          {0.1 + 0.2, "0.3"},
                          {1234567890, "1234567890"}};
    for (const Case& c : cases) {
        QCOMPARE(NumberToText(c.value, "."), std::string(c.dot));
        double back = -1;
        QVERIFY2(TextToNumber(c.dot, ".", back), c.dot);
        // The text read back must equal what std::stod gives for it, so "0.3" comes back as 0.3
        // and not as the sum that produced it.
        QCOMPARE(back, std::stod(c.dot));
    }
    // The second argument is the decimal separator, used both ways: "1.5" is refused when the
    // separator is ','.
    QCOMPARE(NumberToText(1.5, ","), std::string("1,5"));
    double v = 0;
    QVERIFY(!TextToNumber("1.5", ",", v));
    QVERIFY(TextToNumber("1,5", ",", v) && v == 1.5);
    // Blanks around the text and an exponent are accepted: " 2e3 " reads as 2000.
    QVERIFY(TextToNumber(" 2e3 ", ".", v) && v == 2000);
    // An incomplete exponent, a repeated separator or sign, and a thousands gap are each refused.
    for (const char* bad : {"", ".", "abc", "1.2.3", "1e", "--1", "1 000"})
        QVERIFY2(!TextToNumber(bad, ".", v), bad);
}

// The same operations on both INI classes: one writing each key through,
// one keeping a copy until UpdateFile.
static void ExerciseIniClass(TCustomIniFile& ini) {
    // Each typed write is then read back through the matching getter. This shows that every pair
    // agrees on a single text form in the file.
    ini.PutText("S", "text", "héllo");
    ini.PutInt("S", "int", -42);
    ini.PutFlag("S", "flag", true);
    ini.PutNumber("S", "number", 2.5);
    const QDate date(2024, 2, 29);
    const QTime time(13, 5, 9);
    ini.PutDate("S", "date", date);
    ini.PutTime("S", "time", time);
    ini.PutDateTime("S", "when", QDateTime(date, time));
    QCOMPARE(ini.GetText("S", "text", ""), std::string("héllo"));
    QCOMPARE(ini.GetInt("S", "int", 0), -42);
    QVERIFY(ini.GetFlag("S", "flag", false));
    QCOMPARE(ini.GetNumber("S", "number", 0), 2.5);
    QCOMPARE(ini.GetNumber("S", "missing", 7.5), 7.5);
    QCOMPARE(ini.GetDate("S", "date", QDate()), date);
    QCOMPARE(ini.GetTime("S", "time", QTime()), time);
    QCOMPARE(ini.GetDateTime("S", "when", QDateTime()), QDateTime(date, time));
    // A value that does not parse as a date gives the default date.
    QCOMPARE(ini.GetDate("S", "text", QDate(2000, 1, 1)), QDate(2000, 1, 1));

    // Bytes: written from the stream's position, read in at the position.
    TMemoryStream out;
    // Position 1 skips the first byte, so only the last three bytes are written, as upper-case hex
    // "02ABFF".
    out.Memory = std::string("\x01\x02\xAB\xFF", 4);
    out.Position = 1;
    ini.PutBytes("S", "bytes", out);
    QCOMPARE(ini.GetText("S", "bytes", ""), std::string("02ABFF"));
    TMemoryStream in;
    in.Memory = "xyz";
    in.Position = 1;
    // Reading starts at the stream's Position of 1, and Position stays 1 after the call.
    QCOMPARE(ini.GetBytes("S", "bytes", in), int64_t{5});
    QCOMPARE(in.Position, size_t{1});
    QCOMPARE(in.Memory, std::string("x\x02\xAB\xFF\0\0", 6)); // grown by 3, decoded over "yz"
    TMemoryStream untouched;
    // A missing key returns 0 and leaves the stream empty.
    QCOMPARE(ini.GetBytes("S", "missing", untouched), int64_t{0});
    QCOMPARE(untouched.Size(), size_t{0});

    // Get outside the list, at index 1 or -1, returns an empty string instead of failing.
    TWideStrings list;
    ini.ListSections(list);
    QCOMPARE(list.Count(), 1);
    QCOMPARE(list.Get(0), std::string("S"));
    QCOMPARE(list.Get(1), std::string());
    QCOMPARE(list.Get(-1), std::string());
    ini.ListKeys("S", list);
    // The eight keys written above: text, int, flag, number, date, time, when and bytes.
    QCOMPARE(list.Count(), 8);
    QCOMPARE(list.Get(0), std::string("text"));
    ini.ListKeyValues("S", list);
    // ListKeyValues gives whole "key=value" lines in file order.
    QCOMPARE(list.Get(1), std::string("int=-42"));
    ini.DropKey("S", "int");
    // Dropping a key that does not exist is a no-op and does not throw.
    ini.DropKey("S", "never there");
    QCOMPARE(ini.GetInt("S", "int", 5), 5);
    ini.PutText("T", "k", "v");
    // Dropping S removes all eight of its keys, and T alone remains.
    ini.DropSection("S");
    ini.ListSections(list);
    QCOMPARE(list.Count(), 1);
    QCOMPARE(list.Get(0), std::string("T"));
    ini.Flush();
}

void TestSettings::iniClassOperations() {
    QTemporaryDir dir;
    const std::string path = PathIn(dir, "class.ini");
    {
        TIniFile ini(path);
        // Nothing reaches the disk until the first write.
        QVERIFY(!QFile::exists(QString::fromStdString(path))); // construction touches nothing
        ExerciseIniClass(ini);
        // A failed QCOMPARE inside the helper returns only from the helper, so the test has to
        // stop here itself.
        if (QTest::currentTestFailed()) return;
    }
    // The file built through the write-through class is the reference. The buffered class must
    // produce exactly the same bytes.
    const std::string throughWrites = ReadFile(path);
    QVERIFY(QFile::remove(QString::fromStdString(path)));
    {
        TBufferedIniFile ini(path);
        ExerciseIniClass(ini);
        if (QTest::currentTestFailed()) return;
        // The buffered class keeps every change in memory; the file exists only after UpdateFile.
        QVERIFY(!QFile::exists(QString::fromStdString(path))); // nothing written before UpdateFile
        ini.UpdateFile();
    }
    QCOMPARE(ReadFile(path), throughWrites);

    // A buffered object never overwrites a file it could not read.
    TBufferedIniFile unreadable(QFile::encodeName(dir.path()).toStdString());
    unreadable.PutText("A", "k", "v");
    QVERIFY_THROWS_EXCEPTION(EIniFileException, unreadable.UpdateFile());
}

void TestSettings::getTextCutsAt2047Units() {
    QTemporaryDir dir;
    const std::string path = PathIn(dir, "long.ini");
    std::string cjk;
    std::string astral;
    for (int i = 0; i < 3000; ++i)
        cjk += "字";
    for (int i = 0; i < 1500; ++i)
        astral += "😀";
    // Values longer than 2047 UTF-16 units: 3000 ASCII letters, 3000 CJK characters of one unit
    // each, and 1500 characters of two units each. One more value is exactly 2047 long.
    WriteFile(path, "[Masks]\nFileTypes=" + std::string(3000, 'a') + "\n[S]\ncjk=" + cjk +
                        "\nastral=" + astral + "\nexact=" + std::string(2047, 'b') + "\n");
    TIniFile ini(path);
    QCOMPARE(ini.GetText("Masks", "FileTypes", ""), std::string(2047, 'a'));
    QCOMPARE(TBufferedIniFile(path).GetText("Masks", "FileTypes", ""), std::string(2047, 'a'));
    // Each CJK character is one UTF-16 unit, so exactly 2047 of them remain.
    QCOMPARE(QString::fromStdString(ini.GetText("S", "cjk", "")).size(), 2047);
    // A character of two UTF-16 units is never split: 1023 of them fit.
    QCOMPARE(QString::fromStdString(ini.GetText("S", "astral", "")).size(), 2046);
    // A value of exactly 2047 units is not cut.
    QCOMPARE(ini.GetText("S", "exact", ""), std::string(2047, 'b'));
    TProgramSettings s;
    // The settings reader goes through the same capped read for FileTypes.
    QVERIFY(ReadProgramSettings(path, s));
    QCOMPARE(s.FileTypes, std::string(2047, 'a'));
}

void TestSettings::folderListExactHex() {
    // Layout: "FFFE" for the byte-order mark, then each UTF-16 unit as four upper-case hex digits,
    // low byte first, with CR LF after every folder.
    QCOMPARE(EncodeFolderList({"/"}), std::string("FFFE2F000D000A00"));
    // An empty list is the mark alone.
    QCOMPARE(EncodeFolderList({}), std::string("FFFE"));
    // "/é/" then "/字/": U+00E9 and U+5B57 as little-endian units.
    QCOMPARE(EncodeFolderList({"/é/", "/字/"}), std::string("FFFE2F00E9002F000D000A00"
                                                            "2F00575B2F000D000A00"));
    // A character outside the basic plane is written as its two surrogate units.
    QCOMPARE(EncodeFolderList({"/😀"}), std::string("FFFE2F003DD800DE0D000A00"));
    QCOMPARE(DecodeFolderList("FFFE2F000D000A00"), std::vector<std::string>{"/"});
    QVERIFY(DecodeFolderList("FFFE").empty());
    // An empty string decodes to an empty list; so does the mark with nothing after it.
    QVERIFY(DecodeFolderList("").empty());
}

void TestSettings::folderListReadsEveryForm() {
    using List = std::vector<std::string>;
    QCOMPARE(DecodeFolderList("fffe2f0061000d000a00"), List{"/a"});          // lower case digits
    QCOMPARE(DecodeFolderList("FEFF002F0061000D000A"), List{"/a"});          // big endian
    QCOMPARE(DecodeFolderList("FFFE2F0061000D002F0062000A002F006300282000"), // CR, LF, U+2028
             (List{"/a", "/b", "/c"}));
    // A trailing line break ends the last folder without adding an entry, but a second break adds
    // an empty one.
    QCOMPARE(DecodeFolderList("FFFE2F0061000D000A000D000A00"), (List{"/a", ""})); // final break adds nothing
    QCOMPARE(DecodeFolderList("FFFE2F006100"), List{"/a"});                       // no final break
    // FolderListFromBytes takes raw text instead of hex. A UTF-8 mark is skipped, and CR LF, LF
    // and the U+2028 separator each end a folder.
    QCOMPARE(FolderListFromBytes("\xEF\xBB\xBF/x/\r\n/y\xE2\x80\xA8/z\n"), (List{"/x/", "/y", "/z"}));
    // Without a mark the bytes are taken as native file-name bytes, so a byte that is not valid
    // UTF-8 stays as it is, and a lone CR still splits.
    QCOMPARE(FolderListFromBytes("/raw\xFF/\r/b"), (List{"/raw\xFF/", "/b"})); // no mark: native bytes
    // Decoding stops at the first pair that is not hex and keeps the folders complete before it.
    QCOMPARE(DecodeFolderList("FFFE2F0061000D000A00ZZ2F00"), List{"/a"});      // stops at a bad pair
}

void TestSettings::folderListKeepsEveryByte() {
    std::string everyByte;
    // Every byte value from 1 to 255 in one name; byte 0 is left out.
    for (int b = 1; b < 256; ++b)
        everyByte += static_cast<char>(b);
    // Also byte sequences that are not valid UTF-8, a name ending in CR LF, a name with a
    // separator inside, and a name that stops in the middle of a character. All of them must
    // survive the hex round trip.
    const std::vector<std::string> folders = {everyByte, std::string("\xED\xA0\x80\xC0\xAF\xF5", 6), "/a\r\n",
                                              "x\xE2\x80\xA8y", std::string("\xF0\x9F\x98", 3)};
    const std::string hex = EncodeFolderList(folders);
    QCOMPARE(DecodeFolderList(hex), folders);
    for (const std::string& f : folders)
        QCOMPARE(Utf16ToNative(NativeToUtf16(f)), f);
    // Valid names become plain UTF-16, as any reader of the format expects.
    QCOMPARE(QString::fromStdU16String(NativeToUtf16("/home/用户/😀")), QString::fromUtf8("/home/用户/😀"));
}

void TestSettings::defaultsWithoutFile() {
    QTemporaryDir dir;
    TProgramSettings s;
    // Without a file the reader returns false and leaves the defaults as they are.
    QVERIFY(!ReadProgramSettings(PathIn(dir, "Quorvel.ini"), s));
    QCOMPARE(s, TProgramSettings{});
    QCOMPARE(s.FileTypes, std::string("*.*"));
    QVERIFY(!s.CompareMode && s.SaveProgramState && s.SkipZero && s.SkipSysFolders && s.SkipSysFiles);
    QVERIFY(!s.MinSizeEnable && !s.MaxSizeEnable);
    QCOMPARE(s.MinSize, std::string("0"));
    QCOMPARE(s.MaxSizeUnit, 1);
    QVERIFY(s.Directories.empty());
    // A folder of that name is no settings file.
    QVERIFY(QDir(dir.path()).mkdir("Quorvel.ini"));
    s.FileTypes = "kept";
    QVERIFY(!ReadProgramSettings(PathIn(dir, "Quorvel.ini"), s));
    QCOMPARE(s.FileTypes, std::string("kept"));
}

void TestSettings::roundTripOfEveryKey() {
    QTemporaryDir dir;
    // The "sub" folder does not exist yet. WriteProgramSettings has to create it on the first
    // save.
    const std::string path = PathIn(dir, "sub/Quorvel.ini"); // the folder is made on the first save
    const TProgramSettings written = Unusual();
    WriteProgramSettings(path, written, QLocale::c());
    TProgramSettings read;
    // 2 differs from the written 0, so only a read that sets the field can pass.
    read.MinSizeUnit = 2; // a read must set what was stored, not keep this
    QVERIFY(ReadProgramSettings(path, read, QLocale::c()));
    QCOMPARE(read, written);

    // Flipping every value back round trips too.
    TProgramSettings plain;
    plain.Directories = {"/"};
    WriteProgramSettings(path, plain, QLocale::c());
    QVERIFY(ReadProgramSettings(path, read, QLocale::c()));
    QCOMPARE(read, plain);
    // For one root folder the stored key is exactly the mark, '/', and CR LF.
    QCOMPARE(profile::GetPrivateProfileString("Directories", "Lines", "", 0, path),
             std::string("FFFE2F000D000A00"));
    plain.Directories.clear();
    WriteProgramSettings(path, plain, QLocale::c());
    QCOMPARE(profile::GetPrivateProfileString("Directories", "Lines", "", 0, path), std::string("FFFE"));
    // A stale entry set beforehand must be replaced by the empty stored list, not kept.
    read.Directories = {"stale"};
    QVERIFY(ReadProgramSettings(path, read, QLocale::c()));
    QVERIFY(read.Directories.empty());

    // The reference and exclusion lists came later: an older file without
    // them reads as empty lists, and a newer file keeps the folder list's
    // key exactly as an older build reads it.
    const TProgramSettings unusual = Unusual();
    WriteProgramSettings(path, unusual, QLocale::c());
    QCOMPARE(profile::GetPrivateProfileString("Directories", "Lines", "", 0, path),
             EncodeFolderList(unusual.Directories));
    // The Unusual settings carry reference folders, so the key is written.
    QVERIFY(!profile::GetPrivateProfileString("Directories", "Reference", "", 0, path).empty());
    // Removing the newer keys makes the file look like one saved before they existed.
    QCOMPARE(profile::DeletePrivateProfileKey("Directories", "Reference", path), 0);
    QCOMPARE(profile::DeletePrivateProfileSection("Exclusions", path), 0);
    QVERIFY(ReadProgramSettings(path, read, QLocale::c()));
    QCOMPARE(read.Directories, unusual.Directories);
    QVERIFY(read.ReferenceFolders.empty() && read.ExcludedFolders.empty() && read.ExcludedNames.empty());

    // The locale's separator is used both ways.
    TProgramSettings german;
    german.MinSize = "2,75";
    const QLocale de(QLocale::German, QLocale::Germany);
    // With the German locale the size keeps its comma when written and is read back with it.
    WriteProgramSettings(path, german, de);
    QCOMPARE(profile::GetPrivateProfileString("FileSize Options", "MinSize", "", 0, path),
             std::string("2,75"));
    QVERIFY(ReadProgramSettings(path, read, de));
    QCOMPARE(read.MinSize, std::string("2,75"));
}

void TestSettings::writtenFileLayout() {
    QTemporaryDir dir;
    const std::string path = PathIn(dir, "Quorvel.ini");
    TProgramSettings s;
    s.Directories = {"/"};
    WriteProgramSettings(path, s, QLocale::c());
    // For default settings with one folder, the expected text has exactly these sections in this
    // order. Each key is on its own LF-ended line, with a blank line between sections and none
    // after the last.
    QCOMPARE(ReadFile(path), std::string("[Main]\nSaveState=1\nLanguage=1\n\n"
                                         "[Masks]\nFileTypes=*.*\n\n"
                                         "[Compare Mode]\nCompareMode=0\n\n"
                                         "[Exclude Files]\nSkipZero=1\nSkipSysFolders=1\nSkipSysFiles=1\n\n"
                                         "[FileSize Options]\nMinSizeEnable=0\nMinSize=0\nMinSizeUnit=1\n"
                                         "MaxSizeEnable=0\nMaxSize=0\nMaxSizeUnit=1\n\n"
                                         "[Directories]\nLines=FFFE2F000D000A00\n"));
}

void TestSettings::saveStateZeroRestoresNothing() {
    QTemporaryDir dir;
    const std::string path = PathIn(dir, "Quorvel.ini");
    TProgramSettings everything = Unusual();
    WriteProgramSettings(path, everything, QLocale::c());
    const std::string full = ReadFile(path);

    // Closing with the switch off changes only the "SaveState" line.
    everything.SaveProgramState = false;
    everything.FileTypes = "changed";
    everything.Directories = {"/changed/"};
    WriteProgramSettings(path, everything, QLocale::c());
    std::string expected = full;
    // With SaveState off, the save rewrites only that line, even though FileTypes and Directories
    // changed in memory. "SaveState=1" is 11 characters, so it is replaced by "SaveState=0" of the
    // same length.
    expected.replace(expected.find("SaveState=1"), 11, "SaveState=0");
    QCOMPARE(ReadFile(path), expected);

    // The next start restores nothing but the switch itself and the language
    // of the captions.
    TProgramSettings start;
    QVERIFY(ReadProgramSettings(path, start, QLocale::c()));
    TProgramSettings wanted;
    wanted.SaveProgramState = false;
    wanted.Language = TLanguage::English;
    // Everything else reads back as defaults, although the file still holds the Unusual values.
    QCOMPARE(start, wanted);
}

void TestSettings::oddValuesInTheFile_data() {
    // A row ending in ";de" makes the test read with the German locale. The line is only a comment
    // in the file.
    QTest::addColumn<QString>("lines"); // section and key lines added to a file
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("expected");
    // A SaveState that is not a number counts as its default, on, so the other sections are still
    // read.
    QTest::newRow("SaveState yes") << "[Main]\nSaveState=yes\n[Masks]\nFileTypes=x"
                                   << "FileTypes"
                                   << "x";
    QTest::newRow("SaveState empty") << "[Main]\nSaveState=\n[Masks]\nFileTypes=x"
                                     << "FileTypes"
                                     << "x";
    QTest::newRow("CompareMode 0x1") << "[Compare Mode]\nCompareMode=0x1"
                                     << "CompareMode"
                                     << "1";
    QTest::newRow("CompareMode $1") << "[Compare Mode]\nCompareMode=$1"
                                    << "CompareMode"
                                    << "1";
    // Only 1 turns the mode on; 2 and -1 read as off.
    QTest::newRow("CompareMode 2") << "[Compare Mode]\nCompareMode=2"
                                   << "CompareMode"
                                   << "0";
    QTest::newRow("CompareMode -1") << "[Compare Mode]\nCompareMode=-1"
                                    << "CompareMode"
                                    << "0";
    // A unit outside 0 to 2 falls back to the default of 1.
    QTest::newRow("MinSizeUnit 5") << "[FileSize Options]\nMinSizeUnit=5"
                                   << "MinSizeUnit"
                                   << "1";
    QTest::newRow("MinSizeUnit -1") << "[FileSize Options]\nMinSizeUnit=-1"
                                    << "MinSizeUnit"
                                    << "1";
    QTest::newRow("MinSizeUnit 0") << "[FileSize Options]\nMinSizeUnit=0"
                                   << "MinSizeUnit"
                                   << "0";
    QTest::newRow("MaxSizeUnit 0x2") << "[FileSize Options]\nMaxSizeUnit=0x2"
                                     << "MaxSizeUnit"
                                     << "2";
    QTest::newRow("MinSize 1.5 dot") << "[FileSize Options]\nMinSize=1.5"
                                     << "MinSize"
                                     << "1.5";
    // Under the German locale a dot is no separator, so "1.5" is not a number and reads as "0".
    QTest::newRow("MinSize 1.5 comma") << "[FileSize Options]\nMinSize=1.5\n;de"
                                       << "MinSize"
                                       << "0";
    // A value that parses is stored in the reader's own number form: "1,50" comes back as "1,5".
    QTest::newRow("MinSize 1,50 comma") << "[FileSize Options]\nMinSize=1,50\n;de"
                                        << "MinSize"
                                        << "1,5";
    QTest::newRow("MinSize junk") << "[FileSize Options]\nMinSize=ten"
                                  << "MinSize"
                                  << "0";
    // An empty FileTypes stays empty, while a missing key gives the default "*.*".
    QTest::newRow("FileTypes empty") << "[Masks]\nFileTypes="
                                     << "FileTypes"
                                     << "";
    QTest::newRow("FileTypes missing") << "[Masks]\nOther=1"
                                       << "FileTypes"
                                       << "*.*";
    QTest::newRow("SkipZero 0") << "[Exclude Files]\nSkipZero=0"
                                << "SkipZero"
                                << "0";
    // A SkipZero that is not a number reads as its default, on.
    QTest::newRow("SkipZero junk") << "[Exclude Files]\nSkipZero=no"
                                   << "SkipZero"
                                   << "1";
    // A missing key or undecodable hex clears the list that was set beforehand.
    QTest::newRow("Lines missing") << "[Directories]\nOther=1"
                                   << "Directories"
                                   << "0";
    QTest::newRow("Lines lower case") << "[Directories]\nLines=fffe2f000d000a00"
                                      << "Directories"
                                      << "1";
    QTest::newRow("Lines no hex") << "[Directories]\nLines=ZZZZ"
                                  << "Directories"
                                  << "0";
    // Two folders are encoded here. The first is the NUL name the row refers to, and only the
    // other is kept.
    QTest::newRow("Lines NUL folder") << "[Directories]\nLines=FFFE00000D000A002F000D000A00"
                                      << "Directories"
                                      << "1";
}

void TestSettings::oddValuesInTheFile() {
    QFETCH(QString, lines);
    QFETCH(QString, field);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    const std::string path = PathIn(dir, "Quorvel.ini");
    WriteFile(path, lines.toStdString() + "\n");
    const QLocale locale = lines.endsWith(";de") ? QLocale(QLocale::German, QLocale::Germany) : QLocale::c();
    TProgramSettings s;
    // Values set before the read. The rows show that keys missing or invalid in the file get
    // defaults and do not keep these.
    s.Directories = {"/before/"};
    s.FileTypes = "before";
    QVERIFY(ReadProgramSettings(path, s, locale));
    QString actual;
    if (field == "FileTypes")
        actual = QString::fromStdString(s.FileTypes);
    else if (field == "CompareMode")
        actual = QString::number(s.CompareMode);
    else if (field == "MinSizeUnit")
        actual = QString::number(s.MinSizeUnit);
    else if (field == "MaxSizeUnit")
        actual = QString::number(s.MaxSizeUnit);
    else if (field == "MinSize")
        actual = QString::fromStdString(s.MinSize);
    else if (field == "SkipZero")
        actual = QString::number(s.SkipZero);
    else if (field == "Directories")
        actual = QString::number(s.Directories.size());
    QCOMPARE(actual, expected);
}

void TestSettings::longFolderListIsReadWhole() {
    QTemporaryDir dir;
    const std::string path = PathIn(dir, "Quorvel.ini");
    TProgramSettings s;
    // 120 folders of 41 to 44 characters each. With CR LF that is 5410 units, or 21640 hex digits
    // after the mark, far beyond the 2047-unit cap on a plain text read.
    for (int i = 0; i < 120; ++i)
        s.Directories.push_back("/srv/photos/archive/" + std::to_string(i) + "/照片/long folder name/");
    WriteProgramSettings(path, s, QLocale::c());
    const std::string stored = profile::GetPrivateProfileString("Directories", "Lines", "", 0, path);
    QVERIFY(stored.size() > 20000);
    TProgramSettings read;
    // The settings reader gets the whole value, not a capped one.
    QVERIFY(ReadProgramSettings(path, read, QLocale::c()));
    QCOMPARE(read.Directories, s.Directories);
    // The plain text read still stops at 2047 characters.
    QCOMPARE(TIniFile(path).GetText("Directories", "Lines", "").size(), size_t{2047});
}

void TestSettings::fileIsOpenedOnceForAllKeys() {
    QTemporaryDir dir;
    const std::string path = PathIn(dir, "Quorvel.ini");
    WriteProgramSettings(path, Unusual(), QLocale::c());
    // Non-blocking, so the read loop below ends once the queued events are used up.
    const int watcher = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watcher < 0) QSKIP("inotify is not available here");
    // Closes are watched too: the kernel merges an event into an identical
    // unread one before it, so opens alone would count as one.
    QVERIFY(::inotify_add_watch(watcher, path.c_str(), IN_OPEN | IN_CLOSE_NOWRITE) >= 0);
    TProgramSettings read;
    QVERIFY(ReadProgramSettings(path, read, QLocale::c()));
    QCOMPARE(read, Unusual());
    int opens = 0;
    alignas(inotify_event) char buffer[4096];
    // Each read returns whole events. Each event is a header followed by len bytes of name, and
    // only the IN_OPEN ones are counted.
    for (ssize_t n; (n = ::read(watcher, buffer, sizeof buffer)) > 0;)
        for (char* p = buffer; p < buffer + n;
             p += sizeof(inotify_event) + reinterpret_cast<inotify_event*>(p)->len)
            opens += (reinterpret_cast<inotify_event*>(p)->mask & IN_OPEN) != 0;
    ::close(watcher);
    // Every key of the file is read with a single open.
    QCOMPARE(opens, 1);
}

// A copy brought from another system: UTF-16 with a byte-order mark, or old
// Mac line ends. Every key is read, and a save writes the whole file as UTF-8
// with every other section and comment kept.
void TestSettings::otherEncodingsReadAndRewrittenWhole_data() {
    // '|' stands for the line end that each row substitutes; the folder list is "/srv/".
    const QString text = "; from another system|[Main]|SaveState=1|[Other]|Keep=ü 照片|"
                         "[Masks]|FileTypes=*.jpg|[Compare Mode]|CompareMode=1|"
                         "[Directories]|Lines=FFFE2F007300720076002F000D000A00|";
    // Builds UTF-16 by hand, with the matching byte-order mark and each unit in the chosen byte
    // order.
    const auto utf16 = [](const QString& t, bool bigEndian) {
        QByteArray bytes = bigEndian ? QByteArray("\xFE\xFF", 2) : QByteArray("\xFF\xFE", 2);
        for (const QChar c : t) {
            const char hi = static_cast<char>(c.unicode() >> 8), lo = static_cast<char>(c.unicode() & 0xFF);
            bytes.append(bigEndian ? hi : lo).append(bigEndian ? lo : hi);
        }
        return bytes;
    };
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("eol"); // of the rewritten file
    QTest::newRow("UTF-16LE, CR LF") << utf16(QString(text).replace('|', "\r\n"), false) << "\r\n";
    QTest::newRow("UTF-16BE, LF") << utf16(QString(text).replace('|', "\n"), true) << "\n";
    // A file with CR-only line ends is rewritten with LF. Each UTF-16 file keeps its own line ends
    // but becomes UTF-8.
    QTest::newRow("UTF-8, CR only") << QString(text).replace('|', "\r").toUtf8() << "\n";
}

void TestSettings::otherEncodingsReadAndRewrittenWhole() {
    QFETCH(QByteArray, file);
    QFETCH(QString, eol);
    QTemporaryDir dir;
    const std::string path = PathIn(dir, "Quorvel.ini");
    WriteFile(path, file.toStdString());
    TProgramSettings s;
    QVERIFY(ReadProgramSettings(path, s, QLocale::c()));
    QCOMPARE(s.FileTypes, std::string("*.jpg"));
    QVERIFY(s.CompareMode);
    QCOMPARE(s.Directories, std::vector<std::string>{"/srv/"});

    s.FileTypes = "*.png";
    WriteProgramSettings(path, s, QLocale::c());
    // The missing Language key goes after SaveState inside Main. The unknown section and its
    // non-ASCII value stay, and the missing sections are appended after Directories in the fixed
    // order, each after a blank line.
    QString expected = "; from another system|[Main]|SaveState=1|Language=1|[Other]|Keep=ü 照片|"
                       "[Masks]|FileTypes=*.png|[Compare Mode]|CompareMode=1|"
                       "[Directories]|Lines=FFFE2F007300720076002F000D000A00||"
                       "[Exclude Files]|SkipZero=1|SkipSysFolders=1|SkipSysFiles=1||"
                       "[FileSize Options]|MinSizeEnable=0|MinSize=0|MinSizeUnit=1|"
                       "MaxSizeEnable=0|MaxSize=0|MaxSizeUnit=1|";
    QCOMPARE(QString::fromStdString(ReadFile(path)), expected.replace('|', eol));
}

void TestSettings::sizeTextThatIsNoNumberSavesZero() {
    QTemporaryDir dir;
    const std::string path = PathIn(dir, "Quorvel.ini");
    TProgramSettings s;
    // An empty text and a text with two dots are both stored as "0", and an empty folder list as
    // the mark alone.
    s.MinSize = "";
    s.MaxSize = "1.2.";
    WriteProgramSettings(path, s, QLocale::c());
    QCOMPARE(profile::GetPrivateProfileString("FileSize Options", "MinSize", "?", 0, path), std::string("0"));
    QCOMPARE(profile::GetPrivateProfileString("FileSize Options", "MaxSize", "?", 0, path), std::string("0"));
    QCOMPARE(profile::GetPrivateProfileString("Directories", "Lines", "?", 0, path), std::string("FFFE"));
}

void TestSettings::unwritableFolderRaises() {
    QTemporaryDir dir;
    // A folder that is a regular file stops every write, also for root.
    WriteFile(PathIn(dir, "plainfile"), "x");
    const std::string path = PathIn(dir, "plainfile/Quorvel.ini");
    try {
        WriteProgramSettings(path, TProgramSettings{});
        QFAIL("no exception");
    } catch (const EIniFileException& e) {
        // The message names the full path, and ErrorCode carries the errno.
        QCOMPARE(std::string(e.what()), "Unable to write to " + path);
        QCOMPARE(e.ErrorCode(), ENOTDIR);
    }
}

void TestSettings::failedSaveLeavesTheFileWhole() {
    // A save that fails half-way (the file size limit standing in for a full
    // disk) leaves the previous settings exactly as they were.
    QTemporaryDir dir;
    const std::string path = PathIn(dir, "Quorvel.ini");
    WriteProgramSettings(path, TProgramSettings{}, QLocale::c());
    const std::string before = ReadFile(path);
    TProgramSettings big = Unusual();
    // Fifty long folders make the new file far larger than the old one.
    big.Directories.assign(50, "/a long folder name that makes the file grow past the limit/");
    auto* oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    // The limit lets the old size through with 100 bytes to spare, so writing the larger file
    // fails partway.
    small.rlim_cur = static_cast<rlim_t>(before.size() + 100);
    ::setrlimit(RLIMIT_FSIZE, &small);
    bool raised = false;
    try {
        WriteProgramSettings(path, big, QLocale::c());
    } catch (const EIniFileException& e) {
        raised = std::string(e.what()) == "Unable to write to " + path;
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    QVERIFY(raised);
    QCOMPARE(ReadFile(path), before);
    QCOMPARE(FolderEntries(dir), QStringList{"Quorvel.ini"});
}

// Every step of a save failing as a full or failing disk would make it fail,
// through the system-call seam: the settings stay exactly as they were and
// no temporary file is left, whether the file system names unnamed files or not.
void TestSettings::faultsInASaveLeaveTheFileWhole() {
    using platform::Fault;
    using platform::SystemCall;
    // Each Fault names a system call and the errno it returns.
    const struct {
        const char* what;
        Fault fault;
    } cases[] = {
        {"disk full while writing", Fault(SystemCall::Write, ENOSPC)},
        {"flush fails", Fault(SystemCall::Sync, EIO)},
        {"the new file cannot replace the old", Fault(SystemCall::Rename, EIO)},
        {"no unnamed files, and no room for a named one", Fault(SystemCall::Open, ENOSPC, 1, 0)},
    };
    for (const auto& c : cases) {
        QTemporaryDir dir;
        const std::string path = PathIn(dir, "Quorvel.ini");
        WriteProgramSettings(path, TProgramSettings{}, QLocale::c());
        const std::string before = ReadFile(path);
        // The faults apply only while the ScopedSystemCalls object below is alive.
        platform::FaultySystemCalls calls({c.fault});
        bool raised = false;
        {
            platform::ScopedSystemCalls scope(calls);
            try {
                WriteProgramSettings(path, Unusual(), QLocale::c());
            } catch (const EIniFileException&) {
                raised = true;
            }
        }
        // Struck counts the faults delivered, so a case passes only if its fault was actually
        // reached.
        QVERIFY2(raised && calls.Struck() > 0, c.what);
        QVERIFY2(ReadFile(path) == before, c.what);
        QVERIFY2(FolderEntries(dir) == QStringList{"Quorvel.ini"}, c.what);
    }

    // An unnamed file that cannot be named (no /proc) is written again with a name.
    QTemporaryDir dir;
    const std::string path = PathIn(dir, "Quorvel.ini");
    // The link step fails once. The save must still succeed with a named file, without leaving
    // that file behind as a second entry.
    platform::FaultySystemCalls calls({Fault(SystemCall::Link, EIO)});
    {
        platform::ScopedSystemCalls scope(calls);
        WriteProgramSettings(path, Unusual(), QLocale::c());
    }
    QCOMPARE(calls.Struck(), 1);
    TProgramSettings read;
    QVERIFY(ReadProgramSettings(path, read, QLocale::c()));
    QCOMPARE(read, Unusual());
    QCOMPARE(FolderEntries(dir), QStringList{"Quorvel.ini"});
}

void TestSettings::readOnlyFolderKeepsTheFile() {
    // A folder that refuses new files (read-only to this user, or on a
    // read-only mount), root or not.
    QTemporaryDir dir;
    // The first save, made without faults, creates the "ro" folder and the file.
    const std::string roPath = PathIn(dir, "ro/Quorvel.ini");
    WriteProgramSettings(roPath, TProgramSettings{});
    const std::string before = ReadFile(roPath);
    TProgramSettings changed;
    changed.SaveProgramState = false;
    for (const int refusal : {EACCES, EROFS}) {
        // Only opens of paths under "/ro/" are refused. The refusal is tried once as missing
        // permission and once as a read-only mount.
        platform::FaultySystemCalls calls(
            {platform::Fault(platform::SystemCall::Open, refusal, 1, 0, platform::PathContains("/ro/"))});
        platform::ScopedSystemCalls scope(calls);
        try {
            WriteProgramSettings(roPath, changed);
            QFAIL("no exception");
        } catch (const EIniFileException& e) {
            QCOMPARE(std::string(e.what()), "Unable to write to " + roPath);
        }
        QVERIFY(calls.Struck() >= 1);
    }
    QCOMPARE(ReadFile(roPath), before);
}

void TestSettings::settingsLocation() {
    // Saved so that it can be put back at the end. isNull tells an unset variable from one set to
    // empty.
    const QByteArray saved = qgetenv("QUORVEL_CONFIG_DIR");
    QTemporaryDir dir;
    qputenv("QUORVEL_CONFIG_DIR", QFile::encodeName(dir.path()));
    const std::string folder = QFile::encodeName(dir.path()).toStdString() + "/";
    // The override is used as the settings folder, with a trailing '/'.
    QCOMPARE(SettingsFolder(SettingsFileName), folder);
    QCOMPARE(SettingsFilePath("masks.ini"), folder + "masks.ini");

    // Without the override, a writable folder of the executable is used.
    qunsetenv("QUORVEL_CONFIG_DIR");
    const std::string exeFolder =
        QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString() + "/";
    // Checked only when the executable's folder is writable by this user.
    if (::access(exeFolder.c_str(), W_OK) == 0) QCOMPARE(SettingsFolder(SettingsFileName), exeFolder);

    // Making the folder for a first save.
    const std::string nested = folder + "a/b/Quorvel.ini";
    // Creates every missing folder on the path, here both "a" and "b", and returns 0.
    QCOMPARE(PrepareSettingsFolder(nested), 0);
    QVERIFY(QFileInfo(QString::fromStdString(folder + "a/b")).isDir());
    if (saved.isNull())
        qunsetenv("QUORVEL_CONFIG_DIR");
    else
        qputenv("QUORVEL_CONFIG_DIR", saved);
}

void TestSettings::dialogLayoutAndCaptions() {
    TGlobalState state;
    TSettingsForm form(state);
    QCOMPARE(form.windowTitle(), QString("设置"));
    QCOMPARE(form.size(), QSize(403, 447));
    // Equal minimum and maximum sizes mean the dialog cannot be resized.
    QCOMPARE(form.minimumSize(), form.maximumSize());
    QCOMPARE(form.font().pixelSize(), 13);
    struct Caption {
        const char* name;
        const char* text;
    };
    const Caption buttons[] = {{"SaveProgramStateCheck", "退出时保存所有设置 / 开始时恢复所有设置"},
                               {"CRCRadioButton", "CRC32 检测 + FileSize"},
                               {"ByteByByteRadioButton", "字节和字节比较"},
                               {"ExclusionAddButton", "添加"},
                               {"ExclusionBrowseButton", "浏览"},
                               {"ExclusionRemoveButton", "清除"},
                               {"RememberChecksumsCheck", "在两次搜索之间记住校验和"},
                               {"ClearCacheButton", "清除缓存"},
                               {"OKButton", "确定"},
                               {"CancelButton", "取消"}};
    form.show();
    for (const Caption& c : buttons) {
        auto* b = form.findChild<QAbstractButton*>(c.name);
        QVERIFY2(b, c.name);
        QCOMPARE(b->text(), QString::fromUtf8(c.text));
        // What a screen reader hears is the caption itself.
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(b);
        QVERIFY(a);
        // The accessible name must equal the caption exactly.
        QCOMPARE(a->text(QAccessible::Name), QString::fromUtf8(c.text));
    }
    QCOMPARE(form.findChild<QPushButton*>("OKButton")->size(), QSize(105, 25));
    QCOMPARE(form.findChild<QPushButton*>("CancelButton")->size(), QSize(105, 25));
    auto* frame = form.findChild<QGroupBox*>("CompareModeGroup");
    QVERIFY(frame);
    QCOMPARE(frame->title(), QString("  File Comparison Mode:"));
    QVERIFY(frame->isAncestorOf(form.findChild<QRadioButton*>("CRCRadioButton")));
    QCOMPARE(form.findChild<QWidget*>("BottomPanel")->height(), 37);
    // The language of the captions, in the order of its stored values; the
    // designed face names itself in its own script, as language lists do.
    auto* language = form.findChild<QComboBox*>("LanguageBox");
    QVERIFY(language && form.findChild<QWidget*>("TopPanel")->isAncestorOf(language));
    QCOMPARE(form.findChild<QLabel*>("LanguageLabel")->text(), QString("界面语言:"));
    // A screen reader names a drop-down list by its item; the description
    // says what it chooses.
    QCOMPARE(QAccessible::queryAccessibleInterface(language)->text(QAccessible::Description),
             QString("界面语言:"));
    // Three entries, in the order of their stored values.
    QCOMPARE(language->count(), 3);
    QCOMPARE(language->itemText(0), QString("简体中文"));
    QCOMPARE(language->itemText(1), QString("跟随系统语言"));
    QCOMPARE(language->itemText(2), QString("English"));
    auto* exclusions = form.findChild<QGroupBox*>("ExclusionsGroup");
    QVERIFY(exclusions && form.findChild<QWidget*>("TopPanel")->isAncestorOf(exclusions));
    QCOMPARE(exclusions->title(), QString("  不搜索的文件夹 (名称或路径):"));
    // The exclusions group and the clear button must lie fully inside the top panel.
    QVERIFY(exclusions->geometry().bottom() < form.findChild<QWidget*>("TopPanel")->height());
    QVERIFY(exclusions->isAncestorOf(form.findChild<QListWidget*>("ExclusionsListBox")));
    QCOMPARE(form.findChild<QLabel*>("CacheLimitLabel")->text(), QString("缓存上限:"));
    QVERIFY(form.findChild<QWidget*>("ClearCacheButton")->geometry().bottom() <
            form.findChild<QWidget*>("TopPanel")->height());
    // The line and the list have no caption of their own to be heard by.
    test::CheckAccessibleNames(&form);
    form.close();
}

// Remembered checksums: off and 256 MB unless chosen; OK takes both; the
// clear button empties the cache at once, whatever OK or Cancel follow.
void TestSettings::dialogChecksumCache() {
    QTemporaryDir dir;
    // Points the cache folder into the temporary folder, so the checksum files deleted below
    // belong to this test.
    qputenv("XDG_CACHE_HOME", dir.path().toUtf8());
    TGlobalState state;
    QVERIFY(!state.RememberChecksums);
    QCOMPARE(state.ChecksumCacheMiB, 256);
    TSettingsForm form(state);
    auto* remember = form.findChild<QCheckBox*>("RememberChecksumsCheck");
    auto* limit = form.findChild<QSpinBox*>("CacheLimitEdit");
    form.show();
    QVERIFY(!remember->isChecked());
    QCOMPARE(limit->value(), 256);
    remember->setChecked(true);
    limit->setValue(32);
    // OK copies both the check box and the limit into the global state.
    QTest::mouseClick(form.findChild<QPushButton*>("OKButton"), Qt::LeftButton);
    QVERIFY(state.RememberChecksums);
    QCOMPARE(state.ChecksumCacheMiB, 32);

    const QString db = dir.path() + "/Quorvel/checksums.sqlite";
    QVERIFY(QDir().mkpath(dir.path() + "/Quorvel"));
    WriteFile(db.toStdString(), "rows");
    WriteFile((db + "-wal").toStdString(), "journal");
    form.show();
    // Clearing deletes the database and its "-wal" file at once, before OK or Cancel.
    QTest::mouseClick(form.findChild<QPushButton*>("ClearCacheButton"), Qt::LeftButton);
    QVERIFY(!QFileInfo::exists(db) && !QFileInfo::exists(db + "-wal"));
    // Cancel after clearing keeps the earlier OK'd setting; clearing the cache does not turn
    // remembering off.
    QTest::mouseClick(form.findChild<QPushButton*>("CancelButton"), Qt::LeftButton);
    QVERIFY(state.RememberChecksums);
    qunsetenv("XDG_CACHE_HOME");
}

void TestSettings::dialogOkWritesCancelKeeps() {
    TGlobalState state;
    TSettingsForm form(state);
    auto* save = form.findChild<QCheckBox*>("SaveProgramStateCheck");
    auto* crc = form.findChild<QRadioButton*>("CRCRadioButton");
    auto* bytes = form.findChild<QRadioButton*>("ByteByByteRadioButton");

    // Showing reflects the globals; the radio buttons exclude each other.
    state.SaveProgramState = false;
    state.CompareMode = true;
    form.show();
    QVERIFY(!save->isChecked());
    // CompareMode true shows as the byte-by-byte button, not as CRC.
    QVERIFY(bytes->isChecked() && !crc->isChecked());

    // Cancel, Escape and the frame's close change nothing. (A radio button
    // takes clicks on its mark and caption, so click near its left end.)
    const auto clickOn = [](QAbstractButton* b) {
        // Clicking at x = 8, vertically centred, hits the button's mark, which a click in the
        // widget's centre might miss.
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(8, b->height() / 2));
    };
    const auto changeAll = [&] {
        clickOn(save);
        clickOn(crc);
    };
    changeAll();
    QVERIFY(save->isChecked() && crc->isChecked() && !bytes->isChecked());
    QTest::mouseClick(form.findChild<QPushButton*>("CancelButton"), Qt::LeftButton);
    // Cancel rejects the dialog, and neither global changes.
    QCOMPARE(form.result(), int(QDialog::Rejected));
    QVERIFY(!state.SaveProgramState && state.CompareMode);
    form.show();
    changeAll();
    QTest::keyClick(&form, Qt::Key_Escape);
    QVERIFY(!state.SaveProgramState && state.CompareMode);
    form.show();
    changeAll();
    form.close();
    QVERIFY(!state.SaveProgramState && state.CompareMode);

    // Showing again starts from the globals, not from the last clicks.
    form.show();
    // The boxes reset to the globals on show, not to the clicks made before the close.
    QVERIFY(!save->isChecked() && bytes->isChecked());
    changeAll();
    QTest::mouseClick(form.findChild<QPushButton*>("OKButton"), Qt::LeftButton);
    QCOMPARE(form.result(), int(QDialog::Accepted));
    // OK copies both boxes: the save switch on and CRC mode, which is CompareMode false.
    QVERIFY(state.SaveProgramState && !state.CompareMode);
    QVERIFY(form.isHidden());

    // Modal use, as the main window shows it.
    QTimer::singleShot(0, [&] {
        clickOn(bytes);
        QTest::mouseClick(form.findChild<QPushButton*>("OKButton"), Qt::LeftButton);
    });
    QCOMPARE(form.exec(), int(QDialog::Accepted));
    QVERIFY(state.CompareMode);
}

void TestSettings::exclusionOfTypedText_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("entry");
    QTest::newRow("a name") << "node_modules" << QByteArray("node_modules");
    QTest::newRow("a pattern, blanks around") << "  *.cache\t" << QByteArray("*.cache");
    QTest::newRow("a dot name") << ".git" << QByteArray(".git");
    QTest::newRow("non-ASCII name") << "照片" << QByteArray("照片");
    QTest::newRow("a whole path") << "/srv/build/" << QByteArray("/srv/build/");
    // "~" alone and "~/" at the start are replaced by the given home folder.
    QTest::newRow("the home folder") << "~" << QByteArray("/home/user");
    QTest::newRow("below the home folder") << "~/cache" << QByteArray("/home/user/cache");
    // A tilde followed by a name is no home folder and stays as typed.
    QTest::newRow("a tilde name") << "~old" << QByteArray("~old");
    // No current folder means anything to a window: a relative path is no entry.
    QTest::newRow("a relative path") << "src/build" << QByteArray();
    QTest::newRow("nothing") << "   " << QByteArray();
}

void TestSettings::exclusionOfTypedText() {
    QFETCH(QString, typed);
    QFETCH(QByteArray, entry);
    QCOMPARE(QByteArray::fromStdString(ExclusionOfText(typed, "/home/user")), entry);
}

void TestSettings::exclusionListAddAndRemove() {
    TGlobalState state;
    state.ExcludedFolders = {"/srv/old/"};
    state.ExcludedNames = {"node_modules"};
    TSettingsForm form(state);
    auto* edit = form.findChild<QLineEdit*>("ExclusionEdit");
    auto* list = form.findChild<QListWidget*>("ExclusionsListBox");
    auto* add = form.findChild<QPushButton*>("ExclusionAddButton");
    auto* remove = form.findChild<QPushButton*>("ExclusionRemoveButton");
    const auto entries = [&] {
        QStringList shown;
        for (int i = 0; i < list->count(); ++i)
            shown << list->item(i)->text();
        return shown;
    };
    const auto type = [&](const QString& text) {
        edit->setFocus();
        edit->setText(text);
    };

    // Showing lists the globals, folders first; a folder has its picture, a
    // name pattern none.
    form.show();
    QCOMPARE(entries(), (QStringList{"/srv/old/", "node_modules"}));
    // True when any pixel of the row's icon is not fully transparent.
    const auto drawn = [&](int row) {
        const QImage picture = list->item(row)->icon().pixmap(list->iconSize()).toImage();
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                if (qAlpha(picture.pixel(x, y)) != 0) return true;
        return false;
    };
    // The folder row has an icon and the name row has none.
    QVERIFY(drawn(0) && !drawn(1));

    // Enter in a filled line adds it and keeps the dialog open; so does Add.
    type(".git");
    QTest::keyClick(edit, Qt::Key_Return);
    QVERIFY(form.isVisible());
    // An accepted entry clears the line.
    QCOMPARE(edit->text(), QString());
    type("/tmp/照片");
    add->click();
    // Once only: the same entry again selects the one there.
    type("node_modules");
    QTest::keyClick(edit, Qt::Key_Enter);
    // The name already in the list is not added again; the existing row, row 1, is selected
    // instead.
    QCOMPARE(list->currentRow(), 1);
    // A relative path is refused and stays to be put right.
    type("src/build");
    QTest::keyClick(edit, Qt::Key_Return);
    QVERIFY(form.isVisible());
    // The refused text stays in the line for correcting, and nothing is added.
    QCOMPARE(edit->text(), QString("src/build"));
    QCOMPARE(entries(), (QStringList{"/srv/old/", "node_modules", ".git", "/tmp/照片"}));

    // Remove takes the selected entry only, and then nothing more.
    list->setCurrentRow(0);
    remove->click();
    // The second click has no selected row and removes nothing.
    remove->click();
    QCOMPARE(entries(), (QStringList{"node_modules", ".git", "/tmp/照片"}));
    list->setFocus();
    list->setCurrentRow(1);
    // Delete in the list removes the selected row, as the Remove button does.
    QTest::keyClick(list, Qt::Key_Delete);
    QCOMPARE(entries(), (QStringList{"node_modules", "/tmp/照片"}));

    // OK with a line still refused keeps the dialog open and the globals as they were.
    QTest::mouseClick(form.findChild<QPushButton*>("OKButton"), Qt::LeftButton);
    // OK tries the refused "src/build" still in the line, so the dialog stays open and the globals
    // keep their old values.
    QVERIFY(form.isVisible());
    QCOMPARE(state.ExcludedFolders, (std::vector<std::string>{"/srv/old/"}));

    // Cancel forgets every change.
    QTest::mouseClick(form.findChild<QPushButton*>("CancelButton"), Qt::LeftButton);
    QCOMPARE(state.ExcludedNames, (std::vector<std::string>{"node_modules"}));
    form.show();
    // Showing again lists the globals, and the line starts empty.
    QCOMPARE(entries(), (QStringList{"/srv/old/", "node_modules"}));
    QCOMPARE(edit->text(), QString());

    // OK splits the list into paths and names; a line typed but not added
    // counts, and Enter in an empty line is the dialog's OK.
    list->setCurrentRow(0);
    remove->click();
    type("*.cache");
    add->click();
    type("/tmp/照片");
    // The typed but not added "/tmp/照片" is taken by OK. Entries starting with '/' go to the
    // folders, the rest to the names.
    QTest::mouseClick(form.findChild<QPushButton*>("OKButton"), Qt::LeftButton);
    QVERIFY(form.isHidden());
    QCOMPARE(state.ExcludedFolders, (std::vector<std::string>{"/tmp/照片"}));
    QCOMPARE(state.ExcludedNames, (std::vector<std::string>{"node_modules", "*.cache"}));
    form.show();
    while (list->count() > 0) {
        list->setCurrentRow(0);
        remove->click();
    }
    edit->setFocus();
    // With the line empty, Return closes the dialog as OK, and the emptied list clears both
    // globals.
    QTest::keyClick(edit, Qt::Key_Return);
    QVERIFY(form.isHidden());
    QCOMPARE(form.result(), int(QDialog::Accepted));
    QVERIFY(state.ExcludedFolders.empty() && state.ExcludedNames.empty());
}

void TestSettings::exclusionListBrowseAddsAFolder() {
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir("build"));
    TGlobalState state;
    TSettingsForm form(state);
    form.show();
    QString title;
    // The handler runs when the next modal QFileDialog opens; here it picks the "build" folder and
    // accepts.
    test::WhenModal<QFileDialog>([&](QFileDialog* browser) {
        title = browser->windowTitle();
        browser->selectFile(dir.filePath("build"));
        static_cast<QDialog*>(browser)->accept(); // QFileDialog::accept is protected
    });
    form.findChild<QPushButton*>("ExclusionBrowseButton")->click();
    QCOMPARE(title, QString("选择不搜索的文件夹"));
    auto* list = form.findChild<QListWidget*>("ExclusionsListBox");
    QCOMPARE(list->count(), 1);
    QCOMPARE(list->item(0)->text(), dir.filePath("build"));
    // Cancelling the browser adds nothing.
    test::WhenModal<QFileDialog>([](QFileDialog* browser) { browser->reject(); });
    form.findChild<QPushButton*>("ExclusionBrowseButton")->click();
    QCOMPARE(list->count(), 1);
    QTest::mouseClick(form.findChild<QPushButton*>("OKButton"), Qt::LeftButton);
    // The browsed folder is stored in its local file-name bytes, among the folders and not the
    // names.
    QCOMPARE(state.ExcludedFolders,
             (std::vector<std::string>{QFile::encodeName(dir.filePath("build")).toStdString()}));
    QVERIFY(state.ExcludedNames.empty());
}

QTEST_MAIN(TestSettings)
#include "tst_settings.moc"
