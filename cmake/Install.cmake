# Installs the kit and the platform layer as the CMake package "ZelSDK": static libraries, their
# public headers under include/zelsdk (keeping the include paths the sources use), the packaged
# data the kit reads, and a package config that finds the outside libraries again. Another
# project links everything through one target:
#   find_package(ZelSDK 1.50 REQUIRED)
#   target_link_libraries(game PRIVATE ZelSDK::ZelSDK)
# and finds the data in ${ZelSDK_DATA_DIR} (a program finds it as "assets" beside itself).
# Everything here is the install component "ZelSDK":
#   cmake --install <build> --prefix <prefix> --component ZelSDK
# Included once from the top CMakeLists.txt, after every library has been defined.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(ZELSDK_VERSION 1.50.2)
set(ZELSDK_INCLUDE_DIR "${CMAKE_INSTALL_INCLUDEDIR}/zelsdk")
set(ZELSDK_CMAKE_DIR "${CMAKE_INSTALL_LIBDIR}/cmake/ZelSDK")

# The libraries a consumer may use directly; what they link is added below.
set(zelsdk_roots
  kit_core kit_metadata kit_remoteconfig kit_sdkservices kit_privacy kit_ads kit_crosspromo kit_assets kit_facade
  platform_engine platform_device platform_sdks platform_net platform_android platform_render platform_audio platform_media)

# How the package config finds each outside library the installed ones link. A pkg-config
# target PkgConfig::<PREFIX> is found again from the modules listed for its prefix.
set(zelsdk_cmake_packages
  "Threads::Threads=Threads"
  "glm::glm=glm"
  "nlohmann_json::nlohmann_json=nlohmann_json 3.10"
  "fmt::fmt=fmt"
  "SQLite::SQLite3=SQLite3"
  "CURL::libcurl=CURL"
  "ICU::uc=ICU COMPONENTS uc i18n"
  "ICU::i18n=ICU COMPONENTS uc i18n"
  "OpenSSL::Crypto=OpenSSL"
  "OpenSSL::SSL=OpenSSL"
  "Freetype::Freetype=Freetype"
  "mimalloc=mimalloc 2.0 CONFIG")
set(zelsdk_pkgconfig_modules
  "BULLET=bullet"
  "LIBZIP=libzip"
  "PLIST=libplist-2.0"
  "SDL2=sdl2"
  "SDL2AUDIO=sdl2"
  "EPOXY=epoxy"
  "EGL=egl"
  "FREETYPE=freetype2"
  "IMGUI=imgui"
  "STB=stb"
  "LIBAV=libavformat libavcodec libswscale libavutil"
  "HTTPLIB=cpp-httplib")

# Walks the link properties from `target`: our targets are gathered in the global property
# ZELSDK_TARGETS, outside (namespaced) ones in ZELSDK_IMPORTED.
function(zelsdk_collect target)
  get_property(seen GLOBAL PROPERTY ZELSDK_TARGETS)
  if(target IN_LIST seen)
    return()
  endif()
  set_property(GLOBAL APPEND PROPERTY ZELSDK_TARGETS ${target})
  get_target_property(type ${target} TYPE)
  get_target_property(links ${target} INTERFACE_LINK_LIBRARIES)
  if(NOT links)
    set(links "")
  endif()
  if(NOT type STREQUAL "INTERFACE_LIBRARY")
    get_target_property(direct ${target} LINK_LIBRARIES)
    if(direct)
      list(APPEND links ${direct})
    endif()
  endif()
  foreach(item IN LISTS links)
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" item "${item}")
    # "::@(...)" and "::@" mark items linked from another folder; they name nothing.
    if(item MATCHES "^\\$<" OR item MATCHES "^-" OR item MATCHES "^::@")
      continue()
    elseif(item MATCHES "::")
      set_property(GLOBAL APPEND PROPERTY ZELSDK_IMPORTED ${item})
    elseif(TARGET ${item})
      get_target_property(outside ${item} IMPORTED)
      if(outside)
        set_property(GLOBAL APPEND PROPERTY ZELSDK_IMPORTED ${item})
      else()
        zelsdk_collect(${item})
      endif()
    endif()
  endforeach()
