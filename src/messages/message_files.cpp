/*
 * Stores each received message as files in per-day folders under the data folder and keeps the
 * status panels and browser tree up to date. writeMessageFile does the low-level write.
 * MessageStore builds each file name from the reception or fix time, a status code and the header
 * identity, then writes through writeInFolder, which creates the day and kind folders first and
 * adds each fully written path to the record. The gateway and browser members always point at a
 * port, falling back to shared defaults, so calls through them need no null check. A GPS save
 * writes up to three files in a fixed order and stops at the first failed write.
 */
#include "messages/message_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "config/interface_texts.h"
#include "config/settings.h"
#include "messages/data_folders.h"
#include "messages/kml_file.h"
#include "messages/message_content.h"
#include "platform/ui_ports.h"

namespace veltrin {

namespace {

// Upper bound on the bytes handed to one write call.
constexpr std::size_t kWritePiece = 8192;
// Status panel indices for the notice line and the result line.
constexpr int kPanelNotice = 8;
constexpr int kPanelResult = 10;

// One function-local default port, created on first use and shared by every store. gateway_ points
// here whenever no port is set.
GatewayPort& noGateway()
{
    static GatewayPort port;
    return port;
}

// "YYMMDD-hhmmss".
std::string timeStamp(const CalendarTime& t)
{
    // The year is taken modulo 100, so only its last two digits appear; every field is zero-padded
    // to two digits.
    return formatText("%02d%02d%02d-%02d%02d%02d", t.year % 100, t.month, t.day, t.hour, t.minute, t.second);
}

// "-ST-SSSS-RRRR-NN-0": status, sender, recipient, number, constant field.
std::string identity(const char* status, const Msg_header& h)
{
    // Fields are uppercase hex: status "OK", sender 0x12, recipient 0xABCD and number 3 give
    // "-OK-0012-ABCD-03-0".
    return formatText("-%s-%04X-%04X-%02X-0", status, unsigned{h.sender}, unsigned{h.recipient},
                      unsigned{h.msgNumber});
}

}  // namespace

bool writeMessageFile(const std::string& path, const std::string& content, FileMode mode,
                      MessageBoxes& boxes)
{
    // O_CLOEXEC keeps the descriptor out of any program started with exec; the 0666 mode is still
    // narrowed by the process umask.
    int flags = O_RDWR | O_CREAT | O_CLOEXEC;
    if (mode == FileMode::Append) {
        flags |= O_APPEND;
    } else {
        ::unlink(path.c_str());  // a missing file is fine; a folder fails at the open
        flags |= O_TRUNC;
    }
    int fd;
    // The open is retried only when a signal interrupts it; any other failure goes to the error
    // box.
    do {
        fd = ::open(path.c_str(), flags, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        boxes.showMessage("File Open Error!", "File Error");
        return false;
    }
    std::size_t done = 0;
    // An interrupted write retries the same piece. A negative result or a partial write closes the
    // file and fails, leaving earlier pieces in place.
    while (done < content.size()) {
        const std::size_t piece = std::min(kWritePiece, content.size() - done);
        const ssize_t n = ::write(fd, content.data() + done, piece);
        if (n < 0 && errno == EINTR)
            continue;
        if (n != static_cast<ssize_t>(piece)) {
            ::close(fd);
            boxes.showMessage("File Write Error!", "File Error");
            return false;
        }
        done += piece;
    }
    if (::close(fd) != 0) {
        // Delayed write errors (e.g. a full network file system) show up here.
        boxes.showMessage("File Write Error!", "File Error");
        return false;
    }
    return true;
}

// texts_ starts null, so each save uses defaultInterfaceTexts() until texts are set.
MessageStore::MessageStore(const Settings& settings, StatusPanels& panels, MessageBoxes& boxes)
    : settings_(settings), panels_(panels), boxes_(boxes), gateway_(&noGateway()), browser_(&noBrowser()),
      texts_(nullptr)
{
}

void MessageStore::setGatewayPort(GatewayPort* port)
{
    gateway_ = port ? port : &noGateway();
}

void MessageStore::setBrowserPort(BrowserPort* port)
{
    browser_ = port ? port : &noBrowser();
}

void MessageStore::setInterfaceTexts(const InterfaceTexts* texts)
{
    texts_ = texts;
}

// The day folder is ensured before the kind folder inside it. The path is recorded only after a
// complete write, so record.files lists only finished files. Example: day "D", folder "F", name
// "N" gives kDataFolder + "/D/F/N".
bool MessageStore::writeInFolder(const std::string& day, const char* folder, const std::string& name,
                                 const std::string& content, FileMode mode, MessageRecord& record)
{
    const std::string dayPath = std::string(kDataFolder) + "/" + day;
    const std::string folderPath = dayPath + "/" + folder;
    ensureDataFolder(dayPath, boxes_);
    ensureDataFolder(folderPath, boxes_);
    const std::string path = folderPath + "/" + name;
    if (!writeMessageFile(path, content, mode, boxes_))
        return false;
    record.files.push_back(path);
    return true;
}

// Both nodes are created if missing. The tree's selection handler is rerun only when this folder
// is the focused node, so an open listing picks up the new file.
void MessageStore::refreshBrowser(const std::string& day, const char* folder, int kind)
{
    BrowserNode dayNode = browser_->ensureDayNode(day);
    BrowserNode folderNode = browser_->ensureFolderNode(dayNode, folder, kind);
    if (folderNode && browser_->isFocusedNode(folderNode))
        browser_->LeftTreeAfterSelectionChange();
}

void MessageStore::showSaved()
{
    panels_.setPanelText(kPanelResult, "Message saved");
}

bool MessageStore::saveTextMessage(MessageRecord& r)
{
    const InterfaceTexts& texts = texts_ ? *texts_ : defaultInterfaceTexts();
    const std::string content = textMessageContent(r, settings_, texts);
    // A headless message is always marked "BD", whatever its fault count.
    const char* status = r.kind == MessageKind::Headless ? "BD" : crcStatus(r.faults);
    const std::string day = dayFolderName(r.reception);
    const std::string name = timeStamp(r.reception) + "-REC" + identity(status, r.header) + ".TXT";
    // Append mode: a second message with the same second and identity is added to the end of the
    // first one's file.
    if (!writeInFolder(day, kTextFolder, name, content, FileMode::Append, r))
        return false;
    showSaved();
    refreshBrowser(day, kTextFolder, kNodeTextFolder);
    return true;
}

void MessageStore::saveBeaconMessage(MessageRecord& r)
{
    const InterfaceTexts& texts = texts_ ? *texts_ : defaultInterfaceTexts();
    panels_.setPanelText(kPanelNotice, texts.BeaconWoGpsMessage + " \r\n");
    ensureDataFolder(kDataFolder, boxes_);
    // The beacon is marked at the gateway before the file is written, so it is marked even if the
    // write fails.
    gateway_->markBeacon(r);

    const std::string content = beaconMessageContent(r, settings_);
    const std::string day = dayFolderName(r.reception);
    const std::string name = timeStamp(r.reception) + "-BEA" + identity(crcStatus(r.faults), r.header) + ".TXT";
    if (!writeInFolder(day, kBeaconFolder, name, content, FileMode::Append, r))
        return;
    showSaved();
    refreshBrowser(day, kBeaconFolder, kNodeBeaconFolder);
}

void MessageStore::saveGpsMessage(MessageRecord& r)
{
    const InterfaceTexts& texts = texts_ ? *texts_ : defaultInterfaceTexts();
    const bool useUtc = settings_.useUtc != 0;
    panels_.setPanelText(kPanelNotice, " ");
    ensureDataFolder(kDataFolder, boxes_);
    gateway_->markBeacon(r);
    const char* status = crcStatus(r.faults);

    // Dereferenced without a check; buildMessageRecord sets position for every GPS-kind record.
    const GpsReport& report = *r.position;
    const std::string content = gpsMessageContent(r, settings_, texts);
    const std::string receptionDay = dayFolderName(r.reception);

    // With quality 0 there is no fix time, so only a beacon-folder file named by the reception
    // time with "-BEA" is written.
    if (report.quality == 0) {
        const std::string name = timeStamp(r.reception) + "-BEA" + identity(status, r.header) + ".TXT";
        if (!writeInFolder(receptionDay, kBeaconFolder, name, content, FileMode::Replace, r))
            return;
        showSaved();
        refreshBrowser(receptionDay, kBeaconFolder, kNodeBeaconFolder);
        return;
    }

    // The position file goes to the day of the fix, named by the fix time.
    const std::string fixDay = dayFolderName(report.fixTime);
    // The fix time leads the name and the reception time ends it. The .TXT and .KML files share
    // this base name.
    const std::string baseName =
        timeStamp(report.fixTime) + "-GPS" + identity(status, r.header) + "-" + timeStamp(r.reception);
    if (!writeInFolder(fixDay, kGpsFolder, baseName + ".TXT", content, FileMode::Replace, r))
        return;
    showSaved();

    // A copy goes to the reception day's beacon folder, marked "-GPS" to set it apart from
    // beacons.
    const std::string copyName = timeStamp(r.reception) + "-GPS" + identity(status, r.header) + ".TXT";
    if (!writeInFolder(receptionDay, kBeaconFolder, copyName, content, FileMode::Replace, r))
        return;
    refreshBrowser(receptionDay, kBeaconFolder, kNodeBeaconFolder);

    // The KML comes last, and the GPS folder is refreshed only after it succeeds; an earlier
    // failure returns before both.
    const std::string kml = gpsKmlContent(r, useUtc);
    if (!writeInFolder(fixDay, kGpsFolder, baseName + ".KML", kml, FileMode::Replace, r))
        return;
    refreshBrowser(fixDay, kGpsFolder, kNodeGpsFolder);
}

}  // namespace veltrin
