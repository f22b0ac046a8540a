// Folder selection: the drive tree with its lazily listed subfolders in the
// order a file manager shows them, the folder list, dragging tree nodes onto
// it, items dropped from a file manager, and paths typed or pasted into it.
// Every folder keeps its native bytes beside its shown text, so a name that
// is not valid UTF-8 still reaches the search unchanged, and its reference
// mark, so the mark goes when the folder does.
#include "platform/FileSystem.h"
#include "platform/SettingsStorage.h"
#include "platform/Subfolders.h"
#include "platform/TextCompare.h"
#include "results/ReferencePicture.h"
#include "ui/BrennaMain.h"
#include "ui/DriveVolumes.h"
#include "ui/FolderPathEntry.h"
#include "ui_BrennaMain.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMimeData>
#include <QStyle>
#include <QSysInfo>

namespace quorvel {
namespace {

// The native path of a tree node or a list entry.
constexpr int PathRole = Qt::UserRole;
// Whether a list entry is a reference folder (bool).
constexpr int ReferenceRole = Qt::UserRole + 1;

// One caption serves as the menu entry, the tooltip and the accessible description, and it is
// translated each time it is used.
const char* const ReferenceFolderCaption = QT_TRANSLATE_NOOP("TMainForm", "参考文件夹: 从不标记其中的文件");

// Maps the drive image codes to the style's standard icons. Any unknown code falls back to the
// floppy icon.
QIcon TreeIcon(const QStyle* style, int image) {
    switch (image) {
    case ImageComputer:
        return style->standardIcon(QStyle::SP_ComputerIcon);
    case ImageFloppy:
        return style->standardIcon(QStyle::SP_DriveFDIcon);
    case ImageFixedDisk:
        return style->standardIcon(QStyle::SP_DriveHDIcon);
    case ImageCdRom:
        return style->standardIcon(QStyle::SP_DriveCDIcon);
    case ImageNetwork:
        return style->standardIcon(QStyle::SP_DriveNetIcon);
    case ImageFolder:
        return style->standardIcon(QStyle::SP_DirClosedIcon);
    case ImageOpenFolder:
        return style->standardIcon(QStyle::SP_DirOpenIcon);
    default:
        return style->standardIcon(QStyle::SP_DriveFDIcon);
    }
}

// Example: "/mnt/usb" becomes "/mnt/usb/" and "/" stays "/". An empty path becomes a lone
// separator.
std::string EndWithSeparator(std::string path) {
    if (path.empty() || path.back() != platform::PathSeparator) path += platform::PathSeparator;
    return path;
}

// Only for display. The native bytes are stored separately under PathRole and are never rebuilt
// from this text.
QString ShownText(const std::string& bytes) {
    return QFile::decodeName(QByteArray::fromStdString(bytes));
}

} // namespace

// A null node and the root node, whose path is an empty array, both give an empty string.
std::string TMainForm::GetNodePath(const QTreeWidgetItem* node) {
    return node ? node->data(0, PathRole).toByteArray().toStdString() : std::string();
}

void TMainForm::BuildDriveTree() {
    QTreeWidget* tree = ui->TreeView1;
    tree->setUpdatesEnabled(false);
    tree->clear();
    const QStyle* style = this->style();
    auto* root = new QTreeWidgetItem(tree, {QStringLiteral("My Computer")});
    root->setIcon(0, TreeIcon(style, ImageComputer));
    root->setData(0, PathRole, QByteArray());

    // SetCurrentFolder is used below as a readiness probe and changes the process's current
    // folder, so the previous folder is saved here and restored afterwards.
    const std::string current = platform::GetDriveFolder(0);
    for (const TDriveVolume& volume : DriveVolumes()) {
        auto* node = new QTreeWidgetItem(root, {QFile::decodeName(volume.MountPath)});
        node->setIcon(0, TreeIcon(style, volume.Image));
        const std::string path = EndWithSeparator(volume.MountPath.toStdString());
        node->setData(0, PathRole, QByteArray::fromStdString(path));
        // A volume that cannot be entered is not ready: no expand button.
        node->setChildIndicatorPolicy(platform::SetCurrentFolder(path) ? QTreeWidgetItem::ShowIndicator
                                                                       : QTreeWidgetItem::DontShowIndicator);
    }
    tree->setUpdatesEnabled(true);
    if (!current.empty()) platform::SetCurrentFolder(current);
    root->setExpanded(true);
}

// Each expansion discards the old children and lists the folder again, so subfolders created or
// removed since the last expansion show up. The drive nodes under the root are never rebuilt here.
void TMainForm::TreeViewExpanding(QTreeWidgetItem* node) {
    if (!node || !node->parent()) return; // the drives exist from the start
    QTreeWidget* tree = ui->TreeView1;
    tree->setUpdatesEnabled(false);
    qDeleteAll(node->takeChildren());
    FillTreeNode(node);
    tree->setUpdatesEnabled(true);
}

void TMainForm::FillTreeNode(QTreeWidgetItem* node) {
    const std::string path = GetNodePath(node);
    std::vector<std::string> names;
    // When the listing returns zero, the node is left with no children.
    if (platform::ListSubfolders(path, names) == 0) return;
    platform::SortNamesNaturally(names);
    QIcon icon;
    const QStyle* style = this->style();
    // One icon shared by every child: a closed folder normally and an open folder when selected.
    icon.addPixmap(TreeIcon(style, ImageFolder).pixmap(16), QIcon::Normal);
    icon.addPixmap(TreeIcon(style, ImageOpenFolder).pixmap(16), QIcon::Selected);
    QList<QTreeWidgetItem*> children;
    children.reserve(static_cast<qsizetype>(names.size()));
    for (const std::string& name : names) {
        auto* child = new QTreeWidgetItem({ShownText(name)});
        child->setIcon(0, icon);
        // The parent path already ends with a separator. Example: "/srv/" plus "docs" gives
        // "/srv/docs/".
        const std::string childPath = path + name + platform::PathSeparator;
        child->setData(0, PathRole, QByteArray::fromStdString(childPath));
        // Each child is probed only for having a subfolder; its full listing waits until it is
        // expanded.
        child->setChildIndicatorPolicy(platform::HasSubfolder(childPath)
                                           ? QTreeWidgetItem::ShowIndicator
                                           : QTreeWidgetItem::DontShowIndicator);
        children << child;
    }
    // All children are added in one call while painting is off.
    node->addChildren(children);
}

// Returns the native bytes in list order, not the shown text.
std::vector<std::string> TMainForm::Folders() const {
    std::vector<std::string> folders;
    const QListWidget* list = ui->DirectoriesListBox;
    folders.reserve(static_cast<size_t>(list->count()));
    for (int i = 0; i < list->count(); ++i)
        folders.push_back(list->item(i)->data(PathRole).toByteArray().toStdString());
    return folders;
}

// No duplicate check is made: adding a folder twice gives two entries.
void TMainForm::AddFolder(const std::string& folder) {
    auto* item = new QListWidgetItem(ShownText(folder));
    item->setData(PathRole, QByteArray::fromStdString(folder));
    ui->DirectoriesListBox->addItem(item);
}

std::vector<std::string> TMainForm::ReferenceFolders() const {
    std::vector<std::string> folders;
    const QListWidget* list = ui->DirectoriesListBox;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->data(ReferenceRole).toBool())
            folders.push_back(list->item(i)->data(PathRole).toByteArray().toStdString());
    return folders;
}