endfunction()

set(zelsdk_present_roots "")
foreach(root IN LISTS zelsdk_roots)
  if(TARGET ${root})
    list(APPEND zelsdk_present_roots ${root})
    zelsdk_collect(${root})
  endif()
endforeach()
get_property(zelsdk_targets GLOBAL PROPERTY ZELSDK_TARGETS)
get_property(zelsdk_imported GLOBAL PROPERTY ZELSDK_IMPORTED)
list(REMOVE_DUPLICATES zelsdk_imported)

# Include folders and options that name the source tree hold only in the build tree; installed,
# a source folder <dir> becomes include/zelsdk/<dir relative to the source tree>.
foreach(target IN LISTS zelsdk_targets)
  get_target_property(dirs ${target} INTERFACE_INCLUDE_DIRECTORIES)
  if(dirs)
    set(mapped "")
    foreach(dir IN LISTS dirs)
      if(dir MATCHES "^\\$<")
        list(APPEND mapped "${dir}")
        continue()
      endif()
      file(RELATIVE_PATH relative "${PROJECT_SOURCE_DIR}" "${dir}")
      if(relative MATCHES "^\\.\\.")
        message(FATAL_ERROR "ZelSDK package: ${target} uses headers outside the source tree (${dir})")
      endif()
      list(APPEND mapped "$<BUILD_INTERFACE:${dir}>" "$<INSTALL_INTERFACE:${ZELSDK_INCLUDE_DIR}/${relative}>")
    endforeach()
    set_property(TARGET ${target} PROPERTY INTERFACE_INCLUDE_DIRECTORIES "${mapped}")
  endif()
  get_target_property(options ${target} INTERFACE_COMPILE_OPTIONS)
  if(options)
    set(mapped "")
    foreach(option IN LISTS options)
      string(FIND "${option}" "${PROJECT_SOURCE_DIR}" at)
      if(at GREATER_EQUAL 0 AND NOT option MATCHES "^\\$<")
        list(APPEND mapped "$<BUILD_INTERFACE:${option}>")
      else()
        list(APPEND mapped "${option}")
      endif()
    endforeach()
    set_property(TARGET ${target} PROPERTY INTERFACE_COMPILE_OPTIONS "${mapped}")
  endif()
endforeach()

# The one target consumers link.
add_library(zelsdk INTERFACE)
set_target_properties(zelsdk PROPERTIES EXPORT_NAME ZelSDK)
target_link_libraries(zelsdk INTERFACE ${zelsdk_present_roots})
# A sanitized build of the libraries needs the sanitizer runtimes in the consumer's program.
if(COPTER_SANITIZE)
  target_compile_options(zelsdk INTERFACE -fsanitize=${COPTER_SANITIZE} -fno-omit-frame-pointer)
  target_link_options(zelsdk INTERFACE -fsanitize=${COPTER_SANITIZE})
endif()

install(TARGETS zelsdk ${zelsdk_targets}
  EXPORT ZelSDKTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT ZelSDK
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT ZelSDK
  INCLUDES DESTINATION ${ZELSDK_INCLUDE_DIR})
install(EXPORT ZelSDKTargets NAMESPACE ZelSDK:: DESTINATION ${ZELSDK_CMAKE_DIR} COMPONENT ZelSDK)

# Headers of the installed libraries' include folders.
foreach(top IN ITEMS kit platform)
  install(DIRECTORY "${PROJECT_SOURCE_DIR}/${top}/" DESTINATION "${ZELSDK_INCLUDE_DIR}/${top}" COMPONENT ZelSDK FILES_MATCHING PATTERN "*.h")
endforeach()

