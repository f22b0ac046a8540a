// The language of the captions: the system's by default (the designed,
// Chinese, face for a Chinese locale and for C or POSIX, English for every
// other), a stored choice whatever the system; the choice in the settings
// dialog, applied at once to every window, and its key in Quorvel.ini.
//
// The process runs as an English-speaking user (main() sets the locale
// before the application starts), so a caption that stays Chinese without
// being asked to is caught, and so is one that shows English against a
// stored choice.
#include "UiTestSupport.h"
#include "WindowTestSupport.h"
#include "actions/DeleteUnit.h"
#include "actions/MoveUnit.h"
#include "actions/RenameUnit.h"
#include "engine/ProductVersion.h"
#include "export/ExportUnit.h"
#include "results/DupListModel.h"
#include "results/FilePropertiesDialog.h"
#include "results/ResultsList.h"
#include "settings/EditMaskUnit.h"
#include "settings/Language.h"
#include "settings/MaskUnit.h"
#include "settings/ProgramSettings.h"
#include "settings/SettingsUnit.h"
#include "ui/AppForms.h"
#include "ui/BrennaMain.h"
#include "ui/Fonts.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <functional>
#include <memory>

using namespace quorvel;
using quorvel::test::AnswerNextBox;
using quorvel::test::WhenModal;

