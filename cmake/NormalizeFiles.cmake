# calculators_normalize(DIR EPOCH): every file and folder below DIR, and DIR
# itself, gets the time EPOCH and a mode that does not depend on the umask:
# programs and folders rwxr-xr-x, all else rw-r--r--.
function(calculators_normalize dir epoch)
  file(GLOB_RECURSE paths LIST_DIRECTORIES true "${dir}/*")
  set(executable OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  set(readable OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  foreach(path IN LISTS paths)
    file(RELATIVE_PATH relative "${dir}" "${path}")
    if(IS_DIRECTORY "${path}" OR relative MATCHES "(^|/)bin/[^/]*$" OR relative MATCHES "\\.exe$")
      file(CHMOD "${path}" PERMISSIONS ${executable})
    else()
      file(CHMOD "${path}" PERMISSIONS ${readable})
    endif()
  endforeach()
  execute_process(COMMAND touch -h -d "@${epoch}" "${dir}" ${paths} COMMAND_ERROR_IS_FATAL ANY)
endfunction()
