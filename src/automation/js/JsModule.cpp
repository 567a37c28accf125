// The entry point of the JavaScript module (JsScripts.h).
#include "automation/js/JsRuntime.h"

extern "C" Q_DECL_EXPORT kestrel::automation::JsScripts* kestrel_js_new()
{
    return new kestrel::automation::JsRuntime();
}
