#include "support/simstate.h"

#include "protocol/codecs.h"
#include "sim/devicemodel.h"

namespace cid::test {

namespace {

// The requests go through the engine's own codecs and the model's own parser, as they would
// over a line: a state the model cannot reach is never made.
Bytes stateAfter(const Bytes *record, const SimEntries &entries)
{
    sim::DeviceModel model;
    if (record)
        model.feed(proto::settingsWriteFrame(*record));
    for (const auto &[entry, partition, zone, message] : entries)
        model.feed(proto::areaWriteRequest(entry, partition, zone, message));
    return model.serialize();
}

}  // namespace

Bytes simState(const SimEntries &entries)
{
    return stateAfter(nullptr, entries);
}

Bytes simState(BytesView record, const SimEntries &entries)
{
    const Bytes copy(record);
    return stateAfter(&copy, entries);
}

}  // namespace cid::test
