/*
 * Switches the calling thread to a shared C locale and restores the previous one on destruction,
 * which must therefore happen on the same thread.
 */
#include "xlsx/cnumericlocale.h"

#include <locale.h>

#include <stdexcept>

namespace xlsx
{

CNumericLocale::CNumericLocale()
{
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    if (!c) throw std::runtime_error("Não é possível gravar a planilha: o locale C não está disponível.");
    previous_ = uselocale(c);
}

CNumericLocale::~CNumericLocale()
{
    if (previous_) uselocale(static_cast<locale_t>(previous_));
}

} // namespace xlsx
