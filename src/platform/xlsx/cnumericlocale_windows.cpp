#include "xlsx/cnumericlocale.h"

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <stdexcept>

namespace xlsx
{

// The C runtime's locale made this thread's own, set to C for numbers, and put back afterwards.
CNumericLocale::CNumericLocale()
{
    mode_ = _configthreadlocale(_ENABLE_PER_THREAD_LOCALE);
    const char *now = std::setlocale(LC_NUMERIC, nullptr);
    previous_ = now ? _strdup(now) : nullptr;
    if (!std::setlocale(LC_NUMERIC, "C")) {
        std::free(previous_);
        _configthreadlocale(mode_);
        throw std::runtime_error("Não é possível gravar a planilha: o locale C não está disponível.");
    }
}

CNumericLocale::~CNumericLocale()
{
    if (previous_) std::setlocale(LC_NUMERIC, static_cast<const char *>(previous_));
    std::free(previous_);
    _configthreadlocale(mode_);
}

} // namespace xlsx
