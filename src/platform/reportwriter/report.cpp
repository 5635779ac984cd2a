/*
 * Holds a report's bands, groups and components for the layout to read. The five single bands are
 * created at their first request, with height 0, so a band pointer that is still null means it was
 * never asked for. The report owns its bands and groups, and a band owns its components; callers
 * get plain pointers to fill in.
 */
#include "reportwriter/report.h"

namespace rw
{

Component *Band::find(const QString &n) const
{
    for (const auto &c : components)
        if (c->name == n) return c.get();
    return nullptr;
}

Report::Report(QObject *parent) : QObject(parent) {}
Report::~Report() = default;

Band *Report::header()
{
    if (!header_) header_ = std::make_unique<Band>(Band::Type::Header, 0);
    return header_.get();
}
Band *Report::detail()
{
    if (!detail_) detail_ = std::make_unique<Band>(Band::Type::Detail, 0);
    return detail_.get();
}
Band *Report::footer()
{
    if (!footer_) footer_ = std::make_unique<Band>(Band::Type::Footer, 0);
    return footer_.get();
}
Band *Report::title()
{
    if (!title_) title_ = std::make_unique<Band>(Band::Type::Title, 0);
    return title_.get();
}

Band *Report::summary()
{
    if (!summary_) summary_ = std::make_unique<Band>(Band::Type::Summary, 0);
    return summary_.get();
}

Component *Report::findComponent(const QString &name) const
{
    for (const Band *b : {header_.get(), detail_.get(), footer_.get(), summary_.get()})
        if (b)
            if (Component *c = b->find(name)) return c;
    // No null check here: addGroup() creates both bands of a group together.
    for (const auto &g : groups_)
        for (const Band *b : {g->header.get(), g->footer.get()})
            if (Component *c = b->find(name)) return c;
    return nullptr;
}

Group *Report::addGroup(const QString &breakField, double footerHeightMm)
{
    auto g = std::make_unique<Group>();
    g->breakField = breakField;
    g->header = std::make_unique<Band>(Band::Type::GroupHeader, 0);
    g->footer = std::make_unique<Band>(Band::Type::GroupFooter, footerHeightMm);
    groups_.push_back(std::move(g));
    // The pointer stays good when more groups are added: the vector holds pointers to the groups,
    // so its growth does not move them.
    return groups_.back().get();
}

} // namespace rw
