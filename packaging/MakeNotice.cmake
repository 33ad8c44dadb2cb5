# Writes the installed NOTICE (cmake -P): the head, the Debian copyright files of the libraries
# compiled into the program and of those it loads from the system (read from its NEEDED entries,
# so the list follows what it really links), then the content pack's NOTICE. COPYRIGHT gets the
# same for Debian's copyright file, with the GPL's text left to /usr/share/common-licenses.
# -D HEAD=... PROGRAM=... ARCH=<multiarch triplet> CONTENT_NOTICE=... OUT=... COPYRIGHT=...
#    EMBEDDED="package=what for|..."
cmake_minimum_required(VERSION 3.25)

set(rule "==============================================================================\n")
# The C and C++ runtime every program has; their licences allow this use without a notice.
set(runtime libc6 libgcc-s1 libstdc++6)

function(package_version pkg out)
  execute_process(COMMAND dpkg-query -W -f=\${Version} ${pkg}
    OUTPUT_VARIABLE v RESULT_VARIABLE rc ERROR_QUIET)
  if(NOT rc EQUAL 0 OR v STREQUAL "")
    set(v "(version unknown)")
  endif()
  set(${out} "${v}" PARENT_SCOPE)
endfunction()

function(append_package pkg what)
  package_version(${pkg} version)
  string(APPEND text "${rule}Debian package ${pkg} ${version}\nUsed for: ${what}\n\n")
  set(copyright /usr/share/doc/${pkg}/copyright)
  if(EXISTS ${copyright})
    file(READ ${copyright} c)
    string(APPEND text "${c}\n")
  else()
    string(APPEND text "(its copyright file ${copyright} was not found on the build machine)\n\n")
  endif()
  set(text "${text}" PARENT_SCOPE)
endfunction()

file(READ ${HEAD} text)
string(REPLACE "|" ";" embedded "${EMBEDDED}")
foreach(entry ${embedded})
  string(FIND "${entry}" "=" eq)
  string(SUBSTRING "${entry}" 0 ${eq} pkg)
  math(EXPR start "${eq} + 1")
  string(SUBSTRING "${entry}" ${start} -1 what)
  append_package(${pkg} "${what}")
endforeach()

# The shared libraries the program loads, and the packages they come from.
execute_process(COMMAND objdump -p ${PROGRAM} OUTPUT_VARIABLE dump RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "objdump cannot read ${PROGRAM}")
endif()
string(REGEX MATCHALL "NEEDED +[^\n]+" needed "${dump}")
set(packages)
foreach(line ${needed})
  string(REGEX REPLACE "NEEDED +" "" lib "${line}")
  string(STRIP "${lib}" lib)
  execute_process(COMMAND dpkg -S "*/${ARCH}/${lib}" OUTPUT_VARIABLE owners RESULT_VARIABLE rc ERROR_QUIET)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "no Debian package holds ${lib}, which ${PROGRAM} loads")
  endif()
  # "libsdl2-2.0-0:amd64: /usr/lib/x86_64-linux-gnu/libSDL2-2.0.so.0"; development packages
  # hold only the unversioned link.
  string(REGEX MATCH "^([^:\n]+)" owner "${owners}")
  list(APPEND packages ${owner})
endforeach()
list(REMOVE_DUPLICATES packages)
list(REMOVE_ITEM packages ${runtime})
list(SORT packages)
foreach(pkg ${packages})
  append_package(${pkg} "loaded by the program from the system")
endforeach()

string(APPEND text "${rule}The content pack (share/pairs/content/NOTICE)\n${rule}\n")
file(READ ${CONTENT_NOTICE} content)
string(APPEND text "${content}")
file(WRITE ${OUT} "${text}")

# The pack's NOTICE ends with the whole GPL, which a Debian system has already.
set(marker "Text of the GNU General Public License, version 3:")
string(FIND "${text}" "${marker}" at)
if(at GREATER -1)
  string(SUBSTRING "${text}" 0 ${at} text)
  string(APPEND text "On Debian systems the complete text of the GNU General Public License, "
         "version 3, is in\n/usr/share/common-licenses/GPL-3.\n")
endif()
file(WRITE ${COPYRIGHT} "${text}")