// A row out of range, including -1, has no item and counts as not a reference.
bool TMainForm::IsReferenceFolder(int row) const {
    const QListWidgetItem* item = ui->DirectoriesListBox->item(row);
    return item && item->data(ReferenceRole).toBool();
}

// Bold text, the lock icon, the tooltip and the accessible description all follow the flag.
// Clearing the flag resets each of them to empty.
void TMainForm::SetReferenceFolder(int row, bool reference) {
    QListWidgetItem* item = ui->DirectoriesListBox->item(row);
    if (!item) return;
    item->setData(ReferenceRole, reference);
    QFont font = ui->DirectoriesListBox->font();
    font.setBold(reference);
    item->setFont(font);
    item->setIcon(reference ? ReferencePicture() : QIcon());
    // The lock alone says nothing to a screen reader, and little to a newcomer.
    const QString said = reference ? Caption(ReferenceFolderCaption) : QString();
    item->setToolTip(said);
    item->setData(Qt::AccessibleDescriptionRole, said);
}

void TMainForm::SetupFolderListMenu() {
    QListWidget* list = ui->DirectoriesListBox;
    // The menu's single checkable action is found again later by its object name.
    DirectoriesPopupMenu = new QMenu(this);
    DirectoriesPopupMenu->setObjectName(QStringLiteral("DirectoriesPopupMenu"));
    QAction* reference = DirectoriesPopupMenu->addAction(Caption(ReferenceFolderCaption));
    reference->setObjectName(QStringLiteral("ReferenceFolder1"));
    reference->setCheckable(true);
    connect(reference, &QAction::triggered, this, &TMainForm::ReferenceFolder1Click);
    connect(DirectoriesPopupMenu, &QMenu::aboutToShow, this, &TMainForm::DirectoriesPopupMenuPopup);
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(list, &QWidget::customContextMenuRequested, this, [this, list](const QPoint& pos) {
        // The menu is about the entry clicked on, as everywhere else; a
        // click beside every entry is about none.
        if (QListWidgetItem* item = list->itemAt(pos))
            list->setCurrentItem(item);
        else
            list->clearSelection();
        ShowFolderListMenu(pos);
    });
}

