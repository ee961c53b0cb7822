# Run by CPack once it made the Debian package; finishes what CPack cannot say:
# - the entry of one folder, CPACK_VESK_DROPPED_FOLDER, leaves the package's data, with
#   everything below it kept as it is (owners, modes, times). The folder is the base system's
#   (dpkg unpacks below it as it is), so the package never owns it and dpkg never deletes it.
#   GNU tar's --delete drops other entries of such an archive too, so the members are copied
#   by Python's tarfile;
# - a dependency on a library package that Debian renamed (CPACK_VESK_RENAMED_LIBRARIES,
#   old=new) gets the new name as its first alternative.
set(drop [=[
import sys, tarfile
with tarfile.open(sys.argv[1]) as source, tarfile.open(sys.argv[2], "w", format=tarfile.GNU_FORMAT) as target:
    for member in source:
        if member.name.rstrip("/") != sys.argv[3].rstrip("/"):
            target.addfile(member, source.extractfile(member) if member.isfile() else None)
]=])
set(rename [=[
import io, sys, tarfile
renamed = dict(pair.split("=") for pair in sys.argv[3:])
def depends(line):
    groups = [group.strip() for group in line[len("Depends:"):].split(",")]
    return "Depends: " + ", ".join(
        renamed[group.split()[0]] + " | " + group if "|" not in group and group.split()[0] in renamed else group
        for group in groups)
with tarfile.open(sys.argv[1]) as source, tarfile.open(sys.argv[2], "w:gz", format=tarfile.GNU_FORMAT) as target:
    for member in source:
        data = source.extractfile(member).read() if member.isfile() else None
        if member.name.lstrip("./") == "control":
            data = "\n".join(depends(line) if line.startswith("Depends:") else line
                             for line in data.decode().split("\n")).encode()
            member.size = len(data)
        target.addfile(member, io.BytesIO(data) if data is not None else None)
]=])
foreach(package IN LISTS CPACK_PACKAGE_FILES)
    set(work ${package}.parts)
    file(REMOVE_RECURSE ${work})
    file(MAKE_DIRECTORY ${work})
    execute_process(COMMAND ar x ${package} WORKING_DIRECTORY ${work} COMMAND_ERROR_IS_FATAL ANY)
    if(NOT EXISTS ${work}/data.tar.gz OR NOT EXISTS ${work}/control.tar.gz)
        message(FATAL_ERROR "${package}: no data.tar.gz or no control.tar.gz")
    endif()
    execute_process(COMMAND python3 -c "${drop}" data.tar.gz data.tar ${CPACK_VESK_DROPPED_FOLDER}
        WORKING_DIRECTORY ${work} COMMAND_ERROR_IS_FATAL ANY)
    file(REMOVE ${work}/data.tar.gz)
    execute_process(COMMAND gzip -9n data.tar WORKING_DIRECTORY ${work} COMMAND_ERROR_IS_FATAL ANY)
    execute_process(COMMAND python3 -c "${rename}" control.tar.gz control.tar.gz.new ${CPACK_VESK_RENAMED_LIBRARIES}
        WORKING_DIRECTORY ${work} COMMAND_ERROR_IS_FATAL ANY)
    file(RENAME ${work}/control.tar.gz.new ${work}/control.tar.gz)
    file(REMOVE ${package})
    execute_process(COMMAND ar rc ${package} debian-binary control.tar.gz data.tar.gz WORKING_DIRECTORY ${work}
        COMMAND_ERROR_IS_FATAL ANY)
    file(REMOVE_RECURSE ${work})
endforeach()
