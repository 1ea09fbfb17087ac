#pragma once
// The status page's own files (src/web/page), compiled into the program by
// cmake/embed_page.cmake: the only files the page is made of besides
// Leaflet's.
#include <string_view>
#include <vector>

namespace veltrin {

struct PageFile {
    const char* path;  // "/index.html"
    std::string_view content;
};

const std::vector<PageFile>& embeddedPageFiles();

}  // namespace veltrin
