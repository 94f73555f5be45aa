#pragma once
// What the libcurl users of this folder share: the library's one-time start and an easy handle that
// cleans itself up.
#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace curlcomun {

inline void globalInit()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct EasyDeleter
{
    void operator()(CURL *c) const { curl_easy_cleanup(c); }
};
using Easy = std::unique_ptr<CURL, EasyDeleter>;

} // namespace curlcomun