// Setting each reference entry again replaces its tooltip and description with the caption in the
// current language.
void TMainForm::RetranslateFolderList() {
    DirectoriesPopupMenu->findChild<QAction*>(QStringLiteral("ReferenceFolder1"))
        ->setText(Caption(ReferenceFolderCaption));
    for (int i = 0; i < ui->DirectoriesListBox->count(); ++i)
        if (IsReferenceFolder(i)) SetReferenceFolder(i, true);
}

int TMainForm::SelectedFolderRow() const {
    const QListWidget* list = ui->DirectoriesListBox;
    const int row = list->currentRow();
    // The current row counts only while it is selected, so the cleared selection after a removal
    // yields -1.
    return row >= 0 && list->item(row)->isSelected() ? row : -1;
}

void TMainForm::ShowFolderListMenu(const QPoint& viewportPos) {
    // The click position arrives in viewport coordinates and is mapped to screen coordinates for
    // the popup.
    DirectoriesPopupMenu->popup(ui->DirectoriesListBox->viewport()->mapToGlobal(viewportPos));
}

void TMainForm::DirectoriesPopupMenuPopup() {
    QAction* reference = DirectoriesPopupMenu->findChild<QAction*>(QStringLiteral("ReferenceFolder1"));
    const int row = SelectedFolderRow();
    reference->setEnabled(row >= 0);
    // With no selected row the action is disabled and unchecked, since row -1 is never a
    // reference.
    reference->setChecked(IsReferenceFolder(row));
}

void TMainForm::ReferenceFolder1Click() {
    const int row = SelectedFolderRow();
    if (row >= 0) SetReferenceFolder(row, !IsReferenceFolder(row));
}

void TMainForm::AddDirButtonClick() {
    const QTreeWidgetItem* node = ui->TreeView1->currentItem();
    // Requires the current node to also be selected. The root's empty path is refused below.
    if (!node || !node->isSelected()) return;
    const std::string path = GetNodePath(node);
    if (!path.empty()) AddFolder(path);
}

void TMainForm::RemoveDirButtonClick() {
    QListWidget* list = ui->DirectoriesListBox;
    const int row = SelectedFolderRow();
    if (row < 0) return;
    // takeItem hands ownership back to the caller, so the item is deleted here.
    delete list->takeItem(row);
    // Qt selects the next entry; a second Delete would remove a folder the
    // user never chose.
    list->selectionModel()->clear();
}

void TMainForm::RemoveAllButtonClick() {
    ui->DirectoriesListBox->clear();
}

bool TMainForm::DirectoriesListBoxDragOver(const QObject* source) const {
    // A drag can report either the tree or its viewport as its source.
    return source != nullptr && (source == ui->TreeView1 || source == ui->TreeView1->viewport());
}

void TMainForm::DirectoriesListBoxDragDrop(const QObject* source) {
    // The drop adds the tree's selected node, not anything carried in the drag data.
    if (DirectoriesListBoxDragOver(source)) AddDirButtonClick();
}

bool TMainForm::AcceptsDroppedFiles(const QMimeData* mime) const {
    return mime && mime->hasFormat(QStringLiteral("text/uri-list"));
}

// An existing folder is added as it is. Otherwise its containing folder is added if that exists.
// Example: a dropped "/data/a.txt" adds "/data".
void TMainForm::WMDropFiles(const QMimeData* mime) {
    if (!AcceptsDroppedFiles(mime)) return;
    for (const std::string& path : LocalPathsOfUriList(mime->data(QStringLiteral("text/uri-list")))) {
        if (platform::FolderExists(path)) {
            AddFolder(path);
            continue;
        }
        const std::string folder = DroppedFolderPart(path);
        if (!folder.empty() && platform::FolderExists(folder)) AddFolder(folder);
    }
}