# The packaged data the kit reads: its configuration and Android settings, fonts for the
# overlays, device profiles and the SDK stand-ins' settings.
set(ZELSDK_DATA_DIR "${COPTER_DATA_LAYOUT}")
foreach(folder IN ITEMS Fonts device sdks)
  if(IS_DIRECTORY "${COPTER_ASSETS_DIR}/${folder}")
    install(DIRECTORY "${COPTER_ASSETS_DIR}/${folder}" DESTINATION "${ZELSDK_DATA_DIR}" COMPONENT ZelSDK)
  endif()
endforeach()
install(DIRECTORY "${COPTER_ASSETS_DIR}/Resources" DESTINATION "${ZELSDK_DATA_DIR}" COMPONENT ZelSDK PATTERN "Tests" EXCLUDE)

# The package config: the outside libraries first, then the exported targets.
set(zelsdk_find_lines "include(CMakeFindDependencyMacro)\n")
set(zelsdk_found "")
set(zelsdk_pkgconfig_started FALSE)
foreach(imported IN LISTS zelsdk_imported)
  if(imported MATCHES "^PkgConfig::(.+)$")
    set(prefix "${CMAKE_MATCH_1}")
    set(modules "")
    foreach(entry IN LISTS zelsdk_pkgconfig_modules)
      if(entry MATCHES "^${prefix}=(.+)$")
        set(modules "${CMAKE_MATCH_1}")
      endif()
    endforeach()
    if(NOT modules)
      message(FATAL_ERROR "ZelSDK package: add the pkg-config modules of ${imported} to cmake/Install.cmake")
    endif()
    if(NOT zelsdk_pkgconfig_started)
      string(APPEND zelsdk_find_lines "find_dependency(PkgConfig)\n")
      set(zelsdk_pkgconfig_started TRUE)
    endif()
    string(APPEND zelsdk_find_lines "if(NOT TARGET ${imported})\n  pkg_check_modules(${prefix} REQUIRED IMPORTED_TARGET ${modules})\nendif()\n")
  else()
    set(call "")
    foreach(entry IN LISTS zelsdk_cmake_packages)
      string(FIND "${entry}" "${imported}=" at)
      if(at EQUAL 0)
        string(LENGTH "${imported}=" skip)
        string(SUBSTRING "${entry}" ${skip} -1 call)
      endif()
    endforeach()
    if(NOT call)
      message(FATAL_ERROR "ZelSDK package: add how to find ${imported} to cmake/Install.cmake")
    endif()
    if(NOT call IN_LIST zelsdk_found)
      list(APPEND zelsdk_found "${call}")
      string(APPEND zelsdk_find_lines "find_dependency(${call})\n")
    endif()
  endif()
endforeach()

set(zelsdk_config_in "${PROJECT_BINARY_DIR}/ZelSDKConfig.cmake.in")
# The data folder is set first: the configs of the outside libraries redefine PACKAGE_PREFIX_DIR.
file(WRITE "${zelsdk_config_in}" "@PACKAGE_INIT@\n\nset_and_check(ZelSDK_DATA_DIR \"@PACKAGE_ZELSDK_DATA_DIR@\")\n"
  "set(zelsdk_cmake_dir \"\${CMAKE_CURRENT_LIST_DIR}\")\n\n${zelsdk_find_lines}\n"
  "include(\"\${zelsdk_cmake_dir}/ZelSDKTargets.cmake\")\ncheck_required_components(ZelSDK)\n")
configure_package_config_file("${zelsdk_config_in}" "${PROJECT_BINARY_DIR}/ZelSDKConfig.cmake"
  INSTALL_DESTINATION ${ZELSDK_CMAKE_DIR}
  PATH_VARS ZELSDK_DATA_DIR)
write_basic_package_version_file("${PROJECT_BINARY_DIR}/ZelSDKConfigVersion.cmake"
  VERSION ${ZELSDK_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES "${PROJECT_BINARY_DIR}/ZelSDKConfig.cmake" "${PROJECT_BINARY_DIR}/ZelSDKConfigVersion.cmake"
  DESTINATION ${ZELSDK_CMAKE_DIR} COMPONENT ZelSDK)
