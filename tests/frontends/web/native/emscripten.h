#pragma once
// The page's ports built natively, for their tests: each call into the page's JavaScript is
// only declared here, and the test defines it as a page of its own.

#define EM_JS(ret, name, params, ...) extern "C" ret name params
#define EM_ASYNC_JS(ret, name, params, ...) extern "C" ret name params
#define EMSCRIPTEN_KEEPALIVE