void TMainForm::DirectoriesListBoxPaste() {
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    if (!mime) return;
    // A file list on the clipboard takes precedence over plain text.
    if (AcceptsDroppedFiles(mime))
        WMDropFiles(mime);
    else if (mime->hasText())
        AddTypedFolders(mime->text());
}

// Returns how many folders were added; the Return handler beeps when this is zero.
int TMainForm::AddTypedFolders(const QString& text) {
    int added = 0;
    for (const std::string& path : PathsOfText(text, QDir::homePath())) {
        const std::string folder = TypedFolder(path);
        if (folder.empty()) continue;
        AddFolder(folder);
        ++added;
    }
    return added;
}

void TMainForm::FolderPathEditReturnPressed() {
    // A path that adds nothing stays in the line, to be put right.
    if (AddTypedFolders(FolderPathEdit->text()) > 0)
        FolderPathEdit->End();
    else
        QApplication::beep();
}

// Each line is handled on its own. file: URLs are decoded, "~" and "~/…" are expanded with `home`,
// and anything not starting with "/" is dropped. Example: "~/music" with home "/home/u" becomes
// "/home/u/music". Kept lines are encoded to native bytes.
std::vector<std::string> PathsOfText(const QString& text, const QString& home) {
    std::vector<std::string> paths;
    for (const QString& raw : text.split(u'\n')) {
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
            for (std::string& path : LocalPathsOfUriList(line.toUtf8()))
                paths.push_back(std::move(path));
            continue;
        }
        QString path = line;
        if (path == QLatin1String("~") || path.startsWith(QLatin1String("~/"))) path = home + path.mid(1);
        if (!path.startsWith(u'/')) continue;
        paths.push_back(QFile::encodeName(path).toStdString());
    }
    return paths;
}

std::string TypedFolder(const std::string& path) {
    if (path.empty() || path.front() != platform::PathSeparator) return {};
    if (platform::FolderExists(path)) return path;
    // Unlike a drop, typing can name what is not there: that adds nothing,
    // not the folder a mistyped name would lie in.
    if (!platform::NonFolderPresent(path)) return {};
    // An existing non-folder such as a file yields the folder that holds it.
    const std::string folder = DroppedFolderPart(path);
    return !folder.empty() && platform::FolderExists(folder) ? folder : std::string();
}

// Cuts the path at its last separator. "/data/a.txt" gives "/data", "/a.txt" gives "/" and
// "/data//a" gives "/data//". A separator that ends up last or follows another is kept. A path
// without any separator gives empty.
std::string DroppedFolderPart(const std::string& path) {
    const size_t last = path.rfind(platform::PathSeparator);
    if (last == std::string::npos) return {};
    if (last == 0 || path[last - 1] == platform::PathSeparator) return path.substr(0, last + 1);
    return path.substr(0, last);
}

// Reads a text/uri-list. Empty lines, "#" comment lines and non-file schemes are skipped, and the
// "file:" prefix is matched in any case.
std::vector<std::string> LocalPathsOfUriList(const QByteArray& uriList) {
    std::vector<std::string> paths;
    for (QByteArray line : uriList.split('\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith('#') || !line.toLower().startsWith("file:")) continue;
        QByteArray rest = line.mid(5);
        if (rest.startsWith("//")) {
            // file://host/path: only this machine's files can be searched.
            const qsizetype slash = rest.indexOf('/', 2);
            if (slash < 0) continue;
            const QByteArray host = rest.mid(2, slash - 2);
            // An empty host, "localhost" or this machine's own name is accepted, compared without
            // regard to case. Any other host is skipped.
            if (!host.isEmpty() && host.toLower() != "localhost" &&
                QString::fromUtf8(host).compare(QSysInfo::machineHostName(), Qt::CaseInsensitive) != 0)
                continue;
            rest = rest.mid(slash);
        }
        if (!rest.startsWith('/')) continue;
        // Percent escapes are decoded to raw bytes. A result holding a NUL byte is dropped,
        // because as a C string it would name a shorter path.
        const QByteArray path = QByteArray::fromPercentEncoding(rest);
        if (!path.isEmpty() && !path.contains('\0')) paths.push_back(path.toStdString());
    }
    return paths;
}

} // namespace quorvel
