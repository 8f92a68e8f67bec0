// Fuzz target: arbitrary bytes as the status reply of a control exchange. The reply is parsed (missing bytes zero),
// decoded, formatted and applied to a control panel twice, then reconciled with a device list. Shown outlets must
// stand in consecutive rows, texts never exceed their arrays, an unknown state code keeps the look it had, and the
// list gains an entry only for a whole, non-zero key it did not hold.
#include "model/text_field.h"
#include "workflow/control_panel.h"
#include "workflow/device_list_rules.h"
#include "protocol/status_reply.h"
#include "storage/device_list.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>
#include <span>

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

void checkPanel(const relvo::ControlPanel& panel, const relvo::ControlPanel& before, const relvo::StatusView& view,
                bool pollAgain)
{
    check(panel.visible);
    check(panel.readings.since.startsWith(QLatin1String(relvo::kSincePrefix)));
    check(panel.readings.showCurrent2 == !view.singleMeter());
    int row = 0;
    bool transient = false;
    for (std::size_t i = 0; i < panel.outlets.size(); ++i) {
        const relvo::OutletPanel& o = panel.outlets[i];
        const relvo::OutletStatus& s = view.outlets[i];
        check(o.shown == s.present);
        if (!s.present) {
            check(o.panelTop == before.outlets[i].panelTop && o.caption == before.outlets[i].caption);
            continue;
        }
        check(o.panelTop == relvo::statePanelTop(row) && o.checkBoxTop == relvo::checkBoxTop(row));
        check(o.checkBoxCaption == s.name && s.name.size() <= 21); // at most one character per byte
        if (!relvo::outletStateLook(s.state))
            check(o.caption == before.outlets[i].caption && o.colour == before.outlets[i].colour);
        transient = transient || relvo::isTransientState(s.state);
        ++row;
    }
    check(pollAgain == transient && pollAgain == view.needsPolling());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> input(data, size);
    const relvo::TStatusReply reply = relvo::parseStatusReply(input);
    const relvo::StatusView view = relvo::decodeStatusReply(reply);
    check(view.accepted == (size == 0 || data[0] == 0));
    check(view.unitName.size() <= 21 && view.energySince.size() <= 21);
    check(relvo::textOf(reply.unitName).size() <= 21);

    relvo::ControlPanel panel;
    relvo::ControlPanel before = panel;
    checkPanel(panel, before, view, relvo::applyStatus(panel, view));
    before = panel;
    checkPanel(panel, before, view, relvo::applyStatus(panel, view));

    static QTemporaryDir dir;
    const QString path = dir.filePath(QString::fromLatin1(relvo::kDeviceListFileName));
    QFile::remove(path);
    relvo::DeviceListStore store(path);
    check(store.LoadDeviceList());
    bool marker = size % 2 == 1;
    const bool markerBefore = marker;
    const relvo::ListChange change =
        relvo::reconcileDeviceList(store, reply, size, QStringLiteral("127.0.3.99"), marker, std::nullopt);
    const bool wholeKey = size >= relvo::kStatusKeyEnd && view.key != relvo::UnitKey{};
    check(!change.known);
    check(change.added == (wholeKey && !markerBefore));
    check(store.count() == (change.added ? 1 : 0));
    check(!marker);
    if (change.added) {
        const relvo::TDeviceEntry& e = store.at(0);
        check(relvo::unitKeyOf(e) == view.key && e.newMark == 1);
        // The name as sent, cut to the field without splitting a UTF-8 character.
        const std::string name = relvo::textOf(reply.unitName);
        check(relvo::textOf(e.unitName) == name.substr(0, relvo::utf8Prefix(name, 20)));
    }
    return 0;
}
