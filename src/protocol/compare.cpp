#include "protocol/compare.h"

#include <array>
#include <optional>
#include <variant>

#include "base/unitlimits.h"
#include "protocol/codecs.h"

namespace cid {

namespace {

// Blanks at both ends go when a profile is read, so they cannot tell two configurations apart.
Bytes trimBlanks(BytesView text)
{
    const std::size_t begin = text.find_first_not_of(' ');
    if (begin == BytesView::npos)
        return {};
    const std::size_t end = text.find_last_not_of(' ');
    return Bytes(text.substr(begin, end - begin + 1));
}

Bytes twoDigits(int n)
{
    return Bytes{static_cast<char>('0' + n / 10 % 10), static_cast<char>('0' + n % 10)};
}

// The page's fields in the order it shows them.
struct PageField {
    FieldKind kind;
    SettingsBox box;
    int number;  // Tick: telephone number 1..5
};

std::vector<PageField> pageFields()
{
    std::vector<PageField> fields;
    const auto box = [&fields](SettingsBox b) { fields.push_back({FieldKind::Box, b, 0}); };
    box(SettingsBox::edt_g_apn);
    box(SettingsBox::edt_g_usr);
    box(SettingsBox::edt_g_pwd);
    for (int n = 1; n <= 5; ++n) {
        box(static_cast<SettingsBox>(static_cast<int>(SettingsBox::edt_alrno1) + n - 1));
        fields.push_back({FieldKind::Tick, SettingsBox::Edit1, n});
    }
    box(SettingsBox::edt_passcode);
    box(SettingsBox::edt_oldpin);
    box(SettingsBox::edt_rname1);
    box(SettingsBox::edt_rname2);
    fields.push_back({FieldKind::Protocol, SettingsBox::Edit1, 0});
    box(SettingsBox::edt_gip1);
    box(SettingsBox::edt_port1);
    box(SettingsBox::edt_gip2);
    box(SettingsBox::edt_port2);
    return fields;
}

// Both controls of the window's protocol box take an index outside their items as none.
int protocolOf(const SettingsForm &form)
{
    const int index = form.protocolIndex();
    return index == 0 || index == 1 ? index : -1;
}

bool isPort(SettingsBox box)
{
    return box == SettingsBox::edt_port1 || box == SettingsBox::edt_port2;
}

}  // namespace

std::string boxCaption(SettingsBox box)
{
    return boxCaptionText(box, Words::english());
}

std::string tickColumnCaption(int column)
{
    static constexpr std::array<const char *, 8> kColumns = {
        "Alarm", "Supervision", "Trouble", "Open", "Bypass", "Test", "GPRS Fail", "DC Loss"};
    return column >= 1 && column <= 8 ? kColumns[static_cast<std::size_t>(column - 1)] : "";
}

std::string protocolCaption(int index)
{
    switch (index) {
        case 0:
            return "SIA standard DC \xE2\x80\x93 05 to SIA DC-07/09";
        case 1:
            return "Reserved";
        default:
            return "none";
    }
}

// The text goes through the settings record as a write builds it and a read takes it apart: cut
// to its field, ended at a 0x00 byte, its 0xFF padding gone, a telephone number trimmed; a port
// becomes the 16-bit number it is written as. A port that is no number cannot be written at
// all, so it stays as it is.
Bytes deviceText(SettingsBox box, BytesView text)
{
    if (box == SettingsBox::Edit1 || box == SettingsBox::edt_newpin)
        return Bytes(text);
    const Bytes kept = trimBlanks(text);
    proto::SettingsValues values;
    values.box(SettingsBox::edt_port1) = "0";
    values.box(SettingsBox::edt_port2) = "0";
    if (isPort(box) && !proto::toInteger(kept))
        return kept;
    values.box(box) = kept;
    const auto record = proto::buildSettingsRecord(values);
    if (!std::holds_alternative<Bytes>(record))
        return kept;
    return trimBlanks(proto::parseSettingsReply(std::get<Bytes>(record)).values.box(box));
}

// The entry goes out as its write request carries it (an entry with an empty cell is emptied on
// the unit, the text trimmed of blanks and control bytes, the codes cut or filled with '0') and
// comes back as a read reply gives it.
SmsCells deviceEntry(int entry, BytesView partition, BytesView zone, BytesView text)
{
    const Bytes request = proto::areaWriteRequest(entry, partition, zone, text);
    // "#WDnn", the payload, CR LF.
    const BytesView payload = BytesView(request).substr(5, request.size() - 7);
    if (payload.empty())
        return {};
    const Bytes reply = twoDigits(entry) + ":" + Bytes(payload) + "\r\n";
    const proto::AreaReadFields read = proto::parseAreaReadReply(reply);
    return {read.partition.value_or(Bytes()), read.zone.value_or(Bytes()),
            read.message.value_or(Bytes())};
}

std::vector<Difference> compareConfigurations(const SettingsForm &unitSettings,
                                              const AreaCells &unitCells,
                                              const SettingsForm &profileSettings,
                                              const AreaCells &profileCells, const Codec &codec,
                                              CompareScope scope)
{
    const auto utf8 = [&codec](BytesView bytes) { return Codec::toUtf8(codec.decode(bytes)); };
    std::vector<Difference> differences;
    if (scope.settings) {
        for (const PageField &f : pageFields()) {
            switch (f.kind) {
                case FieldKind::Box: {
                    const Bytes unit = deviceText(f.box, unitSettings.text(f.box));
                    const Bytes profile = deviceText(f.box, profileSettings.text(f.box));
                    if (unit == profile)
                        break;
                    Difference d;
                    d.kind = FieldKind::Box;
                    d.box = f.box;
                    d.field = boxCaption(f.box);
                    d.secret = isSecretBox(f.box);
                    d.unit = d.secret ? kSecretMask : utf8(unit);
                    d.profile = d.secret ? kSecretMask : utf8(profile);
                    differences.push_back(std::move(d));
                    break;
                }
                case FieldKind::Tick:
                    for (int column = 1; column <= 8; ++column) {
                        const bool unit = unitSettings.tick(f.number, column);
                        const bool profile = profileSettings.tick(f.number, column);
                        if (unit == profile)
                            continue;
                        Difference d;
                        d.kind = FieldKind::Tick;
                        d.number = f.number;
                        d.column = column;
                        d.field = "Tel No." + std::to_string(f.number) + " / " +
                                  tickColumnCaption(column);
                        d.unit = unit ? "on" : "off";
                        d.profile = profile ? "on" : "off";
                        differences.push_back(std::move(d));
                    }
                    break;
                case FieldKind::Protocol: {
                    const int unit = protocolOf(unitSettings);
                    const int profile = protocolOf(profileSettings);
                    if (unit == profile)
                        break;
                    Difference d;
                    d.kind = FieldKind::Protocol;
                    d.field = "Protocol Type";
                    d.unit = protocolCaption(unit);
                    d.profile = protocolCaption(profile);
                    differences.push_back(std::move(d));
                    break;
                }
                default:
                    break;
            }
        }
    }
    if (scope.sms) {
        for (int entry = 0; entry < 64; ++entry) {
            const AreaPosition at = areaPosition(entry);
            const auto held = [&](const AreaCells &cells) {
                return deviceEntry(entry, cells.cell(at.column, at.row),
                                   cells.cell(at.column + 1, at.row),
                                   cells.cell(at.column + 2, at.row));
            };
            const SmsCells unit = held(unitCells);
            const SmsCells profile = held(profileCells);
            const std::string name = "SMS " + twoDigits(entry);
            const auto add = [&](FieldKind kind, const char *part, const Bytes &u, const Bytes &p) {
                if (u == p)
                    return;
                Difference d;
                d.kind = kind;
                d.entry = entry;
                d.field = name + " " + part;
                d.unit = utf8(u);
                d.profile = utf8(p);
                differences.push_back(std::move(d));
            };
            add(FieldKind::SmsPartition, "partition", unit.partition, profile.partition);
            add(FieldKind::SmsZone, "zone", unit.zone, profile.zone);
            add(FieldKind::SmsText, "text", unit.text, profile.text);
        }
    }
    return differences;
}

}  // namespace cid
