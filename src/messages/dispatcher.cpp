/*
 * Builds each received message's record once and routes it by kind to storage and the gateway
 * calls, then to the record listener. The gateway port is fetched from the store on every message,
 * so a port set later applies at once. Also holds helpers for speed labels, symbol counts, the
 * error rate and the body CRC check.
 */
#include "messages/dispatcher.h"

#include "config/settings.h"
#include "messages/data_folders.h"
#include "modem/crc16.h"
#include "platform/ui_ports.h"

namespace veltrin {

namespace {

constexpr int kSymbolsPerBlock = 60;
constexpr int kBlockBytes = 12;
constexpr int kPanelNotice = 8;

}  // namespace

const char* speedLabel(int speed)
{
    switch (speed) {
    case 4: return "5.9Bd";
    case 16: return "23Bd";
    case 32: return "47Bd";
    default: return "1.5Bd";
    }
}

// Body bytes rounded up to whole 12-byte blocks of 60 symbols, plus one header block: a 25-byte
// body takes 3 blocks, 180 + 60 = 240 symbols; length 0 gives 60.
int expectedSymbolCount(int bodyLength)
{
    return ((bodyLength + kBlockBytes - 1) / kBlockBytes) * kSymbolsPerBlock + kSymbolsPerBlock;
}

// A zero or negative symbol count gives 100.0 instead of dividing; 6 corrected of 240 gives 2.5.
double errorRate(int correctedErrors, int symbolCount)
{
    if (symbolCount <= 0)
        return 100.0;
    return static_cast<double>(correctedErrors) * 100.0 / static_cast<double>(symbolCount);
}

int verifyBodyCrc(const Msg_header& header, const MessageBody& body, int faults)
{
    if (faults > 0)
        return faults;
    // The CRC covers only the first header.length bytes of the body and is compared with the
    // header's bodyCrc.
    return crc16(body.data(), header.length) == header.bodyCrc ? faults : faults + 1;
}

MessageDispatcher::MessageDispatcher(const Settings& settings, StatusPanels& panels, MessageBoxes& boxes)
    : settings_(settings), panels_(panels), store_(settings, panels, boxes)
{
}

void MessageDispatcher::setGatewayPort(GatewayPort* port)
{
    store_.setGatewayPort(port);
}

void MessageDispatcher::setBrowserPort(BrowserPort* port)
{
    store_.setBrowserPort(port);
}

void MessageDispatcher::setInterfaceTexts(const InterfaceTexts* texts)
{
    store_.setInterfaceTexts(texts);
}

void MessageDispatcher::dispatchReceivedMessage(ReceivedMessage m)
{
    MessageRecord r = buildMessageRecord(m, settings_.useUtc != 0, settings_.enhancedDecoder != 0);
    // Panel 8 is blanked for every message, Other included; an Other record then goes nowhere, not
    // even to the listener.
    panels_.setPanelText(kPanelNotice, " ");
    if (r.kind == MessageKind::Other)
        return;

    GatewayPort& gateway = store_.gateway();
    // GPS records are stored and then handed to both gateways whatever their faults; beacons reach
    // the status gate only when the decoder counted no faults.
    if (r.kind == MessageKind::Gps) {
        store_.saveGpsMessage(r);
        gateway.reportToTraccar(r);
        gateway.gatePositionReport(r);
    } else if (r.kind == MessageKind::Beacon) {
        store_.saveBeaconMessage(r);
        if (m.faultCount == 0)
            gateway.gateStatusReport(r);
    } else {
        dispatchText(r);
    }
    if (listener_)
        listener_->messageRecorded(r);
}

void MessageDispatcher::dispatchText(MessageRecord& r)
{
    // The data folder is ensured before saving; the beacon mark is set whatever the save gives,
    // while the status and custom packets need a saved, fault-free text that is not headless.
    ensureDataFolder(kDataFolder, store_.boxes());
    GatewayPort& gateway = store_.gateway();
    gateway.markBeacon(r);
    const bool saved = store_.saveTextMessage(r);
    if (saved && r.faults == 0 && r.kind != MessageKind::Headless) {
        gateway.gateStatusReport(r);
        gateway.gateCustomPacket(r);
    }
}

}  // namespace veltrin
