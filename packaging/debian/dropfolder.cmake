# Run by CPack once it made the Debian package: takes the entry of one folder,
# CPACK_VESK_DROPPED_FOLDER, out of the package's data, keeping everything below it as it
# is (owners, modes, times). The folder is the base system's (dpkg unpacks below it as it
# is), so the package never owns it and dpkg never deletes it. GNU tar's --delete drops
# other entries of such an archive too, so the members are copied by Python's tarfile.
set(copy [=[
import sys, tarfile
with tarfile.open(sys.argv[1]) as source, tarfile.open(sys.argv[2], "w", format=tarfile.GNU_FORMAT) as target:
    for member in source:
        if member.name.rstrip("/") != sys.argv[3].rstrip("/"):
            target.addfile(member, source.extractfile(member) if member.isfile() else None)
]=])
foreach(package IN LISTS CPACK_PACKAGE_FILES)
    set(work ${package}.parts)
    file(REMOVE_RECURSE ${work})
    file(MAKE_DIRECTORY ${work})
    execute_process(COMMAND ar x ${package} WORKING_DIRECTORY ${work} COMMAND_ERROR_IS_FATAL ANY)
    file(GLOB control RELATIVE ${work} ${work}/control.tar.*)
    if(NOT EXISTS ${work}/data.tar.gz OR NOT control)
        message(FATAL_ERROR "${package}: no data.tar.gz or no control archive")
    endif()
    execute_process(COMMAND python3 -c "${copy}" data.tar.gz data.tar ${CPACK_VESK_DROPPED_FOLDER}
        WORKING_DIRECTORY ${work} COMMAND_ERROR_IS_FATAL ANY)
    file(REMOVE ${work}/data.tar.gz)
    execute_process(COMMAND gzip -9n data.tar WORKING_DIRECTORY ${work} COMMAND_ERROR_IS_FATAL ANY)
    file(REMOVE ${package})
    execute_process(COMMAND ar rc ${package} debian-binary ${control} data.tar.gz WORKING_DIRECTORY ${work}
        COMMAND_ERROR_IS_FATAL ANY)
    file(REMOVE_RECURSE ${work})
endforeach()
