// The system's COM and automation headers for the Win32 backend's automation
// files, included after "platform/win32/win32.h" and before any platform
// header. The platform's automation.h declares its own constants under the
// system's names (S_OK, E_FAIL, DISP_E_..., DISPATCH_METHOD ...), with the
// system's values; <winerror.h> and <oleauto.h> define them as macros, which are
// undefined here. The backend's COM code therefore uses the platform's
// constants for those names, and the system's macros for the others
// (E_NOINTERFACE, CLASS_E_NOAGGREGATION ...).
#ifndef ORV_PLATFORM_WIN32_COM_H_
#define ORV_PLATFORM_WIN32_COM_H_

#include <objbase.h>
#include <oleauto.h>
#include <unknwn.h>

#undef S_OK
#undef S_FALSE
#undef E_FAIL
#undef E_INVALIDARG
#undef DISP_E_MEMBERNOTFOUND
#undef DISP_E_UNKNOWNNAME
#undef DISP_E_BADPARAMCOUNT
#undef DISP_E_TYPEMISMATCH
#undef DISP_E_EXCEPTION
#undef DISP_E_BADINDEX
#undef REGDB_E_CLASSNOTREG
#undef CO_E_NOTINITIALIZED
#undef CO_E_DLLNOTFOUND
#undef DISPATCH_METHOD
#undef DISPATCH_PROPERTYGET

#endif  // ORV_PLATFORM_WIN32_COM_H_
