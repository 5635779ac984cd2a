#pragma once

namespace xlsx
{

// While it lives, this thread formats and reads numbers in the C locale, whatever the process's locale is:
// libxlsxwriter writes numbers, dates and widths with printf, which follows LC_NUMERIC (under pt_BR it would
// write "773,9", no number in this file format). One implementation per platform.
class CNumericLocale
{
public:
    CNumericLocale();
    ~CNumericLocale();
    CNumericLocale(const CNumericLocale &) = delete;
    CNumericLocale &operator=(const CNumericLocale &) = delete;

private:
    void *previous_ = nullptr; // the thread's locale before, as the platform keeps it
    int mode_ = 0;
};

} // namespace xlsx
