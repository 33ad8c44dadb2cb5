# Installs the content pack from the build's content folder (part of `cmake --install`): the
# made files as they are, and each folder the build links to the sources (scenes, templates,
# configuration, animations) as a real folder with the sources' files, so that the installed
# pack stands on its own. Set before: PAIRS_CONTENT_SOURCE, PAIRS_CONTENT_DESTINATION.
set(dest "${CMAKE_INSTALL_PREFIX}/${PAIRS_CONTENT_DESTINATION}")
file(GLOB entries LIST_DIRECTORIES true "${PAIRS_CONTENT_SOURCE}/*")
foreach(entry ${entries})
  get_filename_component(name "${entry}" NAME)
  if(IS_SYMLINK "${entry}")
    file(REAL_PATH "${entry}" entry)
  endif()
  if(IS_DIRECTORY "${entry}")
    file(INSTALL DESTINATION "${dest}/${name}" TYPE DIRECTORY FILES "${entry}/"
         FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
         DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                               WORLD_READ WORLD_EXECUTE
         PATTERN ".*" EXCLUDE)
  else()
    file(INSTALL DESTINATION "${dest}" TYPE FILE FILES "${entry}"
         PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  endif()
endforeach()
