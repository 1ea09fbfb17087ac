# Writes OUTPUT, a C++ source holding the status page's files (those in
# PAGE_DIR) as string constants: the page needs no files beside the
# program and no request path ever reaches the file system.
set(body "// Generated from src/web/page by cmake/embed_page.cmake; do not edit.\n#include \"web/page_files.h\"\n\nnamespace veltrin {\n\nconst std::vector<PageFile>& embeddedPageFiles()\n{\n    static const std::vector<PageFile> files = {\n")
file(GLOB FILES ${PAGE_DIR}/*)
list(SORT FILES)
foreach(path ${FILES})
  get_filename_component(name ${path} NAME)
  file(READ ${path} content)
  string(FIND "${content}" ")VPAGE\"" clash)
  if(NOT clash EQUAL -1)
    message(FATAL_ERROR "${path} holds the raw string's end mark")
  endif()
  string(APPEND body "        {\"/${name}\", R\"VPAGE(${content})VPAGE\"},\n")
endforeach()
string(APPEND body "    };\n    return files;\n}\n\n}  // namespace veltrin\n")
file(WRITE ${OUTPUT}.tmp "${body}")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
