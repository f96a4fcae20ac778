# Packages the cloud configuration `.env` into kolvane_core as the resource
# :/config/.env. A `.env` at the top of the source tree wins; without one the
# build writes a file that points at the local cloud stand-in, so a fresh
# clone runs against tools/cloud-standin. The file holds the public client
# key only, never a secret; it stays out of version control.
set(KOLVANE_STANDIN_PORT 54321 CACHE STRING "Port of the local cloud stand-in")
set(KOLVANE_STANDIN_ANON_KEY "kolvane-standin-anon-key" CACHE STRING "Public key the local cloud stand-in expects")

function(kolvane_package_cloud_env target)
  if(EXISTS ${CMAKE_SOURCE_DIR}/.env)
    set(env_file ${CMAKE_SOURCE_DIR}/.env)
    message(STATUS "Cloud configuration: ${env_file}")
  else()
    set(env_file ${CMAKE_BINARY_DIR}/generated/cloud/.env)
    file(CONFIGURE OUTPUT ${env_file} CONTENT
      "SUPABASE_URL=http://127.0.0.1:${KOLVANE_STANDIN_PORT}\nSUPABASE_ANON_KEY=${KOLVANE_STANDIN_ANON_KEY}\n")
    message(STATUS "Cloud configuration: local stand-in (${env_file})")
  endif()
  set_source_files_properties(${env_file} PROPERTIES QT_RESOURCE_ALIAS .env)
  qt_add_resources(${target} kolvane_cloud_env PREFIX /config FILES ${env_file})
endfunction()
