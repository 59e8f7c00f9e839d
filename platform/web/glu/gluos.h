/* GLU's per-system header, which its sources include first: the browser build needs nothing
   from it (GLAPIENTRY comes from GL/gl.h). */
#pragma once
