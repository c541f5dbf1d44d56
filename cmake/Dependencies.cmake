# Debian 12 packages; scripts/setup installs them.
find_package(PkgConfig REQUIRED)
find_package(SDL2 REQUIRED)
find_package(fmt REQUIRED)
find_package(glm REQUIRED)
find_package(nlohmann_json REQUIRED)
find_package(CLI11 REQUIRED)
find_package(Threads REQUIRED)
pkg_check_modules(BULLET REQUIRED IMPORTED_TARGET bullet)
pkg_check_modules(SQLITE3 REQUIRED IMPORTED_TARGET sqlite3)
pkg_check_modules(GLESV2 REQUIRED IMPORTED_TARGET glesv2)

# Recast/Detour ships neither a CMake package nor a pkg-config file on Debian.
find_path(RECAST_INCLUDE_DIR Recast.h PATH_SUFFIXES recastnavigation REQUIRED)
add_library(sky_recast INTERFACE)
target_include_directories(sky_recast SYSTEM INTERFACE ${RECAST_INCLUDE_DIR})
foreach(lib Recast Detour DetourCrowd DetourTileCache)
  find_library(RECAST_${lib}_LIBRARY ${lib} REQUIRED)
  target_link_libraries(sky_recast INTERFACE ${RECAST_${lib}_LIBRARY})
endforeach()

# stb is header only.
find_path(STB_INCLUDE_DIR stb_truetype.h PATH_SUFFIXES stb REQUIRED)
add_library(sky_stb INTERFACE)
target_include_directories(sky_stb SYSTEM INTERFACE ${STB_INCLUDE_DIR})

# What the engine's public headers use: header-only libraries that game code may include too.
add_library(sky_deps_public INTERFACE)
target_link_libraries(sky_deps_public INTERFACE fmt::fmt glm::glm nlohmann_json::nlohmann_json Threads::Threads)
# GLM defaults differ between versions; pin what our math relies on.
target_compile_definitions(sky_deps_public INTERFACE GLM_ENABLE_EXPERIMENTAL)

# What only the code behind those headers uses (and the app's command line).
add_library(sky_deps_private INTERFACE)
target_link_libraries(sky_deps_private INTERFACE
  SDL2::SDL2 CLI11::CLI11 PkgConfig::BULLET PkgConfig::SQLITE3 PkgConfig::GLESV2 sky_recast sky_stb)

# Everything, for the app, the tests, benchmarks and fuzz targets.
add_library(sky_deps_engine INTERFACE)
target_link_libraries(sky_deps_engine INTERFACE sky_deps_public sky_deps_private)
