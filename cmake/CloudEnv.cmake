# Packages the cloud configuration `.env` into kolvane_core as the resource
# :/config/.env. A `.env` at the top of the source tree wins; without one the
# build writes a file that points at the local cloud stand-in, so a fresh
# clone runs against tools/cloud-standin. Besides the public client key the
# file carries the backup key pair; a school's own `.env` carries its own
# pair and stays out of version control. The pair below is for development
# only: archives made with it can be read by anyone with the source.
set(KOLVANE_STANDIN_PORT 54321 CACHE STRING "Port of the local cloud stand-in")
set(KOLVANE_STANDIN_ANON_KEY "kolvane-standin-anon-key" CACHE STRING "Public key the local cloud stand-in expects")
set(KOLVANE_DEV_BACKUP_KEY "KolvaneDevelopmentBackupKey-0001" CACHE STRING "Development backup key (32 ASCII characters)")
set(KOLVANE_DEV_BACKUP_IV "KolvaneDevIV-001" CACHE STRING "Development backup initialisation vector (16 ASCII characters)")

function(kolvane_package_cloud_env target)
  if(EXISTS ${CMAKE_SOURCE_DIR}/.env)
    set(env_file ${CMAKE_SOURCE_DIR}/.env)
    message(STATUS "Cloud configuration: ${env_file}")
  else()
    set(env_file ${CMAKE_BINARY_DIR}/generated/cloud/.env)
    string(CONCAT env_text
      "SUPABASE_URL=http://127.0.0.1:${KOLVANE_STANDIN_PORT}\nSUPABASE_ANON_KEY=${KOLVANE_STANDIN_ANON_KEY}\n"
      "# Development backup pair, not for a school's data\n"
      "BACKUP_KEY=${KOLVANE_DEV_BACKUP_KEY}\nBACKUP_IV=${KOLVANE_DEV_BACKUP_IV}\n")
    file(CONFIGURE OUTPUT ${env_file} CONTENT "${env_text}")
    message(STATUS "Cloud configuration: local stand-in (${env_file})")
  endif()
  set_source_files_properties(${env_file} PROPERTIES QT_RESOURCE_ALIAS .env)
  qt_add_resources(${target} kolvane_cloud_env PREFIX /config FILES ${env_file})
endfunction()
