// The fault suite of the settings, the masks and the end of the program:
// damaged, cut, binary and 50 MB files Quorvel.ini and masks.ini, a read-only
// settings folder, a save killed halfway, and a close request (a logout) or a
// termination signal during a search and at rest. Whatever happens the window
// starts, a file that cannot be written is named in a message, no file is
// lost, and a close saves the settings as a normal close does, leaving
// nothing half-written behind.
#include "WindowTestSupport.h"
#include "common/MessageBoxes.h"
#include "settings/FolderListEncoding.h"
#include "settings/MaskUnit.h"
#include "settings/Masks.h"
#include "settings/ProgramSettings.h"
#include "settings/SettingsUnit.h"
#include "ui/BrennaMain.h"
#include "ui/CloseOnRequest.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <csignal>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace quorvel;
using namespace std::string_literals;
using quorvel::test::AnswerNextBox;
using quorvel::test::DuringSearch;

namespace {

std::string ReadAll(const QString& path) {
    std::ifstream in(QFile::encodeName(path).toStdString(), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteAll(const QString& path, const std::string& bytes) {
    std::ofstream out(QFile::encodeName(path).toStdString(), std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::string RandomBytes(size_t size, unsigned seed) {
    std::mt19937 rng(seed);
    std::string s(size, '\0');
    for (char& c : s)
        c = static_cast<char>(rng());
    return s;
}

// Everything in a folder, hidden files and temporary leftovers included.
QStringList Entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

template <class T> T* Get(const QWidget& w, const char* name) {
    T* child = w.findChild<T*>(QString::fromLatin1(name));
    if (!child) qFatal("no control %s", name);
    return child;
}

// Settings a user may well have, each unlike its default.
TProgramSettings Chosen(const std::string& folder) {
    TProgramSettings s;
    s.FileTypes = "*.bin|*.jpg";
    s.CompareMode = true;
    s.SkipZero = false;
    s.MinSizeEnable = true;
    s.MinSize = "2";
    s.MinSizeUnit = 0;
    s.Directories = {folder};
    return s;
}

} // namespace

class FaultsTest : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<QTemporaryDir> config_;
    std::unique_ptr<QTemporaryDir> files_;
    std::unique_ptr<TGlobalState> globals_;

    QString Ini() const { return config_->filePath(QStringLiteral("Quorvel.ini")); }
    QString MasksIni() const { return config_->filePath(QStringLiteral("masks.ini")); }
    std::string IniPath() const { return QFile::encodeName(Ini()).toStdString(); }
    std::string Root() const { return QFile::encodeName(files_->path()).toStdString() + "/"; }

    std::unique_ptr<TMainForm> NewWindow() {
        globals_ = std::make_unique<TGlobalState>();
        auto w = std::make_unique<TMainForm>(*globals_);
        w->show();
        return w;
    }

    // A tree whose walk yields often: one file in each of 300 folders.
    void MakeTree() {
        for (int i = 0; i < 300; ++i) {
            QDir().mkpath(files_->filePath(QStringLiteral("d%1").arg(i)));
            WriteAll(files_->filePath(QStringLiteral("d%1/f.bin").arg(i)), std::string(50, 'q'));
        }
    }

    // The bytes a normal close at rest saves for `s`, in a folder of its own.
    std::string SavedAtRest(const TProgramSettings& s) {
        QTemporaryDir other;
        const QByteArray saved = qgetenv("QUORVEL_CONFIG_DIR");
        qputenv("QUORVEL_CONFIG_DIR", QFile::encodeName(other.path()));
        {
            auto w = NewWindow();
            w->ShowSettings(s);
            w->close();
        }
        qputenv("QUORVEL_CONFIG_DIR", saved);
        return ReadAll(other.filePath(QStringLiteral("Quorvel.ini")));
    }

    // After a close: the window is gone, the file holds what a normal close
    // saves, and nothing else was left in the folder.
    void CheckClosedAndSaved(TMainForm& w, const std::string& expected) {
        QTRY_VERIFY_WITH_TIMEOUT(!w.isVisible(), 10000);
        QVERIFY(!w.SearchRunning());
        QVERIFY(w.SearchState().DupList.empty());
        QCOMPARE(ReadAll(Ini()), expected);
        QCOMPARE(Entries(config_->path()), QStringList{QStringLiteral("Quorvel.ini")});
    }

  private slots:
    void init() {
        config_ = std::make_unique<QTemporaryDir>();
        files_ = std::make_unique<QTemporaryDir>();
        QVERIFY(config_->isValid() && files_->isValid());
        qputenv("QUORVEL_CONFIG_DIR", QFile::encodeName(config_->path()));
    }

    void damagedSettingsFile_data();
    void damagedSettingsFile();
    void damagedMaskFile_data();
    void damagedMaskFile();
    void readOnlySettingsFolder();
    void saveKilledHalfwayLeavesTheOldFileWhole();
    void closeRequestDuringASearchAndAtRest_data();
    void closeRequestDuringASearchAndAtRest();
    void terminationRequestAnswersAnOpenDialog_data();
    void terminationRequestAnswersAnOpenDialog();
    void terminationRequestWithASaveThatFails();
};

// What the window restores from a damaged file: every key that is still
// readable, the default for the others; the close then saves what it shows
// and keeps every line it does not know.
void FaultsTest::damagedSettingsFile_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("fileTypes");
    QTest::addColumn<bool>("compareMode");
    QTest::addColumn<QStringList>("folders");

    const std::string damaged = "[Main\nSaveState=1\n]]]\n=no key\n[Masks]\nFileTypes=*.jpg|*.png\n"
                                "[Compare Mode]\nCompareMode=1\0\0\x01junk\n"
                                "[FileSize Options]\nMinSizeEnable=1\nMinSize=12\nMinSizeUnit=7\n"
                                "MaxSizeUnit\n[Directories]\nLines=FFFE2F0074006D0070002F000D000A00ZZ"s;
    QTest::newRow("damaged") << QByteArray::fromStdString(damaged) << "*.jpg|*.png" << false
                             << QStringList{"/tmp/"};

    // A whole file cut off: inside the second folder of the list (at an odd
    // digit, so inside a character), and inside a section header.
    QTemporaryDir dir;
    const std::string path = QFile::encodeName(dir.filePath("Quorvel.ini")).toStdString();
    TProgramSettings whole;
    whole.FileTypes = "*.a|*.b";
    whole.CompareMode = true;
    whole.Directories = {"/srv/photos/", "/home/user/photos/"};
    WriteProgramSettings(path, whole, QLocale::c());
    const std::string bytes = ReadAll(dir.filePath("Quorvel.ini"));
    const size_t lines = bytes.find("Lines=") + 6;
    const size_t second = lines + 4 + 4 * (std::string("/srv/photos/").size() + 2);
    QTest::newRow("cut inside a folder") << QByteArray::fromStdString(bytes.substr(0, second + 4 * 6 + 3))
                                         << "*.a|*.b" << true << QStringList{"/srv/photos/"};
    QTest::newRow("cut inside a header")
        << QByteArray::fromStdString(bytes.substr(0, bytes.find("[Compare Mode]") + 5)) << "*.a|*.b" << false
        << QStringList{};

    QTest::newRow("binary") << QByteArray::fromStdString(RandomBytes(1 << 16, 7)) << "*.*" << false
                            << QStringList{};

    // 50 MB: the keys around a section of long old lines nobody reads.
    std::string big = "[Main]\nSaveState=1\n[Masks]\nFileTypes=*.big\n[Old]\n";
    big.reserve(50u << 20);
    for (int i = 0; big.size() < (50u << 20); ++i)
        big += "Line" + std::to_string(i) + "=" + std::string(400, 'o') + "\n";
    big += "[Compare Mode]\nCompareMode=1\n";
    QTest::newRow("50 MB") << QByteArray::fromStdString(big) << "*.big" << true << QStringList{};
}

void FaultsTest::damagedSettingsFile() {
    QFETCH(QByteArray, file);
    QFETCH(QString, fileTypes);
    QFETCH(bool, compareMode);
    QFETCH(QStringList, folders);
    WriteAll(Ini(), file.toStdString());
    QElapsedTimer clock;
    clock.start();
    auto w = NewWindow();
    const qint64 read = clock.restart();
    QCOMPARE(Get<QLineEdit>(*w, "FileTypesEdit")->text(), fileTypes);
    QCOMPARE(w->Globals().CompareMode, compareMode);
    std::vector<std::string> expected;
    for (const QString& f : folders)
        expected.push_back(f.toStdString());
    QCOMPARE(w->Folders(), expected);

    const TProgramSettings shown = w->CurrentSettings();
    auto box = AnswerNextBox(2000);
    QVERIFY(w->close());
    QVERIFY2(!box->shown, qPrintable(box->text));
    if (file.size() > (1 << 20))
        qInfo("%lld MB: read in %lld ms, saved in %lld ms", static_cast<long long>(file.size() >> 20),
              static_cast<long long>(read), static_cast<long long>(clock.elapsed()));
    TProgramSettings saved;
    QVERIFY(ReadProgramSettings(IniPath(), saved));
    QCOMPARE(saved, shown);
    QCOMPARE(Entries(config_->path()), QStringList{QStringLiteral("Quorvel.ini")});
    // Lines it does not know stay as they were.
    if (file.size() > (1 << 20)) {
        const std::string after = ReadAll(Ini());
        QVERIFY(after.size() >= static_cast<size_t>(file.size()));
        QVERIFY(after.find("Line100000=" + std::string(400, 'o')) != std::string::npos);
    }
}

// The mask dialog on a damaged masks.ini: it opens with every entry it can
// read (never one with a forbidden mask, "Any File | *.*" exactly once), and
// its close writes a clean file it reads back the same way.
void FaultsTest::damagedMaskFile_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("present"); // entries the dialog must show

    const QString good = QStringLiteral("Photos | *.jpeg\r\nMusic | *.mp3\r\n");
    const std::string goodBytes = EncodeMaskFile(good.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts));
    std::string damaged = goodBytes;
    // A lone surrogate, a NUL, a forbidden mask, a second "*.*", blank lines.
    for (char16_t u : u"\xD800x | *.x\r\n\0 | *.nul\r\nBad | a/b\r\nAll | *.*\r\n\r\n\r\n"s) {
        damaged += static_cast<char>(u & 0xFF);
        damaged += static_cast<char>(u >> 8);
    }
    QTest::newRow("damaged") << QByteArray::fromStdString(damaged)
                             << QStringList{"Photos | *.jpeg", "Music | *.mp3", "Any File | *.*"};
    QTest::newRow("cut inside a character")
        << QByteArray::fromStdString(goodBytes.substr(0, goodBytes.size() - 3))
        << QStringList{"Photos | *.jpeg", "Any File | *.*"};
    QTest::newRow("binary") << QByteArray::fromStdString(RandomBytes(1 << 16, 11))
                            << QStringList{"Any File | *.*"};

