#include "shell/Tzelt_o.h"

void Tzelt_o::N71Click() {}
void Tzelt_o::N72Click() {}
void Tzelt_o::N73Click() {}
