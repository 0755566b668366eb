#include "locales/list_locales.h"

#include "support/name_set.h"

void list_locales(const data_paths&)
{
    name_set names;
    names.add_literal("POSIX");
    names.add_literal("C");
    names.print();
}
