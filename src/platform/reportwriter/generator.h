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
    Document &document();

private:
    struct State;
    std::unique_ptr<State> s_;
};

} // namespace rw
