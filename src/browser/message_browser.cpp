/*
 * Drives the message tree's model, the message grid's contents and the commands of both pop-up
 * menus. A change of tree focus goes through LeftTreeAfterSelectionChange into fillMessageList.
 * That reloads the MessageList for the focused path and, when a view is attached, selects the last
 * row and scrolls to the bottom. Grid commands address messages by row; each message takes a
 * header row and a text row, so a row's message is row / 2. Every outside effect goes through the
 * optional BrowserPorts: panels, confirmation boxes, shell, clipboard, the open log's node and
 * today's day name. A command whose port is unset does nothing.
 */
#include "browser/message_browser.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "browser/file_names.h"
#include "browser/folder_files.h"
#include "browser/map_page.h"
#include "config/interface_texts.h"
#include "platform/shell.h"
#include "platform/ui_ports.h"
#include "platform/working_directory.h"

namespace veltrin {

namespace {

constexpr int kPanelNotice = 8;
constexpr int kPanelResult = 10;
// Shortest displayed path and file name the grid commands accept; anything shorter makes
// checkedFile give an empty path.
constexpr std::size_t kMinPathLength = 7;

// Where no widget measures: one 16-pixel line per line end.
class LineCountMeasure : public TextMeasure {
public:
    int wrappedHeight(const std::string& text, int) override
    {
        // The width is ignored: "a\nb\nc" measures 16 * 3 = 48 pixels.
        return 16 * static_cast<int>(1 + std::count(text.begin(), text.end(), '\n'));
    }
};

void removeFile(const std::string& path)
{
    std::error_code ec;
    // The error_code overload makes a failed removal silent instead of throwing.
    std::filesystem::remove(path, ec);
}

}  // namespace

std::string fillPlaceholder(const std::string& text, const std::string& value)
{
    // Only the first "%s" is replaced: "Delete %s?" with "x.txt" gives "Delete x.txt?". Text
    // without a placeholder comes back unchanged.
    const std::size_t at = text.find("%s");
    if (at == std::string::npos)
        return text;
    return text.substr(0, at) + value + text.substr(at + 2);
}

MessageBrowser::MessageBrowser(std::string dataFolder) : tree_(std::move(dataFolder)) {}

MessageBrowser::~MessageBrowser() = default;

void MessageBrowser::setPorts(BrowserPorts ports)
{
    ports_ = std::move(ports);
    // The list gets the same texts as the browser, for the KML notes it builds.
    list_.setInterfaceTexts(ports_.texts);
}

const InterfaceTexts& MessageBrowser::texts() const
{
    return ports_.texts ? *ports_.texts : defaultInterfaceTexts();
}

void MessageBrowser::setPanel(int index, const std::string& text)
{
    if (ports_.panels)
        ports_.panels->setPanelText(index, text);
}

TreeNode* MessageBrowser::node(BrowserNode handle) const
{
    auto* n = static_cast<TreeNode*>(handle);
    // Handles come from outside the browser. A node handle is honoured only while the tree still
    // holds that node, so a handle to a removed node yields null instead of a dangling pointer.
    return tree_.contains(n) ? n : nullptr;
}

TreeNode* MessageBrowser::currentLogNode() const
{
    return ports_.logNode ? node(ports_.logNode()) : nullptr;
}

BrowserNode MessageBrowser::ensureDayNode(const std::string& dayFolder)
{
    return tree_.ensureDayNode(dayFolder);
}

BrowserNode MessageBrowser::ensureFolderNode(BrowserNode day, const std::string& name, int kind)
{
    return tree_.ensureFolderNode(node(day), name, kind);
}

bool MessageBrowser::isFocusedNode(BrowserNode handle) const
{
    // A null handle never counts as focused, not even when nothing has focus.
    return handle && tree_.focused() == handle;
}

void MessageBrowser::revealNode(BrowserNode handle)
{
    tree_.reveal(node(handle));
}

void MessageBrowser::buildMessageTree()
{
    tree_.build();
}

void MessageBrowser::selectTodaysMessages()
{
    TreeNode* log = currentLogNode();
    if (!log || !log->parent)
        return;
    // Today's messages are the sibling of the open raw log whose path contains "MESSAGES.TXT". The
    // model and the view are both given focus before the list is refilled.
    for (const auto& child : log->parent->children) {
        if (child->path.find("MESSAGES.TXT") == std::string::npos)
            continue;
        tree_.reveal(child.get());
        tree_.setFocused(child.get());
        if (TreeView* view = tree_.view())
            view->focusNode(child.get());
        LeftTreeAfterSelectionChange();
        return;
    }
}

void MessageBrowser::LeftTreeAfterSelectionChange()
{
    TreeNode* focused = tree_.focused();
    // No focus, or a focused node the tree does not count as showable, empties the list.
    fillMessageList(tree_.showable(focused) ? focused : nullptr);
}

void MessageBrowser::fillMessageList(const TreeNode* n)
{
    list_.clear();
    if (!n) {
        if (listView_)
            listView_->listFilled();
        return;
    }
    const std::string full = tree_.fullPath(n);
    setPanel(kPanelResult, full);
    LineCountMeasure lines;
    // Without a list view, the model is still filled: heights come from LineCountMeasure and a
    // width of 600 is assumed.
    TextMeasure& measure = listView_ ? static_cast<TextMeasure&>(*listView_) : lines;
    list_.fill(full, measure, listView_ ? listView_->clientWidth() : 600);
    if (!listView_)
        return;
    listView_->listFilled();
    if (!list_.gridVisible() || list_.entries().empty())
        return;
    // Only with more than one message (over two rows) is the last row selected and the view
    // scrolled so the last rows fill the client area. Each row height includes the grid line that
    // bottomTopRow has to fit.
    if (list_.rowCount() > 2) {
        std::vector<int> heights;
        for (int row = 0; row < list_.rowCount(); ++row)
            heights.push_back(list_.rowHeight(row) + MessageList::kGridLineWidth);
        listView_->selectRow(list_.rowCount() - 1);
        listView_->setTopRow(bottomTopRow(heights, listView_->clientHeight()));
    }
    listView_->focusList();
}

void MessageBrowser::relayoutMessageList()
{
    if (!listView_)
        return;
    list_.relayout(*listView_, listView_->clientWidth());
    listView_->rowHeightsChanged();
}

bool MessageBrowser::treeDeleteAllowed() const
{
    const TreeNode* focused = tree_.focused();
    const TreeNode* log = currentLogNode();
    if (!focused || !log)
        return false;
    const std::string day = focused->dayName();
    // The clock's day is protected as well: after midnight the raw log
    // moves on only with the next message, while files land in the new day.
    const std::string today = ports_.today ? ports_.today() : std::string();
    // Deletion is refused for the raw log's day and for today; without a today port, today is
    // empty and only the log's day is protected.
    return day != log->dayName() && day != today;
}

void MessageBrowser::openTreeNode(bool choose)
{
    const TreeNode* focused = tree_.focused();
    if (!focused)
        return;
    const std::string full = tree_.fullPath(focused);
    // Only a log node at level 1 is opened as a file; any other node must exist as a folder.
    const bool file = focused->level() == 1 && focused->isLog();
    if (file ? !isFile(full) : !isFolder(full))
        return;
    // The result panel shows the path followed by 0 for a file or 1 for a folder.
    setPanel(kPanelResult, full + "  " + (file ? "0" : "1"));
    if (!ports_.shell)
        return;
    if (choose)
        ports_.shell->openWith(absolutePath(full));
    else
        ports_.shell->openDocument(absolutePath(full));
}

void MessageBrowser::TreeMenuItemOpenClick()
{
    openTreeNode(false);
}

void MessageBrowser::TreeMenuItemOpenAsClick()
{
    openTreeNode(true);
}

void MessageBrowser::TreeMenuItemDeleteClick()
{
    TreeNode* focused = tree_.focused();
    if (!treeDeleteAllowed() || !ports_.boxes)
        return;
    const InterfaceTexts& t = texts();
    const std::string full = tree_.fullPath(focused);
    // Level 0 is a day: its log children are removed as files, its other children are emptied by
    // deleteFolderFiles, and then the day folder itself is emptied. A day path under 6 characters,
    // or any other path under 10, is left alone without asking.
    if (focused->level() == 0) {
        if (focused->path.size() < 6)
            return;
        if (!ports_.boxes->askOkCancel(fillPlaceholder(t.DeleteFolderFilesMessage, focused->path),
                                       t.DeleteDailyFolderMessage))
            return;
        for (const auto& child : focused->children) {
            if (child->isLog())
                removeFile(tree_.fullPath(child.get()));
            else
                deleteFolderFiles(tree_.fullPath(child.get()));
        }
        deleteFolderFiles(full);
    } else if (focused->isLog()) {
        if (focused->path.size() < 10)
            return;
        if (!ports_.boxes->askOkCancel(fillPlaceholder(t.DeleteFileMessage, focused->name()),
                                       t.DeleteDailyLogMessage))
            return;
        removeFile(full);
    } else {
        if (focused->path.size() < 10)
            return;
        if (!ports_.boxes->askOkCancel(fillPlaceholder(t.DeleteFolderFilesMessage, focused->path),
                                       t.DeleteFolderMessage))
            return;
        deleteFolderFiles(full);
    }
    // The node leaves the tree only after its files are gone. The list is then refilled from
    // whatever the tree has focused.
    tree_.removeNode(focused);
    LeftTreeAfterSelectionChange();
}

std::string MessageBrowser::checkedFile(int row, bool mustExist) const
{
    if (list_.displayedPath().size() < kMinPathLength)
        return {};
    const ListEntry* entry = list_.entryOfRow(row);
    if (!entry || entry->name.size() < kMinPathLength)
        return {};
    const std::string path = list_.filePath(row);
    if (mustExist && !isFile(path))
        return {};
    return path;
}

bool MessageBrowser::mapCommandsEnabled(int row) const
{
    const ListEntry* entry = list_.entryOfRow(row);
    // The map commands need a displayed path of at least kMinPathLength, a name longer than 6
    // characters, and markerAt's test for "-GPS-" with 14.
    return list_.displayedPath().size() >= kMinPathLength && entry && entry->name.size() > 6 &&
           markerAt(entry->name, "-GPS-", 14);
}

void MessageBrowser::openFile(int row, bool choose)
{
    const std::string path = checkedFile(row, true);
    if (path.empty() || !ports_.shell)
        return;
    if (choose)
        ports_.shell->openWith(absolutePath(path));
    else
        ports_.shell->openDocument(absolutePath(path));
}

void MessageBrowser::MenuItemOpenClick(int row)
{
    openFile(row, false);
}

void MessageBrowser::MenuItemOpenAsClick(int row)
{
    openFile(row, true);
}

void MessageBrowser::MenuItemGoogleMapsClick(int row)
{
    // The map commands pass the message index, which showOnWebMap turns back into its text row 2 *
    // index + 1; rows 6 and 7 both give index 3 and row 7.
    showOnWebMap(row / 2, kMapServiceLink);
}

void MessageBrowser::MenuItemYandexMapsClick(int row)
{
    showOnWebMap(row / 2, kMapServicePage);
}

void MessageBrowser::showOnWebMap(int fileIndex, int service)
{
    const std::string path = checkedFile(2 * fileIndex + 1, true);
    if (path.empty() || !ports_.shell)
        return;
    showFileOnWebMap(tree_.dataFolder(), path, service, *ports_.shell);
}

void MessageBrowser::MenuItemCopyClick(int row)
{
    const ListEntry* entry = list_.entryOfRow(row);
    if (checkedFile(row, false).empty() || !entry)
        return;
    // The text copied is the message as the list shows it, built for the entry's kind (for KML,
    // the notes plus the GPS text), not the raw file.
    const std::string text = list_.messageText(row / 2, entry->kind);
    if (!text.empty() && ports_.copyText)
        ports_.copyText(text);
}

void MessageBrowser::MenuItemDeleteClick(int row)
{
    const std::string path = checkedFile(row, true);
    if (path.empty() || !ports_.boxes)
        return;
    const int index = row / 2;
    const std::string name = list_.entryOfRow(row)->name;
    const InterfaceTexts& t = texts();
    if (!ports_.boxes->askOkCancel(fillPlaceholder(t.DeleteFileMessage, name), t.DeleteMessageMessage))
        return;
    // The scroll position is saved before the refill, because the refill scrolls to the bottom.
    const int top = listView_ ? listView_->topRow() : 0;
    removeFile(path);
    const std::string day = list_.displayedDay();
    const std::string folder = list_.displayedFolder();
    setPanel(kPanelNotice, day + " " + folder);
    // The folder node is ensured again from the day and folder of the displayed path. Its kind
    // follows the name's prefix: "MESSAGES.BEA" is a beacon folder, "MESSAGES.GPS" a GPS folder,
    // and anything else a text folder.
    int kind = kKindTextFolder;
    if (folder.rfind("MESSAGES.BEA", 0) == 0)
        kind = kKindBeaconFolder;
    else if (folder.rfind("MESSAGES.GPS", 0) == 0)
        kind = kKindGpsFolder;
    tree_.ensureFolderNode(tree_.ensureDayNode(day), folder, kind);
    LeftTreeAfterSelectionChange();
    // The old top row is restored and the text row of the message now at the deleted position is
    // selected, both clamped to the last row. For index 3 and 6 rows, the selection is min(7, 5) =
    // 5. An empty list counts as 1 row, so nothing is restored.
    const int rows = list_.entries().empty() ? 1 : list_.rowCount();
    if (listView_ && rows >= 2) {
        listView_->setTopRow(std::min(top, rows - 1));
        listView_->selectRow(std::min(2 * index + 1, rows - 1));
    }
}

}  // namespace veltrin