namespace {

const QRegularExpression
    Chinese(QStringLiteral("[\\x{3000}-\\x{303f}\\x{3400}-\\x{4dbf}\\x{4e00}-\\x{9fff}\\x{ff00}-\\x{ffef}]"));

QWidget* Form(const char* which) {
    TAppForms& f = AppForms();
    const QByteArray name(which);
    if (name == "main") return f.MainForm;
    if (name == "delete") return f.DeleteForm;
    if (name == "move") return f.MoveForm;
    if (name == "rename") return f.RenameForm;
    if (name == "export") return f.ExportForm;
    if (name == "about") return f.AboutForm;
    if (name == "mask") return f.MaskForm;
    if (name == "editmask") return f.EditMaskForm;
    return f.SettingsForm;
}

// What a caption shows: the text of a button, label, group box or action, a
// window's title.
QString Shown(QObject* object) {
    if (auto* button = qobject_cast<QAbstractButton*>(object)) return button->text();
    if (auto* label = qobject_cast<QLabel*>(object)) return label->text();
    if (auto* group = qobject_cast<QGroupBox*>(object)) return group->title();
    if (auto* action = qobject_cast<QAction*>(object)) return action->text();
    if (auto* edit = qobject_cast<QLineEdit*>(object)) return edit->text();
    if (auto* widget = qobject_cast<QWidget*>(object)) return widget->windowTitle();
    return {};
}

// Captions of both faces. An empty object name is the window itself; a name
// starting with "@" is a column of the results list.
struct Caption {
    const char* form;
    const char* object;
    const char* designed;
    const char* english;
};

// The captions that carry the version the build sets.
const std::string Title = std::string("Quorvel") + ProductVersion;
const std::string DesignedVersion = std::string(" 版本: ") + ProductVersion;
const std::string EnglishVersion = std::string(" Version: ") + ProductVersion;

const Caption Captions[] = {
    {"main", "", Title.c_str(), Title.c_str()},
    {"main", "HelpButton", "帮助", "Help"},
    {"main", "SettingsButton", "设置", "Settings"},
    {"main", "AddDirButton", "添加", "Add"},
    {"main", "RemoveDirButton", "清除", "Remove"},
    {"main", "RemoveAllButton", "移除", "Clear"},
    {"main", "DefineMasksButton", "自定义选择", "Choose..."},
    {"main", "MinSizeCheck", "文件至少", "Minimum size"},
    {"main", "ProtectSysFilesCheck", "保护其他系统文件 (*.sys;*.ocx;*.drv;*.dll)",
     "Protect *.sys;*.ocx;*.drv;*.dll files"},
    {"main", "StartButton", "开始", "Start"},
    {"main", "DuplicateLabel", "原始文件 + 重复文件:", "Originals + duplicates:"},
    {"main", "ExportListButton", "导出列表到文件", "Export list to file..."},
    {"main", "DeselectAllButton", "全部取消", "Deselect all"},
    {"main", "RenameSelectedButton", "重命名选定", "Rename selected..."},
    {"main", "MoveSelectedButton", "移动到文件夹", "Move selected..."},
    {"main", "DeleteSelectedButton", "删除选定", "Delete selected"},
    {"main", "StatusPanel0", DesignedVersion.c_str(), EnglishVersion.c_str()},
    {"main", "StatusPanel2", " 状态： 等待", " Status: Waiting"},
    {"main", "FileProperties1", "文件属性", "File properties"},
    {"main", "SelectAllinSubdirectories", "选择在补充的分支全部重复文件",
     "Select all duplicates in this folder and its subfolders"},
    {"main", "Removedeletedfiles1", "清除列表选中文件", "Remove deleted files from the list"},
    {"main", "@0", "文件名", "File name"},
    {"main", "@4", "修改时间", "Modified"},
    {"settings", "", "设置", "Settings"},
    {"settings", "SaveProgramStateCheck", "退出时保存所有设置 / 开始时恢复所有设置",
     "Save all settings on exit / restore them at start"},
    {"settings", "CompareModeGroup", "  File Comparison Mode:", "  File Comparison Mode:"},
    {"settings", "ByteByByteRadioButton", "字节和字节比较", "Byte-by-byte comparison"},
    {"settings", "LanguageLabel", "界面语言:", "Language:"},
    {"settings", "ExclusionsGroup",
     "  不搜索的文件夹 (名称或路径):", "  Folders never searched (names or paths):"},
    {"settings", "ExclusionRemoveButton", "清除", "Remove"},
    {"settings", "OKButton", "确定", "OK"},
    {"delete", "", "移除重复文件", "Remove Duplicate Files"},
    {"delete", "DeleteRadio", "不备份直接删除文件", "Delete files permanently, without a backup"},
    {"delete", "CancelButton", "取消", "Cancel"},
    {"move", "", "移动重复文件到指定文件夹", "Move Duplicate Files to a Folder"},
    {"move", "Label2", "注意! Undo last action can move your files back until the program closes.",
     "Note! Undo last action can move your files back until the program closes."},
    {"move", "SelectDirectoryButton", "浏览", "Browse..."},
    {"rename", "", "重命名重复文件", "Rename Duplicate Files"},
    {"rename", "PostfixRadioButton", "添加后缀到文件名", "Add a postfix to the file name"},
    {"rename", "PrefixEdit", "_Duplicate_", "_Duplicate_"},
    {"rename", "CancelButton", "放弃", "Cancel"},
    {"export", "", "导出重复文件列表", "Export Duplicate File List"},
    {"export", "SaveDialog1", "保存重复文件列表到文件:", "Save Duplicate File List As"},
    {"mask", "", "File Masks", "File Masks"},
    {"mask", "AddMaskButton", "添加类型", "Add mask..."},
    {"editmask", "DescriptionLabel", "描述:", "Description:"},
    {"about", "", "About Quorvel", "About Quorvel"},
};

QString CaptionOf(const Caption& c) {
    QWidget* form = Form(c.form);
    const QByteArray name(c.object);
    if (name.isEmpty()) return form->windowTitle();
    if (name.startsWith('@')) {
        auto* table = form->findChild<QTableView*>(QStringLiteral("AdvListView1"));
        return table->model()->headerData(name.mid(1).toInt(), Qt::Horizontal).toString();
    }
    QObject* object = form->findChild<QObject*>(QString::fromLatin1(name));
    return object ? Shown(object) : QStringLiteral("<no %1>").arg(QString::fromLatin1(name));
}

void CheckFace(bool english) {
    for (const Caption& c : Captions)
        QCOMPARE(CaptionOf(c), QString::fromUtf8(english ? c.english : c.designed));
    auto* tree = Form("main")->findChild<QTreeWidget*>(QStringLiteral("TreeView1"));
    // English in the design, so in every face.
    QCOMPARE(tree->topLevelItem(0)->text(0), QStringLiteral("My Computer"));
    const QString step1 = Form("main")->findChild<QLabel*>(QStringLiteral("Step1Label"))->text();
    QVERIFY2(step1.contains(english ? QStringLiteral("Step 1:") : QStringLiteral("第 1 步:")),
             qPrintable(step1));
}

// Every text a user can see or hear in `window` and the windows it holds:
// titles, captions, list items and columns, menu items, accessible names.
QStringList VisibleTexts(QWidget* window) {
    QStringList texts;
    QList<QWidget*> widgets = window->findChildren<QWidget*>();
    widgets.prepend(window);
    for (QWidget* w : widgets) {
        texts << w->windowTitle() << w->accessibleName() << w->accessibleDescription() << w->toolTip()
              << w->whatsThis() << Shown(w);
        if (auto* combo = qobject_cast<QComboBox*>(w)) {
            // The designed face names itself in its own script, as language
            // lists do, so a user lost in the other face still finds it.
            const int from = combo->objectName() == QLatin1String("LanguageBox") ? 1 : 0;
            for (int i = from; i < combo->count(); ++i)
                texts << combo->itemText(i);
        }
        if (auto* edit = qobject_cast<QLineEdit*>(w)) texts << edit->placeholderText();
        if (auto* view = qobject_cast<QAbstractItemView*>(w); view && view->model()) {
            const QAbstractItemModel* model = view->model();
            for (int column = 0; column < model->columnCount(); ++column)
                texts << model->headerData(column, Qt::Horizontal).toString();
            for (int row = 0; row < qMin(model->rowCount(), 50); ++row)
                texts << model->index(row, 0).data().toString();
        }
    }
    for (QAction* action : window->findChildren<QAction*>())
        texts << action->text() << action->toolTip();
    return texts;
}

void WriteIni(const QString& path, const QByteArray& text) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}

