#pragma once

#include "reportwriter/pagemodel.h"
#include "reportwriter/report.h"

#include <memory>

namespace rw
{

// Lays a report out to the page model, one page at a time (see Report::startGeneration).
class Generator
{
public:
    explicit Generator(Report *report);
    ~Generator();
    // Lays out until one more page is complete; false when the report is finished.
    bool nextPage();
    bool finished() const;
    // Whether a laid-out page is final: nothing changes on it any more (its "x de y" waits for the end).
    bool settled(size_t page) const;
    Document &document();

private:
    struct State;
    std::unique_ptr<State> s_;
};

} // namespace rw