    // Entries with long descriptions: the size is what counts here, not the
    // number of entries (a list of over a million takes seconds to show).
    QStringList many;
    const QString words = QStringLiteral("a description much longer than anyone would write ").repeated(5);
    for (qsizetype bytes = 0; bytes < (50 << 20);) {
        many << QStringLiteral("%1 %2 | *.m%1").arg(many.size()).arg(words);
        bytes += 2 * (many.last().size() + 2);
    }
    QTest::newRow("50 MB") << QByteArray::fromStdString(EncodeMaskFile(many))
                           << QStringList{many.first(), many.last(), "Any File | *.*"};
}

void FaultsTest::damagedMaskFile() {
    QFETCH(QByteArray, file);
    QFETCH(QStringList, present);
    WriteAll(MasksIni(), file.toStdString());
    TGlobalState globals;
    QLineEdit fileTypes(QStringLiteral("*.*"));
    TMaskForm mask(globals);
    mask.SetFileTypesEdit(&fileTypes);
    QStringList shown;
    QElapsedTimer clock;
    clock.start();
    qint64 opened = 0;
    QTimer::singleShot(0, &mask, [&] {
        opened = clock.elapsed();
        shown = mask.Entries();
        mask.close();
    });
    mask.exec();
    if (file.size() > (1 << 20))
        qInfo("%lld MB: shown after %lld ms, %lld entries, closed after %lld ms",
              static_cast<long long>(file.size() >> 20), static_cast<long long>(opened),
              static_cast<long long>(shown.size()), static_cast<long long>(clock.elapsed()));
    for (const QString& entry : present)
        QVERIFY2(shown.contains(entry), qPrintable(entry));
    QCOMPARE(shown.count(QStringLiteral("Any File | *.*")), 1);
    for (const QString& entry : shown)
        QVERIFY2(entry == QStringLiteral("Any File | *.*") ||
                     (MaskOf(entry) != QStringLiteral("*.*") && !HasForbiddenMaskChar(MaskOf(entry))),
                 qPrintable(entry));
    // The close wrote what the dialog showed, and it reads back the same.
    QStringList reread;
    QCOMPARE(ReadMaskFile(QFile::encodeName(MasksIni()).toStdString(), reread), MaskFileRead::Read);
    QCOMPARE(reread, shown);
    QCOMPARE(Entries(config_->path()), QStringList{QStringLiteral("masks.ini")});
}

