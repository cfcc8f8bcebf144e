#include "link/linecounts.h"

#include "base/translate.h"

namespace cid {

LineCounts &LineCounts::operator+=(const LineCounts &o)
{
    overrun += o.overrun;
    parity += o.parity;
    framing += o.framing;
    breaks += o.breaks;
    cts += o.cts;
    dsr += o.dsr;
    dcd += o.dcd;
    ri += o.ri;
    return *this;
}

namespace {

// The count with the singular or the plural text; lupdate needs both as literals.
std::string counted(std::uint32_t n, const std::string &one, const std::string &many)
{
    return fillArguments(n == 1 ? one : many, {std::to_string(n)});
}

}  // namespace

std::string describeLineCounts(const LineCounts &c)
{
    std::string out;
    const auto add = [&out](std::uint32_t n, const std::string &one, const std::string &many) {
        if (n == 0)
            return;
        if (!out.empty())
            out += ", ";
        out += counted(n, one, many);
    };
    add(c.framing, translate("cid::LineTrouble", "%1 framing error"),
        translate("cid::LineTrouble", "%1 framing errors"));
    add(c.parity, translate("cid::LineTrouble", "%1 parity error"),
        translate("cid::LineTrouble", "%1 parity errors"));
    add(c.overrun, translate("cid::LineTrouble", "%1 overrun"),
        translate("cid::LineTrouble", "%1 overruns"));
    add(c.breaks, translate("cid::LineTrouble", "%1 break"),
        translate("cid::LineTrouble", "%1 breaks"));
    add(c.cts, translate("cid::LineTrouble", "CTS changed %1 time"),
        translate("cid::LineTrouble", "CTS changed %1 times"));
    add(c.dsr, translate("cid::LineTrouble", "DSR changed %1 time"),
        translate("cid::LineTrouble", "DSR changed %1 times"));
    add(c.dcd, translate("cid::LineTrouble", "DCD changed %1 time"),
        translate("cid::LineTrouble", "DCD changed %1 times"));
    add(c.ri, translate("cid::LineTrouble", "RI changed %1 time"),
        translate("cid::LineTrouble", "RI changed %1 times"));
    return out;
}

std::string describeLineTrouble(const LineCounts &c)
{
    const std::string what = describeLineCounts(c);
    // Framing and parity errors on a link that worked at all are nearly always a speed that
    // differs from the unit's or interference on a long or unshielded cable; an overrun means
    // bytes came faster than this machine took them; a break is the line held low, as a cable
    // pulled out or a unit restarting leaves it.
    if (c.framing || c.parity)
        return fillArguments(translate("cid::LineTrouble", "%1: wrong speed or a noisy cable?"),
                             {what});
    if (c.overrun)
        return fillArguments(
            translate("cid::LineTrouble", "%1: bytes came faster than this computer took them"),
            {what});
    if (c.breaks)
        return fillArguments(
            translate("cid::LineTrouble", "%1: was the cable pulled or the unit restarted?"),
            {what});
    return what;
}

}  // namespace cid
