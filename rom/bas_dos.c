/* What BASIC offers a DOS ROM: the addresses of its routines and
   variables that the DOS's statement handler uses, in a table whose
   address BASIC leaves at V_DOS_SERV (rom/README.md, "The DOS link").
   Built for the Z80 only. */
#include "basic.h"

const void *const dos_services[] = {(const void *)bas_error,
                                    &err_text,
                                    (const void *)word_expr,
                                    (const void *)expr,
                                    (const void *)num_format,
                                    &vtype,
                                    &sptr,
                                    &slen,
                                    (const void *)var_ref,
                                    (const void *)read_item};
