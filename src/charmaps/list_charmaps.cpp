#include "charmaps/list_charmaps.h"

void list_charmaps(const data_paths&)
{
}