// Both files in a folder that cannot be written (a read-only mount as root,
// where permissions would not bind; the folder's mode otherwise): the window
// starts with them, the mask dialog and the close each say which file cannot
// be written, OK's mask text still applies, the window closes, and both files
// stay exactly as they were.
void FaultsTest::readOnlySettingsFolder() {
    const QByteArray folder = QFile::encodeName(config_->path());
    TProgramSettings before;
    before.FileTypes = "*.ro";
    before.Directories = {"/srv/"};
    WriteProgramSettings(IniPath(), before, QLocale::c());
    WriteAll(MasksIni(),
             EncodeMaskFile({QStringLiteral("Mine | *.mine"), QStringLiteral("JPEG Images | *.jpg")}));
    const std::string ini = ReadAll(Ini()), masks = ReadAll(MasksIni());

    bool mounted = false;
    if (::geteuid() == 0) {
        // A read-only bind of the folder onto itself binds root too.
        if (::mount(folder.constData(), folder.constData(), nullptr, MS_BIND, nullptr) != 0)
            QSKIP("cannot bind-mount here, and permissions do not bind for root");
        mounted =
            ::mount(nullptr, folder.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
        if (!mounted) {
            ::umount2(folder.constData(), MNT_DETACH);
            QSKIP("cannot make a read-only mount here");
        }
    } else {
        QCOMPARE(::chmod(folder.constData(), 0555), 0);
    }
    const auto restore = qScopeGuard([&] {
        if (mounted)
            ::umount2(folder.constData(), MNT_DETACH);
        else
            ::chmod(folder.constData(), 0755);
    });

    auto w = NewWindow();
    QCOMPARE(Get<QLineEdit>(*w, "FileTypesEdit")->text(), QStringLiteral("*.ro"));
    QCOMPARE(w->Folders(), std::vector<std::string>{"/srv/"});

    TMaskForm mask(w->Globals());
    mask.SetFileTypesEdit(Get<QLineEdit>(*w, "FileTypesEdit"));
    auto maskBox = AnswerNextBox();
    QTimer::singleShot(0, &mask, [&] {
        const auto found = mask.CheckList()->findItems(QStringLiteral("Mine | *.mine"), Qt::MatchExactly);
        QCOMPARE(found.size(), 1);
        found.first()->setCheckState(Qt::Checked);
        Get<QPushButton>(mask, "OKButton")->click();
    });
    mask.exec();
    QTRY_VERIFY(maskBox->shown);
    QCOMPARE(maskBox->text, QStringLiteral("Cannot create file ") + MasksIni());
    QCOMPARE(Get<QLineEdit>(*w, "FileTypesEdit")->text(), QStringLiteral("*.mine"));

    auto closeBox = AnswerNextBox();
    QVERIFY(w->close());
    QVERIFY(closeBox->shown);
    QCOMPARE(closeBox->text, QStringLiteral("Unable to write to ") + Ini());
    QVERIFY(!w->isVisible());
    QCOMPARE(ReadAll(Ini()), ini);
    QCOMPARE(ReadAll(MasksIni()), masks);
    QCOMPARE(Entries(config_->path()), (QStringList{"Quorvel.ini", "masks.ini"}));
}

// A save killed halfway: by the kernel at a chosen byte of the new file (the
// file size limit's SIGXFSZ, which ends the process in that very write), and
// by SIGKILL at moments spread over saves made over and over. Each file is
// always exactly one of its two versions, and nothing half-written is left
// beside them (at most, killed between naming the new file and renaming it
// over the old, a whole copy).
void FaultsTest::saveKilledHalfwayLeavesTheOldFileWhole() {
    const std::string masksPath = QFile::encodeName(MasksIni()).toStdString();
    TProgramSettings a, b;
    for (int i = 0; i < 10000; ++i) {
        a.Directories.push_back("/srv/a/" + std::to_string(i) + "/");
        b.Directories.push_back("/home/b/" + std::to_string(i) + "/photos/");
    }
    b.FileTypes = "*.b";
    QStringList masksA, masksB;
    for (int i = 0; i < 20000; ++i) {
        masksA << QStringLiteral("A %1 | *.a%1").arg(i);
        masksB << QStringLiteral("B %1 | *.b%1").arg(i);
    }
    WriteProgramSettings(IniPath(), b, QLocale::c());
    const std::string iniB = ReadAll(Ini());
    WriteProgramSettings(IniPath(), a, QLocale::c());
    const std::string iniA = ReadAll(Ini());
    WriteProgramSettings(IniPath(), b, QLocale::c());
    QCOMPARE(ReadAll(Ini()), iniB); // one save gives the same bytes over either version
    WriteProgramSettings(IniPath(), a, QLocale::c());
    const std::string maskA = EncodeMaskFile(masksA), maskB = EncodeMaskFile(masksB);
    QCOMPARE(WriteMaskFile(masksPath, masksA), 0);

    int leftovers = 0;
    const auto check = [&](const QString& when) {
        const std::string ini = ReadAll(Ini()), masks = ReadAll(MasksIni());
        QVERIFY2(ini == iniA || ini == iniB, qPrintable(when + ": Quorvel.ini damaged"));
        QVERIFY2(masks == maskA || masks == maskB, qPrintable(when + ": masks.ini damaged"));
        for (const QString& name : Entries(config_->path())) {
            if (name == "Quorvel.ini" || name == "masks.ini") continue;
            const std::string copy = ReadAll(config_->filePath(name));
            QVERIFY2(copy == iniA || copy == iniB || copy == maskA || copy == maskB,
                     qPrintable(when + ": " + name + " is half-written"));
            ++leftovers;
            QVERIFY(QFile::remove(config_->filePath(name)));
        }
    };
    const auto inChild = [](const std::function<void()>& body) {
        const pid_t child = ::fork();
        if (child == 0) {
            ::alarm(60);
            body();
            ::_exit(0);
        }
        return child;
    };

    for (const bool masks : {false, true})
        for (const size_t part : {0, 1, 2, 3}) {
            const size_t whole = masks ? maskB.size() : iniB.size();
            const size_t at = std::vector<size_t>{1, 4096, whole / 2, whole - 1}[part];
            const pid_t child = inChild([&] {
                const struct rlimit noCore { 0, 0 }, size{at, at};
                ::setrlimit(RLIMIT_CORE, &noCore);
                ::signal(SIGXFSZ, SIG_DFL);
                ::setrlimit(RLIMIT_FSIZE, &size);
                if (masks)
                    (void)WriteMaskFile(masksPath, masksB);
                else
                    WriteProgramSettings(IniPath(), b, QLocale::c());
            });
            int status = 0;
            QCOMPARE(::waitpid(child, &status, 0), child);
            QVERIFY(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ);
            check(QStringLiteral("%1 killed at byte %2").arg(masks ? "masks.ini" : "Quorvel.ini").arg(at));
        }
    QCOMPARE(ReadAll(Ini()), iniA);
    QCOMPARE(ReadAll(MasksIni()), maskA);

    for (int round = 0; round < 20; ++round) {
        const pid_t child = inChild([&] {
            for (int n = 0;; ++n) {
                WriteProgramSettings(IniPath(), n % 2 ? a : b, QLocale::c());
                (void)WriteMaskFile(masksPath, n % 2 ? masksA : masksB);
            }
        });
        ::usleep(static_cast<useconds_t>(1000 + (round * 7919) % 160000));
        ::kill(child, SIGKILL);
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        check(QStringLiteral("SIGKILL round %1").arg(round));
    }
    qInfo("%d whole copies left beside the files", leftovers);
}

// The window is asked to close (by the session at a logout, by its close
// box) or the process is sent SIGTERM, during a search or at rest. The
// search winds down without its outcome box, the window closes, and the
// settings file holds exactly what a normal close at rest saves.
void FaultsTest::closeRequestDuringASearchAndAtRest_data() {
    QTest::addColumn<bool>("bySignal");
    QTest::addColumn<bool>("duringSearch");
    QTest::newRow("close request at rest") << false << false;
    QTest::newRow("close request during a search") << false << true;
    QTest::newRow("SIGTERM at rest") << true << false;
    QTest::newRow("SIGTERM during a search") << true << true;
}

void FaultsTest::closeRequestDuringASearchAndAtRest() {
    QFETCH(bool, bySignal);
    QFETCH(bool, duringSearch);
    MakeTree();
    const TProgramSettings chosen = Chosen(Root());
    const std::string expected = SavedAtRest(chosen);
    QVERIFY(!expected.empty());

    auto w = NewWindow();
    w->ShowSettings(chosen);
    w->SetYieldInterval(0);
    if (bySignal) CloseOnTerminationRequests(w.get());
    const auto request = [&] {
        if (bySignal)
            ::kill(::getpid(), SIGTERM);
        else
            w->close();
    };
    if (duringSearch) {
        bool asked = false;
        DuringSearch(*w, [&] {
            request();
            asked = true;
        });
        auto outcome = AnswerNextBox(3000);
        Get<QPushButton>(*w, "StartButton")->click();
        QVERIFY(asked);
        QVERIFY2(!outcome->shown, qPrintable(outcome->text));
        QCOMPARE(w->StatusPanel(2)->text(), QStringLiteral(" Status: Search interrupted."));
    } else {
        request();
    }
    CheckClosedAndSaved(*w, expected);
}

// SIGTERM while a box or a dialog is open (the search's outcome, a question,
// an error in a loop over files, the settings dialog): it is answered with
// what does least, the code that opened it goes on with that answer, and
// then the window closes and saves.
void FaultsTest::terminationRequestAnswersAnOpenDialog_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("answer");
    QTest::newRow("information box") << "information"
                                     << "shown";
    QTest::newRow("question") << "question"
                              << "no";
    QTest::newRow("error in a loop over files") << "abortable"
                                                << "abort";
    QTest::newRow("settings dialog") << "settings"
                                     << "cancelled";
}