QByteArray ReadIni(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Lets the windows take the LanguageChange events a change posts.
void Deliver() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    QCoreApplication::processEvents();
}

} // namespace

class LanguageTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> config_;

    QString Ini() const { return config_->path() + QStringLiteral("/Quorvel.ini"); }

    // The program's start: the language read first, then every window.
    // `system` stands in for the user's locale where it is not the process's.
    void Start(const QLocale& system = QLocale::system()) {
        ApplyLanguage(ReadLanguageSetting(QFile::encodeName(Ini()).toStdString()), system);
        CreateAppForms();
        Deliver();
    }

    // Chooses item `index` in the settings dialog, opened from the main
    // window as a user opens it, and confirms with OK.
    void ChooseInSettings(int index) {
        WhenModal<TSettingsForm>([index](TSettingsForm* form) {
            form->findChild<QComboBox*>(QStringLiteral("LanguageBox"))->setCurrentIndex(index);
            form->findChild<QPushButton*>(QStringLiteral("OKButton"))->click();
        });
        AppForms().MainForm->SettingsButtonClick();
        Deliver();
    }

  private slots:
    void initTestCase() { QVERIFY(QLocale::system().language() == QLocale::English); }

    void init() {
        config_ = std::make_unique<QTemporaryDir>();
        QVERIFY(config_->isValid());
        qputenv("QUORVEL_CONFIG_DIR", config_->path().toUtf8());
    }

    void cleanup() {
        ReleaseAppForms();
        ApplyLanguage(TLanguage::Designed);
        Deliver();
    }

    // No stored choice (no file, a file of an older version, a value that
    // means nothing) follows the system: this English-speaking user reads
    // English from the first window on, the main window's own reading of
    // the file included.
    void noChoiceFollowsTheSystem_data() {
        QTest::addColumn<QByteArray>("file"); // empty: no file at all
        QTest::newRow("no settings file") << QByteArray();
        QTest::newRow("older file without the key")
            << QByteArray("[Main]\nSaveState=1\n[Masks]\nFileTypes=*.jpg\n[Compare Mode]\nCompareMode=1\n");
        QTest::newRow("unknown value") << QByteArray("[Main]\nLanguage=7\n");
        QTest::newRow("not a number") << QByteArray("[Main]\nLanguage=English\n");
    }

    void noChoiceFollowsTheSystem() {
        QFETCH(QByteArray, file);
        if (!file.isEmpty()) WriteIni(Ini(), file);
        Start();
        QCOMPARE(AppliedLanguage(), TLanguage::System);
        QVERIFY(EnglishShown());
        CheckFace(true);
        // The settings dialog shows the choice in force.
        WhenModal<TSettingsForm>([](TSettingsForm* form) {
            QCOMPARE(form->findChild<QComboBox*>(QStringLiteral("LanguageBox"))->currentIndex(), 1);
            form->reject();
        });
        AppForms().MainForm->SettingsButtonClick();
    }

    // Both ways round: a stored choice holds against the system, and with
    // none a Chinese or C system keeps the designed captions.
    void storedChoiceHoldsAgainstTheSystem_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("system");
        QTest::addColumn<bool>("english");
        QTest::newRow("designed, English system") << QByteArray("[Main]\nLanguage=0\n") << "en_US" << false;
        QTest::newRow("English, Chinese system") << QByteArray("[Main]\nLanguage=2\n") << "zh_CN" << true;
        QTest::newRow("English, C system") << QByteArray("[Main]\nLanguage=2\n") << "C" << true;
        QTest::newRow("none, Chinese system") << QByteArray() << "zh_CN" << false;
        QTest::newRow("none, C system") << QByteArray() << "C" << false;
    }

    void storedChoiceHoldsAgainstTheSystem() {
        QFETCH(QByteArray, file);
        QFETCH(QString, system);
        QFETCH(bool, english);
        if (!file.isEmpty()) WriteIni(Ini(), file);
        Start(QLocale(system));
        QCOMPARE(EnglishShown(), english);
        CheckFace(english);
    }

    // English chosen, or the system's language with an English system: every
    // window comes up English, and nothing Chinese is left anywhere.
    void englishEverywhere_data() {
        QTest::addColumn<QByteArray>("value");
        QTest::newRow("English") << QByteArray("2");
        QTest::newRow("the system's, which is English") << QByteArray("1");
    }

    void englishEverywhere() {
        QFETCH(QByteArray, value);
        WriteIni(Ini(), "[Main]\nSaveState=1\nLanguage=" + value + "\n");
        Start();
        QVERIFY(EnglishShown());
        CheckFace(true);

        // The file-action dialogs as a user meets them, with their question.
        AppForms().Globals.ActionFileCount = 3;
        for (const char* name :
             {"delete", "move", "rename", "export", "mask", "editmask", "settings", "about"}) {
            QWidget* dialog = Form(name);
            dialog->show();
            QVERIFY(QTest::qWaitForWindowExposed(dialog));
            for (const QString& text : VisibleTexts(dialog))
                QVERIFY2(!text.contains(Chinese), qPrintable(QStringLiteral("%1: %2").arg(name, text)));
            dialog->hide();
        }
        QCOMPARE(Form("rename")->findChild<QLabel*>(QStringLiteral("MainLabel"))->text(),
                 QStringLiteral("Rename Files with a Prefix:"));
        QCOMPARE(Form("delete")->findChild<QLabel*>(QStringLiteral("DelCountLabel"))->text(),
                 QStringLiteral("Do you really want to delete 3 files?"));

        QWidget* main = Form("main");
        main->show();
        QVERIFY(QTest::qWaitForWindowExposed(main));
        for (const QString& text : VisibleTexts(main))
            QVERIFY2(!text.contains(Chinese), qPrintable(text));

        TFilePropertiesDialog properties("/home/user/a.txt", platform::TItemProperties{}, 0);
        for (const QString& text : VisibleTexts(&properties))
            QVERIFY2(!text.contains(Chinese), qPrintable(text));
        QCOMPARE(properties.windowTitle(), QStringLiteral("File Properties"));
    }

    // English captions fit where the designed ones were laid out: no button,
    // box or label is narrower than its text, and the main window needs no
    // more room than its designed size.
    void englishFits() {
        WriteIni(Ini(), "[Main]\nLanguage=2\n");
        Start();
        auto* main = static_cast<QMainWindow*>(Form("main"));
        main->show();
        QVERIFY(QTest::qWaitForWindowExposed(main));
        QVERIFY2(main->minimumSizeHint().width() <= 765,
                 qPrintable(QString::number(main->minimumSizeHint().width())));
        QVERIFY(main->minimumSizeHint().height() <= 616);
        AppForms().Globals.ActionFileCount = 12345;
        for (const char* name :
             {"main", "delete", "move", "rename", "export", "mask", "editmask", "settings"}) {
            QWidget* window = Form(name);
            window->show();
            QVERIFY(QTest::qWaitForWindowExposed(window));
            for (QWidget* w : window->findChildren<QWidget*>()) {
                if (!w->isVisible() || w->objectName().startsWith(QLatin1String("qt_"))) continue;
                auto* label = qobject_cast<QLabel*>(w);
                if (!qobject_cast<QAbstractButton*>(w) &&
                    !(label && !label->wordWrap() && !label->text().isEmpty()))
                    continue;
                QVERIFY2(w->width() >= w->sizeHint().width(), qPrintable(QStringLiteral("%1 %2: %3 < %4")
                                                                             .arg(name, w->objectName())
                                                                             .arg(w->width())
                                                                             .arg(w->sizeHint().width())));
            }
            if (window != main) window->hide();
        }
    }

    // Following the system: the designed captions for Chinese of any
    // country and script, and for C (which names no language); English for
    // every other language. The windows follow at once.
    void followTheSystem_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<bool>("english");
        QTest::newRow("en_US") << "en_US" << true;
        QTest::newRow("en_GB") << "en_GB" << true;
        QTest::newRow("de_DE") << "de_DE" << true;
        QTest::newRow("ja_JP") << "ja_JP" << true;
        QTest::newRow("zh_CN") << "zh_CN" << false;
        QTest::newRow("zh_TW") << "zh_TW" << false;
        QTest::newRow("zh_HK") << "zh_HK" << false;
        QTest::newRow("C") << "C" << false;
    }

    void followTheSystem() {
        QFETCH(QString, locale);
        QFETCH(bool, english);
        Start();
        ApplyLanguage(TLanguage::System, QLocale(locale));
        Deliver();
        QCOMPARE(AppliedLanguage(), TLanguage::System);
        QCOMPARE(EnglishShown(), english);
        CheckFace(english);
    }

    // A change in the settings dialog shows at once and keeps what the user
    // had: a search's texts, the options, the dialogs' entries.
    void choiceInTheDialogAppliesAtOnce() {
        QTemporaryDir files;
        for (const char* name : {"/a.bin", "/b.bin"}) {
            QFile f(files.path() + name);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(500, 'x'));
        }
        Start();
        TMainForm* main = AppForms().MainForm;
        main->AddFolder(QFile::encodeName(files.path()).toStdString());
        auto seen = AnswerNextBox();
        main->findChild<QPushButton*>(QStringLiteral("StartButton"))->click();
        QVERIFY(seen->shown);
        QCOMPARE(main->StatusPanel(2)->text(), QStringLiteral(" Status: Search finished."));
        QCOMPARE(main->findChild<QPushButton*>(QStringLiteral("StartButton"))->text(),
                 QStringLiteral("Start"));
        main->findChild<QCheckBox*>(QStringLiteral("MinSizeCheck"))->click();
        main->findChild<QComboBox*>(QStringLiteral("MinSizeBox"))->setCurrentIndex(2);
        Form("rename")->findChild<QLineEdit*>(QStringLiteral("PrefixEdit"))->setText(QStringLiteral("old_"));
        Form("move")->findChild<QLineEdit*>(QStringLiteral("DirectoryEdit"))->setText(QStringLiteral("/srv"));

        for (const int index : {2, 0}) {
            ChooseInSettings(index);
            const bool english = index == 2;
            QCOMPARE(AppliedLanguage(), english ? TLanguage::English : TLanguage::Designed);
            QCOMPARE(EnglishShown(), english);
            // The start button reads its caption in the face shown; the
            // status keeps the search's English.
            QCOMPARE(main->findChild<QPushButton*>(QStringLiteral("StartButton"))->text(),
                     english ? QStringLiteral("Start") : QStringLiteral("开始"));
            QCOMPARE(main->StatusPanel(2)->text(), QStringLiteral(" Status: Search finished."));
            QCOMPARE(main->StatusPanel(0)->text(),
                     QString::fromStdString(english ? EnglishVersion : DesignedVersion));
            QCOMPARE(CaptionOf({"main", "DeleteSelectedButton", "", ""}),
                     english ? QStringLiteral("Delete selected") : QStringLiteral("删除选定"));
            QCOMPARE(CaptionOf({"main", "@1", "", ""}),
                     english ? QStringLiteral("Path") : QStringLiteral("路径"));
            QCOMPARE(CaptionOf({"main", "Deletethisfile1", "", ""}),
                     english ? QStringLiteral("Delete file") : QStringLiteral("删除文件"));
            QCOMPARE(CaptionOf({"delete", "", "", ""}),
                     english ? QStringLiteral("Remove Duplicate Files") : QStringLiteral("移除重复文件"));
            QCOMPARE(main->SearchState().DupList.size(), size_t(2));
            QCOMPARE(main->Results().Model()->rowCount(), 2);
            QVERIFY(main->findChild<QCheckBox*>(QStringLiteral("MinSizeCheck"))->isChecked());
            QCOMPARE(main->findChild<QComboBox*>(QStringLiteral("MinSizeBox"))->currentIndex(), 2);
            QCOMPARE(Form("rename")->findChild<QLineEdit*>(QStringLiteral("PrefixEdit"))->text(),
                     QStringLiteral("old_"));
            QCOMPARE(Form("move")->findChild<QLineEdit*>(QStringLiteral("DirectoryEdit"))->text(),
                     QStringLiteral("/srv"));
        }

        // The dialog shows the choice in force.
        ChooseInSettings(1);
        WhenModal<TSettingsForm>([](TSettingsForm* form) {
            QCOMPARE(form->findChild<QComboBox*>(QStringLiteral("LanguageBox"))->currentIndex(), 1);
            form->reject();
        });
        main->SettingsButtonClick();
        QCOMPARE(AppliedLanguage(), TLanguage::System);
    }

    // The choice reaches the file at the close and the next start; a file of
    // an older version gets the key at its first save, whatever else it held
    // stays, and the key is kept whether or not the options are.
    void choiceKeptInTheSettingsFile() {
        const QByteArray older = "; an older version's file\n[Main]\nSaveState=1\n[Masks]\nFileTypes=*.jpg\n";
        WriteIni(Ini(), older);
        Start();
        QCOMPARE(AppliedLanguage(), TLanguage::System);
        ChooseInSettings(2);
        AppForms().MainForm->FormCloseQuery();
        const QByteArray saved = ReadIni(Ini());
        QVERIFY2(saved.startsWith("; an older version's file\n[Main]\nSaveState=1\nLanguage=2\n"),
                 saved.constData());
        QVERIFY(saved.contains("FileTypes=*.jpg\n"));
        ReleaseAppForms();
        ApplyLanguage(TLanguage::Designed);
        Deliver();

        Start();
        QCOMPARE(AppliedLanguage(), TLanguage::English);
        CheckFace(true);

        // Options not kept: the language still is.
        AppForms().MainForm->Globals().SaveProgramState = false;
        ChooseInSettings(1);
        AppForms().MainForm->FormCloseQuery();
        QVERIFY(ReadIni(Ini()).contains("[Main]\nSaveState=0\nLanguage=1\n"));
        TProgramSettings read;
        QVERIFY(ReadProgramSettings(QFile::encodeName(Ini()).toStdString(), read));
        QCOMPARE(read.Language, TLanguage::System);
        QCOMPARE(read.FileTypes, std::string("*.*")); // nothing else restored
    }
};

int main(int argc, char* argv[]) {
    // An English-speaking user, whatever the machine running the test is.
    qputenv("LC_ALL", "en_US.UTF-8");
    qputenv("LANG", "en_US.UTF-8");
    qunsetenv("LANGUAGE");
    QApplication app(argc, argv);
    QApplication::setFont(WindowFont());
    LanguageTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_language.moc"
