/* What BASIC offers a DOS ROM: the addresses of its routines and
   variables that the DOS's statement handler uses, in a table whose
   address BASIC leaves at V_DOS_SERV (rom/README.md, "The DOS link").
   Built for the Z80 only. */
#include "basic.h"

const uint16_t dos_services[] = {(uint16_t)bas_error, (uint16_t)&err_text, (uint16_t)word_expr,
                                 (uint16_t)expr,      (uint16_t)num_format, (uint16_t)&vtype,
                                 (uint16_t)&sptr,     (uint16_t)&slen,      (uint16_t)var_ref,
                                 (uint16_t)read_item};