void FaultsTest::terminationRequestAnswersAnOpenDialog() {
    QFETCH(QString, kind);
    QFETCH(QString, answer);
    const TProgramSettings chosen = Chosen(Root());
    const std::string expected = SavedAtRest(chosen);
    auto w = NewWindow();
    w->ShowSettings(chosen);
    CloseOnTerminationRequests(w.get());
    QTimer::singleShot(100, w.get(), [] { ::kill(::getpid(), SIGTERM); });
    QString given;
    if (kind == "information") {
        ShowInformationBox(w.get(), QStringLiteral("Search finished."));
        given = "shown";
    } else if (kind == "question") {
        given = ShowConfirmationBox(w.get(), QStringLiteral("Delete?")) ? "yes" : "no";
    } else if (kind == "abortable") {
        given = ShowAbortableErrorBox(w.get(), QStringLiteral("Cannot move")) ? "abort" : "ok";
    } else {
        TSettingsForm settings(w->Globals());
        Get<QRadioButton>(settings, "CRCRadioButton")->setChecked(true);
        given = settings.exec() == QDialog::Accepted ? "accepted" : "cancelled";
        QVERIFY(w->Globals().CompareMode); // the change in the dialog did not apply
    }
    QCOMPARE(given, answer);
    CheckClosedAndSaved(*w, expected);
}

// SIGTERM when the settings cannot be saved: the close shows its error box,
// which nobody is there to answer at a logout; it is answered, and the
// window closes all the same.
void FaultsTest::terminationRequestWithASaveThatFails() {
    WriteAll(config_->filePath(QStringLiteral("plain-file")), "x");
    qputenv("QUORVEL_CONFIG_DIR", QFile::encodeName(config_->filePath(QStringLiteral("plain-file/config"))));
    auto w = NewWindow();
    CloseOnTerminationRequests(w.get());
    ::kill(::getpid(), SIGTERM);
    QTRY_VERIFY_WITH_TIMEOUT(!w->isVisible(), 10000);
    QVERIFY(!QApplication::activeModalWidget());
}

int main(int argc, char* argv[]) {
    qputenv("LC_ALL", "C.UTF-8");
    qputenv("LANG", "C.UTF-8");
    QApplication app(argc, argv);
    FaultsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_faults.moc"
